/*
 * The virtual screen read as text, for key-script sync points: whether a
 * text is on it, the heading OS2_RECORD writes as a sync point, and the
 * first lines shown when a sync point is not met.
 */
#pragma once

#include "vio/vio_state.h"

#include <string>

/* Row r as UTF-8 under the current code page, every cell one character. */
std::string vio_row_utf8(const VioState& st, int row);

/* True when text (UTF-8) stands within one row of the screen. */
bool vio_screen_shows(const VioState& st, const std::string& text);

/* The screen's heading: the first piece of text, top to bottom, that reads
 * as a title (several words, at least 8 characters), cut at frames and
 * wider gaps. "" when there is none. */
std::string vio_screen_heading(const VioState& st);

/* The first `lines` rows that hold text, frames and blocks left out, each
 * trimmed and its gaps narrowed to two spaces. */
std::vector<std::string> vio_screen_lines(const VioState& st, int lines);
