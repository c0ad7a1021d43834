/*
 * What the terminal is sent for a character that the locale's character
 * set cannot show: frames and blocks in the terminal's line-drawing set
 * (terminfo acsc, as curses draws them), or failing that `+ - | #`; any
 * other character its closest ASCII letter, or '?'.
 */
#pragma once

#include <string>

struct TermGlyph {
    char acs = 0;   /* the line-drawing character (acsc's VT100 letter), 0 for none */
    char ascii = 0; /* the ASCII character sent when acs is 0 */
};

/* The glyph for Unicode character u on a terminal whose acsc string is
 * acsc ("" when it has no line-drawing set). */
TermGlyph term_glyph(char32_t u, const std::string& acsc);

/* The closest ASCII character to u ('?' when there is none), for text
 * such as a title that has no line-drawing set. */
char term_ascii(char32_t u);
