/*
 * In-process test API for code that draws with the Vio calls and reads
 * keys with KbdCharIn: a headless screen of R x C cells started without a
 * machine folder, keys fed from a key-script string, and the screen read
 * back as text and attributes or as transcript.
 *
 *   vio_test_start(25, 80);                 // blank screen, spaces in 0x07
 *   vio_test_keys("\"abc\" <Enter> <F3>");  // grammar of keyscript.h
 *   ... code under test calls VioWrtCellStr, KbdCharIn ...
 *   EXPECT_EQ(vio_test_row_text(4).substr(12, 5), "Hello");
 *   EXPECT_EQ(vio_test_attr(4, 12), 0x3F);
 *
 * At every waiting KbdCharIn the screen is added to the in-memory
 * transcript (vio_test_transcript(), the OS2_SCREENS form); when the
 * script is empty at a wait, KbdCharIn throws VioKeysExhausted (from
 * vio_headless.h) instead of ending the process. DosBeep adds its
 * "=== beep F D" line. <insert A: N> and <eject A:> are collected
 * (vio_test_disk_events()) but touch no machine.
 *
 * Tests run one screen at a time per process; vio_test_start replaces any
 * earlier one. Everything here is for tests only.
 */
#pragma once

#include "kbd/keyscript.h"
#include "vio/vio_headless.h"

#include <cstdint>
#include <string>
#include <vector>

/* Starts (or restarts) a headless screen. mono: the display answers as MONO;
 * codepage: the current code page used for the text read back. */
void vio_test_start(int rows, int cols, bool mono = false, int codepage = 850);

/* Ends the test screen; the next Vio call would start a real session. */
void vio_test_stop();

/* Replaces the keys to come. False with *err ("LINE:COL: expected ...")
 * when the script does not parse. */
bool vio_test_keys(const std::string& script, std::string* err = nullptr);

/* Keys (and disk events) of the script not read yet. */
size_t vio_test_keys_left();

/* Row r as Unicode text (UTF-8), every cell one character. */
std::string vio_test_row_text(int row);

/* Row r's attribute bytes as 2 x cols lower-case hex digits. */
std::string vio_test_row_attrs(int row);

/* One cell's character byte and attribute byte. */
uint8_t vio_test_char(int row, int col);
uint8_t vio_test_attr(int row, int col);

/* Cursor position and whether it is shown. */
int vio_test_cursor_row();
int vio_test_cursor_col();
bool vio_test_cursor_shown();

/* The current screen in transcript form (numbered 0, not added anywhere). */
std::string vio_test_screen();

/* Everything the transcript received so far (screens at waits, beeps). */
std::string vio_test_transcript();

/* The disk events the script met at waits so far. */
std::vector<KeyEvent> vio_test_disk_events();
