/*
 * The emulated terminal the terminal-run tests read screens with: what
 * curses may send for an xterm-like terminal lands where a terminal puts
 * it, also when the output comes in pieces that split a sequence.
 */
#include "term_screen.h"

#include <gtest/gtest.h>

namespace {

/* The rows of a 4 x 10 screen after bytes, trailing blanks dropped. */
std::string rows_after(const std::string& bytes, size_t piece) {
    TermScreen t(4, 10);
    // The terminal has to keep a half-read sequence between calls to feed. piece must not be 0
    // unless bytes is empty, or the loop would not advance.
    for (size_t at = 0; at < bytes.size(); at += piece)
        t.feed(bytes.data() + at, std::min(piece, bytes.size() - at));
    std::string text = t.text(), out;
    // This relies on text() ending the last row with a line feed too: otherwise end is npos, end +
    // 1 wraps to 0 and the loop starts over.
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        std::string row = text.substr(at, end - at);
        // On a blank row the search gives npos, and npos + 1 is 0, so the whole row is erased.
        row.erase(row.find_last_not_of(' ') + 1);
        out += row + "|";
    }
    return out;
}

TEST(TermScreen, SequencesLandWhereATerminalPutsThem) {
    struct Case {
        const char* what;
        std::string bytes;
        // One bar closes each of the four rows, so empty rows count: "AB||||" is AB above three
        // blank rows. In the first case c lands in column 5 of row 1, the cursor goes from 6 back
        // to 4, and d there gives "   dc".
        const char* rows;
    } cases[] = {
        {"placing and relative moves", "\x1b[2;3Hab\x1b[Ac\x1b[2Dd\x1b[3;1He\x1b[4dF\x1b[5Gg",
         "   dc|  ab|e| F  g|"},
        {"the last column wraps only with the next character; a line feed keeps the column",
         "\x1b[1;9Hxy\rz\x1b[2;10Hp\nq", "z       xy|         p|         q||"},
        {"erasing characters, to the line end and to the screen end",
         "abcdefgh\x1b[1;3H\x1b[2X\x1b[2;1Hwxyz\x1b[2;3H\x1b[K\x1b[3;1Hmn\x1b[3;2H\x1b[J",
         "ab  efgh|wx|m||"},
        {"repeating, inserting and deleting characters", "a\x1b[3b\x1b[1;2H\x1b[2@\x1b[1;1H\x1b[P",
         "  aaa||||"},
        {"lines inserted and deleted in the scrolling region",
         "1\r\n2\r\n3\r\n4\x1b[2;3r\x1b[2;1H\x1b[L\x1b[4;1H\x1b[M", "1||2|4|"},
        {"line feed and reverse index scroll the region",
         "\x1b[1;2r\x1b[1;1Ha\r\nb\r\nc\x1bM\x1bM!", " !|b|||"},
        {"line drawing set and UTF-8", "\x1b(0lqk\x1b(Bx \xc3\xa4\xe2\x94\x80", "┌─┐x ä─||||"},
        {"colours and modes leave no trace",
         "\x1b[?1049h\x1b[1;33;44mA\x1b[0m\x1b[?25lB\x1b=", "AB||||"},
    };
    for (const Case& c : cases) {
        // Single bytes split every escape sequence and UTF-8 character at each possible place.
        for (size_t piece : {c.bytes.size(), size_t(1)})
            EXPECT_EQ(rows_after(c.bytes, piece), c.rows) << c.what << ", pieces of " << piece;
    }
}

TEST(TermScreen, TitleAndRowText) {
    TermScreen t(3, 20);
    // Two titles, one ended by BEL and one by ESC \, so both endings must be recognised; the later
    // title wins.
    std::string bytes = "\x1b]2;A: kryx-2\x07\x1b[2;4HInstall Program\x1b]0;second\x1b\\";
    t.feed(bytes.data(), bytes.size());
    EXPECT_EQ(t.title(), "second");
    EXPECT_TRUE(t.shows("Install Program"));
    // The same words in another order must not match.
    EXPECT_FALSE(t.shows("Program Install"));
}

} // namespace
