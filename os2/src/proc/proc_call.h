/*
 * Helpers shared by the process, memory and module calls: the fault and
 * trace hooks every call goes through, and small text helpers.
 */
#pragma once

#include "machine.h"
#include "os2.h"

#include <cstdarg>
#include <string>

namespace proc {

/* True with *rc set when a fault rule makes this call fail. */
inline bool fault(const char* call, const char* name, USHORT* rc) {
    uint16_t code = NO_ERROR;
    if (!os2::call_fault(call, name, &code))
        return false;
    *rc = code;
    return true;
}

/* Writes the trace line of a call and returns its code. */
inline USHORT done(const char* call, const std::string& args, USHORT rc) {
    os2::call_trace(call, args, rc);
    return rc;
}

/* printf into a std::string (arguments of trace lines). */
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

/* A C string for a trace line: quoted, or "null". */
std::string quote(const char* s);

/* ASCII upper case of a string. */
std::string upper(const std::string& s);

/* True when a and b are equal without regard to ASCII case. */
bool same_text(const std::string& a, const std::string& b);

/* Copies text into buf of cb bytes, always NUL-terminated (cut when too long). */
void copy_bounded(char* buf, size_t cb, const std::string& text);

} // namespace proc
