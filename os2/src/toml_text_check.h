/*
 * A look at settings text before the TOML reader sees it. The reader
 * tests characters past ASCII for being whitespace where it expects
 * whitespace or the end of a value, and that test is unsound for some of
 * them (U+00A1 to U+0499, such as "é"): such a character there is refused
 * here first, with its line. TOML allows those characters only inside
 * quoted strings and comments, so no valid file is refused but one that
 * puts one right after a line-ending backslash of a multi-line string,
 * where the reader skips whitespace.
 */
#pragma once

#include <cstddef>
#include <string>

namespace os2 {

/* The line (from 1) of the first character past ASCII outside quoted
 * strings and comments, or right after a line-ending backslash in a
 * multi-line string; 0 when there is none. */
size_t toml_text_unsafe_line(const std::string& text);

} // namespace os2
