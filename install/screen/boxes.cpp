/*
 * Message boxes and key prompts. A box saves exactly the cells it and its
 * shadow cover, draws frame, title, key line and text over them, waits
 * for the keys of its wait kind and writes the cells back, so a box can
 * open over any screen, field, list or other box.
 */
#include "boxes.h"

#include <cstdio>
#include <cstring>

#include "catalogue.h"
#include "frame.h"
#include "memory.h"

namespace {

/* Box columns: frame 9 and 68, text 12..67, shadow up to 70. */
enum {
    BOX_LEFT = 9,
    BOX_RIGHT = 68,
    BOX_TEXT_COL = 12,
    BOX_TEXT_WIDTH = 56,
    BOX_SAVE_COLS = 62,
};

/* Key line text and column of each wait kind (the last entry serves every other value). */
struct KeyLine {
    USHORT text;
    USHORT column;
};
const KeyLine key_lines[] = {
    {TX_PRESS_ENTER, 30},
    {TX_BOX_KEYS_QUIT_CONTINUE, 22},
    {TX_BOX_KEYS_BACK_CONTINUE, 22},
    {TX_BOX_KEYS_HELP_CONTINUE_QUIT, 14},
    {TX_BOX_KEYS_QUIT_RETRY, 22},
    {TX_BOX_KEYS_QUIT, 34},
    {TX_BOX_KEYS_YES_NO, 22},
};

/* An open box: where it stands and the cells saved from under it. */
struct OpenBox {
    int top, bottom; /* frame rows */
    int save_top;
    USHORT save_rows;
    BYTE* saved;
    bool was_waiting;
};

/* Hides the cursor with the shape noted at start. */
void hide_cursor() {
    VioSetCurType(&cb.HiddenCursor, 0);
}
/* Shows the cursor with the shape noted at start. */
void show_cursor() {
    VioSetCurType(&cb.CursorShape, 0);
}

/*
 * Saves the area and draws a box of box_kind with the key line of
 * wait_kind and text in it. False (nothing drawn, marker back) when the
 * save area could not be had.
 */
bool box_open(OpenBox* box, const char* text, USHORT box_kind, USHORT wait_kind) {
    box->was_waiting = wait_shown() != 0;
    show_wait(0);
    hide_cursor();

    int rows = screen_rows();
    int lines = count_lines(text, BOX_TEXT_WIDTH);
    /* A text taller than the screen is cut so that box and shadow stay on it. */
    if (lines > rows - 7)
        lines = rows - 7 > 1 ? rows - 7 : 1;
    int top = rows / 2 - lines / 2 - 2;
    int bottom = rows / 2 + lines / 2 + 2 + (lines & 1);
    if (top < 0)
        top = 0;
    box->top = top;
    box->bottom = bottom;

    /* Box rows and the shadow row below, as far as the screen goes. */
    int last = bottom + 1 < rows ? bottom + 1 : rows - 1;
    box->save_top = top;
    box->save_rows = (USHORT)(last - top + 1);
    USHORT rc = 0;
    box->saved = static_cast<BYTE*>(allocate_quiet(&rc, box->save_rows * BOX_SAVE_COLS * 2u));
    if (box->saved == nullptr) {
        if (box->was_waiting)
            show_wait(1);
        return false;
    }
    for (USHORT r = 0; r < box->save_rows; r++)
        screen_get_cells(box->saved + r * BOX_SAVE_COLS * 2, BOX_SAVE_COLS, top + r, BOX_LEFT);

    BYTE frame = cb.Attr[ATTR_FIELD];
    BYTE inside = cb.Attr[ATTR_BOX_TEXT];
    USHORT title = 0;
    switch (box_kind) {
    case BOX_ERROR:
        frame = cb.Attr[ATTR_ERROR_FRAME];
        inside = cb.Attr[ATTR_ERROR_TEXT];
        title = TX_TITLE_ERROR;
        break;
    case BOX_HELP:
        title = TX_TITLE_HELP;
        break;
    case BOX_INFORMATION:
        title = TX_TITLE_INFORMATION;
        break;
    case BOX_PROMPT:
        title = TX_TITLE_PROMPT;
        break;
    case BOX_WARNING:
        title = TX_TITLE_WARNING;
        break;
    }

    UCHAR h = (UCHAR)insint(IN_LINE_HORIZONTAL)[0], v = (UCHAR)insint(IN_LINE_VERTICAL)[0];
    screen_fill((UCHAR)insint(IN_CORNER_TOP_LEFT)[0], frame, 1, top, BOX_LEFT);
    screen_fill(h, frame, BOX_RIGHT - BOX_LEFT - 1, top, BOX_LEFT + 1);
    screen_fill((UCHAR)insint(IN_CORNER_TOP_RIGHT)[0], frame, 1, top, BOX_RIGHT);
    for (int r = top + 1; r < bottom; r++) {
        screen_fill(v, frame, 1, r, BOX_LEFT);
        screen_fill(' ', inside, BOX_RIGHT - BOX_LEFT - 1, r, BOX_LEFT + 1);
        screen_fill(v, frame, 1, r, BOX_RIGHT);
    }
    screen_fill((UCHAR)insint(IN_CORNER_BOTTOM_LEFT)[0], frame, 1, bottom, BOX_LEFT);
    screen_fill(h, frame, BOX_RIGHT - BOX_LEFT - 1, bottom, BOX_LEFT + 1);
    screen_fill((UCHAR)insint(IN_CORNER_BOTTOM_RIGHT)[0], frame, 1, bottom, BOX_RIGHT);

    if (title != 0) {
        char t[64];
        format_text(t, sizeof t, " %s ", instext(title));
        USHORT n = (USHORT)strlen(t);
        screen_put_chars(t, n, top, 38 - n / 2, frame);
    }
    if (cb.ColourDisplay) {
        screen_fill_attr(ATTR_SHADOW, 60, bottom + 1, 11);
        for (int r = top + 1; r <= bottom + 1; r++)
            screen_fill_attr(ATTR_SHADOW, 2, r, BOX_RIGHT + 1);
    }

    const KeyLine& key = key_lines[wait_kind <= WAIT_YES_NO ? wait_kind : 0];
    draw_text(instext(key.text), key.column, (USHORT)(bottom - 1), BOX_TEXT_WIDTH, 1, inside);
    draw_text(text, BOX_TEXT_COL, (USHORT)(top + 2), BOX_TEXT_WIDTH, (USHORT)(lines - 1), inside);
    return true;
}

/* Writes the saved cells back and brings the wait marker back. */
void box_close(OpenBox* box) {
    for (USHORT r = 0; r < box->save_rows; r++)
        screen_put_cells(box->saved + r * BOX_SAVE_COLS * 2, BOX_SAVE_COLS, box->save_top + r,
                         BOX_LEFT);
    release_quiet(&box->saved);
    if (box->was_waiting)
        show_wait(1);
}

/* Which navigation key k is. */
bool key_f1(const KBDKEYINFO& k) {
    return key_is_extended(k) && k.chScan == SCAN_F1;
}
bool key_f3(const KBDKEYINFO& k) {
    return key_is_extended(k) && k.chScan == SCAN_F3;
}
bool key_enter(const KBDKEYINFO& k) {
    return k.chChar == CH_ENTER;
}
bool key_esc(const KBDKEYINFO& k) {
    return k.chChar == CH_ESC;
}

/* Waits for a key of wait_kind and returns its result. */
USHORT box_wait(USHORT wait_kind) {
    if (wait_kind > WAIT_YES_NO)
        return 0;
    UCHAR yes1 = (UCHAR)instext(TX_YES_LOWER)[0], yes2 = (UCHAR)instext(TX_YES)[0];
    UCHAR no1 = (UCHAR)instext(TX_NO_LOWER)[0], no2 = (UCHAR)instext(TX_NO)[0];
    KbdFlushBuffer(0);
    for (;;) {
        KBDKEYINFO k;
        read_key(&k);
        switch (wait_kind) {
        case WAIT_ENTER:
            if (key_enter(k))
                return 1;
            break;
        case WAIT_QUIT_CONTINUE:
        case WAIT_QUIT_RETRY:
        case WAIT_HELP_CONTINUE_QUIT:
            if (key_enter(k))
                return 0;
            if (key_f3(k))
                return 1;
            break;
        case WAIT_BACK_CONTINUE:
            if (key_enter(k))
                return 0;
            if (key_esc(k))
                return 1;
            break;
        case WAIT_QUIT:
            if (key_f3(k))
                return 1;
            break;
        case WAIT_YES_NO:
            if (key_is_extended(k))
                break;
            if (k.chChar != 0 && (k.chChar == yes1 || k.chChar == yes2))
                return 1;
            if (k.chChar != 0 && (k.chChar == no1 || k.chChar == no2))
                return 0;
            break;
        }
    }
}

} // namespace

/* Makes a system message or help text ready for a box. */
void error_text_prepare(char* dest, size_t size, const char* src) {
    const char* prefix = insint(IN_SYSTEM_PREFIX);
    size_t plen = strlen(prefix);
    if (plen > 0 && strncmp(src, prefix, plen) == 0) {
        const char* colon = strchr(src, ':');
        if (colon != nullptr)
            src = colon[1] != '\0' ? colon + 2 : colon + 1;
    }
    size_t len = strlen(src);
    while (len >= 2 && src[len - 2] == '\r' && src[len - 1] == '\n')
        len -= 2;
    size_t out = 0;
    for (size_t i = 0; i < len && out + 1 < size; i++) {
        if (src[i] == '\r' && i + 1 < len && src[i + 1] == '\n') {
            if (out + 4 > size)
                break;
            memcpy(dest + out, " ~l", 3);
            out += 3;
            i++;
        } else {
            dest[out++] = src[i];
        }
    }
    dest[out] = '\0';
}

namespace {

/* Retrieves text code of a system message file into buf (NUL-terminated); false on failure. */
bool system_text(char* buf, USHORT max, USHORT code, const char* path, const char* fallback) {
    const char* file = path[0] != '\0' ? path : fallback;
    USHORT len = 0;
    memset(buf, 0, max + 1u);
    if (DosGetMessage(nullptr, 0, buf, max, code, file, &len) != NO_ERROR)
        return false;
    buf[len < max ? len : max] = '\0';
    return true;
}

/* The one-letter prompt behind choice_prompt and choice_prompt3. */
USHORT prompt_letters(const char* question, const char* letters, const USHORT* values, USHORT count,
                      USHORT esc_value, USHORT row, USHORT column, const char* help) {
    show_cursor();
    USHORT qlen = (USHORT)strlen(question);
    screen_put_chars(question, qlen, row, column, cb.Attr[ATTR_SCREEN]);
    USHORT cell = (USHORT)(column + qlen + 1);
    USHORT current = 0;
    screen_put_chars(&letters[0], 1, row, cell, cb.Attr[ATTR_FIELD]);
    VioSetCurPos(row, cell, 0);
    KbdFlushBuffer(0);
    for (;;) {
        KBDKEYINFO k;
        read_key(&k);
        if (key_is_extended(k)) {
            if (k.chScan == SCAN_F1 && help != nullptr) {
                hide_cursor();
                message_box(help, BOX_HELP, WAIT_ENTER);
                show_cursor();
            } else if (k.chScan == SCAN_F3) {
                hide_cursor();
                confirm_quit();
                show_cursor();
            }
            VioSetCurPos(row, cell, 0);
            continue;
        }
        if (key_enter(k)) {
            hide_cursor();
            return values[current];
        }
        if (key_esc(k)) {
            hide_cursor();
            return esc_value;
        }
        UCHAR c = upcase_char(k.chChar);
        for (USHORT i = 0; i < count; i++)
            if (c == (UCHAR)letters[i]) {
                current = i;
                screen_put_chars(&letters[i], 1, row, cell, cb.Attr[ATTR_FIELD]);
                VioSetCurPos(row, cell, 0);
                break;
            }
    }
}

} // namespace

/* Reads one key, waiting. A keyboard that fails keeps failing: asking
 * again would never end, so the run ends with the user's screen back. */
void read_key(KBDKEYINFO* key) {
    memset(key, 0, sizeof *key);
    USHORT rc = KbdCharIn(key, IO_WAIT, 0);
    if (rc != NO_ERROR) {
        restore_user_screen();
        fprintf(stderr, "install: the keyboard cannot be read (OS/2 error %u)\n", (unsigned)rc);
        DosExit(EXIT_PROCESS, 1);
    }
}

/* Shows a box over the screen, waits for its keys and removes it. */
USHORT message_box(const char* text, USHORT box_kind, USHORT wait_kind) {
    OpenBox box;
    if (!box_open(&box, text, box_kind, wait_kind))
        return 1;
    USHORT result = box_wait(wait_kind);
    box_close(&box);
    return result;
}

/* Shows the system message for a return code, with its help on F1. */
USHORT error_box(USHORT code) {
    enum { TEXT_MAX = 4000, MESSAGE_MAX = 1000 };
    /* On the stack, so that a box opened from here may show another error box. */
    char raw[TEXT_MAX + 1], message[TEXT_MAX], help[TEXT_MAX];

    if (system_text(raw, MESSAGE_MAX, code, cb.SysMsgPath, insint(IN_SYSTEM_MESSAGES)))
        error_text_prepare(message, sizeof message, raw);
    else
        format_text(message, sizeof message, inserror(ER_NO_ERROR_TEXT), (unsigned)code);

    bool have_help = (cb.Options & OPT_NOSYSHELP) == 0 &&
                     system_text(raw, TEXT_MAX, code, cb.SysHelpPath, insint(IN_SYSTEM_HELP));
    if (have_help)
        error_text_prepare(help, sizeof help, raw);

    OpenBox box;
    if (!box_open(&box, message, BOX_ERROR,
                  have_help ? WAIT_HELP_CONTINUE_QUIT : WAIT_QUIT_CONTINUE))
        return 1;
    KbdFlushBuffer(0);
    for (;;) {
        KBDKEYINFO k;
        read_key(&k);
        if (key_enter(k))
            break;
        if (key_f3(k))
            confirm_quit();
        else if (key_f1(k) && have_help)
            message_box(help, BOX_HELP, WAIT_ENTER);
    }
    box_close(&box);
    return 1;
}

/* Puts the user's screen back and ends the process with exit code 1. */
void end_install() {
    restore_user_screen();
    DosExit(EXIT_PROCESS, 1);
}

/* Asks whether to quit; quits when the user confirms with F3. */
void confirm_quit() {
    if (message_box(instext(TX_QUIT_CONFIRM), BOX_INFORMATION, WAIT_QUIT_CONTINUE) == 1)
        end_install();
}

/* Waits for one of the navigation keys named by flags. */
USHORT wait_key(USHORT flags) {
    KbdFlushBuffer(0);
    for (;;) {
        KBDKEYINFO k;
        read_key(&k);
        if ((flags & KEY_F1) && key_f1(k))
            return F1;
        if ((flags & KEY_ENTER) && key_enter(k))
            return ENTER;
        if ((flags & KEY_ESC) && key_esc(k))
            return ESC;
        if ((flags & KEY_F3) && key_f3(k))
            return F3;
    }
}

USHORT choice_prompt(const char* question, char first, char second, USHORT row, USHORT column,
                     const char* help) {
    const char letters[2] = {first, second};
    const USHORT values[2] = {1, 0};
    return prompt_letters(question, letters, values, 2, 2, row, column, help);
}

USHORT choice_prompt3(const char* question, char first, char second, char third, USHORT row,
                      USHORT column, const char* help) {
    const char letters[3] = {first, second, third};
    const USHORT values[3] = {1, 0, 2};
    return prompt_letters(question, letters, values, 3, 3, row, column, help);
}
