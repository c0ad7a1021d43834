/* Key scripts: what parses to which keys, where a bad script is reported,
 * and that a written script reads back as the same events. */
#include "kbd/keyscript.h"

#include <gtest/gtest.h>

namespace {

std::string render(const std::vector<KeyEvent>& evs) {
    std::string out;
    char buf[32];
    for (const KeyEvent& e : evs) {
        if (e.kind == KeyEvent::Key)
            std::snprintf(buf, sizeof buf, "%02x/%02x ", e.key.ch, e.key.scan);
        else if (e.kind == KeyEvent::Insert)
            std::snprintf(buf, sizeof buf, "ins%c%d ", 'A' + e.drive, e.disk);
        else if (e.kind == KeyEvent::Expect)
            std::snprintf(buf, sizeof buf, "exp[%s] ", e.text.c_str());
        else
            std::snprintf(buf, sizeof buf, "ej%c ", 'A' + e.drive);
        out += buf;
    }
    return out;
}

TEST(KeyScript, ParsesKeysTextAndDiskEvents) {
    struct Case {
        const char* script;
        const char* keys;
    } cases[] = {
        {"", ""},
        {"# only a comment\n", ""},
        {"<Enter> <Esc> <Tab> <Bksp>", "0d/1c 1b/01 09/0f 08/0e "},
        {"<F1><F3> <f10> <F11> <F12>", "00/3b 00/3d 00/44 00/85 00/86 "},
        {"<Home> <Up> <PgUp> <Left> <Right> <End> <Down> <PgDn> <Ins> <Del>",
         "e0/47 e0/48 e0/49 e0/4b e0/4d e0/4f e0/50 e0/51 e0/52 e0/53 "},
        {"\"aZ1 \"", "61/1e 5a/2c 31/02 20/39 "},
        {"\"ä\\\"\\\\\"", "84/00 22/28 5c/2b "},
        {"<insert A: 2> \"x\" <eject A:>  # swap\n<Enter>", "insA2 78/2d ejA 0d/1c "},
        {"<INSERT b:0>", "insB0 "},
        {"\xEF\xBB\xBF<Esc>\r\n\"a\"\r\n", "1b/01 61/1e "},
        {"<expect \"Vorla Install\">\n<Enter>", "exp[Vorla Install] 0d/1c "},
        {"\n\n<EXPECT   \"a \\\"b\\\" \\\\ ä€\"  >", "exp[a \"b\" \\ ä€] "},
    };
    for (const Case& c : cases) {
        std::vector<KeyEvent> evs;
        KeyScriptError err;
        ASSERT_TRUE(keyscript_parse(c.script, evs, err))
            << c.script << ": " << err.line << ":" << err.column << " " << err.expected;
        EXPECT_EQ(render(evs), c.keys) << c.script;
    }
}

TEST(KeyScript, ReportsWhereAndWhatWasExpected) {
    struct Case {
        const char* script;
        int line, column;
        const char* expected;
    } cases[] = {
        {"<Enter>\n  <Entr>", 2, 4, "a key name"},
        {"\"abc", 1, 5, "closing '\"'"},
        {"\"ab\ncd\"", 1, 4, "closing '\"'"},
        {"\"a\\n\"", 1, 4, "after '\\'"},
        {"\"€\"", 1, 2, "code page 850"},
        {"<Enter", 1, 7, "'>'"},
        {"Enter", 1, 1, "'\"' to start a text"},
        {"<insert A:>", 1, 11, "disk number"},
        {"<insert 3: 1>", 1, 9, "drive letter"},
        {"<eject A>", 1, 9, "':'"},
        {"<F3> # fine\n\n   \"ok\" x", 3, 9, "'<' to start a key"},
        {"\"ä\" <Bad>", 1, 6, "a key name"},
        {"<expect>", 1, 8, "'\"' to start the text to expect"},
        {"<expect \"\">", 1, 11, "not \"\""},
        {"<expect \"abc\"", 1, 14, "'>'"},
        {"<expect \"ab\ncd\">", 1, 12, "closing '\"'"},
        {"<expect \"a\tb\">", 1, 11, "a printable character"},
    };
    for (const Case& c : cases) {
        std::vector<KeyEvent> evs;
        KeyScriptError err;
        ASSERT_FALSE(keyscript_parse(c.script, evs, err)) << c.script;
        EXPECT_EQ(err.line, c.line) << c.script;
        EXPECT_EQ(err.column, c.column) << c.script;
        EXPECT_NE(err.expected.find(c.expected), std::string::npos)
            << c.script << ": " << err.expected;
    }
}

TEST(KeyScript, WrittenScriptReadsBackTheSameEvents) {
    std::vector<KeyEvent> evs;
    KeyScriptError err;
    const char* script = "\"C:\\\\KRYX ü\\\"\" <Enter> <insert A: 1> <F1> \"y\" <eject A:> <Del>"
                         " <expect \"Say \\\"C:\\\\\\\"\">";
    ASSERT_TRUE(keyscript_parse(script, evs, err));
    std::string written = keyscript_format(evs);
    EXPECT_EQ(written, "\"C:\\\\KRYX ü\\\"\"\n<Enter>\n<insert A: 1>\n<F1>\n\"y\"\n<eject "
                       "A:>\n<Del>\n<expect \"Say \\\"C:\\\\\\\"\">\n");
    std::vector<KeyEvent> again;
    ASSERT_TRUE(keyscript_parse(written, again, err));
    EXPECT_EQ(render(again), render(evs));
}

/* Keys a terminal run records that a typed text alone would not give back:
 * Ctrl+letters keep their scan codes, Shift+Tab has a name, and the control
 * bytes 0x14 and 0x15 stay apart from the letters that share their glyphs. */
TEST(KeyScript, RecordedTerminalKeysReadBackUnchanged) {
    std::vector<KeyEvent> evs;
    // In code page 850 the bytes 0x14 and 0xF4 both look like ¶, and 0x15 and 0xF5 both like §. A
    // script that wrote glyphs alone would read one back as the other.
    for (KbdKey k : std::vector<KbdKey>{{0x01, 0x1E},
                                        {0x14, 0x14},
                                        {0x15, 0x16},
                                        {0xF4, 0x00},
                                        {0xF5, 0x00},
                                        {0x1C, 0x2B},
                                        {0x00, 0x0F},
                                        {0x19, 0x15},
                                        {0x84, 0x00}}) {
        KeyEvent ev;
        ev.key = k;
        evs.push_back(ev);
    }
    std::string written = keyscript_format(evs);
    // Shift+Tab shares scan code 0x0F with Tab and differs only in its character, 0 against 9.
    EXPECT_NE(written.find("<BackTab>"), std::string::npos) << written;
    std::vector<KeyEvent> again;
    KeyScriptError err;
    ASSERT_TRUE(keyscript_parse(written, again, err))
        << written << ": " << err.line << ":" << err.column << " " << err.expected;
    EXPECT_EQ(render(again), render(evs)) << written;
}

} // namespace
