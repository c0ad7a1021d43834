/*
 * Names between the two sides: OS/2 names are code page 850 bytes, host
 * names UTF-8. Comparison of OS/2 names ignores the case of ASCII letters.
 */
#pragma once

#include <string>

namespace os2 {

/* The host (UTF-8) form of an OS/2 name; false when it has no host form. */
bool fs_name_to_host(const std::string& os2_name, std::string& host);

/* The OS/2 form of a host name; false when a character has no byte in code
 * page 850 (such a file is not shown to OS/2 programs). */
bool fs_name_from_host(const std::string& host, std::string& os2_name);

/* True when the two OS/2 names are equal without regard to ASCII case. */
bool fs_name_equal(const std::string& a, const std::string& b);

/* The name with ASCII letters in upper case. */
std::string fs_upper(const std::string& s);

} // namespace os2
