/*
 * Message boxes and prompts, driven by key scripts: box geometry and
 * shadows, exact restoring of the screen under a box, the keys of each
 * wait kind, system texts with and without help, the quit question and
 * the one-letter prompts.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "report.h"
#include "screen/boxes.h"
#include "screen/catalogue.h"
#include "screen/frame.h"
#include "screen_fixture.h"
#include "msg/msgfile.h"
#include "proc/exit_hooks.h"
#include "testing/vio_testing.h"
#include "state.h"

// Runs boxes and prompts on a virtual screen with the keystrokes prepared in advance. A test calls
// start() for a fresh screen, queues a script with keys() and then makes the blocking call, which
// takes its keys from that script. shots() holds one picture for each wait for a key, so the
// screen can be examined as it was while a box was open, and cells() gives the raw screen before
// and after. Settings and message file paths travel through the shared cb, filled in before the
// call.
class BoxTest : public ScreenTest {};

// The height is the number of text lines plus five: one line gives rows 10 to 15, while the 72
// characters of the second text do not fit 56 columns and give rows 9 to 15. Columns 9 to 68 stay
// the same.
TEST_F(BoxTest, GeometryOfOneAndTwoLineTexts) {
    struct Case {
        const char* text;
        int top, bottom, text_row;
    } cases[] = {
        {"One line.", 10, 15, 12},
        {"A text long enough to need a second row in a box that is fifty-six wide.", 9, 15, 11},
    };
    for (const Case& c : cases) {
        start();
        draw_frame(0);
        keys("<Enter>");
        EXPECT_EQ(message_box(c.text, BOX_INFORMATION, WAIT_ENTER), 1);
        // The last picture was taken at the wait for Enter, with the box still open; the box has
        // to be examined there and not on the live screen after the call.
        Shot s = shots().back();
        EXPECT_EQ(s.at(c.top, 9, 1), "┌") << c.text;
        EXPECT_EQ(s.at(c.top, 68, 1), "┐");
        EXPECT_EQ(s.at(c.bottom, 9, 1), "└");
        EXPECT_EQ(s.at(c.bottom, 68, 1), "┘");
        // The title is centred in the 60-column box: 13 characters leave 47, half of that rounded
        // down is 23, and 9 + 23 gives column 32.
        EXPECT_EQ(s.at(c.top, 32, 13), " INFORMATION ");
        EXPECT_EQ(s.at(c.text_row, 12, 3), std::string(c.text, 3));
        EXPECT_EQ(s.at(c.bottom - 1, 30, 13), "Press [Enter]");
        EXPECT_EQ(s.attr_at(c.top, 9), 0x1F);
        EXPECT_EQ(s.attr_at(c.text_row, 12), 0x1B);
        /* The shadow: the row below from column 11 and two columns on the right. */
        EXPECT_EQ(s.attr_at(c.bottom + 1, 11), 0x08);
        EXPECT_EQ(s.attr_at(c.bottom + 1, 70), 0x08);
        EXPECT_EQ(s.attr_at(c.top + 1, 69), 0x08);
        // These two cells fix where the shadow begins. It is shifted one row down and two columns
        // right, so the top row beside the box and column 10 below it keep their own attribute.
        EXPECT_NE(s.attr_at(c.top, 69), 0x08);
        EXPECT_NE(s.attr_at(c.bottom + 1, 10), 0x08);
    }
}

TEST_F(BoxTest, ErrorBoxOnMonochromeHasNoShadow) {
    start(25, 80, true);
    draw_frame(0);
    keys("<F3>");
    EXPECT_EQ(message_box("Broken.", BOX_ERROR, WAIT_QUIT), 1);
    Shot s = shots().back();
    EXPECT_EQ(s.at(10, 35, 7), " ERROR ");
    EXPECT_EQ(s.attr_at(10, 9), 0x07);
    EXPECT_EQ(s.attr_at(12, 12), 0x07);
    // This cell and the next lie where a colour display shows the shadow attribute 0x08 for a
    // one-line box; here both must still hold 0x07.
    EXPECT_EQ(s.attr_at(16, 11), 0x07);
    EXPECT_EQ(s.attr_at(11, 69), 0x07);
}

TEST_F(BoxTest, TheScreenUnderABoxComesBackExactly) {
    start();
    draw_frame(0);
    // With the marker already up, the box has to take it down and put it back. The snapshot below
    // includes the marker, so comparing cells afterwards checks its return too.
    show_wait(1);
    std::vector<BYTE> before = cells();
    keys("<Enter>");
    message_box("Something to say.", BOX_WARNING, WAIT_ENTER);
    EXPECT_EQ(shots().back().at(24, 31, 13).find("Please"), std::string::npos)
        << "marker hidden while the box is open";
    EXPECT_EQ(cells(), before);
    EXPECT_EQ(wait_shown(), 1);
}

TEST_F(BoxTest, ATextTallerThanTheScreenStaysOnIt) {
    start();
    draw_frame(0);
    std::vector<BYTE> before = cells();
    std::string tall;
    // Forty breaks ask for at least forty text rows on a 25-row screen, so the box must be limited
    // to the screen and the restore must match the area really covered.
    for (int i = 0; i < 40; i++)
        tall += "line ~l";
    keys("<Enter>");
    message_box(tall.c_str(), BOX_HELP, WAIT_ENTER);
    EXPECT_EQ(cells(), before);
}

// Keys outside a kind's set are read and passed over, and the box stays open. The last row passes
// kind 9, which waits for nothing: the call returns 0 at once, so an empty script is enough.
TEST_F(BoxTest, WaitKindsAcceptOnlyTheirKeys) {
    struct Case {
        USHORT wait;
        const char* script;
        // 1 means quit, back, Yes or the plain Enter of a one-key box; 0 means continue, retry or
        // No.
        USHORT result;
        size_t waits; /* keys read */
    } cases[] = {
        {WAIT_ENTER, "<Esc> <F3> \"x\" <Enter>", 1, 4},
        {WAIT_QUIT_CONTINUE, "<Esc> <Enter>", 0, 2},
        {WAIT_QUIT_CONTINUE, "<F3>", 1, 1},
        {WAIT_BACK_CONTINUE, "<F3> <Esc>", 1, 2},
        {WAIT_BACK_CONTINUE, "<Enter>", 0, 1},
        {WAIT_QUIT_RETRY, "<Enter>", 0, 1},
        {WAIT_QUIT_RETRY, "<F1> <F3>", 1, 2},
        {WAIT_QUIT, "<Enter> <Esc> <F3>", 1, 3},
        {WAIT_YES_NO, "\"x\" <Enter> <Esc> \"y\"", 1, 4},
        {WAIT_YES_NO, "\"N\"", 0, 1},
        {WAIT_YES_NO, "\"Y\"", 1, 1},
        {9, "", 0, 0},
    };
    for (const Case& c : cases) {
        start();
        draw_frame(0);
        keys(c.script);
        EXPECT_EQ(message_box("Question?", BOX_PROMPT, c.wait), c.result) << c.script;
        // An ignored key still costs a wait, so the count shows which key closed the box. For
        // WAIT_ENTER, Esc, F3, x and Enter make four pictures, and only the fourth key ends it.
        EXPECT_EQ(shots().size(), c.waits) << c.script;
    }
}

TEST_F(BoxTest, KeyLinesOfTheWaitKinds) {
    struct Case {
        USHORT wait;
        int column;
        const char* text;
    } cases[] = {
        {WAIT_QUIT_CONTINUE, 22, "[F3] - Quit"},
        {WAIT_BACK_CONTINUE, 22, "[ESC] - Backup"},
        {WAIT_QUIT_RETRY, 22, "[F3] - Quit"},
        {WAIT_QUIT, 34, "[F3] - Quit"},
        {WAIT_YES_NO, 22, "[Y] Yes"},
    };
    for (const Case& c : cases) {
        start();
        // Each kind needs a key it accepts, or the box would still be waiting when the script runs
        // out.
        keys(c.wait == WAIT_YES_NO ? "\"y\"" : c.wait == WAIT_BACK_CONTINUE ? "<Esc>" : "<F3>");
        message_box("Text.", BOX_PROMPT, c.wait);
        // A one-line box ends at row 15 and its key line is the row above the bottom border, hence
        // 14.
        EXPECT_EQ(shots().back().at(14, c.column, (int)strlen(c.text)), c.text);
    }
}

// The identifier is cut, a line break inside the text becomes a blank and the ~l mark-up, and the
// break at the end disappears. A text without an identifier keeps its first word.
TEST(ErrorText, SystemTextsAreMadeReadyForTheBox) {
    struct Case {
        const char* src;
        const char* out;
    } cases[] = {
        {"SYS0002: The system cannot find the file specified.\r\n",
         "The system cannot find the file specified."},
        {"SYS0019: Line one\r\nline two\r\nline three\r\n", "Line one ~lline two ~lline three"},
        {"No identifier here.\r\n", "No identifier here."},
        {"SYSTEM:x", ""}, /* the identifier runs to the colon and one character */
        {"", ""},
    };
    /* The SYS prefix comes from INSINT 14. */
    static char sys[] = "SYS";
    // This test runs without the screen fixture, so it sets the one catalogue entry it depends on
    // itself. The array is static because cb keeps only the pointer.
    cb.InsInt[14] = sys;
    for (const Case& c : cases) {
        char out[200];
        error_text_prepare(out, sizeof out, c.src);
        EXPECT_STREQ(out, c.out) << c.src;
    }
    // The full result "a ~lb ~lc ~ld" has 13 characters, so the eight-byte buffer forces a cut.
    // The check accepts any cut that leaves room for the terminator.
    char tiny[8];
    error_text_prepare(tiny, sizeof tiny, "a\r\nb\r\nc\r\nd\r\n");
    EXPECT_LT(strlen(tiny), sizeof tiny);
    // cb is global, so the pointer is cleared to keep later tests from finding this entry.
    cb.InsInt[14] = nullptr;
}

// Typing a letter only changes the answer shown; Enter accepts it. The letter q is neither choice
// and leaves the default Y in place. Esc returns 2, apart from 1 for the first letter and 0 for
// the second.
TEST_F(BoxTest, PromptLettersAndDefaults) {
    struct Case {
        const char* script;
        USHORT result;
        const char* shown; /* answer cell at the last wait */
    } cases[] = {
        {"<Enter>", 1, "Y"},       {"\"n\" <Enter>", 0, "N"}, {"\"n\" \"y\" <Enter>", 1, "Y"},
        {"\"q\" <Enter>", 1, "Y"}, {"<Esc>", 2, "Y"},
    };
    for (const Case& c : cases) {
        start();
        draw_frame(0);
        keys(c.script);
        EXPECT_EQ(choice_prompt("Continue? [Y/N]", 'Y', 'N', 10, 12, "help"), c.result) << c.script;
        Shot s = shots().back();
        EXPECT_EQ(s.at(10, 12, 15), "Continue? [Y/N]");
        // The 15-character prompt fills columns 12 to 26, column 27 stays blank and the answer
        // stands at 28, where the cursor waits as well.
        EXPECT_EQ(s.at(10, 28, 1), c.shown) << c.script;
        EXPECT_EQ(s.attr_at(10, 28), 0x1F);
        EXPECT_TRUE(s.cursor_on);
        EXPECT_EQ(s.cursor_col, 28);
    }
    // With three choices the value 2 belongs to the third one, so Esc returns 3 here instead of 2.
    struct Case3 {
        const char* script;
        USHORT result;
    } cases3[] = {{"<Enter>", 1}, {"\"2\" <Enter>", 0}, {"\"3\" <Enter>", 2}, {"<Esc>", 3}};
    for (const Case3& c : cases3) {
        start();
        keys(c.script);
        EXPECT_EQ(choice_prompt3("Select a choice [1/2/3] ", '1', '2', '3', 9, 12, nullptr),
                  c.result)
            << c.script;
    }
}

// Six keys give six pictures: the prompt, the help box, the prompt, the quit question, the prompt,
// and the prompt with N typed. Enter at the quit question declines it.
TEST_F(BoxTest, HelpAndQuitReturnToThePromptIntact) {
    start();
    draw_frame(0);
    keys("<F1> <Enter> <F3> <Enter> \"n\" <Enter>");
    EXPECT_EQ(choice_prompt("Go on?", 'Y', 'N', 10, 12, "The help text."), 0);
    std::vector<Shot> s = shots();
    // The count has to stop the test on failure, since the lines below index into the pictures.
    ASSERT_EQ(s.size(), 6u);
    EXPECT_NE(s[1].text[12].find("The help text."), std::string::npos);
    EXPECT_TRUE(s[3].contains("You must complete the Install program"));
    EXPECT_EQ(s[4].text, s[0].text) << "the prompt's screen came back";
    EXPECT_TRUE(s[4].cursor_on);
}

/* At the process's end: says on standard error whether the user's screen is back. */
static void report_user_screen() {
    // One wrong cell or a wrong cursor position turns the flag false for good. The expected values
    // are those the quit test stores as the user's screen.
    bool back = true;
    for (int r = 0; r < 25; r++)
        for (int c = 0; c < 80; c++)
            back = back && vio_test_char(r, c) == 'u' && vio_test_attr(r, c) == 0x07;
    back = back && vio_test_cursor_row() == 20 && vio_test_cursor_col() == 5;
    // The exit test looks for the first of these texts on standard error, so the wording must stay
    // the same in both places.
    fprintf(stderr, back ? "user screen back\n" : "user screen lost\n");
}

TEST_F(BoxTest, QuitConfirmedEndsWithExitCodeOneAfterRestoring) {
    // EXPECT_EXIT runs the block in a child process, so neither the exit nor the changes to cb
    // reach the other tests. The hook is added before the prompt because the second F3 confirms
    // quitting and choice_prompt does not return.
    EXPECT_EXIT(
        {
            start();
            static BYTE saved[25 * 80 * 2];
            cb.SavedScreen = saved;
            cb.SavedRows = 25;
            cb.SavedCols = 80;
            for (int i = 0; i < 25 * 80; i++) {
                saved[i * 2] = 'u';
                saved[i * 2 + 1] = 0x07;
            }
            cb.SavedRow = 20;
            cb.SavedCol = 5;
            draw_frame(0);
            os2_add_exit_hook(report_user_screen);
            keys("<F3> <F3>");
            choice_prompt("Go on?", 'Y', 'N', 10, 12, nullptr);
        },
        ::testing::ExitedWithCode(1), "user screen back");
}

// An unflagged key is consumed without ending the wait, and the call returns the code of the first
// flagged key. In the third case Enter, F1 and Esc are all read before F3 counts.
TEST_F(BoxTest, WaitKeyTakesOnlyTheFlaggedKeys) {
    struct Case {
        USHORT flags;
        const char* script;
        USHORT result;
    } cases[] = {
        {KEY_F1 | KEY_ENTER | KEY_F3, "<Esc> <F1>", F1},
        {KEY_F1 | KEY_ENTER | KEY_F3, "\"a\" <Enter>", ENTER},
        {KEY_F3, "<Enter> <F1> <Esc> <F3>", F3},
        {KEY_ESC | KEY_ENTER, "<F3> <Esc>", ESC},
    };
    for (const Case& c : cases) {
        start();
        keys(c.script);
        EXPECT_EQ(wait_key(c.flags), c.result) << c.script;
    }
}

// Both paths lead nowhere, so neither an error text nor a help text can be read. The box must
// still open, with the number in a fixed sentence.
TEST_F(BoxTest, ErrorBoxWithoutMessageFileShowsTheFallbackText) {
    start();
    draw_frame(0);
    snprintf(cb.SysMsgPath, sizeof cb.SysMsgPath, "Z:\\NOWHERE\\OSO001.MSG");
    snprintf(cb.SysHelpPath, sizeof cb.SysHelpPath, "Z:\\NOWHERE\\OSO001H.MSG");
    std::vector<BYTE> before = cells();
    keys("<F1> <Enter>");
    // Enter makes error_box return 1, whereas message_box returns 0 for Enter in its two-key quit
    // kinds; callers must not mix up the two meanings.
    EXPECT_EQ(error_box(9999), 1);
    std::vector<Shot> s = shots();
    ASSERT_EQ(s.size(), 2u) << "F1 without help does nothing";
    EXPECT_NE(s[0].text[12].find("OS/2 Error 9999 occurred -- no error text is available"),
              std::string::npos);
    EXPECT_EQ(s[0].at(14, 22, 11), "[F3] - Quit") << "the key line without help";
    EXPECT_EQ(s[0].attr_at(12, 12), 0x70);
    EXPECT_EQ(cells(), before);
}

/* System message files of our own on the machine's drive C. */
static void write_system_files(bool with_help) {
    // The index is the message number, and an entry left empty is a number without a text in the
    // built file.
    std::vector<std::optional<std::string>> texts(40), help(40);
    texts[19] = "SYS0019: The disk in the drive is write protected.\r\n"
                "Remove the tab and try again.\r\n"
                "Third line.\r\n";
    texts[21] = "SYS0021: The drive is not ready.\r\n";
    help[19] = "SYS0019: EXPLANATION: The disk cannot be written to.\r\n"
               "ACTION: Remove the write protection.\r\n";
    std::string dir = machine_dir() + "/drives/C/OS2/SYSTEM/";
    std::ofstream(dir + "OSO001.MSG", std::ios::binary) << msgfile_build(texts);
    // The old help file goes first, so that a case without help does not find the one an earlier
    // case wrote.
    std::filesystem::remove(dir + "OSO001H.MSG");
    if (with_help)
        std::ofstream(dir + "OSO001H.MSG", std::ios::binary) << msgfile_build(help);
}

// Help is offered only when the help file exists and OPT_NOSYSHELP is off. Otherwise F1 is read
// but does nothing, and the key line starts at column 22 instead of 14.
TEST_F(BoxTest, ErrorBoxShowsTheSystemTextAndItsHelp) {
    struct Case {
        bool help_file;
        USHORT options;
        const char* script;
        size_t waits;
        int key_column;
        const char* key_line;
    } cases[] = {
        {true, 0, "<F1> <Enter> <Enter>", 3, 14, "[F1]  - Help"},
        {false, 0, "<F1> <Enter>", 2, 22, "[F3] - Quit"},
        {true, OPT_NOSYSHELP, "<F1> <Enter>", 2, 22, "[F3] - Quit"},
    };
    for (const Case& c : cases) {
        write_system_files(c.help_file);
        start();
        draw_frame(0);
        cb.Options = c.options;
        snprintf(cb.SysMsgPath, sizeof cb.SysMsgPath, "C:\\OS2\\SYSTEM\\OSO001.MSG");
        snprintf(cb.SysHelpPath, sizeof cb.SysHelpPath, "C:\\OS2\\SYSTEM\\OSO001H.MSG");
        std::vector<BYTE> before = cells();
        keys(c.script);
        // ERROR_WRITE_PROTECT is 19, the number under which the text and its help were stored
        // above.
        EXPECT_EQ(error_box(ERROR_WRITE_PROTECT), 1);
        std::vector<Shot> s = shots();
        ASSERT_EQ(s.size(), c.waits) << c.script;
        /* Three lines of text: rows 11..13 of a box from row 9 to 16. */
        EXPECT_EQ(s[0].at(11, 12, 20), "The disk in the driv") << "SYS0019: is cut";
        EXPECT_EQ(s[0].at(12, 12, 13), "Remove the ta");
        EXPECT_EQ(s[0].at(13, 12, 11), "Third line.");
        EXPECT_EQ(s[0].at(15, c.key_column, (int)strlen(c.key_line)), c.key_line);
        if (c.waits == 3) {
            EXPECT_TRUE(s[1].contains(" HELP "));
            EXPECT_TRUE(s[1].contains("EXPLANATION: The disk cannot be written to."));
            // The identifier is cut from the help text just as it is from the error text.
            EXPECT_FALSE(s[1].contains("SYS0019"));
            EXPECT_EQ(s[2].text, s[0].text) << "back to the error box";
        }
        EXPECT_EQ(cells(), before);
    }
}

// Two boxes follow one another, each closed by Enter: the system's text for error 21, then the
// retry question, whose answer gives the result 1.
TEST_F(BoxTest, AnUnlistedCodeReportsTheSystemTextThenAsksToRetry) {
    write_system_files(false);
    start();
    draw_frame(0);
    snprintf(cb.SysMsgPath, sizeof cb.SysMsgPath, "C:\\OS2\\SYSTEM\\OSO001.MSG");
    // System help is switched off because this test sets no help path.
    cb.Options = OPT_NOSYSHELP;
    keys("<Enter> <Enter>");
    EXPECT_EQ(report_error(ERROR_NOT_READY, "disk A", REPORT_ASK), 1);
    std::vector<Shot> s = shots();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].at(12, 12, 24), "The drive is not ready. ");
    EXPECT_FALSE(s[0].contains("disk A")) << "the system's text names no object";
    EXPECT_TRUE(s[1].contains("Disk access problem"));
}
