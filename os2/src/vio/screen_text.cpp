/*
 * Reading the virtual screen as text (see screen_text.h). A frame or a
 * block character, or a gap of two or more spaces, separates the pieces of
 * text on a row, the way a reader sees a title apart from a box around it.
 */
#include "vio/screen_text.h"

#include "nls/codepage.h"

#include <vector>

namespace {

/* Box drawing, block elements and the filled square: parts of frames. */
bool frame_char(char32_t u) {
    return (u >= 0x2500 && u <= 0x259F) || u == 0x25A0;
}

/* The pieces of text of one row, each as UTF-8. */
std::vector<std::string> row_pieces(const VioState& st, int row) {
    int cp = os2_current_codepage();
    std::vector<std::string> pieces;
    std::string cur;
    int spaces = 0;
    auto close = [&]() {
        if (!cur.empty())
            pieces.push_back(cur);
        cur.clear();
        spaces = 0;
    };
    for (int c = 0; c < st.cols; c++) {
        char32_t u = vio_cell_char(cp, vio_cell(st, row, c).ch);
        if (frame_char(u) || u < 0x20) {
            close();
        } else if (u == ' ' || u == 0xA0) {
            spaces++;
            if (spaces >= 2)
                close();
        } else {
            if (spaces == 1 && !cur.empty())
                cur += ' ';
            spaces = 0;
            utf8_append(cur, u);
        }
    }
    close();
    return pieces;
}

/* Reads as a title: two words or more, at least 8 characters, mostly letters. */
bool title_like(const std::string& piece) {
    size_t letters = 0;
    for (char c : piece)
        letters += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c & 0x80);
    return piece.size() >= 8 && piece.find(' ') != std::string::npos && letters >= 5;
}

} // namespace

std::string vio_row_utf8(const VioState& st, int row) {
    int cp = os2_current_codepage();
    std::string out;
    for (int c = 0; c < st.cols; c++)
        utf8_append(out, vio_cell_char(cp, vio_cell(st, row, c).ch));
    return out;
}

bool vio_screen_shows(const VioState& st, const std::string& text) {
    for (int r = 0; r < st.rows; r++) {
        if (vio_row_utf8(st, r).find(text) != std::string::npos)
            return true;
    }
    return false;
}

std::string vio_screen_heading(const VioState& st) {
    for (int r = 0; r < st.rows; r++) {
        for (const std::string& p : row_pieces(st, r)) {
            if (title_like(p))
                return p;
        }
    }
    return "";
}

std::vector<std::string> vio_screen_lines(const VioState& st, int lines) {
    std::vector<std::string> out;
    for (int r = 0; r < st.rows && static_cast<int>(out.size()) < lines; r++) {
        std::string line;
        for (const std::string& p : row_pieces(st, r))
            line += (line.empty() ? "" : "  ") + p;
        if (!line.empty())
            out.push_back(line);
    }
    return out;
}
