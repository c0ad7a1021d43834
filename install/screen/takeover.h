/*
 * Taking the screen over from the user and giving it back: the video
 * mode and the layout rows derived from it, the user's cells and cursor,
 * the attribute set and the frame bytes of the code page, all settled
 * before the first box can appear; and, on every way out, the user's
 * screen put back.
 */
#pragma once

#include "os2.h"

/* Sets cb.BodyRow, cb.HeadingRow and cb.TextWidth for a screen of rows x cols. */
void screen_layout(USHORT rows, USHORT cols);

/*
 * Rewrites the line-drawing texts for the current code page (932 only),
 * once. Every frame and box drawn afterwards uses the chosen bytes.
 */
void take_codepage_frame();

/*
 * Reads the video mode, saves the user's screen and cursor, fills the
 * attribute table and chooses the frame bytes, each once. A check that
 * must show a box before start-up has taken the screen calls it first.
 * Without a video mode, or without memory for the saved cells, the run
 * ends as start-up's own failures do: the text on standard output, exit
 * code 1.
 */
void take_screen();

/* Releases the settings-file tables and puts back the screen, cursor shape and position. */
void restore_user_screen();
