/*
 * In-process tests of the CONFIG.SYS and STARTUP.CMD code on machines made
 * for the test: the line reader on every kind of line end, the statement
 * tests one line at a time, the LIBPATH merge, the search of a drive and
 * the country table.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/configsys.h"
#include "config/lines.h"
#include "config/speed.h"
#include "config_fixture.h"
#include "machine.h"
#include "testing/layer_restart.h"
#include "memory.h"
#include "run_util.h"
#include "screen/catalogue.h"
#include "state.h"

namespace fs = std::filesystem;

namespace {

/* A machine made by os2vm new (args), in use by this process, with the state of the start-up. */
class ConfigUnit : public ::testing::Test {
  protected:
    // Owned by pointer so that use() can put another machine in its place in the middle of a test,
    // as CountryTable does for each of its countries.
    std::unique_ptr<TestMachine> machine;

    // Both variables are set before layer_restart(), so that the restarted layer meets the new
    // machine and an empty key script. cb is left as it is: a test that calls this again keeps the
    // state SetUp made.
    void use(const std::string& args) {
        machine = std::make_unique<TestMachine>(args);
        machine->put("C:\\KRYX\\KRYX.EXE", "x");
        setenv("OS2_KEYS", "/dev/null", 1);
        setenv("OS2_MACHINE", machine->dir().c_str(), 1);
        os2::layer_restart();
    }
    void SetUp() override {
        use("");
        // cb is one global for the whole process, so what an earlier test left in it is wiped.
        // This has to come before config_start_state(), which fills cb, and before the target
        // fields are set.
        memset(&cb, 0, sizeof cb);
        ASSERT_TRUE(config_start_state());
        ASSERT_TRUE(config_set_target(1, "C:\\KRYX", ""));
    }
    // Frees what a test read into the two global tables. The memset of the next SetUp would
    // otherwise drop the pointers with the memory still held.
    void TearDown() override {
        lines_free(&cb.ConfigLines);
        lines_free(&cb.StartupLines);
    }
};

/* The lines read_line gives for bytes, with its limit. */
std::vector<std::string> lines_of(TestMachine& m, const std::string& bytes, USHORT limit,
                                  USHORT* last_rc) {
    m.put("C:\\LINES.TXT", bytes);
    HFILE h = 0;
    USHORT action = 0;
    EXPECT_EQ(DosOpen("C:\\LINES.TXT", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0),
              0);
    std::vector<std::string> lines;
    // One byte more than the limit that read_line is told, so a line of exactly limit characters
    // does not fill the buffer to its end.
    std::vector<char> buf(limit + 1);
    /* A reader that never ends would pass this bound. */
    for (size_t guard = 0; guard <= bytes.size() + 1; guard++) {
        // len goes in as the limit and comes back as the length of the line. Without setting it
        // anew, a short line would become the limit of the next one.
        USHORT len = limit;
        *last_rc = read_line(buf.data(), &len, h, "C:\\LINES.TXT");
        // The end of the file and a line over the limit both stop here, and neither adds a line;
        // the caller tells them apart by *last_rc.
        if (*last_rc != 0)
            break;
        // Built from pointer and length, because a line may hold a NUL that would end a C string
        // early.
        lines.emplace_back(buf.data(), len);
    }
    DosClose(h);
    return lines;
}

/* The lines read_lines puts in a table for bytes. */
std::vector<std::string> table_of(TestMachine& m, const std::string& bytes) {
    m.put("C:\\LINES.TXT", bytes);
    LineTable table{};
    EXPECT_EQ(read_lines("C:\\LINES.TXT", &table), 0);
    std::vector<std::string> lines;
    for (USHORT i = 0; i < table.Count; i++)
        lines.emplace_back(table.Text[i], table.Length[i]);
    // The strings in lines are copies, so the table can go before they are returned.
    lines_free(&table);
    return lines;
}

using Lines = std::vector<std::string>;

// One input and the lines both readers must make of it; the line ends themselves are not part of
// the expected text.
struct LineEndCase {
    const char* what;
    std::string bytes;
    Lines lines;
};

/* Every kind of line end, and the same around the 4096-byte pieces read_lines reads. */
std::vector<LineEndCase> line_end_cases() {
    using V = Lines;
    // One byte short of 4096, so the character after it is the last of the first piece. In piece +
    // "\r\ny" the CR ends one piece and the LF opens the next, and the two must still count as one
    // line end. In the last case the long line starts at offset 3, so its final two x and "bc"
    // fall into the second piece.
    std::string piece(4095, 'x');
    // A CR followed by LF is one end, any other CR or LF is an end of its own: "\r\n\n\r\r\nx"
    // splits into CR LF, LF, CR, CR LF, which makes four empty lines before "x". Ctrl-Z is dropped
    // wherever it stands and does not stop the reading. Alone after the last line end it makes no
    // line, but followed by a line end it makes an empty one.
    return {
        {"CR LF", "a\r\nbc\r\n", V{"a", "bc"}},
        {"LF alone", "a\nbc\n", V{"a", "bc"}},
        {"lone CR", "a\rbc\r", V{"a", "bc"}},
        {"a CR as the last byte", "a\r\nb\r", V{"a", "b"}},
        {"no line end at the end", "a\r\nlast", V{"a", "last"}},
        {"empty lines kept", "\r\n\n\r\r\nx", V{"", "", "", "", "x"}},
        {"Ctrl-Z end mark dropped", "a\r\n\x1a", V{"a"}},
        {"Ctrl-Z after the text", "ab\x1a", V{"ab"}},
        {"Ctrl-Z inside dropped, the text after it kept",
         "a\x1a"
         "b\r\n",
         V{"ab"}},
        {"Ctrl-Z padding of a last block", "a\r\n" + std::string(13, '\x1a'), V{"a"}},
        {"Ctrl-Z then added lines", "a\r\n\x1aREM added\r\n", V{"a", "REM added"}},
        {"a line of Ctrl-Z alone is empty", "\x1a\x1a\r\nb", V{"", "b"}},
        {"NUL inside kept", std::string("a\0b\r\n", 5), V{std::string("a\0b", 3)}},
        {"empty file", "", V{}},
        {"CR LF LF is an empty line", "a\r\n\n", V{"a", ""}},
        {"CR LF across two pieces", piece + "\r\ny", V{piece, "y"}},
        {"lone CR at the end of a piece", piece + "\rz", V{piece, "z"}},
        {"a line across two pieces", "a\r\n" + piece + "bc\r\n", V{"a", piece + "bc"}},
    };
}

/* read_line with the file pointer after each line, and read_lines in pieces, split alike. */
TEST_F(ConfigUnit, ReadLineEveryLineEnd) {
    for (const LineEndCase& c : line_end_cases()) {
        EXPECT_EQ(table_of(*machine, c.bytes), c.lines) << c.what;
        USHORT rc = 0;
        // The longest line of the cases has 4097 characters, so a limit of 5000 never cuts in and
        // the final code must be the end of the file.
        EXPECT_EQ(lines_of(*machine, c.bytes, 5000, &rc), c.lines) << c.what;
        EXPECT_EQ(rc, LINE_END_OF_FILE) << c.what;
    }
}

TEST_F(ConfigUnit, ReadLineLongerThanTheLimit) {
    USHORT rc = 0;
    // Five characters just fit the limit of 5 and six do not. The line ends are not counted,
    // otherwise the first line would be refused as well.
    std::vector<std::string> lines = lines_of(*machine, "12345\r\n123456\r\n", 5, &rc);
    EXPECT_EQ(lines, std::vector<std::string>{"12345"});
    EXPECT_EQ(rc, LINE_TOO_LONG);
}

/* Reading a whole file into a table: a line too long for the table leaves it empty. */
TEST_F(ConfigUnit, ReadLinesRefusesWhatItCannotHold) {
    // The good line "a" comes first, so a Count of 0 afterwards shows that lines already stored
    // are given up too, not just the long one.
    machine->put("C:\\BIG.TXT", "a\r\n" + std::string(LINE_MAX_CHARS + 1, 'x') + "\r\n");
    EXPECT_EQ(read_lines("C:\\BIG.TXT", &cb.ConfigLines), LINE_TOO_LONG);
    EXPECT_EQ(cb.ConfigLines.Count, 0);
    std::string many;
    // One line more than the table takes, each as short as possible, so that the number of lines
    // is what fails and not their length.
    for (int i = 0; i < LINES_MAX + 1; i++)
        many += "x\r\n";
    machine->put("C:\\MANY.TXT", many);
    EXPECT_EQ(read_lines("C:\\MANY.TXT", &cb.ConfigLines), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(cb.ConfigLines.Count, 0);
}

/* One CONFIG.SYS line judged as one statement. */
struct Judged {
    // 0 when a statement of the kind was found and judged, even if the flags say that it must be
    // changed; 1 when none will do.
    USHORT rc;
    // The line of the statement, counted from 0, or -1 when no line matches. A LIBPATH without the
    // program directory gives rc 1 and still its line, since that is the line to merge into.
    SHORT index;
    USHORT flags;
};

Judged judge(const std::vector<std::string>& lines, USHORT keyword, USHORT kind,
             const ConfigTexts& texts) {
    LineTable table{};
    for (const std::string& l : lines)
        lines_append(&table, l.data(), (USHORT)l.size());
    // 99 is no index these short tables can give, nor the -1 for "not found", so a check_statement
    // that leaves the index unset is noticed.
    Judged j{0, 99, 0};
    j.rc = check_statement(insint(keyword), &table, &j.index, &j.flags, kind, &texts);
    lines_free(&table);
    return j;
}

/* The texts of C:\\KRYX with the personal directory personal, the tables in C:\\OS2, a VGA. */
ConfigTexts texts_for(const char* personal) {
    ConfigTexts t{};
    snprintf(t.ProgramDir, sizeof t.ProgramDir, "C:\\KRYX");
    snprintf(t.PersonalDir, sizeof t.PersonalDir, "%s", personal);
    snprintf(t.KbdPath, sizeof t.KbdPath, "C:\\OS2\\KEYBOARD.DCP");
    snprintf(t.ScrPath, sizeof t.ScrPath, "C:\\OS2\\VIOTBL.DCP");
    // The adapter name is not part of ConfigTexts but lies in the global cb, so this call also
    // prepares the SCR statements and must come before they are judged.
    snprintf(cb.AdapterName, sizeof cb.AdapterName, "VGA");
    return t;
}

TEST_F(ConfigUnit, StatementsOneLineAtATime) {
    // The personal directory differs from the program directory, so a check that compares with the
    // wrong one of the two fails.
    ConfigTexts t = texts_for("D:\\HOME");
    struct Case {
        std::vector<std::string> lines;
        // The keyword alone does not settle what is checked: KBD and SCR statements both start
        // with DEVINFO, and the kind picks between them.
        USHORT keyword, kind;
        // The rows sit on the edges of the rules. THREADS=63 needs a change and 64 does not, and
        // 99999999999, too big for 32 bits, must not wrap to a small number. C:\KRYXX and C:\KRY
        // show that a LIBPATH entry is compared whole and not by its beginning.
        Judged want;
    } cases[] = {
        {{"LIBPATH=.;C:\\KRYX;"}, IN_LIBPATH, KIND_LIBPATH, {0, 0, LIBPATH_OK}},
        {{"REM x", "\t libpath = c:\\os2 c:\\kryx"}, IN_LIBPATH, KIND_LIBPATH, {0, 1, LIBPATH_OK}},
        {{"LIBPATH=C:\\KRYX\\"}, IN_LIBPATH, KIND_LIBPATH, {1, 0, 0}},
        {{"LIBPATH=C:\\KRYXX;C:\\KRY"}, IN_LIBPATH, KIND_LIBPATH, {1, 0, 0}},
        {{"REM LIBPATH=C:\\KRYX", "LIBPATHS=C:\\KRYX"}, IN_LIBPATH, KIND_LIBPATH, {1, -1, 0}},
        {{"IOPL=no"}, IN_IOPL, KIND_IOPL, {0, 0, IOPL_NEEDED}},
        {{"IOPL=NOW"}, IN_IOPL, KIND_IOPL, {0, 0, IOPL_NEEDED}},
        {{"IOPL = YES"}, IN_IOPL, KIND_IOPL, {0, 0, IOPL_OK}},
        {{"IOPL"}, IN_IOPL, KIND_IOPL, {1, -1, 0}},
        {{"THREADS=63"}, IN_THREADS, KIND_THREADS, {0, 0, THREADS_NEEDED}},
        {{"THREADS=64"}, IN_THREADS, KIND_THREADS, {0, 0, THREADS_OK}},
        {{"THREADS=99999999999"}, IN_THREADS, KIND_THREADS, {0, 0, THREADS_OK}},
        {{"THREADS="}, IN_THREADS, KIND_THREADS, {0, 0, THREADS_NEEDED}},
        {{"CODEPAGE=850"}, IN_CODEPAGE, KIND_CODEPAGE, {0, 0, CODEPAGE_NEEDED}},
        {{"CODEPAGE=850, 437"}, IN_CODEPAGE, KIND_CODEPAGE, {0, 0, CODEPAGE_OK}},
        {{"CODEPAGE=437,850"}, IN_CODEPAGE, KIND_CODEPAGE, {0, 0, CODEPAGE_OK}},
        {{"CODEPAGE=850,865"}, IN_CODEPAGE, KIND_CODEPAGE, {0, 0, CODEPAGE_NEEDED}},
        {{"CODEPAGE="}, IN_CODEPAGE, KIND_CODEPAGE, {0, 0, CODEPAGE_NEEDED}},
        {{"DEVINFO=KBD,US,C:\\OS2\\KEYBOARD.DCP"}, IN_DEVINFO, KIND_KBD, {0, 0, KBD_OK}},
        {{"devinfo = kbd , us , c:\\os2\\keyboard.dcp /x"}, IN_DEVINFO, KIND_KBD, {0, 0, KBD_OK}},
        {{"DEVINFO=SCR,VGA,C:\\OS2\\VIOTBL.DCP", "DEVINFO=KBD,U"},
         IN_DEVINFO,
         KIND_KBD,
         {1, -1, 0}},
        {{"DEVINFO=KBD,UK,C:\\OS2\\KEYBOARD.DCP"}, IN_DEVINFO, KIND_KBD, {1, -1, 0}},
        {{"DEVINFO=KBD,US,C:\\OS2\\KEYBOARD.DCP", "DEVINFO=SCR,VGA,C:\\OS2\\VIOTBL.DCP"},
         IN_DEVINFO,
         KIND_SCR,
         {0, 1, SCR_OK}},
        {{"DEVINFO=SCR,EGA,C:\\OS2\\VIOTBL.DCP"}, IN_DEVINFO, KIND_SCR, {1, -1, 0}},
        {{"SET VORLAPERSONAL=d:\\home"}, IN_VORLAPERSONAL, KIND_PERSONAL, {0, 0, PERSONAL_OK}},
        {{"SET VORLAPERSONAL = D:\\HOME\\"},
         IN_VORLAPERSONAL,
         KIND_PERSONAL,
         {0, 0, PERSONAL_NEEDED}},
        {{"SET  VORLAPERSONAL=D:\\HOME"}, IN_VORLAPERSONAL, KIND_PERSONAL, {1, -1, 0}},
        {{"SET VORLAPERSONALX=D:\\HOME"}, IN_VORLAPERSONAL, KIND_PERSONAL, {1, -1, 0}},
        {{"SET"}, IN_VORLAPERSONAL, KIND_PERSONAL, {1, -1, 0}},
    };
    for (const Case& c : cases) {
        Judged j = judge(c.lines, c.keyword, c.kind, t);
        std::string what = c.lines.back();
        EXPECT_EQ(j.rc, c.want.rc) << what;
        EXPECT_EQ(j.index, c.want.index) << what;
        EXPECT_EQ(j.flags, c.want.flags) << what;
    }
}

/* The country's empty layout (61) reads nothing past the end of a short value. */
TEST_F(ConfigUnit, EmptyLayoutAndShortValues) {
    char empty[] = "";
    CountryEntry entry = {61, 437, empty};
    // entry and empty are locals of this test, so the global pointer to them is cleared again
    // before the test returns.
    cb.CountryTable = &entry;
    cb.CountryCount = 1;
    cb.CountryIndex = 0;
    ConfigTexts t{};
    snprintf(t.KbdPath, sizeof t.KbdPath, "C:\\OS2\\KEYBOARD.DCP");
    EXPECT_EQ(judge({"DEVINFO=KBD,,C:\\OS2\\KEYBOARD.DCP"}, IN_DEVINFO, KIND_KBD, t).flags, KBD_OK);
    EXPECT_EQ(judge({"DEVINFO=KBD"}, IN_DEVINFO, KIND_KBD, t).rc, 1);
    // A comparison over the length of the layout alone would compare nothing here and accept US;
    // the field has to end where the layout ends.
    EXPECT_EQ(judge({"DEVINFO=KBD,US,C:\\OS2\\KEYBOARD.DCP"}, IN_DEVINFO, KIND_KBD, t).rc, 1);
    cb.CountryTable = nullptr;
    cb.CountryCount = 0;
}

/* Every statement judged: the flags of a standard and of a node installation. */
TEST_F(ConfigUnit, AllStatementsGiveTheirBits) {
    ConfigTexts t = texts_for("C:\\KRYX");
    // In the order of the statement numbers, so that statement i must be found on line i.
    std::vector<std::string> good = {"LIBPATH=C:\\KRYX",
                                     "IOPL=YES",
                                     "THREADS=64",
                                     "CODEPAGE=437,850",
                                     "DEVINFO=KBD,US,C:\\OS2\\KEYBOARD.DCP",
                                     "DEVINFO=SCR,VGA,C:\\OS2\\VIOTBL.DCP",
                                     "SET VORLAPERSONAL=C:\\KRYX"};
    LineTable table{};
    for (const std::string& l : good)
        lines_append(&table, l.data(), (USHORT)l.size());
    SHORT index[STATEMENT_COUNT];
    // Starts with all bits set, so bits that check_statements fails to clear would show in the
    // comparison.
    USHORT flags = 0xFFFF;
    for (USHORT type : {1, 8}) {
        cb.InstallType = type;
        check_statements(&table, index, &flags, &t);
        EXPECT_EQ(flags, type == 1 ? ALL_OK_STANDARD : ALL_OK_NODE);
        // A standard installation has six statements to judge; the seventh, the personal
        // directory, counts for node types only.
        for (SHORT i = 0; i < (type == 1 ? 6 : 7); i++)
            EXPECT_EQ(index[i], i);
    }
    lines_free(&table);
    LineTable none{};
    // InstallType is still 8 from the last round of the loop, hence the node value is expected.
    check_statements(&none, index, &flags, &t);
    EXPECT_EQ(flags, ALL_NEEDED_NODE);
}

// The directory goes right behind a "." entry, or to the front when there is none. Blanks around
// entries are dropped but those inside a name stay, as in "C:\MY DLLS". The case of the keyword
// and a missing final semicolon are kept.
TEST_F(ConfigUnit, MergeLibpath) {
    struct Case {
        const char* line;
        const char* dir;
        const char* merged;
    } cases[] = {
        {"LIBPATH=.;C:\\OS2\\DLL;", "C:\\KRYX", "LIBPATH=.;C:\\KRYX;C:\\OS2\\DLL;"},
        {"LIBPATH=C:\\OS2\\DLL;", "C:\\KRYX", "LIBPATH=C:\\KRYX;C:\\OS2\\DLL;"},
        {"  libpath = C:\\OS2 ; .;D:\\", "c:\\Kryx", "libpath=C:\\OS2;.;c:\\Kryx;D:\\"},
        {"LIBPATH=C:\\MY DLLS;\tC:\\B\t;", "C:\\", "LIBPATH=C:\\;C:\\MY DLLS;C:\\B;"},
        {"LIBPATH=", "C:\\KRYX", "LIBPATH=C:\\KRYX;"},
    };
    for (const Case& c : cases) {
        char* out = nullptr;
        ASSERT_EQ(merge_libpath(c.line, c.dir, &out), 0) << c.line;
        EXPECT_STREQ(out, c.merged) << c.line;
        // merge_libpath hands over a new string, which the caller has to release.
        release(&out);
    }
}

/* search_drive for one name: 1 with its path in out, else 0. */
static USHORT search_one(char* out, size_t size, const char* name) {
    DriveSearch s{name, out, size, false};
    return search_drive(&s, 1, "C:");
}

TEST_F(ConfigUnit, SearchDriveFindsDeepFilesAndSkipsTooDeepTrees) {
    char out[CCHMAXPATH] = "";
    EXPECT_EQ(search_one(out, sizeof out, "KEYBOARD.DCP"), 1);
    EXPECT_STREQ(out, "C:\\OS2\\KEYBOARD.DCP");
    EXPECT_EQ(search_one(out, sizeof out, "NOWHERE.DCP"), 0);

    /* A tree deeper than a path can name: the file at its bottom is not reached. */
    std::string deep = "C:";
    // Each name carries the length of the path before it: LEVEL2, then LEVEL9, LEVEL16 and so on.
    // LEVEL10, made below for MID.DCP, is therefore a neighbour of the deep branch, and finding it
    // shows that the walk goes on beside a tree it cannot follow.
    while (deep.size() < 300)
        deep += "\\LEVEL" + std::to_string(deep.size());
    fs::create_directories(machine->host(deep));
    machine->put(deep + "\\DEEP.DCP", "x");
    machine->put("C:\\LEVEL2\\LEVEL10\\MID.DCP", "x");
    EXPECT_EQ(search_one(out, sizeof out, "DEEP.DCP"), 0);
    EXPECT_EQ(search_one(out, sizeof out, "MID.DCP"), 1);
    EXPECT_STREQ(out, "C:\\LEVEL2\\LEVEL10\\MID.DCP");
    /* Every search handle was given back. */
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(search_one(out, sizeof out, "MID.DCP"), 1);

    /* Several names in one walk: each gets its own place, a missing one stays unfound. */
    char kbd[CCHMAXPATH] = "", mid[CCHMAXPATH] = "", none[CCHMAXPATH] = "";
    DriveSearch names[] = {{"KEYBOARD.DCP", kbd, sizeof kbd, false},
                           {"NOWHERE.DCP", none, sizeof none, false},
                           {"MID.DCP", mid, sizeof mid, false}};
    // The result is the number of names found, here two of three, and not a plain yes or no.
    EXPECT_EQ(search_drive(names, 3, "C:"), 2);
    EXPECT_TRUE(names[0].Found);
    EXPECT_FALSE(names[1].Found);
    EXPECT_TRUE(names[2].Found);
    EXPECT_STREQ(kbd, "C:\\OS2\\KEYBOARD.DCP");
    EXPECT_STREQ(none, "");
    EXPECT_STREQ(mid, "C:\\LEVEL2\\LEVEL10\\MID.DCP");
}

/* find_config_file: any size, "protshell" anywhere, also across the pieces it reads. */
TEST_F(ConfigUnit, FindConfigFile) {
    char path[128];
    // More than 65535 bytes, so a file size or offset kept in 16 bits would go wrong.
    std::string big(100000, 'x');
    struct Case {
        std::string text;
        // 0 for a file with the word, 2 for a file without it, 1 when there is no file. The row
        // with 1021 blanks puts the word at offsets 1021 to 1029, across the 1024 mark, and the
        // row with a NUL shows that the search does not stop there.
        USHORT rc;
    } cases[] = {
        {"PROTSHELL=C:\\OS2\\PMSHELL.EXE\r\n", 0}, {big + "\r\nprotshell=x", 0},
        {std::string(1021, ' ') + "PROTSHELL", 0}, {std::string("a\0b", 3) + "protShell", 0},
        {"SHELL=COMMAND.COM\r\n" + big, 2},
    };
    for (const Case& c : cases) {
        machine->put("C:\\CONFIG.SYS", c.text);
        EXPECT_EQ(find_config_file(path, sizeof path), c.rc) << c.text.substr(0, 40);
        // path still holds the name from the round before, so the last row also checks that a
        // failed search empties it.
        EXPECT_STREQ(path, c.rc == 0 ? "C:\\CONFIG.SYS" : "");
    }
    fs::remove(machine->host("C:\\CONFIG.SYS"));
    EXPECT_EQ(find_config_file(path, sizeof path), 1);
}

/* The country table of each machine's country; the adapter names come from the runs. */
TEST_F(ConfigUnit, CountryTable) {
    struct Case {
        const char* args;
        USHORT index, codepage;
        const char* layout;
    } cases[] = {
        {"--country 47", 11, 865, "NO"},  {"--country 1", 0, 437, "US"},
        {"--country 61", 1, 437, ""},     {"--country 81", 0, 437, "US"},
        {"--country 351", 12, 860, "PO"}, {"--country 99", 17, 437, ""},
    };
    for (const Case& c : cases) {
        // The country belongs to the machine, so each row needs a new one, in use before the table
        // is read.
        use(c.args);
        read_country_and_adapter();
        EXPECT_EQ(cb.CountryCount, 18) << c.args;
        EXPECT_EQ(cb.CountryIndex, c.index) << c.args;
        EXPECT_EQ(current_country()->CodePage, c.codepage) << c.args;
        EXPECT_STREQ(current_country()->KeyboardLayout, c.layout) << c.args;
    }
}

/* The SPEED call is recognised only at the start of a command line. */
TEST_F(ConfigUnit, SpeedCallRecognised) {
    struct Case {
        const char* line;
        USHORT found;
    } cases[] = {
        {"C:\\KRYX\\SPEED.EXE Fast", 1},
        {" \tc:\\kryx\\speed.exe", 1},
        {"REM C:\\KRYX\\SPEED.EXE Fast", 0},
        {"rem C:\\KRYX\\SPEED.EXE Fast", 0},
        {"@REM C:\\KRYX\\SPEED.EXE Fast", 0},
        {":C:\\KRYX\\SPEED.EXE Fast", 0},
        {"C:\\KRYX\\SPEED.EX", 0},
        {"D:\\KRYX\\SPEED.EXE Fast", 0},
        /* The quoted call line a REXX head holds counts; other quoted forms do not. */
        {"\"C:\\KRYX\\SPEED.EXE Fast\"", 1},
        {"  \"c:\\kryx\\speed.exe fast\"", 1},
        {"'C:\\KRYX\\SPEED.EXE Fast'", 0},
        {"\"C:\\KRYX\\SPEED.EXE\" Fast", 0},
        {"\"C:\\KRYX\\SPEED.EXE Fast\" ", 0},
        {"\"D:\\KRYX\\SPEED.EXE Fast\"", 0},
    };
    // read_startup_lines takes no path and finds the file through cb, so the name must be there
    // first.
    snprintf(cb.StartupPath, sizeof cb.StartupPath, "C:\\STARTUP.CMD");
    for (const Case& c : cases) {
        // The call stands on the second line, and the first is a plain batch command, so the file
        // must not be taken for REXX even when the call is quoted.
        machine->put("C:\\STARTUP.CMD", std::string("@echo off\r\n") + c.line + "\r\n");
        // Neither 0 nor 1, so an answer that is never written fails in every row.
        USHORT found = 9;
        ASSERT_EQ(read_startup_lines(&found), 0);
        EXPECT_EQ(found, c.found) << c.line;
        EXPECT_EQ(cb.StartupIsRexx, 0);
        lines_free(&cb.StartupLines);
    }
}

} // namespace
