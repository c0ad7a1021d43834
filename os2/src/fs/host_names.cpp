/*
 * Conversion of names between OS/2 bytes and host UTF-8. ASCII stays as it
 * is; other bytes go through the code page 850 table. A host name that an
 * OS/2 name cannot spell (a control character, a backslash, a wildcard)
 * has no OS/2 form, so the file stays out of sight.
 */
#include "fs/host_names.h"

#include "nls/codepage.h"

#include <cstring>

namespace os2 {

/* Maps the name byte by byte; controls never reach the host. */
bool fs_name_to_host(const std::string& os2_name, std::string& host) {
    host.clear();
    for (unsigned char c : os2_name) {
        if (c < 0x20 || c == 0x7f) {
            return false;
        }
        if (c < 0x80) {
            host += static_cast<char>(c);
            continue;
        }
        utf8_append(host, cp_to_unicode(850, c));
    }
    return true;
}

/* A host name to OS/2 bytes; false when it has no OS/2 form. */
bool fs_name_from_host(const std::string& host, std::string& os2_name) {
    os2_name.clear();
    bool ascii = true;
    for (unsigned char c : host) {
        if (c >= 0x80) {
            ascii = false;
        } else if (c < 0x20 || c == 0x7f || std::strchr("\\*?:\"<>|", c) != nullptr) {
            return false;
        }
    }
    if (ascii) {
        os2_name = host;
        return true;
    }
    size_t bad = 0;
    if (!utf8_to_cp(850, host, os2_name, &bad)) {
        return false;
    }
    for (unsigned char b : os2_name) {
        if (b < 0x20 || b == 0x7f) {
            return false;
        }
    }
    return true;
}

/* ASCII upper case. */
static char upper_ascii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

/* Equality without regard to ASCII case. */
bool fs_name_equal(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); i++) {
        if (upper_ascii(a[i]) != upper_ascii(b[i])) {
            return false;
        }
    }
    return true;
}

/* ASCII upper case of a whole name. */
std::string fs_upper(const std::string& s) {
    std::string r = s;
    for (char& c : r) {
        c = upper_ascii(c);
    }
    return r;
}

} // namespace os2
