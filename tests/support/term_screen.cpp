/* The terminal emulator of the pty tests (see term_screen.h). */
#include "term_screen.h"

#include "nls/codepage.h" /* utf8_append */

#include <algorithm>

namespace {

/* The DEC line-drawing set as curses uses it for frames. */
char32_t line_drawing(char32_t u) {
    // Bytes outside this table pass through unchanged, so letters, spaces and signs that have no
    // frame shape still print as themselves while the set is on.
    switch (u) {
    case 'j':
        return U'┘';
    case 'k':
        return U'┐';
    case 'l':
        return U'┌';
    case 'm':
        return U'└';
    case 'n':
        return U'┼';
    case 'q':
        return U'─';
    case 't':
        return U'├';
    case 'u':
        return U'┤';
    case 'v':
        return U'┴';
    case 'w':
        return U'┬';
    case 'x':
        return U'│';
    case 'a':
        return U'▒';
    case '0':
        return U'█';
    default:
        return u;
    }
}

} // namespace

// Both sizes are raised to at least 1, so that the last row and last column are valid indexes. The
// scrolling region starts as the whole screen.
TermScreen::TermScreen(int rows, int cols)
    : rows_(std::max(rows, 1)), cols_(std::max(cols, 1)),
      cells_(static_cast<size_t>(rows_) * cols_, U' '), bottom_(rows_ - 1) {}

// Parser state lives in members, not locals, so a sequence or a UTF-8 character cut off at the end
// of one call goes on with the first byte of the next.
void TermScreen::feed(const char* bytes, size_t n) {
    for (size_t i = 0; i < n; i++) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        switch (state_) {
        case State::Esc:
            escape(static_cast<char>(b));
            continue;
        case State::EscCharset:
            // Any charset other than 0, such as the B of ESC ( B, turns line drawing off again.
            line_drawing_ = b == '0';
            state_ = State::Ground;
            continue;
        case State::Csi:
            // A byte from 0x40 to 0x7E ends the sequence and names its action; the bytes before it
            // gather in seq_ until csi() parses them. An ESC in between drops the unfinished
            // sequence.
            if (b >= 0x40 && b <= 0x7E)
                csi(static_cast<char>(b));
            else if (b == 0x1B)
                state_ = State::Esc;
            else if (seq_.size() < 64)
                seq_ += static_cast<char>(b);
            continue;
        case State::Osc:
            if (b == 0x07)
                osc_done();
            else if (b == 0x1B)
                state_ = State::OscEsc;
            else if (seq_.size() < 512)
                seq_ += static_cast<char>(b);
            continue;
        case State::OscEsc:
            /* ESC \ ends the string; any other ESC starts a new sequence. */
            osc_done();
            if (b != '\\')
                escape(static_cast<char>(b));
            continue;
        case State::Ground:
            break;
        }
        // A byte that is no continuation breaks off the character being read: one U+FFFD stands
        // for the broken part, then the byte is handled below in its own right, so an ESC there
        // still starts a sequence.
        if (utf8_left_ > 0) {
            if ((b & 0xC0) == 0x80) {
                utf8_ = (utf8_ << 6) | (b & 0x3F);
                if (--utf8_left_ == 0)
                    put(utf8_);
                continue;
            }
            utf8_left_ = 0;
            put(U'\uFFFD');
        }
        if (b == 0x1B) {
            state_ = State::Esc;
        } else if (b < 0x20 || b == 0x7F) {
            control(static_cast<char>(b));
        } else if (b < 0x80) {
            put(line_drawing_ ? line_drawing(b) : b);
        } else if ((b & 0xE0) == 0xC0) {
            utf8_ = b & 0x1F;
            utf8_left_ = 1;
        } else if ((b & 0xF0) == 0xE0) {
            utf8_ = b & 0x0F;
            utf8_left_ = 2;
        } else if ((b & 0xF8) == 0xF0) {
            utf8_ = b & 0x07;
            utf8_left_ = 3;
        } else {
            put(U'\uFFFD');
        }
    }
}

// Filling the last column leaves the cursor on it and only notes the wrap, which the next
// character carries out. With 80 columns, 80 characters and then CR LF thus move down one row, not
// two.
void TermScreen::put(char32_t u) {
    if (wrap_pending_) {
        wrap_pending_ = false;
        col_ = 0;
        line_feed();
    }
    cell(row_, col_) = u;
    // The character is kept after translation, so a repeat of a frame piece draws the frame piece
    // and not its letter.
    last_ = u;
    if (col_ == cols_ - 1)
        wrap_pending_ = true;
    else
        col_++;
}

void TermScreen::control(char c) {
    switch (c) {
    case '\r':
        col_ = 0;
        wrap_pending_ = false;
        break;
    case '\n':
    case '\v':
    case '\f':
        line_feed();
        wrap_pending_ = false;
        break;
    case '\b':
        if (col_ > 0)
            col_--;
        wrap_pending_ = false;
        break;
    case '\t':
        // Tab stops lie at every eighth column: from column 3 the cursor goes to 8, from 8 to 16,
        // and never past the last column.
        col_ = std::min(cols_ - 1, (col_ / 8 + 1) * 8);
        wrap_pending_ = false;
        break;
    default:
        break; /* BEL, shift-in and shift-out */
    }
}

void TermScreen::escape(char final) {
    state_ = State::Ground;
    seq_.clear();
    switch (final) {
    case '[':
        state_ = State::Csi;
        break;
    case ']':
        state_ = State::Osc;
        break;
    case '(':
        state_ = State::EscCharset;
        break;
    case '7':
        saved_row_ = row_;
        saved_col_ = col_;
        break;
    case '8':
        row_ = saved_row_;
        col_ = saved_col_;
        wrap_pending_ = false;
        break;
    case 'D':
        line_feed();
        break;
    case 'E':
        col_ = 0;
        line_feed();
        break;
    case 'M':
        // Reverse line feed: at the top of the region the text moves down instead of the cursor
        // going up.
        if (row_ == top_)
            scroll_down(top_, bottom_, 1);
        else if (row_ > 0)
            row_--;
        break;
    // A full reset keeps only the size; title, region, saved cursor and character set go back to
    // their starting values too.
    case 'c':
        *this = TermScreen(rows_, cols_);
        break;
    default:
        break; /* keypad modes and the like */
    }
}

// A missing parameter and a zero both give the fallback, so ESC [ H and ESC [ 0;0 H each mean row
// 1, column 1.
int TermScreen::param(size_t i, int fallback) const {
    return i < params_.size() && params_[i] > 0 ? params_[i] : fallback;
}

void TermScreen::csi(char final) {
    state_ = State::Ground;
    bool priv = !seq_.empty() && (seq_[0] == '?' || seq_[0] == '>' || seq_[0] == '=');
    params_.clear();
    int value = 0;
    for (char ch : seq_) {
        if (ch >= '0' && ch <= '9') {
            // The cap keeps a long run of digits from overflowing int.
            value = std::min(value * 10 + (ch - '0'), 10000);
        } else if (ch == ';' || ch == ':') {
            params_.push_back(value);
            value = 0;
        }
    }
    // The last number has no separator after it, so it is added here; "5;10" gives 5 and 10, and
    // an empty sequence gives a single 0.
    params_.push_back(value);
    // Private sequences stop here because their final letters mean other things: ESC [ ? 1 r must
    // not set the scrolling region.
    if (priv) {
        /* The alternate screen starts blank. */
        if ((final == 'h' || final == 'l') && param(0, 0) == 1049) {
            std::fill(cells_.begin(), cells_.end(), U' ');
            row_ = col_ = 0;
        }
        return;
    }
    int n = param(0, 1);
    wrap_pending_ = false;
    switch (final) {
    case 'A':
        row_ = std::max(0, row_ - n);
        break;
    case 'B':
    case 'e':
        row_ = std::min(rows_ - 1, row_ + n);
        break;
    case 'C':
    case 'a':
        col_ = std::min(cols_ - 1, col_ + n);
        break;
    case 'D':
        col_ = std::max(0, col_ - n);
        break;
    case 'E':
        row_ = std::min(rows_ - 1, row_ + n);
        col_ = 0;
        break;
    case 'F':
        row_ = std::max(0, row_ - n);
        col_ = 0;
        break;
    case 'G':
    case '`':
        // Positions count from 1 in the sequence and from 0 here; n is at least 1, so the result
        // is never negative.
        col_ = std::min(cols_, n) - 1;
        break;
    case 'd':
        row_ = std::min(rows_, n) - 1;
        break;
    case 'H':
    case 'f':
        row_ = std::min(rows_, n) - 1;
        col_ = std::min(cols_, param(1, 1)) - 1;
        break;
    case 'J': {
        int mode = param(0, 0);
        if (mode == 0) {
            erase(row_, col_, cols_);
            for (int r = row_ + 1; r < rows_; r++)
                erase(r, 0, cols_);
        } else if (mode == 1) {
            for (int r = 0; r < row_; r++)
                erase(r, 0, cols_);
            erase(row_, 0, col_ + 1);
        } else {
            for (int r = 0; r < rows_; r++)
                erase(r, 0, cols_);
        }
        break;
    }
    case 'K': {
        int mode = param(0, 0);
        erase(row_, mode == 0 ? col_ : 0, mode == 1 ? col_ + 1 : cols_);
        break;
    }
    case 'X':
        erase(row_, col_, std::min(cols_, col_ + n));
        break;
    case '@':
    case 'P': {
        // With 80 columns and the cursor at 70, deleting 3 moves cells 73 to 79 to 70 to 76 and
        // blanks 77 to 79. Inserting copies backward because source and target overlap to the
        // right.
        n = std::min(n, cols_ - col_);
        char32_t* line = &cell(row_, 0);
        if (final == '@')
            std::copy_backward(line + col_, line + cols_ - n, line + cols_);
        else
            std::copy(line + col_ + n, line + cols_, line + col_);
        erase(row_, final == '@' ? col_ : cols_ - n, final == '@' ? col_ + n : cols_);
        break;
    }
    case 'L':
    case 'M':
        if (row_ >= top_ && row_ <= bottom_) {
            if (final == 'L')
                scroll_down(row_, bottom_, n);
            else
                scroll_up(row_, bottom_, n);
            col_ = 0;
        }
        break;
    case 'S':
        scroll_up(top_, bottom_, n);
        break;
    case 'T':
        scroll_down(top_, bottom_, n);
        break;
    case 'r': {
        // ESC [ 5;20 r makes rows 4 to 19 the region. One of fewer than two rows is ignored, yet
        // the cursor still goes home.
        int top = param(0, 1) - 1, bottom = std::min(rows_, param(1, rows_)) - 1;
        if (top < bottom) {
            top_ = top;
            bottom_ = bottom;
        }
        row_ = col_ = 0;
        break;
    }
    case 'b':
        for (int i = 0; i < std::min(n, rows_ * cols_); i++)
            put(last_);
        break;
    default:
        break; /* colours, modes, reports, window operations */
    }
}

void TermScreen::osc_done() {
    state_ = State::Ground;
    if (seq_.rfind("0;", 0) == 0 || seq_.rfind("2;", 0) == 0)
        title_ = seq_.substr(2);
    seq_.clear();
}

// Only the region's bottom row scrolls; a cursor below the region stops at the last row of the
// screen.
void TermScreen::line_feed() {
    if (row_ == bottom_)
        scroll_up(top_, bottom_, 1);
    else if (row_ < rows_ - 1)
        row_++;
}

void TermScreen::scroll_up(int top, int bottom, int n) {
    n = std::min(n, bottom - top + 1);
    // Rows are filled from the top so that each source row is read before it is overwritten;
    // scroll_down goes from the bottom for the same reason.
    for (int r = top; r <= bottom; r++) {
        for (int c = 0; c < cols_; c++)
            cell(r, c) = r + n <= bottom ? cell(r + n, c) : U' ';
    }
}

void TermScreen::scroll_down(int top, int bottom, int n) {
    n = std::min(n, bottom - top + 1);
    for (int r = bottom; r >= top; r--) {
        for (int c = 0; c < cols_; c++)
            cell(r, c) = r - n >= top ? cell(r - n, c) : U' ';
    }
}

// The column to is exclusive, and the cursor does not move.
void TermScreen::erase(int row, int from, int to) {
    for (int c = std::max(from, 0); c < std::min(to, cols_); c++)
        cell(row, c) = U' ';
}

std::string TermScreen::row_text(int r) const {
    std::string s;
    for (int c = 0; c < cols_; c++)
        utf8_append(s, cells_[static_cast<size_t>(r) * cols_ + c]);
    return s;
}

std::string TermScreen::text() const {
    std::string s;
    for (int r = 0; r < rows_; r++)
        s += row_text(r) + "\n";
    return s;
}

bool TermScreen::shows(const std::string& text) const {
    for (int r = 0; r < rows_; r++) {
        if (row_text(r).find(text) != std::string::npos)
            return true;
    }
    return false;
}
