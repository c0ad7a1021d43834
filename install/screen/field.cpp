/*
 * The text entry field. The text lives in the caller's buffer, which holds
 * at least width bytes: at most width - 1 characters and the terminator.
 * Editing is always in insert mode; Esc takes a path apart from the end.
 */
#include "field.h"

#include <cstring>

#include "boxes.h"
#include "catalogue.h"
#include "frame.h"

namespace {

/* Characters the field takes: everything but controls, DEL and 0xE0. */
bool field_accepts(UCHAR c) {
    // 0xE0 is also the character code that enhanced keyboards deliver with the grey cursor keys,
    // so it must not land in the text.
    return c >= 0x20 && c != 0x7F && c != 0xE0;
}

/* Blanks the field and writes the text into it. */
void field_redraw(const char* buffer, USHORT row, USHORT column, USHORT width) {
    BYTE a = cb.Attr[ATTR_FIELD];
    // Blanking all width cells first wipes what a longer earlier text left behind; the write below
    // covers only the current length.
    screen_fill(' ', a, width, row, column);
    screen_put_chars(buffer, (USHORT)strlen(buffer), row, column, a);
}

} // namespace

/* Removes the last path component of text in place. */
void field_remove_component(char* text) {
    size_t len = strlen(text);
    if (len == 0)
        return;
    // A trailing backslash goes first, otherwise strrchr would find it and no name would be
    // removed: "C:\A\" becomes "C:\A" here and "C:" below.
    if (text[len - 1] == '\\') {
        text[--len] = '\0';
        if (len == 0)
            return;
    }
    char* slash = strrchr(text, '\\');
    if (slash != nullptr) {
        memset(slash, 0, strlen(slash));
        return;
    }
    char* colon = strchr(text, ':');
    // A name straight after the drive goes but the drive stays, "C:A" to "C:". A bare "C:" falls
    // through and is cleared whole.
    if (colon != nullptr && colon[1] != '\0') {
        memset(colon + 1, 0, strlen(colon + 1));
        return;
    }
    memset(text, 0, len);
}

USHORT edit_field(char* buffer, const char* initial, USHORT row, USHORT column, USHORT width,
                  USHORT kind, const char* help) {
    // A width of 0 would make max wrap to 65535; it returns the cancel code with buffer untouched.
    if (width == 0)
        return 1;
    VIOCURSORINFO shape = cb.CursorShape;
    VioSetCurType(&shape, 0);

    USHORT max = (USHORT)(width - 1); /* characters the text may hold */
    // This runs before initial is read, so initial must not point into buffer. The zeros also
    // terminate the copied text.
    memset(buffer, 0, width);
    size_t initial_len = initial != nullptr ? strlen(initial) : 0;
    if (initial_len > max)
        initial_len = max;
    if (initial_len > 0)
        memcpy(buffer, initial, initial_len);
    USHORT len = (USHORT)initial_len;
    USHORT cursor = len;
    // Every kind other than FIELD_TEXT gets upper-casing and the component-wise Esc.
    bool path = kind != FIELD_TEXT;

    field_redraw(buffer, row, column, width);
    VioSetCurPos(row, (USHORT)(column + cursor), 0);
    KbdFlushBuffer(0);

    for (;;) {
        KBDKEYINFO k;
        read_key(&k);
        UCHAR c = k.chChar;

        if (key_is_extended(k)) {
            switch (k.chScan) {
            case SCAN_LEFT:
                if (cursor > 0)
                    cursor--;
                break;
            case SCAN_RIGHT:
                if (cursor < len)
                    cursor++;
                break;
            case SCAN_HOME:
                cursor = 0;
                break;
            case SCAN_END:
                cursor = len;
                break;
            case SCAN_DEL:
                if (cursor < len) {
                    // The len - cursor bytes include the terminator: in "ABC" with the cursor at
                    // 1, the two bytes "C" and NUL move down, giving "AC".
                    memmove(buffer + cursor, buffer + cursor + 1, len - cursor);
                    len--;
                    field_redraw(buffer, row, column, width);
                }
                break;
            case SCAN_F1:
                if (help != nullptr) {
                    VioSetCurType(&cb.HiddenCursor, 0);
                    message_box(help, BOX_HELP, WAIT_ENTER);
                    VioSetCurType(&shape, 0);
                }
                break;
            case SCAN_F3:
                VioSetCurType(&cb.HiddenCursor, 0);
                confirm_quit();
                VioSetCurType(&shape, 0);
                break;
            default:
                break;
            }
        } else if (c == CH_ENTER) {
            // An empty text also gets the backslash, so Enter on an empty rooted field yields "\".
            // FIELD_PATH is returned as it stands.
            if (kind == FIELD_ROOTED_PATH && buffer[0] != '\\') {
                /* No room for the leading "\": the user must shorten the text first. */
                if (len >= max) {
                    DosBeep(1000, 100);
                    continue;
                }
                // Since len < max, the shifted text and its terminator take len + 2 bytes, at most
                // width.
                memmove(buffer + 1, buffer, len + 1u);
                buffer[0] = '\\';
                len++;
            }
            VioSetCurType(&shape, 0);
            return 0;
        } else if (c == CH_ESC) {
            // Esc cancels only once nothing is left: from "C:\A" the first press leaves "C:", the
            // second empties the field and the third returns 1.
            if (len == 0) {
                VioSetCurType(&shape, 0);
                return 1;
            }
            if (path)
                field_remove_component(buffer);
            else
                memset(buffer, 0, width);
            // Either branch may have shortened the text, so len is measured again and the cursor
            // goes to the new end.
            len = (USHORT)strlen(buffer);
            cursor = len;
            field_redraw(buffer, row, column, width);
        } else if (c == CH_BACKSPACE) {
            if (cursor > 0) {
                memmove(buffer + cursor - 1, buffer + cursor, len - cursor + 1u);
                len--;
                cursor--;
                field_redraw(buffer, row, column, width);
            }
        } else if (cursor < width && field_accepts(c)) {
            // Only typed characters are converted; initial keeps its case.
            if (path)
                c = upcase_char(c);
            // With a width of 10, a tenth character is ignored without a beep.
            if (len < max) {
                // At the end of the text one new cell is enough; an insertion further left shifts
                // the tail and needs a full redraw.
                if (cursor == len) {
                    screen_put_chars(reinterpret_cast<const char*>(&c), 1, row, column + cursor,
                                     cb.Attr[ATTR_FIELD]);
                    buffer[cursor] = (char)c;
                    cursor++;
                    len++;
                    buffer[len] = '\0';
                } else {
                    memmove(buffer + cursor + 1, buffer + cursor, len - cursor + 1u);
                    buffer[cursor] = (char)c;
                    cursor++;
                    len++;
                    field_redraw(buffer, row, column, width);
                }
            }
        }
        VioSetCurPos(row, (USHORT)(column + cursor), 0);
    }
}
