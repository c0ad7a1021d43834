/*
 * The keys of a PC keyboard as KbdCharIn gives them: a character byte and
 * a scan code. Shared by the key-script reader, the recorder and the
 * terminal back end so that all three agree on every key. They sit with
 * the back ends; the Kbd calls only ask the back end for keys.
 */
#pragma once

#include <cstdint>
#include <string>

struct KbdKey {
    uint8_t ch;   /* character (code page 850), 0 or 0xE0 for function and grey keys */
    uint8_t scan; /* scan code */
};

/* A named key of the key-script grammar ("Enter", "F1", "Left", ...). */
struct KbdNamedKey {
    const char* name;
    KbdKey key;
};

/* The named keys, ending with a null name. */
extern const KbdNamedKey kbd_named_keys[];

/* Finds a named key without regard to ASCII case; false if unknown. */
bool kbd_key_by_name(const std::string& name, KbdKey* out);

/* The name of a named key (for recording), or null for a typed character. */
const char* kbd_key_name(KbdKey key);

/* The key that types code page 850 character c: its US keyboard scan code
 * for ASCII (for a control character, that of the key pressed with Ctrl),
 * 0 for other characters. */
KbdKey kbd_char_key(uint8_t c);
