/*
 * Code pages of the layer: the single-byte tables of code pages 437, 850
 * and 932 (its one-byte half) to Unicode and back, UTF-8 conversion of
 * whole strings, and the process's current code page.
 *
 * The tables give what a PC text screen shows for each byte, so the bytes
 * 1..31 and 127 are the screen's glyphs (smiley, arrows, house). Under 932
 * the bytes 1..6 are the line-drawing characters ┌ ┐ └ ┘ │ ─ and the bytes
 * 0xA1..0xDF half-width katakana; its lead bytes have no single-byte
 * meaning and show as U+FFFD. Byte 0x5C stays the backslash in all three,
 * as paths need it.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/* The Unicode character byte b shows as under code page cp (unknown cp: 850). */
char32_t cp_to_unicode(int cp, uint8_t b);

/* The byte of code page cp for Unicode character u, or -1 if it has none.
 * The C0 controls map to the same byte value. */
int cp_from_unicode(int cp, char32_t u);

/* Appends the UTF-8 encoding of u to out. */
void utf8_append(std::string& out, char32_t u);

/* True when s is well-formed UTF-8: no stray or missing continuation
 * bytes, no overlong forms, no surrogates, nothing past U+10FFFF. */
bool utf8_valid(const std::string& s);

/* Decodes one UTF-8 character from s[*pos], advancing *pos. Returns
 * U+FFFD (and advances one byte) on a malformed sequence. */
char32_t utf8_next(const std::string& s, size_t* pos);

/* The bytes s[0..len) of code page cp as UTF-8. */
std::string cp_to_utf8(int cp, const char* s, size_t len);

/* UTF-8 text in as code page cp bytes. False (with *bad_index the byte
 * offset of the first character cp lacks) when a character has no byte. */
bool utf8_to_cp(int cp, const std::string& in, std::string& out, size_t* bad_index);

/*
 * The process's current code page: set by DosSetCp; until then the first
 * of the machine's prepared code pages (850 before the machine is loaded).
 */
int os2_current_codepage();
void os2_set_current_codepage(int cp);
