/*
 * Key names and scan codes of the PC keyboard (see kbd_keys.h). The scan
 * codes are those of the US layout, set 1, as the system reports them.
 */
#include "kbd/kbd_keys.h"

#include <cstring>
#include <strings.h>

// Turns key names and typed characters into pairs of character byte and scan code, and finds the
// name of a pair. Both name searches walk this table until the null name, so that entry has to
// stay last. Characters go through keyboard rows held as strings, where the place in a row gives
// the scan code.
const KbdNamedKey kbd_named_keys[] = {
    {"Enter", {0x0D, 0x1C}}, {"Esc", {0x1B, 0x01}},   {"Tab", {0x09, 0x0F}},
    {"Bksp", {0x08, 0x0E}},  {"Del", {0xE0, 0x53}},   {"Ins", {0xE0, 0x52}},
    {"Home", {0xE0, 0x47}},  {"End", {0xE0, 0x4F}},   {"PgUp", {0xE0, 0x49}},
    {"PgDn", {0xE0, 0x51}},  {"Up", {0xE0, 0x48}},    {"Down", {0xE0, 0x50}},
    {"Left", {0xE0, 0x4B}},  {"Right", {0xE0, 0x4D}}, {"F1", {0x00, 0x3B}},
    {"F2", {0x00, 0x3C}},    {"F3", {0x00, 0x3D}},    {"F4", {0x00, 0x3E}},
    {"F5", {0x00, 0x3F}},    {"F6", {0x00, 0x40}},    {"F7", {0x00, 0x41}},
    {"F8", {0x00, 0x42}},    {"F9", {0x00, 0x43}},    {"F10", {0x00, 0x44}},
    {"F11", {0x00, 0x85}},   {"F12", {0x00, 0x86}},   {"BackTab", {0x00, 0x0F}},
    {nullptr, {0, 0}},
};

bool kbd_key_by_name(const std::string& name, KbdKey* out) {
    for (const KbdNamedKey* k = kbd_named_keys; k->name; k++) {
        if (strcasecmp(k->name, name.c_str()) == 0) {
            *out = k->key;
            return true;
        }
    }
    return false;
}

const char* kbd_key_name(KbdKey key) {
    for (const KbdNamedKey* k = kbd_named_keys; k->name; k++) {
        // Both bytes must match: Tab and BackTab share scan code 0x0F and differ only in the
        // character byte.
        if (k->key.ch == key.ch && k->key.scan == key.scan)
            return k->name;
    }
    return nullptr;
}

/* Scan codes of the printable ASCII characters, shifted or not. */
static uint8_t ascii_scan(uint8_t c) {
    static const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'", "zxcvbnm,./"};
    static const char* shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"", "ZXCVBNM<>?"};
    // Scan code of the leftmost key of each row; 'd' is at index 2 of the third row, so it gets
    // 0x1E + 2 = 0x20, as does 'D'.
    static const uint8_t first[] = {0x02, 0x10, 0x1E, 0x2C};
    for (int r = 0; r < 4; r++) {
        const char* p = std::strchr(rows[r], c);
        // strchr also finds the terminating null, so without the test of c a zero would get 0x02 +
        // 12 = 0x0E, the code of Bksp.
        if (c && p)
            return static_cast<uint8_t>(first[r] + (p - rows[r]));
        p = std::strchr(shifted[r], c);
        if (c && p)
            return static_cast<uint8_t>(first[r] + (p - shifted[r]));
    }
    switch (c) {
    case ' ':
        return 0x39;
    case '`':
    case '~':
        return 0x29;
    case '\\':
    case '|':
        return 0x2B;
    default:
        return 0;
    }
}

KbdKey kbd_char_key(uint8_t c) {
    // Three of these four lie in the Ctrl range below and must be caught first: 0x0D would
    // otherwise get the code of 'm', 0x32.
    if (c == 0x0D)
        return {0x0D, 0x1C};
    if (c == 0x1B)
        return {0x1B, 0x01};
    if (c == 0x08)
        return {0x08, 0x0E};
    if (c == 0x09)
        return {0x09, 0x0F};
    /* The control characters come from Ctrl with a letter or punctuation key. */
    if (c >= 0x01 && c <= 0x1A)
        return {c, ascii_scan(static_cast<uint8_t>('a' + c - 1))};
    // 0x1F picks '_', found at index 10 of the shifted digit row: 0x0C.
    static const char ctrl_punct[] = "\\]^_";
    if (c >= 0x1C && c <= 0x1F)
        return {c, ascii_scan(static_cast<uint8_t>(ctrl_punct[c - 0x1C]))};
    return {c, c < 0x80 ? ascii_scan(c) : static_cast<uint8_t>(0)};
}
