/*
 * os2vm shot TRANSCRIPT N OUT.svg: screen N of a screen transcript drawn
 * as a picture. Every cell becomes its background and its glyph in the
 * sixteen text-mode colours; a blinking cell is shown with its bright
 * foreground, as a still picture cannot blink; the block and box-drawing
 * characters of the code pages are drawn as shapes, so that frames and
 * logos join up as on a text-mode screen; the
 * cursor, when on, is a bar at the foot of its cell. The other characters
 * are one text element per run of one colour in a row, each glyph placed
 * at the left edge of its cell (a glyph of the monospaced font is as wide
 * as a cell), so that a viewer selects and finds the words. Glyphs are
 * not centred with text-anchor: renderers apply it to a whole run.
 */
#include "commands.h"

#include "nls/codepage.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Both sizes are even, so half blocks and cell middles fall on whole pixels. A screen of 80 by 25
// cells becomes a picture of 800 by 500.
const int CELL_W = 10;
const int CELL_H = 20;
// The whole transcript is held in memory as lines, so this bounds what one call can load.
const long long MAX_TRANSCRIPT = 512LL * 1024 * 1024;

/* The text-mode palette, attribute values 0 to 15. */
const char* const PALETTE[16] = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
                                 "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
                                 "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

/* One screen of a transcript. */
struct ShotScreen {
    // Both grids have the same shape once shot_parse succeeds: attrs[r][c] belongs to the
    // character rows[r][c], and there is at least one row and one column.
    std::vector<std::u32string> rows;
    std::vector<std::vector<unsigned char>> attrs;
    // Counted from zero. They may lie outside the screen as read, so use them only while cursor_on
    // is true.
    int cursor_row = 0, cursor_col = 0;
    bool cursor_on = false;
};

// Returns false every time, so that a parser step can print its message and fail in one return
// statement.
bool shot_error(const std::string& what) {
    std::fprintf(stderr, "os2vm shot: %s\n", what.c_str());
    return false;
}

// Gives -1 for a character that is no hex digit, which the caller must test before combining two
// digits.
int shot_hex(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/* Finds screen n in the transcript's lines and reads it; false after a message. */
bool shot_parse(const std::vector<std::string>& lines, int n, ShotScreen& out) {
    // The whole line has to match, so looking for screen 1 does not stop at "=== screen 12".
    std::string head = "=== screen " + std::to_string(n);
    size_t i = 0;
    while (i < lines.size() && lines[i] != head)
        i++;
    if (i == lines.size())
        return shot_error("the transcript has no screen " + std::to_string(n));
    ++i;
    // The character rows run up to the attribute marker. Meeting the next "=== " heading first
    // means this screen has none, and without that test the rows of a later screen would be taken
    // in.
    for (; i < lines.size() && lines[i] != "--- attr"; i++) {
        if (lines[i].rfind("=== ", 0) == 0)
            return shot_error("screen " + std::to_string(n) + " has no attribute part");
        std::u32string row;
        // Rows are decoded to code points because widths are counted in characters: a frame
        // character takes three bytes in UTF-8 but one cell.
        size_t at = 0;
        while (at < lines[i].size())
            row += utf8_next(lines[i], &at);
        out.rows.push_back(row);
    }
    if (i == lines.size() || out.rows.empty())
        return shot_error("screen " + std::to_string(n) + " has no attribute part");
    // The first row sets the width for the screen. Rows must all match it, since the drawing code
    // indexes every row with the same column count.
    size_t cols = out.rows[0].size();
    for (const std::u32string& r : out.rows)
        if (r.size() != cols || cols == 0)
            return shot_error("screen " + std::to_string(n) + ": rows of different widths");
    i++;
    for (size_t r = 0; r < out.rows.size(); r++, i++) {
        // Each cell has two hex digits, so 80 columns need a line of exactly 160. The line index
        // moves on together with the row, pairing attribute line r with character row r.
        if (i >= lines.size() || lines[i].size() != 2 * cols)
            return shot_error("screen " + std::to_string(n) + ": attribute line " +
                              std::to_string(r + 1) + " does not have " + std::to_string(2 * cols) +
                              " hex digits");
        std::vector<unsigned char> a(cols);
        for (size_t c = 0; c < cols; c++) {
            int hi = shot_hex(lines[i][2 * c]), lo = shot_hex(lines[i][2 * c + 1]);
            if (hi < 0 || lo < 0)
                return shot_error("screen " + std::to_string(n) + ": attribute line " +
                                  std::to_string(r + 1) + " is not hex");
            // The digits "1f" give 1 * 16 + 15 = 31, which is drawn as background 1 and foreground
            // 15.
            a[c] = static_cast<unsigned char>(hi * 16 + lo);
        }
        out.attrs.push_back(a);
    }
    // Seven characters at most are read into it, which leaves the eighth byte for the NUL.
    char state[8] = {0};
    if (i >= lines.size() ||
        std::sscanf(lines[i].c_str(), "--- cursor %d %d %7s", &out.cursor_row, &out.cursor_col,
                    state) != 3 ||
        (std::strcmp(state, "on") != 0 && std::strcmp(state, "off") != 0))
        return shot_error("screen " + std::to_string(n) + " has no cursor line");
    // A cursor outside the screen is treated as switched off rather than as an error. shot_svg
    // looks up the attribute under the cursor and depends on this range check.
    out.cursor_on = std::strcmp(state, "on") == 0 && out.cursor_row >= 0 && out.cursor_col >= 0 &&
                    out.cursor_row < static_cast<int>(out.rows.size()) &&
                    out.cursor_col < static_cast<int>(cols);
    return true;
}

/* A character as XML text. */
std::string shot_xml_char(char32_t u) {
    // These characters are escaped because the result stands between tags; quotes need no escape
    // there.
    switch (u) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    default:
        break;
    }
    std::string out;
    utf8_append(out, u);
    return out;
}

// The extra text is put in unchanged as further attributes, so it has to start with a space.
// Callers pass only fixed text and palette colours, which need no escaping.
std::string shot_rect(int x, int y, int w, int h, const char* fill, const char* extra = "") {
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"%s/>\n", x, y, w,
                  h, fill, extra);
    return buf;
}

/* The block characters as shapes; false for any other character. */
bool shot_block(char32_t u, int x, int y, const char* fg, std::string& svg) {
    // The shapes reach the very edges of the cell, so equal blocks in neighbouring cells meet
    // without a gap.
    switch (u) {
    case 0x2588: /* full block */
        svg += shot_rect(x, y, CELL_W, CELL_H, fg);
        return true;
    case 0x2580: /* upper half */
        svg += shot_rect(x, y, CELL_W, CELL_H / 2, fg);
        return true;
    case 0x2584: /* lower half */
        svg += shot_rect(x, y + CELL_H / 2, CELL_W, CELL_H / 2, fg);
        return true;
    case 0x258C: /* left half */
        svg += shot_rect(x, y, CELL_W / 2, CELL_H, fg);
        return true;
    case 0x2590: /* right half */
        svg += shot_rect(x + CELL_W / 2, y, CELL_W / 2, CELL_H, fg);
        return true;
    // A shade is the foreground laid over the background already drawn, at a quarter, half or
    // three quarters strength, instead of a dot pattern.
    case 0x2591: /* light, medium and dark shades */
        svg += shot_rect(x, y, CELL_W, CELL_H, fg, " fill-opacity=\"0.25\"");
        return true;
    case 0x2592:
        svg += shot_rect(x, y, CELL_W, CELL_H, fg, " fill-opacity=\"0.5\"");
        return true;
    case 0x2593:
        svg += shot_rect(x, y, CELL_W, CELL_H, fg, " fill-opacity=\"0.75\"");
        return true;
    default:
        return false;
    }
}

/*
 * The box-drawing characters as the arms they have from the cell's middle:
 * up, right, down, left, each 0 (none), 1 (single) or 2 (double line).
 */
struct ShotBox {
    // The Unicode code point. In the table, 0x2552 with 0, 2, 1, 0 is a corner with a double arm
    // to the right and a single arm down.
    char32_t Code;
    unsigned char Up, Right, Down, Left;
};

const ShotBox BOXES[] = {
    {0x2500, 0, 1, 0, 1}, {0x2502, 1, 0, 1, 0}, {0x250C, 0, 1, 1, 0}, {0x2510, 0, 0, 1, 1},
    {0x2514, 1, 1, 0, 0}, {0x2518, 1, 0, 0, 1}, {0x251C, 1, 1, 1, 0}, {0x2524, 1, 0, 1, 1},
    {0x252C, 0, 1, 1, 1}, {0x2534, 1, 1, 0, 1}, {0x253C, 1, 1, 1, 1}, {0x2550, 0, 2, 0, 2},
    {0x2551, 2, 0, 2, 0}, {0x2552, 0, 2, 1, 0}, {0x2553, 0, 1, 2, 0}, {0x2554, 0, 2, 2, 0},
    {0x2555, 0, 0, 1, 2}, {0x2556, 0, 0, 2, 1}, {0x2557, 0, 0, 2, 2}, {0x2558, 1, 2, 0, 0},
    {0x2559, 2, 1, 0, 0}, {0x255A, 2, 2, 0, 0}, {0x255B, 1, 0, 0, 2}, {0x255C, 2, 0, 0, 1},
    {0x255D, 2, 0, 0, 2}, {0x255E, 1, 2, 1, 0}, {0x255F, 2, 1, 2, 0}, {0x2560, 2, 2, 2, 0},
    {0x2561, 1, 0, 1, 2}, {0x2562, 2, 0, 2, 1}, {0x2563, 2, 0, 2, 2}, {0x2564, 0, 2, 1, 2},
    {0x2565, 0, 1, 2, 1}, {0x2566, 0, 2, 2, 2}, {0x2567, 1, 2, 0, 2}, {0x2568, 2, 1, 0, 1},
    {0x2569, 2, 2, 0, 2}, {0x256A, 1, 2, 1, 2}, {0x256B, 2, 1, 2, 1}, {0x256C, 2, 2, 2, 2},
};

/* A box-drawing character as lines two pixels wide; false for any other character. */
bool shot_box(char32_t u, int x, int y, const char* fg, std::string& svg) {
    const ShotBox* box = nullptr;
    // The codes in the table are all different, so going on after a match cannot change the
    // result.
    for (const ShotBox& b : BOXES)
        if (b.Code == u)
            box = &b;
    if (!box)
        return false;
    // For the cell at 0, 0 the middle is 5, 10; lines are placed around that point.
    int cx = x + CELL_W / 2, cy = y + CELL_H / 2;
    /* A single line runs through the middle; a double line 2 pixels either side of it. */
    auto across = [&](int from, int to, int kind) {
        // The end position is exclusive. With the middle at 10, a single line covers pixel rows 9
        // and 10, while a double line covers 7 and 8 and then 11 and 12. Kind 0 draws nothing.
        if (kind == 1)
            svg += shot_rect(from, cy - 1, to - from, 2, fg);
        else if (kind == 2) {
            svg += shot_rect(from, cy - 3, to - from, 2, fg);
            svg += shot_rect(from, cy + 1, to - from, 2, fg);
        }
    };
    auto upright = [&](int from, int to, int kind) {
        if (kind == 1)
            svg += shot_rect(cx - 1, from, 2, to - from, fg);
        else if (kind == 2) {
            svg += shot_rect(cx - 3, from, 2, to - from, fg);
            svg += shot_rect(cx + 1, from, 2, to - from, fg);
        }
    };
    // Each arm runs a little past the middle so that corners close: 1 pixel for a single line, 3
    // for a double. For 0x2554 at 0, 0 the right arm starts at x 2 and the down arm at y 7, so the
    // outer lines meet at 2, 7. Stopping at the middle would leave a notch there.
    across(x, cx + (box->Left == 2 ? 3 : 1), box->Left);
    across(cx - (box->Right == 2 ? 3 : 1), x + CELL_W, box->Right);
    upright(y, cy + (box->Up == 2 ? 3 : 1), box->Up);
    upright(cy - (box->Down == 2 ? 3 : 1), y + CELL_H, box->Down);
    return true;
}

/* The picture of one screen. */
std::string shot_svg(const ShotScreen& s) {
    int rows = static_cast<int>(s.rows.size());
    int cols = static_cast<int>(s.rows[0].size());
    std::string svg;
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                  "viewBox=\"0 0 %d %d\" shape-rendering=\"crispEdges\">\n",
                  cols * CELL_W, rows * CELL_H, cols * CELL_W, rows * CELL_H);
    svg += buf;
    /* Backgrounds, one rectangle per run of one colour in a row. */
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < cols;) {
            int bg = (s.attrs[r][c] >> 4) & 7;
            int end = c + 1;
            while (end < cols && ((s.attrs[r][end] >> 4) & 7) == bg)
                end++;
            svg += shot_rect(c * CELL_W, r * CELL_H, (end - c) * CELL_W, CELL_H, PALETTE[bg]);
            c = end;
        }
    }
    svg += "<g font-family=\"DejaVu Sans Mono, monospace\" font-size=\"16\" "
           "xml:space=\"preserve\">\n";
    for (int r = 0; r < rows; r++) {
        /* The run being gathered: its colour, glyph places and text. */
        const char* run_fg = nullptr;
        std::string xs, text;
        auto end_run = [&]() {
            if (run_fg != nullptr) {
                svg += "<text x=\"" + xs + "\" y=\"" + std::to_string(r * CELL_H + CELL_H - 5) +
                       "\" fill=\"" + run_fg + "\">" + text + "</text>\n";
            }
            run_fg = nullptr;
            xs.clear();
            text.clear();
        };
        size_t blanks = 0; /* spaces after the run's last glyph, kept if it goes on */
        for (int c = 0; c < cols; c++) {
            char32_t u = s.rows[r][c];
            unsigned char a = s.attrs[r][c];
            const char* fg = PALETTE[(a & 0x0F) | ((a & 0x80) ? 8 : 0)];
            int x = c * CELL_W, y = r * CELL_H;
            if (u == ' ' || u == 0 || u == 0xA0) {
                blanks++;
                continue;
            }
            if (shot_block(u, x, y, fg, svg) || shot_box(u, x, y, fg, svg)) {
                end_run();
                blanks = 0;
                continue;
            }
            if (run_fg != nullptr && std::strcmp(run_fg, fg) != 0)
                end_run();
            if (run_fg == nullptr)
                run_fg = fg;
            else
                for (size_t b = blanks; b > 0; b--) {
                    xs += " " + std::to_string((c - static_cast<int>(b)) * CELL_W);
                    text += ' ';
                }
            blanks = 0;
            if (!xs.empty())
                xs += ' ';
            xs += std::to_string(x);
            text += shot_xml_char(u);
        }
        end_run();
    }
    svg += "</g>\n";
    if (s.cursor_on) {
        unsigned char a = s.attrs[s.cursor_row][s.cursor_col];
        svg += shot_rect(s.cursor_col * CELL_W, s.cursor_row * CELL_H + CELL_H - 3, CELL_W, 2,
                         PALETTE[(a & 0x0F) | ((a & 0x80) ? 8 : 0)]);
    }
    svg += "</svg>\n";
    return svg;
}

} // namespace

/* os2vm shot TRANSCRIPT N OUT.svg */
int cmd_shot(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "os2vm shot: give TRANSCRIPT, N and OUT.svg\n"
                             "usage: os2vm shot TRANSCRIPT N OUT.svg\n");
        return 2;
    }
    char* end = nullptr;
    long n = std::strtol(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || n < 1 || n > 1000000) {
        std::fprintf(stderr, "os2vm shot: N must be a screen number from 1, not '%s'\n", argv[1]);
        return 2;
    }
    /* The picture is SVG: a name that promises another format would mislead. */
    size_t out_len = std::strlen(argv[2]);
    if (out_len < 5 || strcasecmp(argv[2] + out_len - 4, ".svg") != 0) {
        std::fprintf(stderr,
                     "os2vm shot: %s: the picture is SVG, give a name ending in .svg "
                     "(rsvg-convert turns it into PNG)\n",
                     argv[2]);
        return 2;
    }
    struct stat st;
    if (stat(argv[0], &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "os2vm shot: %s is not a transcript file\n", argv[0]);
        return 1;
    }
    if (st.st_size > MAX_TRANSCRIPT) {
        std::fprintf(stderr, "os2vm shot: %s is larger than a transcript can be\n", argv[0]);
        return 1;
    }
    std::ifstream in(argv[0], std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    if (in.bad()) {
        std::fprintf(stderr, "os2vm shot: cannot read %s\n", argv[0]);
        return 1;
    }
    ShotScreen screen;
    if (!shot_parse(lines, static_cast<int>(n), screen))
        return 1;
    std::string svg = shot_svg(screen);
    std::string tmp = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << svg;
        if (!out.flush()) {
            std::remove(tmp.c_str());
            std::fprintf(stderr, "os2vm shot: cannot write %s\n", argv[2]);
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), argv[2]) != 0) {
        std::remove(tmp.c_str());
        std::fprintf(stderr, "os2vm shot: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
