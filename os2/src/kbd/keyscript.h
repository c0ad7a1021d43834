/*
 * Key scripts: the keyboard input of a run without a terminal (OS2_KEYS),
 * and what OS2_RECORD writes. UTF-8 text; "#" starts a comment to the end
 * of the line; tokens are separated by blanks or line breaks:
 *
 *   "text"          each character typed in turn (code page 850; \" and \\ escape)
 *   <Enter> <F1> .. the named keys of kbd_keys.h, without regard to case
 *                   (<BackTab> is Shift+Tab, 0/0x0F)
 *   <insert A: N>   disk N of drive A:'s changer goes in before the next key
 *   <eject A:>      drive A: is emptied before the next key
 *   <expect "TEXT"> a sync point: TEXT (UTF-8, \" and \\ escape) must be on
 *                   the screen at the next key wait
 * The whole grammar, with an example, is in docs/keys.md.
 */
#pragma once

#include "kbd/kbd_keys.h"

#include <string>
#include <vector>

struct KeyEvent {
    enum Kind { Key, Insert, Eject, Expect } kind = Key;
    KbdKey key{0, 0};
    int drive = 0;    /* Insert, Eject: 0 = A: */
    int disk = 0;     /* Insert: index into the drive's disks */
    std::string text; /* Expect: the text the screen must show (UTF-8) */
    int line = 0;     /* the script line the event was read from (0: not read) */
};

struct KeyScriptError {
    int line = 0;
    int column = 0;       /* counted in characters from 1 */
    std::string expected; /* what the reader expected there */
};

/* Parses a whole script. On failure returns false with err filled. */
bool keyscript_parse(const std::string& text, std::vector<KeyEvent>& out, KeyScriptError& err);

/*
 * Writes events back as a script that parses to the same events: runs of
 * typed characters become one "..." token, every other event its own token,
 * one per line.
 */
std::string keyscript_format(const std::vector<KeyEvent>& events);

/* One event as a token ("<F3>", "\"a\"", "<insert A: 1>"). */
std::string keyscript_token(const KeyEvent& ev);
