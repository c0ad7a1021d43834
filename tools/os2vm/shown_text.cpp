/* Printing names and labels from a drive; see shown_text.h. */
#include "shown_text.h"

#include "nls/codepage.h"

#include <cstdio>

std::string shown_text(const std::string& os2_bytes) {
    std::string out;
    for (char ch : os2_bytes) {
        unsigned char b = static_cast<unsigned char>(ch);
        if (b < 0x20 || b == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", b);
            out += esc;
        } else if (b < 0x80) {
            out += ch;
        } else {
            utf8_append(out, cp_to_unicode(850, b));
        }
    }
    return out;
}
