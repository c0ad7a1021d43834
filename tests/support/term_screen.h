/*
 * What a terminal shows after a program's output: a small emulator of the
 * xterm-like control sequences a curses program sends (cursor placing and
 * moves, erasing, scrolling, line drawing), enough to read the text of its
 * screen and its title. Colours and modes are read and left out.
 */
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class TermScreen {
  public:
    TermScreen(int rows, int cols);

    /* Takes more of the program's output; a sequence may be split anywhere. */
    void feed(const char* bytes, size_t n);

    /* The rows joined with line breaks (UTF-8, trailing blanks kept). */
    std::string text() const;
    /* True when text stands within one row. */
    bool shows(const std::string& text) const;
    /* The last title set (OSC 0 or 2). */
    const std::string& title() const { return title_; }

  private:
    void put(char32_t u);
    void control(char c);
    void escape(char final);
    void csi(char final);
    void osc_done();
    void line_feed();
    void scroll_up(int top, int bottom, int n);
    void scroll_down(int top, int bottom, int n);
    void erase(int row, int from, int to);
    int param(size_t i, int fallback) const;
    char32_t& cell(int r, int c) { return cells_[static_cast<size_t>(r) * cols_ + c]; }
    std::string row_text(int r) const;

    int rows_, cols_;
    std::vector<char32_t> cells_;
    int row_ = 0, col_ = 0;
    bool wrap_pending_ = false;
    int top_ = 0, bottom_; /* scrolling region, inclusive */
    int saved_row_ = 0, saved_col_ = 0;
    bool line_drawing_ = false; /* G0 is the line-drawing set (ESC ( 0) */
    char32_t last_ = U' ';      /* the last character written, for REP */
    std::string title_;

    enum class State { Ground, Esc, EscCharset, Csi, Osc, OscEsc } state_ = State::Ground;
    std::string seq_; /* parameters of the sequence being read */
    std::vector<int> params_;
    /* A UTF-8 character being read. */
    char32_t utf8_ = 0;
    int utf8_left_ = 0;
};
