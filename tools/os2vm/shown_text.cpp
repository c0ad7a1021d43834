/* Printing names and labels from a drive; see shown_text.h. */
#include "shown_text.h"

#include "nls/codepage.h"

#include <cstdio>

/* A control byte as \xHH. */
static void escape_byte(std::string& out, unsigned char b) {
    // An escape is four characters and a NUL, for example \x1b, so eight bytes are enough.
    char esc[8];
    std::snprintf(esc, sizeof esc, "\\x%02x", b);
    out += esc;
}

std::string shown_text(const std::string& os2_bytes) {
    std::string out;
    for (char ch : os2_bytes) {
        unsigned char b = static_cast<unsigned char>(ch);
        if (b < 0x20 || b == 0x7F) {
            escape_byte(out, b);
        } else if (b < 0x80) {
            out += ch;
        } else {
            utf8_append(out, cp_to_unicode(850, b));
        }
    }
    return out;
}

// Every byte of a multi-byte UTF-8 character is 0x80 or above, so testing single bytes never takes
// part of one for a control byte and such characters stay whole.
std::string shown_controls(const std::string& text) {
    std::string out;
    for (char ch : text) {
        unsigned char b = static_cast<unsigned char>(ch);
        if (b < 0x20 || b == 0x7F)
            escape_byte(out, b);
        else
            out += ch;
    }
    return out;
}
