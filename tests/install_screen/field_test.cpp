/*
 * The entry field through key scripts: typing, insert at the cursor,
 * the full field, cursor keys, Backspace and Del, the Esc of each kind,
 * the leading backslash of rooted paths and upper-casing in path kinds.
 */
#include <cstring>

#include "screen/field.h"
#include "screen/frame.h"
#include "screen_fixture.h"
#include "state.h"

// The cut goes back to the last backslash or colon. A backslash goes with its component but a
// colon stays, so "C:DATA" gives "C:". A trailing backslash is no component of its own:
// "C:\VORLA\" gives "C:" as well. A bare "C:" becomes empty.
TEST(FieldComponent, RemovesTheLastPathComponent) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:\\VORLA\\WORK", "C:\\VORLA"},
        {"C:\\VORLA", "C:"},
        {"C:", ""},
        {"\\VORLA\\", ""},
        {"C:\\VORLA\\", "C:"},
        {"\\", ""},
        {"C:DATA", "C:"},
        {"DATA", ""},
        {"A\\B\\C\\", "A\\B"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char buf[64] = {0};
        strcpy(buf, c.in);
        field_remove_component(buf);
        EXPECT_STREQ(buf, c.out) << c.in;
        /* What was removed is zeroed, so the buffer stays a clean text. */
        for (size_t i = strlen(buf); i < sizeof buf; i++)
            ASSERT_EQ(buf[i], 0) << c.in;
    }
}

class FieldTest : public ScreenTest {
  protected:
    // Filled with Z before each edit, which tells bytes the field wrote from bytes it left alone.
    char buffer[64];

    /* Runs a field of width at (10, 12) with the script; returns its result. */
    USHORT edit(const char* initial, USHORT width, USHORT kind, const std::string& script,
                const char* help = nullptr) {
        start();
        draw_frame(0);
        memset(buffer, 'Z', sizeof buffer);
        // The script has to be queued before edit_field, which takes its keys from it until the
        // edit ends.
        keys(script);
        return edit_field(buffer, initial, 10, 12, width, kind, help);
    }
};

// The cursor starts behind the initial text, so typing "ab" after "xy" gives "xyab". The last shot
// is taken at the wait for the final Enter, before Enter adds a leading backslash: "VORLA\KRYX"
// shows offset 10 although the result has 11 characters.
TEST_F(FieldTest, EditingKeys) {
    struct Case {
        const char* initial;
        USHORT kind;
        const char* script;
        const char* result;
        int cursor; /* column offset at the last wait */
    } cases[] = {
        {"xy", FIELD_TEXT, "\"ab\" <Enter>", "xyab", 4},
        {"xy", FIELD_TEXT, "\"ab\" <End> <Left> <Bksp> <Enter>", "xyb", 2},
        {"ac", FIELD_TEXT, "<Left> \"b\" <Enter>", "abc", 2},
        {"abc", FIELD_TEXT, "<Home> <Del> <Enter>", "bc", 0},
        {"abc", FIELD_TEXT, "<Del> <Right> <Enter>", "abc", 3},
        {"abc", FIELD_TEXT, "<Home> <Bksp> <Left> \"Z\" <Enter>", "Zabc", 1},
        {"abc", FIELD_TEXT, "<Home> <End> <PgUp> <Ins> <F5> <Tab> <Enter>", "abc", 3},
        {"", FIELD_TEXT, "\"a\xc3\xa4\" <Enter>", "a\x84", 2},
        {"", FIELD_PATH, "\"a\xc3\xa4\" <Enter>", "A\x8E", 2},
        {"", FIELD_ROOTED_PATH, "\"c:\xc3\xa4\" <Enter>", "\\C:\x8E", 3},
        {"VORLA\\KRYX", FIELD_ROOTED_PATH, "<Enter>", "\\VORLA\\KRYX", 10},
        {"\\KRYX", FIELD_ROOTED_PATH, "<Enter>", "\\KRYX", 5},
        {"", FIELD_ROOTED_PATH, "<Enter>", "\\", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(edit(c.initial, 50, c.kind, c.script), 0) << c.script;
        EXPECT_STREQ(buffer, c.result) << c.script;
        Shot s = shots().back();
        EXPECT_EQ(s.cursor_col, 12 + c.cursor) << c.script;
        EXPECT_EQ(s.cursor_row, 10);
        EXPECT_TRUE(s.cursor_on);
    }
}

// The width includes the terminator: a field of 50 takes 49 characters in columns 12 to 60, and
// the cursor then rests in column 61, its last cell.
TEST_F(FieldTest, AFullFieldIgnoresFurtherCharacters) {
    std::string typed(60, 'q');
    EXPECT_EQ(edit("", 50, FIELD_TEXT, "\"" + typed + "\" <Enter>"), 0);
    EXPECT_EQ(strlen(buffer), 49u);
    Shot s = shots().back();
    EXPECT_EQ(s.cursor_col, 12 + 49);
    EXPECT_EQ(s.at(10, 12, 50), std::string(49, 'q') + " ");
    EXPECT_EQ(s.attr_at(10, 61), 0x1F) << "the field's last cell";
    EXPECT_NE(s.attr_at(10, 62), 0x1F) << "nothing past the field";

    /* An initial text longer than the field is cut to it. */
    EXPECT_EQ(edit("ABCDEFGHIJ", 5, FIELD_PATH, "<Enter>"), 0);
    EXPECT_STREQ(buffer, "ABCD");
}

TEST_F(FieldTest, AFullRootedFieldKeepsItsBoundOnEnter) {
    /* No room for the leading backslash: Enter beeps until a character goes. */
    EXPECT_EQ(edit("ABCD", 5, FIELD_ROOTED_PATH, "<Enter> <Bksp> <Enter>"), 0);
    EXPECT_STREQ(buffer, "\\ABC");
    EXPECT_EQ(buffer[5], 'Z') << "the caller's buffer past width was not touched";
}

// Each shot shows the screen before the key of the same index, so s[1] has the effect of the first
// Esc. The fourth Esc finds the field empty and leaves with 1.
TEST_F(FieldTest, EscTakesPathsApartAndThenLeaves) {
    EXPECT_EQ(edit("C:\\VORLA\\WORK", 50, FIELD_PATH, "<Esc> <Esc> <Esc> <Esc>"), 1);
    std::vector<Shot> s = shots();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[1].at(10, 12, 9), "C:\\VORLA ");
    EXPECT_EQ(s[2].at(10, 12, 3), "C: ");
    EXPECT_EQ(s[3].at(10, 12, 3), "   ");
    EXPECT_EQ(s[3].cursor_col, 12);

    // Esc empties the rooted path, its backslash included, and Enter puts the backslash back.
    EXPECT_EQ(edit("\\VORLA\\", 50, FIELD_ROOTED_PATH, "<Esc> <Enter>"), 0);
    EXPECT_STREQ(buffer, "\\");
    EXPECT_EQ(edit("C:\\VORLA\\", 50, FIELD_PATH, "<Esc> <Enter>"), 0);
    EXPECT_STREQ(buffer, "C:");
}

TEST_F(FieldTest, EscClearsAFreeTextFieldThenLeaves) {
    EXPECT_EQ(edit("Vorla Applications", 40, FIELD_TEXT, "<Esc> <Esc>"), 1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(shots()[1].at(10, 12, 5), "     ");
    EXPECT_EQ(edit("Vorla Applications", 40, FIELD_TEXT, "<Esc> \"New\" <Enter>"), 0);
    EXPECT_STREQ(buffer, "New");
}

// Six keys give six waits. F3 opens a prompt and the next Enter returns to the field, so s[4], the
// wait for X, must match s[1], the wait for F1. Left put the cursor at column 12 + 2.
TEST_F(FieldTest, HelpAndQuitReturnToTheFieldIntact) {
    EXPECT_EQ(edit("abc", 20, FIELD_TEXT, "<Left> <F1> <F3> <Enter> \"X\" <Enter>"), 0);
    EXPECT_STREQ(buffer, "abXc") << "F1 without help did nothing; the cursor stayed";
    std::vector<Shot> s = shots();
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s[4].text, s[1].text);
    EXPECT_EQ(s[4].cursor_col, 14);
    EXPECT_TRUE(s[4].cursor_on);

    EXPECT_EQ(edit("abc", 20, FIELD_TEXT, "<F1> <Enter> <Enter>", "Field help."), 0);
    EXPECT_TRUE(shots()[1].contains("Field help."));
}
