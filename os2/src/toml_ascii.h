/*
 * Settings text made plain ASCII before the TOML reader sees it. The reader
 * tests characters past ASCII for being whitespace wherever it expects
 * whitespace or the end of a token, and that test is unsound for some of
 * them (U+00A1 to U+0499, such as "é", and U+2C4E to U+3047): given one
 * there, its behaviour is undefined. Here every character past ASCII in a
 * string becomes its \u escape (a literal string becomes the same string in
 * double quotes), one in a comment or outside any string becomes "?". The
 * reader reads the same settings from the new text, on the same lines; a
 * file it refused it still refuses. Two mistakes the reader would not
 * check before it relies on them are refused here: a table header whose
 * brackets are not followed by a key, and a closing brace inside an array.
 */
#pragma once

#include <cstddef>
#include <string>

namespace os2 {

/* The ASCII form of TOML text in out; null, or what is wrong and the
 * line (from 1) where: bytes that are not UTF-8, a table header without
 * its key, a brace that closes no inline table. */
const char* toml_ascii(const std::string& text, std::string& out, size_t* bad_line);

} // namespace os2
