/*
 * Message boxes and key prompts: the framed, titled box drawn over the
 * current screen and removed again, the box for an OS/2 return code with
 * the system's own message and help, the quit question behind every F3,
 * the wait for a navigation key and the one-letter answer prompts.
 */
#pragma once

#include <cstddef>

#include "os2.h"
#include "state.h"

/* Box kinds: title and attributes */
enum : USHORT {
    BOX_ERROR = 0,
    BOX_HELP = 1,
    BOX_INFORMATION = 2,
    BOX_PROMPT = 3,
    BOX_WARNING = 4,
};

/* Wait kinds: key line and accepted keys */
enum : USHORT {
    WAIT_ENTER = 0,              /* Enter -> 1 */
    WAIT_QUIT_CONTINUE = 1,      /* Enter -> 0, F3 -> 1 */
    WAIT_BACK_CONTINUE = 2,      /* Enter -> 0, Esc -> 1 */
    WAIT_HELP_CONTINUE_QUIT = 3, /* key line of error_box (which reads its own keys) */
    WAIT_QUIT_RETRY = 4,         /* Enter -> 0, F3 -> 1 */
    WAIT_QUIT = 5,               /* F3 -> 1 */
    WAIT_YES_NO = 6,             /* y/Y -> 1, n/N -> 0 */
    WAIT_NONE = 7,               /* any value above 6: draw and return 0 at once */
};

/* wait_key flags */
enum : USHORT {
    KEY_F1 = 1,
    KEY_ENTER = 2,
    KEY_ESC = 4,
    KEY_F3 = 8,
};

/* Keyboard codes as KbdCharIn gives them. */
enum : UCHAR {
    CH_ENTER = 0x0D,
    CH_ESC = 0x1B,
    CH_BACKSPACE = 0x08,
    SCAN_F1 = 0x3B,
    SCAN_F3 = 0x3D,
    SCAN_HOME = 0x47,
    SCAN_UP = 0x48,
    SCAN_PGUP = 0x49,
    SCAN_LEFT = 0x4B,
    SCAN_RIGHT = 0x4D,
    SCAN_END = 0x4F,
    SCAN_DOWN = 0x50,
    SCAN_PGDN = 0x51,
    SCAN_INS = 0x52,
    SCAN_DEL = 0x53,
};

/* True for a key that arrives as character 0 or 0xE0 with a scan code. */
inline bool key_is_extended(const KBDKEYINFO& k) {
    return k.chChar == 0 || k.chChar == 0xE0;
}

/* Reads one key, waiting; a keyboard error ends the run with exit code 1. */
void read_key(KBDKEYINFO* key);

/*
 * Shows text in a box of box_kind over the screen, waits as wait_kind
 * says and puts the screen back. Returns the wait kind's result; 1 when
 * there was no memory to save the area (nothing drawn).
 */
USHORT message_box(const char* text, USHORT box_kind, USHORT wait_kind);

/*
 * A system message or help text made ready for a box, into dest of size
 * bytes: a leading "SYSnnnn: " identifier is cut, the final line break is
 * dropped and every other CR LF becomes " ~l" (a line break of the renderer).
 */
void error_text_prepare(char* dest, size_t size, const char* src);

/* Shows the system's message for an OS/2 return code, with its help on F1. Returns 1. */
USHORT error_box(USHORT code);

/* Puts the user's screen back and ends the process with exit code 1. */
[[noreturn]] void end_install();

/* The F3 question; ends the process with exit code 1 when the user confirms. */
void confirm_quit();

/* Waits for one of the keys in flags (KEY_*); returns F1, ENTER, ESC or F3. */
USHORT wait_key(USHORT flags);

/*
 * Asks question (plain text) at (row, column) with an answer cell after it;
 * first and second are upper-case letters. Returns 1 for first (also the
 * default), 0 for second, 2 for Esc. F1 shows help, F3 the quit question.
 */
USHORT choice_prompt(const char* question, char first, char second, USHORT row, USHORT column,
                     const char* help);

/* As choice_prompt with three letters: 1 first, 0 second, 2 third, 3 Esc. */
USHORT choice_prompt3(const char* question, char first, char second, char third, USHORT row,
                      USHORT column, const char* help);
