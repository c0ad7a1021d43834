/*
 * The frame and the mark-up renderer on the virtual screen: wrapping,
 * cutting, attributes on colour and monochrome displays, centring, line
 * counting, the logo block by screen height and the wait marker.
 */
#include <cstring>

#include "screen/catalogue.h"
#include "screen/frame.h"
#include "screen/takeover.h"
#include "screen_fixture.h"
#include "state.h"
#include "testing/vio_testing.h"

// Draws straight onto the virtual screen and reads it back with now(), which needs no key wait.
// Each start() call chooses the screen size, the display type and the code page, and has to come
// before drawing. draw_text and count_lines share one set of wrapping rules, while the frame, the
// colours and the saved user screen work through the shared cb. Saving has to come before drawing,
// and restoring after it.
class FrameTest : public ScreenTest {};

TEST_F(FrameTest, WrapsWordByWordAndStopsWhenRowsRunOut) {
    start();
    clear_area(0, 0, 80, 25, 0x30);
    // The arguments are column, row, width, extra rows and attribute. With no extra rows only row
    // 7 may be used: "one " fills its four cells, "two" has nowhere to go, and the part already
    // drawn stays.
    EXPECT_EQ(draw_text("one two", 12, 7, 4, 0, 0x30), DRAW_NO_ROOM);
    Shot s = now();
    EXPECT_EQ(s.at(7, 12, 5), "one  ");
    EXPECT_EQ(s.at(8, 12, 4), "    ");

    clear_area(0, 0, 80, 25, 0x30);
    EXPECT_EQ(draw_text("one two", 12, 7, 4, 1, 0x30), DRAW_OK);
    s = now();
    EXPECT_EQ(s.at(7, 12, 4), "one ");
    EXPECT_EQ(s.at(8, 12, 4), "two ");
}

// A word wider than the area moves on even from an empty row. Row 7 therefore stays blank, row 8
// shows "abcd", the other six letters are dropped, and count_lines reports two rows.
TEST_F(FrameTest, ALongWordMovesToAFreshRowCutAtTheEdge) {
    start();
    clear_area(0, 0, 80, 25, 0x30);
    EXPECT_EQ(draw_text("abcdefghij", 12, 7, 4, 1, 0x30), DRAW_OK);
    Shot s = now();
    EXPECT_EQ(s.at(7, 10, 8), "        ");
    EXPECT_EQ(s.at(8, 12, 5), "abcd ");
    EXPECT_EQ(count_lines("abcdefghij", 4), 2);
}

TEST_F(FrameTest, AWordPastTheWordBufferDrawsWhatFits) {
    start();
    clear_area(0, 0, 80, 25, 0x30);
    std::string huge(400, 'w');
    EXPECT_EQ(draw_text((huge + " end").c_str(), 2, 3, 70, 3, 0x30), DRAW_OK);
    Shot s = now();
    EXPECT_EQ(s.at(4, 2, 70), std::string(70, 'w'));
    // The area covers columns 2 to 71, so the next two cells must still be blank after a
    // 400-letter word.
    EXPECT_EQ(s.at(4, 72, 2), "  ") << "nothing past the area";
    EXPECT_EQ(s.at(5, 2, 4), "end ");
    // The three rows are the empty one the long word leaves behind, its cut part, and "end".
    EXPECT_EQ(count_lines((huge + " end").c_str(), 70), 3);
}

// A colour code replaces the low half of the attribute and keeps the background: 0x30 with ~r
// gives 0x34, and 0x1F with ~b gives 0x10. ~n returns to the base. On monochrome ~r changes
// nothing and ~y gives 0x0F. An unknown code loses its tilde but draws its letter, and a tilde at
// the end draws nothing.
TEST_F(FrameTest, MarkupCodesOnColourAndMonochrome) {
    struct Case {
        const char* text;
        bool mono;
        BYTE base;
        int col; /* cell checked */
        char ch;
        BYTE attr;
    } cases[] = {
        {"~rnot~n x", false, 0x30, 0, 'n', 0x34}, {"~rnot~n x", false, 0x30, 4, 'x', 0x30},
        {"~rnot~n x", true, 0x07, 0, 'n', 0x07},  {"~yhi", false, 0x30, 0, 'h', 0x3E},
        {"~yhi", true, 0x07, 0, 'h', 0x0F},       {"~wW~n", false, 0x30, 0, 'W', 0x3F},
        {"~bB", false, 0x1F, 0, 'B', 0x10},       {"~iI", false, 0x30, 0, 'I', 0x38},
        {"~Wup", false, 0x30, 0, 'u', 0x3F},      {"~qrs", false, 0x30, 0, 'q', 0x30},
        {"a~", false, 0x30, 1, ' ', 0x30},
    };
    for (const Case& c : cases) {
        start(25, 80, c.mono);
        clear_area(0, 0, 80, 25, 0x30);
        draw_text(c.text, 10, 5, 40, 0, c.base);
        Shot s = now();
        EXPECT_EQ(s.at(5, 10 + c.col, 1), std::string(1, c.ch)) << c.text;
        EXPECT_EQ(s.attr_at(5, 10 + c.col), c.attr) << c.text << (c.mono ? " mono" : " colour");
    }
}

TEST_F(FrameTest, LineBreaksAndCounting) {
    start();
    clear_area(0, 0, 80, 25, 0x30);
    // Two breaks in a row leave row 8 empty and put "third" on row 9, which uses up both extra
    // rows exactly.
    EXPECT_EQ(draw_text("first ~l~lthird", 12, 7, 20, 2, 0x30), DRAW_OK);
    Shot s = now();
    EXPECT_EQ(s.at(7, 12, 5), "first");
    EXPECT_EQ(s.at(9, 12, 5), "third");
    EXPECT_EQ(draw_text("a ~lb", 12, 7, 20, 0, 0x30), DRAW_NO_ROOM);

    // An empty text still counts as one line, and mark-up adds no width. In the last case "aaa bbb
    // " fills the eight cells exactly, so only "ccc" wraps.
    struct Case {
        const char* text;
        USHORT width, lines;
    } cases[] = {
        {"", 10, 1},
        {"a b", 10, 1},
        {"one two", 4, 2},
        {"~wone~n two", 4, 2},
        {"first ~l~lthird", 20, 3},
        {"abcdefghij", 4, 2},
        {"aaa bbb ccc", 8, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(count_lines(c.text, c.width), c.lines) << c.text;
}

TEST_F(FrameTest, CentringAndVisibleLength) {
    start();
    // The centre is that of the area right of column 12: 12 + (80 - 12) / 2 = 46, less half of 7
    // rounded down, gives 43. strlen counts the mark-up as well.
    EXPECT_EQ(centre_column((USHORT)strlen("~wAbc~n")), 43);
    // The result is one more than the number of characters drawn: 3 give 4 here, and the 21 below
    // give 22.
    EXPECT_EQ(visible_length("~wAbc~n"), 4);
    EXPECT_EQ(visible_length("Type a drive letter: "), 22);
    start(25, 132);
    EXPECT_EQ(centre_column(10), 12 + 60 - 5);
}

TEST_F(FrameTest, ColoursFollowTheDisplayAndTheMonoOption) {
    start(25, 80, false);
    set_colours(0);
    EXPECT_EQ(cb.ColourDisplay, 1);
    EXPECT_EQ(cb.Attr[ATTR_SCREEN], 0x30);
    EXPECT_EQ(cb.Attr[ATTR_LIST_BAR], 0x7F);
    // The option forces monochrome attributes on a colour display. The reverse does not work: on a
    // monochrome display set_colours(0) still leaves ColourDisplay at 0.
    set_colours(1);
    EXPECT_EQ(cb.ColourDisplay, 0);
    EXPECT_EQ(cb.Attr[ATTR_SCREEN], 0x07);
    EXPECT_EQ(cb.Attr[ATTR_FIELD], 0x70);
    start(25, 80, true);
    set_colours(0);
    EXPECT_EQ(cb.ColourDisplay, 0);
    EXPECT_EQ(cb.Attr[ATTR_WAIT], 0x8F);
}

// The logo grows with the screen height, and 60 rows use the layout of 50. A 30-row screen gets
// the 25-row logo but no "Install" below it.
TEST_F(FrameTest, FrameLogoAndWordsByScreenHeight) {
    struct Case {
        int rows;
        int last_block; /* last row of full blocks */
        int word_row;   /* row of "Install", -1 for none */
    } cases[] = {{25, 5, 6}, {43, 7, 8}, {50, 8, 9}, {60, 8, 9}, {30, 5, -1}};
    for (const Case& c : cases) {
        start(c.rows, 80);
        draw_frame(0);
        Shot s = now();
        EXPECT_EQ(s.at(0, 0, 2), "┌─") << c.rows;
        EXPECT_EQ(s.at(c.rows - 1, 78, 2), "─┘") << c.rows;
        EXPECT_EQ(s.at(2, 4, 8), "▄▄▄▄▄▄▄▄") << c.rows;
        EXPECT_EQ(s.at(3, 5, 5), "VORLA") << c.rows;
        EXPECT_EQ(s.attr_at(3, 5), 0x0F);
        EXPECT_EQ(s.at(c.last_block, 4, 8), "████████") << c.rows;
        // The row under the last full blocks must hold none, which fixes the logo's height from
        // below as well.
        EXPECT_EQ(s.at(c.last_block + 1, 4, 8).find("█"), std::string::npos) << c.rows;
        if (c.word_row > 0) {
            EXPECT_EQ(s.at(c.word_row, 4, 7), "Install") << c.rows;
            EXPECT_EQ(s.attr_at(c.word_row, 4), 0x3F);
        } else {
            EXPECT_EQ(s.text[6].find("Install"), std::string::npos);
            EXPECT_EQ(s.text[8].find("Install"), std::string::npos);
        }
        EXPECT_EQ(s.at(c.rows - 2, 2, 5), "[ESC]") << c.rows;
        EXPECT_EQ(s.attr_at(c.rows - 2, 3), 0x3F) << "ESC is bright";
    }
}

/* Under code page 932 the frame has the code page's line bytes and names in place of the logo. */
TEST_F(FrameTest, CodePage932FrameHasNamesInPlaceOfTheLogo) {
    start(25, 80, false, 932);
    // The line texts have to be rewritten before the frame is drawn, because the expected border
    // bytes are the ones this call puts in.
    catalogue_adapt_codepage(932);
    draw_frame(0);
    struct Cell {
        int row, col;
        BYTE ch;
    } corners[] = {{0, 0, 1},   {0, 1, 6},  {0, 78, 6},  {0, 79, 2}, {1, 0, 5},
                   {23, 79, 5}, {24, 0, 3}, {24, 40, 6}, {24, 79, 4}};
    for (const Cell& c : corners)
        EXPECT_EQ(vio_test_char(c.row, c.col), c.ch) << c.row << "," << c.col;
    // Bytes 0xDB and 0xDC are the full and half blocks of the logo; the scan covers the corner
    // where it would stand.
    for (int r = 1; r < 12; r++)
        for (int c = 1; c < 12; c++) {
            BYTE ch = vio_test_char(r, c);
            ASSERT_TRUE(ch != 0xDB && ch != 0xDC) << "no logo block at " << r << "," << c;
        }
    // Reads the raw bytes of the cells, without the conversion to line characters that a Shot
    // makes.
    auto text_at = [](int row, int col, size_t n) {
        std::string t;
        for (size_t i = 0; i < n; i++)
            t += (char)vio_test_char(row, col + (int)i);
        return t;
    };
    EXPECT_EQ(text_at(3, 5, 5), "VORLA");
    EXPECT_EQ(vio_test_attr(3, 5), 0x30) << "the maker's name in the screen attribute";
    EXPECT_EQ(text_at(4, 4, 13), "Kryx for OS/2");
    EXPECT_EQ(vio_test_attr(4, 4), 0x30);
    EXPECT_EQ(text_at(5, 4, 7), "Install");
    EXPECT_EQ(vio_test_attr(5, 4), 0x3F);
    EXPECT_EQ(text_at(6, 4, 7), "       ") << "nothing on the 850 word row";
    EXPECT_EQ(text_at(23, 2, 5), "[ESC]");

    /* The same machine under 850 draws the block. */
    start(25, 80, false, 850);
    draw_frame(0);
    // The corner is 0xDA again, so start() has undone the line texts rewritten for 932.
    EXPECT_EQ(vio_test_char(0, 0), 0xDA);
    EXPECT_EQ(vio_test_char(3, 4), 0xDB);
    EXPECT_EQ(vio_test_attr(3, 5), 0x0F);
}

TEST_F(FrameTest, KeyLinesTwoAndFourAddTheEnterLine) {
    start();
    draw_frame(2);
    Shot s = now();
    EXPECT_EQ(s.at(23, 2, 10), "Press [F1]");
    EXPECT_EQ(s.at(21, 26, 13), "Press [Enter]");
    draw_frame(3);
    s = now();
    EXPECT_EQ(s.at(21, 26, 13), "             ");
    draw_frame(1);
    s = now();
    EXPECT_EQ(s.at(23, 26, 10), "Press [F3]");
    /* Values above 4 draw key line 0. */
    draw_frame(7);
    s = now();
    EXPECT_EQ(s.at(23, 2, 5), "[ESC]");
    EXPECT_EQ(s.at(21, 26, 13), "             ");
}

TEST_F(FrameTest, WaitMarkerCoversAndRestoresTheBorder) {
    start();
    draw_frame(0);
    Shot before = now();
    show_wait(1);
    EXPECT_EQ(wait_shown(), 1);
    // A second save at this point would store the marker itself as the border, and hiding it would
    // then bring the marker back.
    show_wait(1); /* shown twice: the border under it stays saved */
    Shot s = now();
    EXPECT_EQ(s.at(24, 31, 13), " Please Wait ");
    EXPECT_EQ(s.attr_at(24, 31), 0x8E);
    show_wait(0);
    EXPECT_EQ(wait_shown(), 0);
    EXPECT_EQ(now().text[24], before.text[24]);
    EXPECT_EQ(now().attr[24], before.attr[24]);
    // Hiding a marker that is not shown must leave the border alone.
    show_wait(0);
    EXPECT_EQ(now().text[24], before.text[24]);
}

TEST_F(FrameTest, RestoreUserScreenPutsBackCellsAndCursor) {
    start();
    static BYTE saved[25 * 80 * 2];
    // The saved screen is filled in by hand here, so this test covers the restore without
    // take_screen.
    cb.SavedScreen = saved;
    cb.SavedRows = 25;
    cb.SavedCols = 80;
    for (int r = 0; r < 25; r++)
        for (int c = 0; c < 80; c++) {
            // Each cell is a character byte followed by its attribute. The letters shift by one
            // per row, so a wrong row or column offset shows: cell (24, 77) gives 101 % 26 = 23,
            // which is x.
            saved[(r * 80 + c) * 2] = (BYTE)('a' + (r + c) % 26);
            saved[(r * 80 + c) * 2 + 1] = 0x07;
        }
    cb.SavedRow = 3;
    cb.SavedCol = 9;
    draw_frame(0);
    restore_user_screen();
    Shot s = now();
    EXPECT_EQ(s.at(0, 0, 3), "abc");
    EXPECT_EQ(s.at(24, 77, 3), "xyz");
    EXPECT_EQ(s.cursor_row, 3);
    EXPECT_EQ(s.cursor_col, 9);
}

/*
 * A screen larger than the old fixed save area (62 rows of 160 columns):
 * every cell the user had, to the last row and column, comes back.
 */
TEST_F(FrameTest, AScreenOfAnySizeIsPutBackWhole) {
    start(100, 200);
    for (USHORT r = 0; r < 100; r++) {
        BYTE row[400];
        for (int c = 0; c < 200; c++) {
            row[c * 2] = (BYTE)('a' + (r + c) % 26);
            row[c * 2 + 1] = 0x07;
        }
        // The length is in bytes, two for each of the 200 cells, and the text starts at column 0
        // of row r.
        VioWrtCellStr(reinterpret_cast<const char*>(row), sizeof row, r, 0, 0);
    }
    take_screen();
    draw_frame(0);
    restore_user_screen();
    Shot s = now();
    // Rows 61 and 62 lie on either side of the old 62-row limit and 99 is the last row. Columns
    // 150 to 199 cross the old limit of 160 in the same way.
    for (int r : {0, 61, 62, 99}) {
        std::string want;
        for (int c = 150; c < 200; c++)
            want += (char)('a' + (r + c) % 26);
        EXPECT_EQ(s.at(r, 150, 50), want) << "row " << r;
    }
    EXPECT_EQ(s.attr_at(99, 199), 0x07);
}

/* count_lines gives exactly the rows draw_text needs: all of them fit, one row fewer does not. */
TEST_F(FrameTest, CountedRowsAreTheRowsDrawingNeeds) {
    // A word brings its following blank into the width, so "one two " needs eight cells and width
    // 7 puts each word on its own row.
    struct Case {
        const char* text;
        USHORT width;
        USHORT rows; /* worked out by hand */
    } cases[] = {
        {"one two three", 8, 2},  /* "one two " fills 8 cells */
        {"one two three", 7, 3},  /* each word alone */
        {"~wone~n ~ltwo", 40, 2}, /* a line break */
        {"a ~l~lb", 40, 3},       /* two breaks */
        {"abcdefghij klm", 4, 3}, /* a long word cut at the width, then the next */
        {"~wa~n~yb~n c", 3, 2},   /* mark-up takes no cells */
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        start();
        EXPECT_EQ(count_lines(c.text, c.width), c.rows);
        // draw_text takes the rows beyond the first, so a text of n rows needs n - 1. The failing
        // call below passes n - 2, which is why the table has no one-row text: as a USHORT the
        // value would wrap to 65535.
        EXPECT_EQ(draw_text(c.text, 2, 2, c.width, (USHORT)(c.rows - 1), 0x30), DRAW_OK);
        EXPECT_EQ(draw_text(c.text, 2, 2, c.width, (USHORT)(c.rows - 2), 0x30), DRAW_NO_ROOM);
    }
}
