/*
 * In-process tests of installer control: the screen layout by row count,
 * the main routine's check of screen results, the source fields taken
 * from the program's path, the install-type groups and names, and the
 * pre-checks on a machine made for the test.
 *
 * Each test starts the layer over on a machine of its own.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "install_state.h"
#include "insttype.h"
#include "install.h"
#include "insutil.h"
#include "machine.h"
#include "memory.h"
#include "precheck.h"
#include "run_util.h"
#include "screen/catalogue.h"
#include "screen/frame.h"
#include "startup.h"
#include "testing/vio_testing.h"
#include "finish.h"
#include "transfer/templates.h"
#include "state.h"

namespace {

/* A machine for this process, with the catalogues loaded and the scratch buffers. */
class OnMachine : public ::testing::Test {
  protected:
    // The machine's files are finished by prepare() before OS2_MACHINE names its folder and
    // test_install_state() starts the layer, so a fixture's changes are in place when the state is
    // set up. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        machine_ = std::make_unique<TestMachine>(machine_args());
        prepare(*machine_);
        // The last argument 1 overwrites the value left by an earlier test in the same process.
        // TearDown does not unset these variables, so without it a later test would still point at
        // a machine already gone.
        setenv("OS2_MACHINE", machine_->dir().c_str(), 1);
        setenv("OS2_PROGRAM", "C:\\INSTALL.EXE", 1);
        setenv("OS2_CWD", "C:\\", 1);
        ASSERT_TRUE(test_install_state(false));
    }
    void TearDown() override { machine_.reset(); }

    // These hooks are called from SetUp and start_screen, not from a constructor, so the overrides
    // of the derived fixtures are the ones reached.
    virtual std::string machine_args() { return ""; }
    virtual std::string keys() { return "# no keys\n"; }

    /* Takes over the screen as the start-up does, for tests of screens. */
    void start_screen() {
        // The key script is loaded before the screen is taken, so input is ready for whatever
        // reads it first. A failed ASSERT returns from start_screen only; the caller goes on with
        // the failure recorded.
        vio_test_start(25, 80);
        ASSERT_TRUE(vio_test_keys(keys()));
        ASSERT_TRUE(test_load_box_catalogues());
        ASSERT_TRUE(test_take_screen());
    }

    /* One row of the screen as stored characters. */
    static std::string row_text(USHORT row) {
        char buf[256] = {0};
        // The length passed in is the room in the buffer, at most 255, and comes back as the count
        // read. The string is built from that count, so trailing blanks of the row stay in it.
        USHORT n = (USHORT)(cb.ModeInfo.col < sizeof buf ? cb.ModeInfo.col : sizeof buf - 1);
        VioReadCharStr(buf, &n, row, 0, 0);
        return std::string(buf, n);
    }

    /* The current drive and directory as "X:\\DIR". */
    static std::string current_dir() { return test_current_dir(); }
    // Changes the machine before the layer starts. The OS2_ variables are not yet set for this
    // test, so overrides work through the TestMachine they are given.
    virtual void prepare(TestMachine&) {}

    /* Sets the LIBPATH statement of the boot drive's CONFIG.SYS. */
    static void set_libpath(TestMachine& m, const std::string& value) {
        // Only the text from the first "LIBPATH=" up to the next CR LF is replaced, so the other
        // statements keep their bytes. If the statement is the last one without a line end, find
        // gives npos and replace stops at the end of the text.
        std::string config = read_file(m.host("C:\\CONFIG.SYS"));
        size_t at = config.find("LIBPATH=");
        ASSERT_NE(at, std::string::npos);
        size_t end = config.find("\r\n", at);
        config.replace(at, end - at, "LIBPATH=" + value);
        m.put("C:\\CONFIG.SYS", config);
    }

    std::unique_ptr<TestMachine> machine_;
};

// Row counts between the known modes take the layout of the mode below: 30 rows lay out like 25,
// and 60 like 50. The text width follows the columns alone, 14 less than the screen: 80 gives 66
// and 132 gives 118.
TEST(ScreenLayout, RowsGiveBodyAndHeadingRows) {
    struct Case {
        USHORT rows, cols, body, heading, width;
    } cases[] = {
        {25, 80, 7, 4, 66},  {43, 80, 11, 5, 66}, {50, 80, 13, 5, 66},
        {60, 80, 13, 5, 66}, {30, 80, 7, 4, 66},  {25, 132, 7, 4, 118},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.cols));
        screen_layout(c.rows, c.cols);
        EXPECT_EQ(cb.BodyRow, c.body);
        EXPECT_EQ(cb.HeadingRow, c.heading);
        EXPECT_EQ(cb.TextWidth, c.width);
    }
}

// The groups overlap and must not be derived from one another. Codes 12, 13 and 14 are node codes
// but not final ones, 5 and 16 are both server and graphics, and 10 and 14 count as "both" while
// is_graphics_code is false for them.
TEST(InstallTypes, Groups) {
    struct Case {
        USHORT code;
        bool node, final_node, server, graphics, both;
    } cases[] = {
        {0, false, false, false, false, false},  {1, false, false, false, false, false},
        {2, false, false, false, true, false},   {3, false, false, true, false, false},
        {4, true, true, false, true, false},     {5, false, false, true, true, false},
        {6, true, true, false, true, false},     {7, false, false, false, false, false},
        {8, true, true, false, false, false},    {9, true, true, false, false, false},
        {10, true, true, false, false, true},    {12, true, false, false, false, false},
        {13, true, false, false, false, false},  {14, true, false, false, false, true},
        {15, false, false, false, true, false},  {16, false, false, true, true, false},
        {18, false, false, false, false, false}, {19, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(is_node_code(c.code), c.node);
        EXPECT_EQ(is_final_node_code(c.code), c.final_node);
        EXPECT_EQ(is_server_code(c.code), c.server);
        EXPECT_EQ(is_graphics_code(c.code), c.graphics);
        EXPECT_EQ(is_both_code(c.code), c.both);
    }
}

// The largest accepted size is pinned to the byte: 1457664 is a diskette and 1457665 is not. Zero
// and 2949120 are refused as well.
TEST(InstallTypes, DisketteCapacities) {
    for (unsigned long long bytes : {362496ull, 1213952ull, 730112ull, 1457664ull})
        EXPECT_TRUE(capacity_is_diskette(bytes)) << bytes;
    for (unsigned long long bytes : {0ull, 1457665ull, 2949120ull, 209715200ull})
        EXPECT_FALSE(capacity_is_diskette(bytes)) << bytes;
}

/* A screen that gives F1 or F3 back to the main routine is a broken screen. */
class ScreenResult : public OnMachine {};

// EXPECT_EXIT runs the call in a child process, so the exit with code 3 does not end the test run.
// The pattern is matched against the child's stderr, which is why the parentheses of the message
// are escaped. The printed value tells the keys apart: 1 for F1, 4 for F3.
TEST_F(ScreenResult, F1AndF3EndThroughTheAssertionExit) {
    EXPECT_EXIT(check_screen_result(F1, 77), ::testing::ExitedWithCode(3),
                "Install Assertion failed: \\(!\\(\\(ret == F1\\) \\|\\| \\(ret == F3\\) \\|\\| "
                "\\(ret == ENTER\\)\\)\\), file install, line 77\nReturned value was 1\\.");
    EXPECT_EXIT(check_screen_result(F3, 78), ::testing::ExitedWithCode(3),
                "line 78\nReturned value was 4\\.");
}

/* Enter, Esc and the program-directory screen's "again" (255) let the run go on. */
TEST_F(ScreenResult, OtherCodesLetTheRunGoOn) {
    // The three calls share one child, so an exit in any of them would keep "went on" from being
    // printed. The anchors in the pattern also demand that nothing else reaches stderr.
    EXPECT_EXIT(
        {
            check_screen_result(ENTER, 1);
            check_screen_result(ESC, 2);
            check_screen_result(255, 3);
            fprintf(stderr, "went on\n");
            exit(0);
        },
        ::testing::ExitedWithCode(0), "^went on\n$");
}

class SourceFields : public OnMachine {};

// Drives count from 1 for A:, so C: gives 3. SourceDir has no leading backslash and is empty in
// the root, while SourcePath has one and is "\" there. The program's own name is dropped whatever
// it is, as the SETUP.EXE row shows.
TEST_F(SourceFields, FromTheProgramPath) {
    struct Case {
        const char* program;
        const char* drive;
        USHORT number;
        const char* dir;
        const char* path;
    } cases[] = {
        {"A:\\INSTALL.EXE", "A:", 1, "", "\\"},
        {"C:\\KRYX\\INSTALL.EXE", "C:", 3, "KRYX", "\\KRYX"},
        {"D:\\SERVER\\KRYX\\INSTALL.EXE", "D:", 4, "SERVER\\KRYX", "\\SERVER\\KRYX"},
        {"B:\\SETUP.EXE", "B:", 2, "", "\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        ASSERT_TRUE(set_source_fields(c.program));
        EXPECT_STREQ(cb.SourceDrive, c.drive);
        EXPECT_EQ(cb.SourceDriveNum, c.number);
        EXPECT_STREQ(cb.SourceDir, c.dir);
        EXPECT_STREQ(cb.SourcePath, c.path);
    }
    // A path without a drive and directory is refused through the return value, so callers have to
    // look at it before using the fields.
    EXPECT_FALSE(set_source_fields("INSTALL.EXE"));
}

// The 300 characters are more than the field holds. The cut leaves room for the terminating zero,
// and the call still returns true, so a caller is not told of the cut.
TEST_F(SourceFields, LongDirectoryIsCutToItsField) {
    std::string program = "C:\\" + std::string(300, 'D') + "\\INSTALL.EXE";
    ASSERT_TRUE(set_source_fields(program.c_str()));
    EXPECT_EQ(strlen(cb.SourceDir), sizeof cb.SourceDir - 1);
}

class ProductNames : public OnMachine {};

// Codes without a product, such as 0, 12, 17 and 20, give the error text in both names instead of
// a null pointer.
TEST_F(ProductNames, ByCode) {
    struct Case {
        USHORT code;
        const char* full;
        const char* short_name;
    } cases[] = {
        {1, "Kryx for OS/2", "Kryx"},
        {18, "Kryx for OS/2", "Kryx"},
        {13, "Kryx for OS/2", "Kryx"},
        {2, "Vistrel Graphics", "Vistrel"},
        {19, "Vistrel Graphics", "Vistrel"},
        {16, "Vistrel Graphics", "Vistrel"},
        {10, "Kryx for OS/2 and Vistrel Graphics", "Kryx and Vistrel"},
        {14, "Kryx for OS/2 and Vistrel Graphics", "Kryx and Vistrel"},
        {0, "ERROR!!!!!", "ERROR!!!!!"},
        {12, "ERROR!!!!!", "ERROR!!!!!"},
        {17, "ERROR!!!!!", "ERROR!!!!!"},
        {20, "ERROR!!!!!", "ERROR!!!!!"},
    };
    for (const Case& c : cases) {
        // product_names takes no code of its own and reads cb.InstallType, so the field has to be
        // set before each call.
        cb.InstallType = c.code;
        // Starting from null makes the comparison fail if a name is not filled in, instead of
        // passing on the name from the row before.
        const char* full = nullptr;
        const char* short_name = nullptr;
        product_names(&full, &short_name);
        EXPECT_STREQ(full, c.full) << c.code;
        EXPECT_STREQ(short_name, c.short_name) << c.code;
    }
}

/* The closing text of each final code, by what it tells the user. */
TEST_F(ProductNames, CompletionTexts) {
    const char* sheet = "Install has finished installing Kryx for OS/2.";
    const char* graphics = "Install has finished installing Vistrel Graphics.";
    struct Case {
        USHORT code;
        const char* begins; /* nullptr: the code has no text */
    } cases[] = {
        {1, sheet},
        {7, sheet},
        {8, sheet},
        {9, sheet},
        {2, graphics},
        {4, graphics},
        {6, graphics},
        {15, graphics},
        {3, "Kryx for OS/2 is now installed on the server."},
        {5, "Vistrel Graphics is now installed on the server."},
        {16, "Vistrel Graphics is now installed on the server."},
        {10, "Install has finished setting up Kryx for OS/2 and Vistrel Graphics."},
        {0, nullptr},
        {18, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The code is passed in here rather than read from cb.InstallType. A result of 0 means
        // that the code has no closing text, so it is checked before instext is called.
        USHORT text = completion_text(c.code);
        if (c.begins == nullptr) {
            EXPECT_EQ(text, 0);
            continue;
        }
        // rfind with position 0 tries the start of the text only, so this is a test of the prefix;
        // whatever follows the first sentence is left open.
        EXPECT_EQ(std::string(instext(text)).rfind(c.begins, 0), 0u) << instext(text);
    }
}

// The ~w and ~n marks are part of the returned heading, so comparisons have to include them. A
// code without an introduction gives the error text as its Body.
TEST_F(ProductNames, IntroductionTexts) {
    EXPECT_STREQ(intro_texts(3).Heading2, "~wServer Install Program~n");
    EXPECT_STREQ(intro_texts(14).Heading1,
                 "~wVorla (R) Kryx (R) for OS/2 (R) and Vistrel Release 2.0~n");
    for (USHORT code : {0, 2, 8, 18})
        EXPECT_STREQ(intro_texts(code).Body, "ERROR!!!!!") << code;
}

/* An installed spreadsheet in C:\KRYX with a settings file naming both products. */
class InstalledCopy : public OnMachine {
  protected:
    void prepare(TestMachine& m) override {
        // C:\KRYX stands before C:\VTL in the search path and both hold a check library, so the
        // directory found shows which library was asked for first.
        set_libpath(m, ".;C:\\OS2\\DLL;C:\\KRYX;C:\\VTL;");
        m.put("C:\\KRYX\\KRYXCHK.DLL", "x");
        m.put("C:\\VTL\\VTLCHK.DLL", "x");
        // The items probe the tag match. The 2000-byte item comes first, so the tags lie far into
        // the file. "ZLK" is too short to match, "ZLKN" has the wrong type, and "ZLKNtag" counts
        // because its beginning matches. KRYX occurs twice but must add its value once.
        std::string set = settings_item(5, std::string(2000, 'a')) +
                          settings_item(9, "KRYX and more") + settings_item(7, "") +
                          settings_item(9, "KRYX") + settings_item(9, "ZLK") +
                          settings_item(3, "ZLKN") + settings_item(9, "ZLKNtag");
        // The extra byte 9 after the last whole item leaves an incomplete tail, which must neither
        // add a product nor upset the reading.
        m.put("C:\\KRYX\\KRYX.SET", set + "\x09");
        m.put("C:\\VTL\\KRYX.SET", settings_item(9, "ZLKN"));
    }
};

TEST_F(InstalledCopy, SpreadsheetLibraryFirst) {
    cb.InstallType = INST_SHEET_DISKETTE;
    // A return of 0 says that the product is not running; what was found on disk comes back in
    // ExistingFound, the cb.Existing fields and ExistingProducts.
    EXPECT_EQ(check_running_product(), 0);
    EXPECT_EQ(ExistingFound, 1);
    EXPECT_STREQ(cb.ExistingDrive, "C:");
    EXPECT_EQ(cb.ExistingDriveNum, 3);
    EXPECT_STREQ(cb.ExistingDir, "KRYX");
    // The value is a sum of one bit for each product: 1 for KRYX and 2 for ZLKN, so 3 means both.
    EXPECT_EQ(ExistingProducts, 3) << "tags of type-9 items only, each once";
}

/* Only 2, 4, 5, 6, 15 and 16 load the graphics library first; the graphics diskette (19) does not.
 */
TEST_F(InstalledCopy, GraphicsLibraryFirstForTheListedCodesOnly) {
    struct Case {
        USHORT code;
        const char* dir;
    } cases[] = {{2, "VTL"},   {4, "VTL"},   {5, "VTL"},  {6, "VTL"},  {15, "VTL"},  {16, "VTL"},
                 {19, "KRYX"}, {18, "KRYX"}, {1, "KRYX"}, {0, "KRYX"}, {10, "KRYX"}, {14, "KRYX"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        cb.InstallType = c.code;
        // Both results are cleared for each row, since a 1 left from the row before would hide a
        // check that finds nothing.
        ExistingFound = 0;
        ExistingProducts = 0;
        EXPECT_EQ(check_running_product(), 0);
        EXPECT_EQ(ExistingFound, 1);
        EXPECT_STREQ(cb.ExistingDir, c.dir);
    }
}

/*
 * An installed copy whose settings write ended between its two renames:
 * the new copy, marked whole, lies beside the old one; the file itself is
 * gone. The check reads the new copy and leaves every file as it was.
 */
class CopyWithCutShortWrite : public OnMachine {
  protected:
    void prepare(TestMachine& m) override {
        set_libpath(m, ".;C:\\OS2\\DLL;C:\\KRYX;");
        m.put("C:\\KRYX\\KRYXCHK.DLL", "x");
        // The two copies differ on purpose: the new one names both products and gives 3, the old
        // one names KRYX alone and would give 1. The product value therefore tells which copy was
        // read.
        m.put("C:\\KRYX\\KRYX.$$N", settings_item(9, "KRYX") + settings_item(9, "ZLKN"));
        m.put("C:\\KRYX\\KRYX.$$O", settings_item(9, "KRYX"));
    }
};

/* The names and bytes of every file in a host folder. */
std::map<std::string, std::string> folder_files(const std::string& dir) {
    std::map<std::string, std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        all[e.path().filename().string()] = read_file(e.path().string());
    return all;
}

TEST_F(CopyWithCutShortWrite, TheCompleteCopyIsReadAndNothingChanges) {
    // The mark is set here and not in prepare(), because the call takes an OS/2 path and
    // OS2_MACHINE is set only after prepare(). It also comes before the snapshot, so whatever
    // marking changes is not blamed on the check.
    ASSERT_EQ(settings_mark_complete("C:\\KRYX\\KRYX.SET"), 0);
    std::map<std::string, std::string> before = folder_files(machine_->host("C:\\KRYX"));
    cb.InstallType = INST_SHEET_DISKETTE;
    EXPECT_EQ(check_running_product(), 0);
    EXPECT_EQ(ExistingFound, 1);
    EXPECT_EQ(ExistingProducts, 3) << "both tags come from the complete new copy";
    EXPECT_EQ(folder_files(machine_->host("C:\\KRYX")), before);
}

/*
 * Copies beside the settings file that no mark proves whole (a stray new
 * copy, junk under both side names): the check reads the file itself and
 * renames, deletes and makes nothing.
 */
class CopyWithStrayCopies : public OnMachine {
  protected:
    void prepare(TestMachine& m) override {
        set_libpath(m, ".;C:\\OS2\\DLL;C:\\KRYX;");
        m.put("C:\\KRYX\\KRYXCHK.DLL", "x");
        // Only this file holds a KRYX item, so a product value of 1 shows that it was read and the
        // junk beside it was not.
        m.put("C:\\KRYX\\KRYX.SET", settings_item(9, "KRYX"));
        m.put("C:\\KRYX\\KRYX.$$N", "junk junk");
        m.put("C:\\KRYX\\KRYX.$$O", "more junk");
    }
};

TEST_F(CopyWithStrayCopies, TheFileIsReadAndNothingChanges) {
    std::map<std::string, std::string> before = folder_files(machine_->host("C:\\KRYX"));
    cb.InstallType = INST_SHEET_DISKETTE;
    EXPECT_EQ(check_running_product(), 0);
    EXPECT_EQ(ExistingProducts, 1);
    EXPECT_EQ(folder_files(machine_->host("C:\\KRYX")), before) << "no file renamed or removed";
}

/* A check library whose directory has no settings file. */
class CopyWithoutSettings : public OnMachine {
  protected:
    // LIBPATH is left as the machine has it; the library is found in C:\OS2\DLL without a change
    // to CONFIG.SYS.
    void prepare(TestMachine& m) override { m.put("C:\\OS2\\DLL\\KRYXCHK.DLL", "x"); }
};

TEST_F(CopyWithoutSettings, FoundWithoutProducts) {
    // A missing settings file is no failure: the copy still counts as found, and only the product
    // value stays 0.
    EXPECT_EQ(check_running_product(), 0);
    EXPECT_EQ(ExistingFound, 1);
    EXPECT_STREQ(cb.ExistingDir, "OS2\\DLL");
    EXPECT_EQ(ExistingProducts, 0);
}

/* A check library on a network drive. */
class CopyOnNetwork : public OnMachine {
  protected:
    void prepare(TestMachine& m) override {
        // Drive N: is added to the machine's description first, ahead of the files put on it. Its
        // kind "remote" is what sets this case apart from a local copy.
        m.append_toml("\n[drive.N]\nkind = \"remote\"\nroot = \"drives/N\"\n"
                      "capacity = 104857600\ncluster = 4096\n");
        set_libpath(m, ".;C:\\OS2\\DLL;N:\\KRYX;");
        m.put("N:\\KRYX\\KRYXCHK.DLL", "x");
        m.put("N:\\KRYX\\KRYX.SET", settings_item(9, "KRYX"));
    }
};

TEST_F(CopyOnNetwork, IsNotTheWorkstationsCopy) {
    EXPECT_EQ(check_running_product(), 0);
    // The drive and directory are filled in although the copy does not count. Code that wants a
    // local copy has to test ExistingFound, not whether ExistingDrive is empty.
    EXPECT_EQ(ExistingFound, 0);
    EXPECT_STREQ(cb.ExistingDrive, "N:");
    EXPECT_STREQ(cb.ExistingDir, "KRYX");
    EXPECT_EQ(ExistingProducts, 0) << "the network copy's settings file is not read";
}

class NoCopy : public OnMachine {};

TEST_F(NoCopy, NothingFound) {
    EXPECT_EQ(check_running_product(), 0);
    EXPECT_EQ(ExistingFound, 0);
    // The drive stays empty when no library is found at all, unlike a copy on the network, which
    // also gives ExistingFound 0 but names its drive.
    EXPECT_STREQ(cb.ExistingDrive, "");
}

class DesktopRunning : public OnMachine {
  protected:
    void prepare(TestMachine& m) override {
        m.set_toml_line("modules =", "modules = [\"KV2CORE\"]");
        // This library would be found if the search went on, as CopyWithoutSettings shows for the
        // same path. ExistingFound staying 0 therefore proves that the check stops at the loaded
        // module.
        m.put("C:\\OS2\\DLL\\KRYXCHK.DLL", "x");
    }
};

TEST_F(DesktopRunning, CoreLibraryLoaded) {
    EXPECT_EQ(check_running_product(), 1);
    EXPECT_EQ(ExistingFound, 0) << "nothing else is looked at";
}

/* A machine whose system directory holds both message files (their texts do not matter here). */
/* Where the system message files are found, by what the machine holds. */
struct MessageCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    // A plain function pointer, so the lambdas given for it cannot capture anything.
    void (*change)(TestMachine&);
    USHORT rc;
    const char* msg_path;
    const char* help_path;
    bool no_help;
};

class MessageFiles : public OnMachine, public ::testing::WithParamInterface<MessageCase> {
  protected:
    void prepare(TestMachine& m) override {
        // Only files that are missing or empty are filled, so texts the machine already has are
        // kept. This has to come before the case's own change, which may remove or copy these same
        // files.
        for (const char* f : {"C:\\OS2\\SYSTEM\\OSO001.MSG", "C:\\OS2\\SYSTEM\\OSO001H.MSG"})
            if (read_file(m.host(f)).empty())
                m.put(f, "x");
        GetParam().change(m);
    }
};

// Return code 2 does not say which file is missing. Without the help file the message path is
// filled and OPT_NOSYSHELP is set; without the message file both paths are empty and the option
// stays clear.
TEST_P(MessageFiles, FoundWhereTheSystemKeepsThem) {
    const MessageCase& c = GetParam();
    EXPECT_EQ(find_system_messages(), c.rc);
    EXPECT_STREQ(cb.SysMsgPath, c.msg_path);
    EXPECT_STREQ(cb.SysHelpPath, c.help_path);
    EXPECT_EQ((cb.Options & OPT_NOSYSHELP) != 0, c.no_help);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, MessageFiles,
    ::testing::Values(
        /* Without DPATH, in the boot drive's OS2\SYSTEM. */
        MessageCase{"WithoutDpath", [](TestMachine& m) { m.set_toml_line("DPATH =", ""); }, 0,
                    "C:\\OS2\\SYSTEM\\OSO001.MSG", "C:\\OS2\\SYSTEM\\OSO001H.MSG", false},
        /* The root before the system directory. */
        MessageCase{"InRoot",
                    [](TestMachine& m) {
                        // The backslash is escaped twice, once for C++ and once for TOML, so the
                        // setting reads C:\NOWHERE. This keeps DPATH from leading to the system
                        // directory.
                        m.set_toml_line("DPATH =", "DPATH = \"C:\\\\NOWHERE\"");
                        // Only the message file is copied to the root. The help file is still
                        // expected from OS2\SYSTEM, which shows that each file is searched for on
                        // its own.
                        m.put("C:\\OSO001.MSG", read_file(m.host("C:\\OS2\\SYSTEM\\OSO001.MSG")));
                    },
                    0, "C:\\OSO001.MSG", "C:\\OS2\\SYSTEM\\OSO001H.MSG", false},
        /* No help file: marked as without system help. */
        MessageCase{"NoHelpFile",
                    [](TestMachine& m) { remove_tree(m.host("C:\\OS2\\SYSTEM\\OSO001H.MSG")); }, 2,
                    "C:\\OS2\\SYSTEM\\OSO001.MSG", "", true},
        /* No message file: the help file is not searched. */
        MessageCase{"NoMessageFile",
                    [](TestMachine& m) { remove_tree(m.host("C:\\OS2\\SYSTEM\\OSO001.MSG")); }, 2,
                    "", "", false}),
    [](const ::testing::TestParamInfo<MessageCase>& i) { return std::string(i.param.name); });

/* A graphics server's program directory C:\\VTL, with the user's directory C:\\OS2 current. */
class TemplateDirs : public OnMachine {
  protected:
    void prepare(TestMachine& m) override {
        m.put("C:\\VTL\\VTL.EXE", "x");
        // Read while SetUp runs, so a derived fixture has to set the flag before it calls this
        // prepare().
        if (exists_first)
            m.put("C:\\VTL\\PALETTES", "a file, not a directory");
    }
    std::string keys() override { return quit ? "<F3>" : "<Enter>"; }
    void SetUp() override {
        OnMachine::SetUp();
        // GTEST_SKIP returns only from the function it stands in, so a skip raised during the base
        // set-up has to be looked for here before the screen is taken.
        if (IsSkipped())
            return;
        start_screen();
        // 16 is both a server and a graphics code. The drive is held twice, as number 3 and as
        // "C:", and the two must agree.
        cb.InstallType = 16;
        cb.TargetDriveNum = 3;
        snprintf(cb.TargetDrive, sizeof cb.TargetDrive, "C:");
        snprintf(cb.ProgramDir, sizeof cb.ProgramDir, "VTL");
        // The drive is selected first because "\OS2" names no drive and so applies to the current
        // one. The tests later check whether this directory is current again.
        ASSERT_EQ(DosSelectDisk(3), 0);
        ASSERT_EQ(DosChDir("\\OS2", 0), 0);
    }
    bool made(const char* name) {
        // A plain file of that name does not count as made, which matters where PALETTES exists as
        // a file.
        return std::filesystem::is_directory(machine_->host(std::string("C:\\VTL\\") + name));
    }
    bool exists_first = false;
    bool quit = false;
};

TEST_F(TemplateDirs, MadeInOrderAndTheDirectoryPutBack) {
    make_template_dirs();
    EXPECT_TRUE(made("PALETTES"));
    EXPECT_TRUE(made("MASTERS"));
    EXPECT_TRUE(made("SYMBOLS"));
    EXPECT_EQ(current_dir(), "C:\\OS2");
}

class TemplateDirsQueryFails : public TemplateDirs {
  protected:
    void prepare(TestMachine& m) override {
        TemplateDirs::prepare(m);
        // Makes the first DosQCurDir call fail with 21, the OS/2 code for a drive that is not
        // ready, while later calls work. The query that remembers the user's directory then has to
        // be tried again.
        setenv("OS2_FAULTS", "DosQCurDir:1=21", 1);
    }
    void TearDown() override {
        // The variable belongs to the whole process, so left in place it would bring the fault
        // into later tests.
        unsetenv("OS2_FAULTS");
        TemplateDirs::TearDown();
    }
    std::string keys() override { return "<Enter> <Enter>"; }
};

TEST_F(TemplateDirsQueryFails, AskedAgainAndPutBack) {
    make_template_dirs();
    EXPECT_TRUE(made("SYMBOLS"));
    EXPECT_EQ(current_dir(), "C:\\OS2");
    // The transcript is searched rather than the screen, so the message is found even if it has
    // since been cleared.
    EXPECT_NE(vio_test_transcript().find("not ready"), std::string::npos) << vio_test_transcript();
}

/* A run that ended after PALETTES was made: the directory there is no refusal. */
class TemplateDirsPartlyMade : public TemplateDirs {
  protected:
    void prepare(TestMachine& m) override {
        TemplateDirs::prepare(m);
        // Putting a file below PALETTES makes the directory exist beforehand, and with something
        // in it.
        m.put("C:\\VTL\\PALETTES\\OLD.PAL", "x");
    }
};

TEST_F(TemplateDirsPartlyMade, TheMissingOnesAreMade) {
    make_template_dirs();
    EXPECT_TRUE(made("PALETTES"));
    EXPECT_TRUE(made("MASTERS"));
    EXPECT_TRUE(made("SYMBOLS"));
    EXPECT_EQ(current_dir(), "C:\\OS2");
    EXPECT_EQ(vio_test_transcript().find("Cannot create directory"), std::string::npos);
}

/* A file called PALETTES: its creation is refused and no such directory exists. */
class TemplateDirsRefused : public TemplateDirs {
  protected:
    void prepare(TestMachine& m) override {
        // Set before the base call, which reads the flag to decide whether to put the file there.
        exists_first = true;
        TemplateDirs::prepare(m);
    }
};

// The refusal of the first directory ends the whole series, so MASTERS and SYMBOLS are not tried
// after Enter. Unlike the runs that succeed, this one does not go back to C:\OS2.
TEST_F(TemplateDirsRefused, EnterLeavesTheRestOut) {
    make_template_dirs();
    EXPECT_FALSE(made("MASTERS"));
    EXPECT_FALSE(made("SYMBOLS"));
    EXPECT_EQ(current_dir(), "C:\\VTL") << "the program directory stays current";
    EXPECT_NE(vio_test_transcript().find("Cannot create directory PALETTES"), std::string::npos)
        << vio_test_transcript();
}

class TemplateDirsQuit : public TemplateDirsRefused {
  protected:
    std::string keys() override { return "<F3>"; }
};

TEST_F(TemplateDirsQuit, F3EndsTheRun) {
    // The fixture inherits the file called PALETTES, so the same refusal is answered with F3
    // instead of Enter. The exit with code 1 happens in a child process, and the empty pattern
    // accepts any output.
    EXPECT_EXIT(make_template_dirs(), ::testing::ExitedWithCode(1), "");
}

/* The completion screen closes only with F3 and shows the text of the install type. */
class Completion : public OnMachine {
  protected:
    // Enter, Esc and a letter come before F3, so the screen has to pass over all three before it
    // may close.
    std::string keys() override { return "<Enter> <Esc> \"x\" <F3>"; }
};

TEST_F(Completion, ServerTextUntilF3) {
    start_screen();
    cb.InstallType = 3;
    EXPECT_EQ(completion_screen(), F3);
    // The rows are read after the screen has returned, so its text must still be standing then.
    // HeadingRow and BodyRow come from the layout, which keeps the check free of fixed row
    // numbers.
    EXPECT_NE(row_text(cb.HeadingRow).find("Installation Completed"), std::string::npos);
    EXPECT_NE(row_text(cb.BodyRow).find("Kryx for OS/2 is now installed on the server."),
              std::string::npos)
        << row_text(cb.BodyRow);
}

} // namespace
