/*
 * Screen frame and mark-up: the attribute table, the frame with the logo
 * block and key line, the word-wrapping renderer of "~" mark-up, the line
 * counter and the wait marker. All
 * drawing goes through the clipped screen_* writes at the top.
 */
#include "frame.h"

#include <cstdio>
#include <cstring>

#include "catalogue.h"

namespace {

/* Colour and monochrome values of the attribute roles, in AttrRole order. */
const BYTE colour_attrs[] = {0x30, 0x3F, 0x1F, 0x1B, 0x70, 0x4F, 0x8E, 0x3E, 0x17, 0x7F, 0x0F};
const BYTE mono_attrs[] = {0x07, 0x0F, 0x70, 0x07, 0x07, 0x07, 0x8F, 0x0F, 0x07, 0x70, 0x0F};

/* Cells of one word with its trailing space. */
enum { WORD_CELLS = 256 };

/* Wait-marker state: shown flag and the border cells under the marker. */
struct WaitMarker {
    bool shown;
    USHORT len; /* cells */
    BYTE cells[80];
} wait_marker;

/* The n cells that fit on row from column, or 0 when (row, column) is off the screen. */
USHORT screen_clip(USHORT n, int row, int column) {
    int cols = screen_cols();
    if (row < 0 || row >= screen_rows() || column >= cols)
        return 0;
    if (column < 0)
        return 0;
    if (column + n > cols)
        n = (USHORT)(cols - column);
    return n;
}

/* The first character of a box-drawing text of INSINT 29..34. */
UCHAR box_char(USHORT n) {
    return (UCHAR)insint(n)[0];
}

/* True when c follows "~" as one of the renderer's codes. */
bool markup_code(char c) {
    switch (c) {
    case 'w':
    case 'W':
    case 'n':
    case 'N':
    case 'b':
    case 'B':
    case 'i':
    case 'I':
    case 'r':
    case 'R':
    case 'y':
    case 'Y':
    case 'l':
    case 'L':
        return true;
    default:
        return false;
    }
}

/* The attribute after mark-up code (one of w n b i r y) in cur; base is the text's own. */
BYTE markup_attr(char code, BYTE cur, BYTE base) {
    switch (code | 0x20) {
    case 'w':
        return (BYTE)((cur & 0xF0) | 0x0F);
    case 'n':
        return base;
    case 'b':
        return (BYTE)(cur & 0xF0);
    case 'i':
        return (BYTE)(cur + 8);
    case 'r':
        return (BYTE)((cur & 0xF0) | (cb.ColourDisplay ? 0x04 : 0x07));
    case 'y':
        return (BYTE)((cur & 0xF0) | (cb.ColourDisplay ? 0x0E : 0x0F));
    default:
        return cur;
    }
}

/*
 * The one scan of a text's mark-up and words, for drawing and counting
 * alike. Each word, with its trailing space, goes to place(cells, n,
 * line, offset): line counts from 0, offset from the left edge of a
 * width-wide area; a word that does not fit the line's rest starts the
 * next line, cut at the width. A "~l" line break calls place with no
 * cells. place returns false to stop the scan; so does layout_text then.
 */
template <typename Place>
bool layout_text(const char* text, USHORT width, BYTE attr, Place place) {
    BYTE word[WORD_CELLS * 2];
    USHORT k = 0; /* cells in word */
    BYTE cur = attr;
    unsigned pos = 0; /* cells used on the line */
    USHORT line = 0;

    auto append = [&](UCHAR ch) {
        /* A word longer than the buffer keeps what fits. */
        if (k < WORD_CELLS) {
            word[k * 2] = ch;
            word[k * 2 + 1] = cur;
            k++;
        }
    };

    for (const char* p = text;; p++) {
        char c = *p;
        if (c == '~') {
            char code = p[1];
            if (markup_code(code)) {
                p++;
                if ((code | 0x20) == 'l') {
                    pos = 0;
                    if (!place(nullptr, 0, ++line, 0))
                        return false;
                } else {
                    cur = markup_attr(code, cur, attr);
                }
                continue;
            }
            /* "~" with anything else: the "~" is dropped. */
            c = *++p;
        }
        if (c == ' ' || c == '\0') {
            append(' ');
            if (pos + k > width) {
                if (!place(word, k < width ? k : width, ++line, 0))
                    return false;
                pos = k;
            } else {
                if (!place(word, k, line, (USHORT)pos))
                    return false;
                pos += k;
            }
            k = 0;
            if (c == '\0')
                break;
        } else {
            append((UCHAR)c);
        }
    }
    return true;
}

/* The current code page, 0 when it cannot be had. */
USHORT current_codepage() {
    USHORT pages[8] = {0};
    USHORT len = 0;
    if (DosGetCp(sizeof pages, pages, &len) != NO_ERROR || len < 2)
        return 0;
    return pages[0];
}

/* Writes a text as plain characters. */
void put_text(const char* text, int row, int column, BYTE attr) {
    screen_put_chars(text, (USHORT)strlen(text), row, column, attr);
}

} // namespace

/* Screen rows as read at start. */
USHORT screen_rows() {
    return cb.ModeInfo.row;
}
/* Screen columns as read at start. */
USHORT screen_cols() {
    return cb.ModeInfo.col;
}

/* Writes n cells, cut at the end of the row. */
void screen_put_cells(const BYTE* cells, USHORT n, int row, int column) {
    n = screen_clip(n, row, column);
    if (n > 0)
        VioWrtCellStr(reinterpret_cast<const char*>(cells), (USHORT)(n * 2), (USHORT)row,
                      (USHORT)column, 0);
}

/* Writes n characters in one attribute, cut at the end of the row. */
void screen_put_chars(const char* text, USHORT n, int row, int column, BYTE attr) {
    n = screen_clip(n, row, column);
    if (n > 0)
        VioWrtCharStrAtt(text, n, (USHORT)row, (USHORT)column, &attr, 0);
}

/* Writes one cell n times, cut at the end of the row. */
void screen_fill(UCHAR ch, BYTE attr, USHORT n, int row, int column) {
    n = screen_clip(n, row, column);
    BYTE cell[2] = {ch, attr};
    if (n > 0)
        VioWrtNCell(cell, n, (USHORT)row, (USHORT)column, 0);
}

/* Sets the attribute of n cells, cut at the end of the row. */
void screen_fill_attr(BYTE attr, USHORT n, int row, int column) {
    n = screen_clip(n, row, column);
    if (n > 0)
        VioWrtNAttr(&attr, n, (USHORT)row, (USHORT)column, 0);
}

/* Reads n cells of a row. */
void screen_get_cells(BYTE* cells, USHORT n, int row, int column) {
    n = screen_clip(n, row, column);
    USHORT len = (USHORT)(n * 2);
    if (n > 0)
        VioReadCellStr(reinterpret_cast<char*>(cells), &len, (USHORT)row, (USHORT)column, 0);
}

/* Chooses the colour or monochrome attribute set. */
void set_colours(USHORT force_mono) {
    BYTE adapter = 0;
    if (DosDevConfig(&adapter, DEVINFO_ADAPTER, 0) != NO_ERROR)
        adapter = 0;
    cb.ColourDisplay = adapter != 0 ? 1 : 0;
    if (force_mono != 0 || cb.ModeInfo.fbType == 0)
        cb.ColourDisplay = 0;
    const BYTE* set = cb.ColourDisplay ? colour_attrs : mono_attrs;
    memcpy(cb.Attr, set, sizeof colour_attrs);
}

/* Redraws the whole screen with border, logo block and key line. */
void draw_frame(USHORT key_line) {
    int rows = screen_rows();
    int cols = screen_cols();
    BYTE a = cb.Attr[ATTR_SCREEN];
    BYTE bright = cb.Attr[ATTR_SCREEN_BRIGHT];

    const char* word1 = instext(TX_LOGO_WORD);
    const char* word2 = instext(TX_LOGO_WORD2);
    int len1 = (int)strlen(word1);
    int len2 = (int)strlen(word2);
    int logo = len1 > 7 ? len1 / 2 : 4;
    int col1 = len1 < 7 ? 7 - len1 / 2 : 4;
    int col2 = len2 < 7 ? 7 - len2 / 2 : 4;

    /* The border; the spaces between its sides clear the whole screen. */
    UCHAR h = box_char(29), v = box_char(30);
    screen_fill(box_char(31), a, 1, 0, 0);
    screen_fill(h, a, (USHORT)(cols - 2), 0, 1);
    screen_fill(box_char(33), a, 1, 0, cols - 1);
    for (int r = 1; r <= rows - 2; r++) {
        screen_fill(v, a, 1, r, 0);
        screen_fill(' ', a, (USHORT)(cols - 2), r, 1);
        screen_fill(v, a, 1, r, cols - 1);
    }
    screen_fill(box_char(32), a, 1, rows - 1, 0);
    screen_fill(h, a, (USHORT)(cols - 2), rows - 1, 1);
    screen_fill(box_char(34), a, 1, rows - 1, cols - 1);

    if (current_codepage() == 932) {
        /* The double-byte code page has no block characters: names only. */
        put_text(instext(TX_LOGO_MAKER), 3, logo + 1, a);
        put_text(insint(IN_LOGO_PRODUCT), 4, logo, a);
        put_text(word1, 5, col1, bright);
    } else {
        int last_block = 5, word_row = -1;
        if (rows == 25) {
            word_row = 6;
        } else if (rows == 43) {
            last_block = 7;
            word_row = 8;
        } else if (rows == 50 || rows == 60) {
            last_block = 8;
            word_row = 9;
        }
        screen_fill(0xDC, a, 8, 2, logo);
        for (int r = 3; r <= last_block; r++)
            screen_fill(0xDB, a, 8, r, logo);
        put_text(instext(TX_LOGO_MAKER), 3, logo + 1, cb.Attr[ATTR_LOGO_TEXT]);
        if (word_row > 0) {
            put_text(word1, word_row, col1, bright);
            put_text(word2, word_row + 1, col2, bright);
        }
    }

    USHORT key_row = (USHORT)(rows - 2);
    switch (key_line) {
    case 1:
        draw_text(instext(TX_KEYS_QUIT), 2, key_row, 77, 1, a);
        break;
    case 2:
    case 4:
        draw_text(instext(TX_KEYS_HELP_QUIT), 2, key_row, 77, 1, a);
        draw_text(instext(TX_PRESS_ENTER), (USHORT)(cols / 2 - 14), (USHORT)(rows - 4),
                  cb.TextWidth, 1, a);
        break;
    case 3:
        draw_text(instext(TX_KEYS_HELP_QUIT), 2, key_row, 77, 1, a);
        break;
    default:
        draw_text(instext(TX_KEYS_BACK_CONTINUE_HELP), 2, key_row, 77, 1, a);
        break;
    }
}

/* Draws text word by word with mark-up inside the given area. */
USHORT draw_text(const char* text, USHORT column, USHORT row, USHORT width, USHORT extra_rows,
                 BYTE attr) {
    bool whole = layout_text(text, width, attr,
                             [&](const BYTE* cells, USHORT n, USHORT line, USHORT offset) {
                                 if (line > extra_rows)
                                     return false;
                                 if (n > 0)
                                     screen_put_cells(cells, n, row + line, column + offset);
                                 return true;
                             });
    return whole ? DRAW_OK : DRAW_NO_ROOM;
}

/* Counts the rows draw_text needs for text at width. */
USHORT count_lines(const char* text, USHORT width) {
    USHORT rows = 1;
    layout_text(text, width, 0, [&](const BYTE*, USHORT, USHORT line, USHORT) {
        if (line + 1 > rows)
            rows = (USHORT)(line + 1);
        return true;
    });
    return rows;
}

/* The length of a text without its mark-up codes, plus one. */
USHORT visible_length(const char* text) {
    size_t len = strlen(text);
    size_t codes = 0;
    for (size_t i = 0; i + 1 < len; i++)
        if (text[i] == '~' && markup_code(text[i + 1])) {
            codes++;
            i++;
        }
    return (USHORT)(len + 1 - 2 * codes);
}

/* Fills a rectangle with spaces in one attribute. */
void clear_area(USHORT column, USHORT row, USHORT width, USHORT height, BYTE attr) {
    for (USHORT r = 0; r < height; r++)
        screen_fill(' ', attr, width, row + r, column);
}

/* The column that centres n characters on the screen. */
USHORT centre_column(USHORT n) {
    return (USHORT)(12 + (screen_cols() - 12) / 2 - n / 2);
}

/* Draws one line of text centred on row in attr, as wide as the screen leaves it. */
void draw_centred(const char* text, USHORT row, BYTE attr) {
    USHORT column = centre_column((USHORT)strlen(text));
    USHORT cols = screen_cols();
    draw_text(text, column, row, column < cols ? (USHORT)(cols - column) : (USHORT)1, 0, attr);
}

/* Shows or removes the wait marker on the bottom border. */
void show_wait(USHORT on) {
    int row = screen_rows() - 1;
    if (on == 1) {
        char marker[48];
        snprintf(marker, sizeof marker, " %s ", instext(TX_PLEASE_WAIT));
        USHORT len = (USHORT)strlen(marker);
        if (len > 40)
            len = 40;
        /* Shown already: the cells under it are saved; only redraw. */
        if (!wait_marker.shown) {
            wait_marker.len = len;
            screen_get_cells(wait_marker.cells, len, row, 31);
        }
        wait_marker.shown = true;
        screen_put_chars(marker, len, row, 31, cb.Attr[ATTR_WAIT]);
    } else if (wait_marker.shown) {
        wait_marker.shown = false;
        screen_put_cells(wait_marker.cells, wait_marker.len, row, 31);
    }
}

/* 1 while the wait marker is shown. */
USHORT wait_shown() {
    return wait_marker.shown ? 1 : 0;
}
