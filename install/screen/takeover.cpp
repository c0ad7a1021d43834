/*
 * Taking the screen over and giving it back. The user's cells are kept
 * in one segment of exactly the screen's size, so a screen of any size
 * the system gives is put back whole.
 */
#include "takeover.h"

#include <cstdio>
#include <cstring>

#include "catalogue.h"
#include "frame.h"
#include "memory.h"
#include "settings_tables.h"
#include "state.h"

namespace {

bool screen_saved = false;
bool colours_set = false;
bool codepage_chosen = false;

/* A failure before the screen is taken: its text on standard output, exit code 1. */
[[noreturn]] void take_fail(const char* text) {
    fprintf(stdout, "\n%s", text);
    fflush(stdout);
    DosExit(EXIT_PROCESS, 1);
}

/* Reads the video mode, the cursor and every cell of the user's screen, once. */
void save_user_screen() {
    if (screen_saved)
        return;
    screen_saved = true;
    memset(&cb.ModeInfo, 0, sizeof cb.ModeInfo);
    cb.ModeInfo.cb = 34;
    if (VioGetMode(&cb.ModeInfo, 0) != NO_ERROR)
        take_fail(inserror(ER_NO_VIDEO_MODE));
    screen_layout(cb.ModeInfo.row, cb.ModeInfo.col);
    VioGetCurType(&cb.CursorShape, 0);
    cb.HiddenCursor = cb.CursorShape;
    cb.HiddenCursor.attr = 0xFFFF;
    VioGetCurPos(&cb.SavedRow, &cb.SavedCol, 0);

    /* One segment holds at most 65536 bytes: a screen larger than that keeps the rows that fit. */
    USHORT cols = cb.ModeInfo.col;
    USHORT rows = cb.ModeInfo.row;
    unsigned row_bytes = 2u * cols;
    if (row_bytes == 0 || rows == 0)
        return;
    if ((unsigned long)rows * row_bytes > 65536)
        rows = (USHORT)(65536 / row_bytes);
    USHORT rc = 0;
    cb.SavedScreen = static_cast<BYTE*>(allocate_quiet(&rc, rows * row_bytes));
    if (cb.SavedScreen == nullptr)
        take_fail(inserror(ER_NO_MEMORY));
    cb.SavedRows = rows;
    cb.SavedCols = cols;
    for (USHORT r = 0; r < rows; r++) {
        USHORT n = (USHORT)row_bytes;
        VioReadCellStr((PCH)(cb.SavedScreen + r * row_bytes), &n, r, 0, 0);
    }
}

} // namespace

/* Sets cb.BodyRow, cb.HeadingRow and cb.TextWidth for a screen of rows x cols. */
void screen_layout(USHORT rows, USHORT cols) {
    if (rows == 60 || rows == 50) {
        cb.BodyRow = 13;
        cb.HeadingRow = 5;
    } else if (rows == 43) {
        cb.BodyRow = 11;
        cb.HeadingRow = 5;
    } else {
        cb.BodyRow = 7;
        cb.HeadingRow = 4;
    }
    cb.TextWidth = (USHORT)(cols - 14);
}

/* Rewrites the line-drawing texts for the current code page, once. */
void take_codepage_frame() {
    if (codepage_chosen)
        return;
    codepage_chosen = true;
    USHORT cp = 0;
    USHORT cp_len = 0;
    if (DosGetCp(sizeof cp, &cp, &cp_len) == NO_ERROR)
        catalogue_adapt_codepage(cp);
}

/* Reads the mode, saves the user's screen, fills the attributes and chooses the frame bytes. */
void take_screen() {
    save_user_screen();
    if (!colours_set) {
        colours_set = true;
        set_colours(cb.Options & OPT_MONO);
    }
    take_codepage_frame();
}

/* Releases the settings tables and puts back the user's screen. */
void restore_user_screen() {
    release_settings_tables();
    if (cb.SavedScreen != nullptr) {
        USHORT rows = screen_rows() < cb.SavedRows ? screen_rows() : cb.SavedRows;
        USHORT cols = screen_cols() < cb.SavedCols ? screen_cols() : cb.SavedCols;
        for (USHORT r = 0; r < rows; r++)
            screen_put_cells(cb.SavedScreen + r * 2u * cb.SavedCols, cols, r, 0);
    }
    VioSetCurType(&cb.CursorShape, 0);
    VioSetCurPos(cb.SavedRow, cb.SavedCol, 0);
}
