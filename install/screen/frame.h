/*
 * The screen frame and the "~" mark-up renderer: the colour and
 * monochrome attribute roles in cb.Attr, the frame with its logo block and
 * key line, word-wrapped drawing of catalogue texts, the line counter that
 * sizes boxes, area clearing, the blinking wait marker on the bottom
 * border.
 */
#pragma once

#include "os2.h"
#include "state.h"

/* Attribute roles: indexes into cb.Attr. */
enum AttrRole : USHORT {
    ATTR_SCREEN = 0,        /* background, body text, frame, key lines */
    ATTR_SCREEN_BRIGHT = 1, /* headings, highlighted lines */
    ATTR_FIELD = 2,         /* entry fields, answer cells, message-box frames */
    ATTR_BOX_TEXT = 3,      /* inside of help, information, prompt and warning boxes */
    ATTR_ERROR_TEXT = 4,    /* inside of error boxes */
    ATTR_ERROR_FRAME = 5,   /* frame of error boxes */
    ATTR_WAIT = 6,          /* the Please Wait marker */
    ATTR_PROGRESS = 7,      /* names shown while files are transferred */
    ATTR_LIST = 8,          /* pick-list box and items */
    ATTR_LIST_BAR = 9,      /* highlighted pick-list item */
    ATTR_LOGO_TEXT = 10,    /* the maker's name inside the logo block */
};

/* Shadow of boxes and lists (dark grey on black), drawn on colour displays only. */
enum : BYTE { ATTR_SHADOW = 0x08 };

/* draw_text results */
enum : USHORT {
    DRAW_OK = 0,       /* all drawn */
    DRAW_NO_ROOM = 1,  /* needed more rows than allowed; drawing stopped there */
    DRAW_NO_MEMORY = 2 /* no memory for the working copy; nothing drawn */
};

/* Fills cb.Attr (and cb.ColourDisplay) with the colour or monochrome set. */
void set_colours(USHORT force_mono);

/* Redraws the whole screen: border, logo block, words under it, key line 0..4. */
void draw_frame(USHORT key_line);

/*
 * Draws text word by word with mark-up on rows row .. row + extra_rows
 * inside columns column .. column + width - 1, starting in attr.
 */
USHORT draw_text(const char* text, USHORT column, USHORT row, USHORT width, USHORT extra_rows,
                 BYTE attr);

/* The number of rows draw_text uses for text at width (at least 1). */
USHORT count_lines(const char* text, USHORT width);

/* strlen(text) + 1 - 2 x the number of mark-up codes: where a cursor goes after a prompt. */
USHORT visible_length(const char* text);

/* Writes width spaces in attr on each of height rows from (row, column). */
void clear_area(USHORT column, USHORT row, USHORT width, USHORT height, BYTE attr);

/* Column at which a line of n characters (mark-up included) is centred on the screen. */
USHORT centre_column(USHORT n);

/* Draws one line of text centred on row in attr, as wide as the screen leaves it. */
void draw_centred(const char* text, USHORT row, BYTE attr);

/* on == 1 shows the blinking " Please Wait " marker; any other value removes it. */
void show_wait(USHORT on);

/* 1 while the wait marker is shown. */
USHORT wait_shown();

/* restore_user_screen, which every way out calls, comes with the screen kit. */
#include "takeover.h"

/*
 * Low-level writes used by every drawing routine of the kit. Each is cut
 * at the end of its row and does nothing outside the screen, so a box or
 * list near an edge never runs on into the next row.
 */
void screen_put_cells(const BYTE* cells, USHORT n, int row, int column);
void screen_put_chars(const char* text, USHORT n, int row, int column, BYTE attr);
void screen_fill(UCHAR ch, BYTE attr, USHORT n, int row, int column);
void screen_fill_attr(BYTE attr, USHORT n, int row, int column);
/* Reads n cells (2n bytes) of one row into cells; cells outside the screen are left as they are. */
void screen_get_cells(BYTE* cells, USHORT n, int row, int column);

/* Screen rows and columns as read at start (cb.ModeInfo). */
USHORT screen_rows();
USHORT screen_cols();
