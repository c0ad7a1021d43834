/* Text helpers of the process area: formatting, quoting, case. */
#include "proc/proc_call.h"

#include <cstdio>
#include <cstring>

namespace proc {

/* printf into a std::string. */
std::string format(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0)
        return std::string();
    if (static_cast<size_t>(n) < sizeof buf)
        return std::string(buf, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n) + 1, '\0');
    va_start(ap, fmt);
    std::vsnprintf(out.data(), out.size(), fmt, ap);
    va_end(ap);
    out.resize(static_cast<size_t>(n));
    return out;
}

/* A C string for a trace line: quoted, or "null". */
std::string quote(const char* s) {
    if (s == nullptr)
        return "null";
    return std::string("\"") + s + "\"";
}

/* ASCII upper case of a string. */
std::string upper(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

/* True when a and b are equal without regard to ASCII case. */
bool same_text(const std::string& a, const std::string& b) {
    return upper(a) == upper(b);
}

/* Copies text into buf of cb bytes, always NUL-terminated (cut when too long). */
void copy_bounded(char* buf, size_t cb, const std::string& text) {
    if (buf == nullptr || cb == 0)
        return;
    size_t n = text.size() < cb - 1 ? text.size() : cb - 1;
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
}

} // namespace proc
