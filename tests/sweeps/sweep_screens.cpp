/* Reading where a run ended from its screens (see sweep_screens.h). */
#include "sweep_screens.h"

#include <vector>

namespace {

/* The pieces of a row between its vertical frame lines "│". */
std::vector<std::string> framed_pieces(const std::string& row) {
    static const std::string bar = "│";
    std::vector<std::string> pieces;
    size_t start = 0;
    // A row with n bars gives n + 1 pieces, empty ones included, so a piece's index tells how many
    // bars stand to its left: "│ a │" gives "", " a ", "".
    for (size_t at; (at = row.find(bar, start)) != std::string::npos; start = at + bar.size())
        pieces.push_back(row.substr(start, at - start));
    pieces.push_back(row.substr(start));
    return pieces;
}

std::string trimmed(const std::string& s) {
    size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

} // namespace

Screen last_shown_screen(const std::string& transcript) {
    std::vector<Screen> screens = parse_screens(transcript);
    // Goes from the newest screen back, so the cleared screens at the end are passed over.
    for (auto it = screens.rbegin(); it != screens.rend(); ++it) {
        /* A cleared screen still has the frame of the outer window at most. */
        for (const std::string& row : it->rows)
            for (const std::string& piece : framed_pieces(row))
                if (piece.find_first_not_of(" ─┌┐└┘") != std::string::npos)
                    return *it;
    }
    return {};
}

FrontBox front_box(const Screen& screen) {
    static const std::string top = "┌", bottom = "└", line = "─";
    FrontBox box;
    bool inside = false;
    for (const std::string& row : screen.rows) {
        /* The outer window's corners start their rows; a box's stand inside them. */
        size_t corner = row.find(inside ? bottom : top, 1);
        if (!inside) {
            if (corner == std::string::npos)
                continue;
            std::string title;
            // Walks the title row byte by byte. A line character is several bytes, so its
            // remaining bytes are skipped at once; other bytes are kept: "┌─ ERROR ─┐" leaves "
            // ERROR ", which is then trimmed.
            for (size_t i = corner + top.size(); i < row.size(); i++)
                if (row.compare(i, line.size(), line) == 0)
                    i += line.size() - 1;
                else if (row.compare(i, top.size(), "┐") == 0)
                    break;
                else
                    title += row[i];
            box.title = trimmed(title);
            inside = true;
            continue;
        }
        if (corner != std::string::npos)
            break;
        std::vector<std::string> pieces = framed_pieces(row);
        // A row crossing both the outer window and the box splits as "│ x │ text │ y │" into "", "
        // x ", " text ", " y ", "", so index 2 is the inside of the box. Rows with fewer than
        // three bars add nothing.
        if (pieces.size() >= 4) {
            std::string text = trimmed(pieces[2]);
            if (!text.empty())
                box.text += (box.text.empty() ? "" : " ") + text;
        }
    }
    if (!inside)
        return {};
    return box;
}

bool enter_only(const FrontBox& box) {
    return box.text.find("[Enter]") != std::string::npos &&
           box.text.find("[F3]") == std::string::npos;
}
