/* The screen read as text for sync points, and the forms a terminal whose
 * locale cannot show a character is sent instead. */
#include "os2.h"
#include "vio/screen_text.h"
#include "vio/term_glyphs.h"
#include "testing/vio_testing.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

void put(const char* text, USHORT row, USHORT col) {
    BYTE attr = 0x30;
    VioWrtCharStrAtt(text, static_cast<USHORT>(std::strlen(text)), row, col, &attr, 0);
}

/* A screen as the installer draws one: a frame, a logo of blocks beside
 * the heading, and a box over the body. */
TEST(ScreenText, HeadingIsTheFirstTitleInsideFramesAndLogos) {
    vio_test_start(12, 60);
    put("\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF", 0, 0);
    put("\xB3   \xDB"
        "VORLA\xDB\xDB      Specifying Kryx Directories    \xB3",
        2, 0);
    put("\xB3 Press [Enter]  to continue \xB3", 6, 10);
    EXPECT_EQ(vio_screen_heading(vio_state()), "Specifying Kryx Directories");
    EXPECT_TRUE(vio_screen_shows(vio_state(), "Kryx Directories"));
    EXPECT_TRUE(vio_screen_shows(vio_state(), "[Enter]  to"));
    EXPECT_FALSE(vio_screen_shows(vio_state(), "Directories  Press"));
    std::vector<std::string> lines = vio_screen_lines(vio_state(), 8);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "VORLA  Specifying Kryx Directories");
    EXPECT_EQ(lines[1], "Press [Enter]  to continue");
    EXPECT_EQ(vio_screen_lines(vio_state(), 1).size(), 1u);

    vio_test_start(5, 40);
    put("OK  a b", 1, 1); /* no piece reads as a title */
    EXPECT_EQ(vio_screen_heading(vio_state()), "");
    vio_test_stop();
}

/* In-process screens meet sync points too: a missed one throws with the
 * line a run would write. */
TEST(ScreenText, SyncPointsInTestScreens) {
    vio_test_start(5, 40);
    put("Choose a folder", 1, 2);
    ASSERT_TRUE(vio_test_keys("<expect \"a folder\"> \"x\"\n<expect \"Done\"> <Enter>"));
    KBDKEYINFO k{};
    KbdCharIn(&k, IO_WAIT, 0);
    EXPECT_EQ(k.chChar, 'x');
    try {
        KbdCharIn(&k, IO_WAIT, 0);
        ADD_FAILURE() << "the missed sync point gave a key";
    } catch (const VioExpectMissed& e) {
        EXPECT_NE(std::string(e.what()).find("expects \"Done\" on line 2, but the screen "
                                             "shows:\n  Choose a folder"),
                  std::string::npos)
            << e.what();
    }
    vio_test_stop();
}

TEST(TermGlyphs, FramesUseTheLineDrawingSetElseAscii) {
    const std::string xterm = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    struct Case {
        char32_t u;
        char acs;   /* with xterm's set */
        char ascii; /* without a set */
    } cases[] = {
        {U'─', 'q', '-'}, {U'═', 'q', '-'}, {U'│', 'x', '|'}, {U'║', 'x', '|'}, {U'┌', 'l', '+'},
        {U'╗', 'k', '+'}, {U'╚', 'm', '+'}, {U'┘', 'j', '+'}, {U'╠', 't', '+'}, {U'┤', 'u', '+'},
        {U'╦', 'w', '+'}, {U'┴', 'v', '+'}, {U'╬', 'n', '+'}, {U'▒', 'a', '#'}, {U'░', 'a', '#'},
        {U'█', 0, '#'}, /* xterm's set has no solid block */
        {U'▄', 0, '#'},
    };
    for (const Case& c : cases) {
        TermGlyph g = term_glyph(c.u, xterm);
        EXPECT_EQ(g.acs, c.acs) << static_cast<unsigned>(c.u);
        if (!c.acs) {
            EXPECT_EQ(g.ascii, c.ascii) << static_cast<unsigned>(c.u);
        }
        TermGlyph plain = term_glyph(c.u, "");
        EXPECT_EQ(plain.acs, 0) << static_cast<unsigned>(c.u);
        EXPECT_EQ(plain.ascii, c.ascii) << static_cast<unsigned>(c.u);
    }
}

TEST(TermGlyphs, OtherCharactersBecomeTheirAsciiLetter) {
    struct Case {
        char32_t u;
        char ascii;
    } cases[] = {
        {U'a', 'a'}, {U'é', 'e'}, {U'Ä', 'A'}, {U'ß', 's'},      {U'Ø', 'O'},
        {U'ÿ', 'y'}, {U'ı', 'i'}, {U'ƒ', 'f'}, {U'µ', 'u'},      {U'«', '<'},
        {U'→', '>'}, {U'☺', '?'}, {U'€', '?'}, {U'\u00A0', ' '},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(term_ascii(c.u), c.ascii) << static_cast<unsigned>(c.u);
        TermGlyph g = term_glyph(c.u, "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~");
        EXPECT_EQ(g.acs, 0);
        EXPECT_EQ(g.ascii, c.ascii);
    }
}

} // namespace
