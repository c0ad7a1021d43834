/*
 * machine.toml: the settings as loaded, their defaults, the messages for
 * bad input (file, line and key) and the copy written back.
 */
#include "layer_machine.h"

#include "machine.h"
#include "os2.h"
#include "proc/read_whole.h"
#include "toml_ascii.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <toml++/toml.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/wait.h>

using namespace os2;

namespace {

// Takes machine.toml through its whole life: texts are loaded into a MachineConfig or refused with
// a message, settings are changed, saved and loaded again, and a running program picks up edits
// made to the file. Most loader tests use Folder, a temporary folder with the directories that
// their drive roots name, which is removed with its contents when the object goes. The tests that
// make Dos calls use TestMachine, because they need a machine in use and not only a file. In a
// Folder there is no machine.toml until toml() writes it.
struct Folder {
    std::string dir = make_temp_dir();
    // The directories have to exist because the loader refuses a fixed drive whose root is
    // missing. The disk folder disks/gone, which one test lists, is not among them.
    Folder() {
        std::filesystem::create_directories(dir + "/drives/C");
        std::filesystem::create_directories(dir + "/drives/B");
        std::filesystem::create_directories(dir + "/disks/a");
    }
    ~Folder() { remove_tree(dir); }
    void toml(const std::string& text) const { write_file(dir + "/machine.toml", text); }
};

/* The temporary files of machine.toml's writers left in a folder. */
std::vector<std::string> leftovers(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::string n = e.path().filename().string();
        // A match at position 0 means that the name begins with .machine.toml; machine.toml itself
        // has no leading dot and is not counted.
        if (n.rfind(".machine.toml", 0) == 0)
            out.push_back(n);
    }
    return out;
}

TEST(MachineLoad, ReadsEverySetting) {
    Folder f;
    f.toml("[system]\nversion = \"20.10\"\nboot = \"d\"\ncountry = 49\n"
           "codepages = [437, 850]\ndisplay = \"MONO\"\nrows = 50\ncols = 132\n"
           "modules = [\"KV2CORE\"]\n\n"
           "[env]\nZED = \"1\"\nALPHA = \"2\"\nMID = \"3\"\n\n"
           "[drive.d]\nkind = \"fixed\"\nroot = \"drives/C\"\ncapacity = 4096000\n\n"
           "[drive.B]\nkind = \"remote\"\nroot = \"" +
           f.dir +
           "/drives/B\"\ncluster = 4096\n\n"
           "[drive.A]\nkind = \"floppy\"\ndisks = [\"disks/a\", \"disks/gone\"]\ninserted = 1\n");
    MachineConfig m;
    std::string err;
    ASSERT_TRUE(machine_load(f.dir, m, err)) << err;
    EXPECT_EQ(m.version_major, 20);
    EXPECT_EQ(m.version_minor, 10);
    // Given as a small d in the file; the letter is stored as a capital.
    EXPECT_EQ(m.boot, 'D');
    EXPECT_EQ(m.country, 49);
    EXPECT_EQ(m.codepages, (std::vector<int>{437, 850}));
    EXPECT_EQ(m.display, "MONO");
    EXPECT_EQ(m.rows, 50);
    EXPECT_EQ(m.cols, 132);
    EXPECT_EQ(m.modules, std::vector<std::string>{"KV2CORE"});
    /* The environment keeps the file's order. */
    ASSERT_EQ(m.env.size(), 3u);
    EXPECT_EQ(m.env[0].first, "ZED");
    EXPECT_EQ(m.env[1].first, "ALPHA");
    EXPECT_EQ(m.env[2].first, "MID");
    // Drives are indexed by letter from A = 0, so the table [drive.d] lands in slot 3.
    const DriveConfig& d = m.drives[3];
    EXPECT_EQ(d.kind, DriveKind::Fixed);
    EXPECT_EQ(d.root, m.dir + "/drives/C");
    EXPECT_EQ(d.capacity, 4096000u);
    EXPECT_EQ(d.cluster, 2048u); /* default for fixed drives */
    EXPECT_EQ(m.drives[1].kind, DriveKind::Remote);
    EXPECT_EQ(m.drives[1].cluster, 4096u);
    const DriveConfig& a = m.drives[0];
    EXPECT_EQ(a.kind, DriveKind::Floppy);
    EXPECT_EQ(a.cluster, 512u);
    // The table for A sets neither capacity nor cluster, so both are defaults; 1457664 bytes are
    // 2847 clusters of 512.
    EXPECT_EQ(a.capacity, 1457664u);
    ASSERT_EQ(a.disks.size(), 2u);
    EXPECT_EQ(a.disks[0], m.dir + "/disks/a");
    EXPECT_EQ(a.inserted, 1); /* a missing disk is not an error: the drive is not ready */
}

TEST(MachineLoad, DefaultsForAnEmptyFile) {
    Folder f;
    f.toml("");
    MachineConfig m;
    std::string err;
    ASSERT_TRUE(machine_load(f.dir, m, err)) << err;
    EXPECT_EQ(m.version_major, 20);
    EXPECT_EQ(m.version_minor, 0);
    // C is the default although this file sets up no drive at all. Once a drive is configured the
    // boot drive has to be there: a file with only [drive.D] is refused in the bad cases below.
    EXPECT_EQ(m.boot, 'C');
    EXPECT_EQ(m.codepages, (std::vector<int>{850, 437}));
    EXPECT_EQ(m.rows, 25);
    EXPECT_EQ(m.cols, 80);
}

// One faulty text and what its message must say right after the file's path; some entries go on
// past the key to pin the wording too.
struct BadCase {
    const char* toml;
    const char* where; /* ":LINE: KEY:" expected in the message */
};

TEST(MachineLoad, BadInputNamesFileLineAndKey) {
    // The line is that of the wrong key. A missing key is reported at its table's header, as :1:
    // for a [drive.C] without a kind. A default that has no line in the file gets :0:, as boot
    // does when only drive D is set up.
    const BadCase cases[] = {
        {"[system]\nversion = \"2.0\"\n", ":2: system.version:"},
        {"[system]\nversion = \"20.-1\"\n", ":2: system.version:"},
        {"[system]\nversion = \"20. 9\"\n", ":2: system.version:"},
        {"[system]\n\nboot = \"CD\"\n", ":3: system.boot:"},
        {"[system]\ndisplay = \"XGA\"\n", ":2: system.display:"},
        {"[system]\ncodepages = [850, \"x\"]\n", ":2: system.codepages:"},
        {"[drive.C]\nkind = \"tape\"\nroot = \"drives/C\"\n", ":2: drive.C.kind:"},
        {"[drive.C]\nroot = \"drives/C\"\n", ":1: drive.C.kind:"},
        {"[drive.CC]\nkind = \"fixed\"\nroot = \"drives/C\"\n", ":1: drive.CC:"},
        {"[drive.1]\nkind = \"fixed\"\nroot = \"drives/C\"\n", ":1: drive.1:"},
        {"[drive.C]\nkind = \"fixed\"\nroot = \"drives/C\"\ncapacity = \"big\"\n",
         ":4: drive.C.capacity: not a number"},
        {"[drive.C]\nkind = \"fixed\"\nroot = \"drives/C\"\ncluster = 1000\n",
         ":4: drive.C.cluster:"},
        {"[drive.C]\nkind = \"fixed\"\nroot = \"drives/nowhere\"\n", ":3: drive.C.root:"},
        {"[drive.C]\nkind = \"fixed\"\n", ":1: drive.C.root: missing"},
        {"[drive.A]\nkind = \"floppy\"\ndisks = [\"disks/a\"]\ninserted = 1\n",
         ":4: drive.A.inserted:"},
        {"[drive.A]\nkind = \"floppy\"\ndisks = [\"disks/a.img\"]\nwritable = [\"disks/b.img\"]\n",
         ":4: drive.A.writable: not one of the drive's disks"},
        {"[drive.A]\nkind = \"floppy\"\ndisks = [\"disks/a.img\"]\nwritable = \"disks/a.img\"\n",
         ":4: drive.A.writable:"},
        {"[drive.C]\nkind = \"fixed\"\nroot = \".\"\n", ":3: drive.C.root: holds the machine"},
        {"[drive.C]\nkind = \"fixed\"\nroot = \"..\"\n", ":3: drive.C.root: holds the machine"},
        {"[drive.C]\nkind = \"fixed\"\nroot = \"drives/C\"\n[drive.D]\nkind = \"remote\"\n"
         "root = \"drives/C/\"\n",
         ":6: drive.D.root: overlaps the root of drive C:"},
        {"[drive.C]\nkind = \"fixed\"\nroot = \"drives/C\"\n[drive.D]\nkind = \"remote\"\n"
         "root = \"drives\"\n",
         ":6: drive.D.root: overlaps the root of drive C:"},
        {"[system]\nboot = \"E\"\n[drive.C]\nkind = \"fixed\"\nroot = \"drives/C\"\n",
         ":2: system.boot: names drive E:"},
        {"[drive.D]\nkind = \"fixed\"\nroot = \"drives/C\"\n", ":0: system.boot: names drive C:"},
        {"[env]\nPATH = 3\n", ":2: env.PATH:"},
        {"[system\nversion = 1\n", ":1: syntax:"},
    };
    for (const BadCase& c : cases) {
        Folder f;
        f.toml(c.toml);
        MachineConfig m;
        std::string err;
        EXPECT_FALSE(machine_load(f.dir, m, err)) << c.toml;
        // rfind with position 0 tries only the start, so the message must begin with path, line
        // and key; finding them further on is not enough.
        EXPECT_EQ(err.rfind(f.dir + "/machine.toml" + c.where, 0), 0u)
            << "toml: " << c.toml << "\nmessage: " << err;
    }
}

TEST(MachineLoad, MissingFileIsReported) {
    Folder f;
    MachineConfig m;
    std::string err;
    EXPECT_FALSE(machine_load(f.dir, m, err));
    EXPECT_NE(err.find(f.dir + "/machine.toml:0: machine.toml: cannot be read"), std::string::npos)
        << err;
}

/* machine.toml is read only as a regular file of at most 1 MB: a FIFO
 * would hang the program, a link to /dev/zero would fill its memory and
 * a folder would pass for an empty machine. */
TEST(MachineLoad, OnlyABoundedRegularFileIsRead) {
    // make puts its object where machine.toml belongs, and says is the end of the expected
    // message. The lambdas capture nothing, which lets them convert to plain function pointers.
    struct Case {
        const char* what;
        void (*make)(const std::string& file);
        const char* says;
    };
    const Case cases[] = {
        {"FIFO", [](const std::string& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); },
         "is not a regular file"},
        {"link to /dev/zero",
         [](const std::string& f) { ASSERT_EQ(symlink("/dev/zero", f.c_str()), 0); },
         "is not a regular file"},
        {"folder", [](const std::string& f) { ASSERT_EQ(mkdir(f.c_str(), 0755), 0); },
         "is a folder, not a file"},
        {"over 1 MB",
         [](const std::string& f) {
             // The filler sits in a comment, so the text is valid TOML and only its size can be
             // refused: it is 12 bytes longer than MACHINE_TOML_MAX.
             write_file(f, "[system]\n# " + std::string(MACHINE_TOML_MAX, 'x') + "\n");
         },
         "is larger than 1 MB"},
    };
    for (const Case& c : cases) {
        Folder f;
        std::string file = f.dir + "/machine.toml";
        c.make(file);
        MachineConfig m;
        std::string err;
        EXPECT_FALSE(machine_load(f.dir, m, err)) << c.what;
        // The whole message is compared, so the reason must be exactly this one and not just some
        // refusal.
        EXPECT_EQ(err, file + ":0: machine.toml: " + c.says) << c.what;
    }
}

/* Disk paths written relative to the machine folder come back as the
 * folder's path with "." and ".." worked out, as the file names them. */
TEST(MachinePaths, RelativePathsAreWorkedOutLexically) {
    // A ".." removes the name before it: m/../../disks loses m and keeps the second "..", which
    // has nothing left to remove. At the root a surplus ".." is dropped, so /m/x/../../.. gives /.
    // A relative path that comes to nothing becomes a single dot. None of these paths is created
    // here, so the answer has to come from the text alone.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/m/./disks/a", "/m/disks/a"},
        {"/m/../disks/a", "/disks/a"},
        {"/m//disks///a/", "/m/disks/a"},
        {"/m/x/../../..", "/"},
        {"/../..", "/"},
        {"m/../../disks", "../disks"},
        {"m/..", "."},
        {"./", "."},
        {"../../a/./b/..", "../../a"},
        {"/", "/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normal_host_path(c.in), c.out) << c.in;
    }
}

/* The TOML reader gets settings text in ASCII: the same strings from it
 * as from the file, on the same lines, and what it refused stays refused. */
TEST(MachineLoad, TheReaderGetsTheSameSettingsInAscii) {
    /* Each document holds a = the expected string (the original is not
     * given to the reader: that is what the change is for). */
    const struct {
        const char* text;
        const char* a;
    } same[] = {
        {"a = \"caf\u00e9\"\n", "caf\u00e9"},
        {"a = 'caf\u00e9 \\ \"q\"'\n# \u00e9 here\nb = 'x'\n", "caf\u00e9 \\ \"q\""},
        {"a = \"x\\\"\u00e9\\\\\"\n", "x\"\u00e9\\"},
        {"a = \"\"\"\n\u00e9\u3000\n\"\"\"\n", "\u00e9\u3000\n"},
        {"a = \"\"\"x\\\n\n  \u00e9\"\"\"\n", "x\u00e9"},
        {"a = '''\nl\u00e9 \\ \"\"\" 'q' ''x'''''\n", "l\u00e9 \\ \"\"\" 'q' ''x''"},
        {"a = \"\"\"x\"\"\"\"\"\nb = \"\\u00e9\U0001F600\"\n", "x\"\""},
        {"a = '\u2c50'\n['k\u00e9y']\n\"\u00fc\" = 1\n", "\u2c50"},
    };
    for (const auto& c : same) {
        std::string ascii;
        size_t bad = 0;
        // nullptr means that the text was accepted; a refusal returns its reason as a string.
        ASSERT_EQ(toml_ascii(c.text, ascii, &bad), nullptr) << c.text;
        for (char ch : ascii)
            ASSERT_LT(static_cast<unsigned char>(ch), 0x80) << ascii;
        // The number of line ends must not change, or a line number reported by the reader would
        // be wrong for the user's file.
        EXPECT_EQ(std::count(ascii.begin(), ascii.end(), '\n'),
                  std::count(c.text, c.text + std::strlen(c.text), '\n'));
        toml::table got = toml::parse(ascii);
        // The fallback makes a key that is missing or not a string fail the compare.
        EXPECT_EQ(got["a"].value_or(std::string("(none)")), c.a) << c.text << "\n-> " << ascii;
    }
    // toml_ascii lets these through and leaves the refusal to the parser. The ASCII text it makes
    // must therefore stay invalid: a letter past ASCII in a bare key or straight after a number
    // must not be turned into something legal.
    const char* refused[] = {
        "\u00e9 = 1\n",
        "a = 1\u00e9\n",
        "a = 145766\"caf\u00e9\"\n",
        "a = \"x\\\u00e9\"\n",
        "a = \"open\n\u00e9 = 1\n",
        "a = 1 \u00e9\n",
    };
    for (const char* text : refused) {
        std::string ascii;
        size_t bad = 0;
        ASSERT_EQ(toml_ascii(text, ascii, &bad), nullptr) << text;
        EXPECT_THROW(toml::parse(ascii), toml::parse_error) << text << "\n-> " << ascii;
    }
    /* Brackets that open a value are no table header, at any line's start. */
    for (const char* text : {"a = [\n  [+1, 2],\n  [{x = 1}],\n]\n[t]\nb = {c = [\n[-1]]}\n",
                             "[[a]]\n[ \"q\" ]\n[[ b ]]\n"}) {
        std::string ascii;
        size_t bad = 0;
        // In the first text [+1, 2] and [-1] stand at the start of a line but inside an array, so
        // the rule for table headers must not be applied to them.
        ASSERT_EQ(toml_ascii(text, ascii, &bad), nullptr) << text;
        EXPECT_NO_THROW(toml::parse(ascii)) << text;
    }
    /* A table header must begin with its key: the reader would not look. */
    for (const char* text : {"[\u00e9]\n", "[!]\n", "a = 1\n[[ ?]]\n", "  [=]\n", "[[[a]]]\n"}) {
        std::string ascii;
        size_t bad = 0;
        // Here the refusal has to come from toml_ascii itself, with its own reason, before the
        // parser is given anything.
        EXPECT_STREQ(toml_ascii(text, ascii, &bad), "a table header that does not begin with a key")
            << text;
    }
    /* A brace where an array's value belongs: the reader would not look. */
    for (const char* text : {"a = [}\n", "a = [1,}\n", "a = [\n# }\n}\n", "a = [[}]]\n"}) {
        std::string ascii;
        size_t bad = 0;
        // The texts put the brace after an opening bracket, after a comma, on a line after a
        // comment and in an inner array.
        EXPECT_STREQ(toml_ascii(text, ascii, &bad), "a brace that closes no inline table") << text;
    }
    // Besides stray and cut-off bytes there are two sequences that look well formed but that UTF-8
    // forbids: ED A0 80 encodes a surrogate, and C0 AF is an overlong form of a slash. Lines count
    // from 1, so the last text, with two line ends before its bad byte, gives 3.
    const struct {
        const char* text;
        size_t line;
    } not_utf8[] = {{"a = \"\xff\"\n", 1},
                    {"a = 1\n# \xC3\n", 2},
                    {"a = '\xED\xA0\x80'\n", 1},
                    {"a = \"\xC0\xAF\"\n", 1},
                    {"a = \"\"\"\n\n\\\xC3\"\"\"\n", 3}};
    for (const auto& c : not_utf8) {
        std::string ascii;
        size_t bad = 0;
        EXPECT_STREQ(toml_ascii(c.text, ascii, &bad), "bytes that are not UTF-8") << c.text;
        EXPECT_EQ(bad, c.line) << c.text;
    }
    /* What the fuzzer found: a letter past ASCII after a bare key, and
     * one in a string glued to a number. */
    for (const char* text : {"U\xC9\x8B[sqe", "[system]\nrows = 25\"caf\xC3\xA9\"\n"}) {
        Folder f;
        f.toml(text);
        MachineConfig m;
        std::string err;
        // This goes through machine_load, so a refusal by toml_ascii or by the parser has to reach
        // the user alike, as a syntax message that names the file.
        EXPECT_FALSE(machine_load(f.dir, m, err));
        EXPECT_NE(err.find("/machine.toml:"), std::string::npos) << err;
        EXPECT_NE(err.find(": syntax: "), std::string::npos) << err;
    }
}

/* A whole-file read stops past its limit, whatever the file claims. */
TEST(MachinePaths, WholeReadsStopPastTheirLimit) {
    // /dev/zero never ends, so only the limit can stop this read.
    int fd = open("/dev/zero", O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string text;
    bool too_long = false;
    EXPECT_TRUE(read_whole_fd(fd, 100000, text, &too_long));
    close(fd);
    EXPECT_TRUE(too_long);
    // The text may run past the limit by up to 16384 bytes and no more, 116384 in all; what
    // matters is that the overrun is bounded.
    EXPECT_LE(text.size(), 100000u + 16384u);
    Folder f;
    f.toml("[system]\n");
    fd = open((f.dir + "/machine.toml").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Text already in the string is kept and the file's text is added after it. too_long is still
    // true from the first read, so the false expected below shows that a call sets it anew.
    text = "kept:";
    EXPECT_TRUE(read_whole_fd(fd, 100, text, &too_long));
    close(fd);
    EXPECT_FALSE(too_long);
    EXPECT_EQ(text, "kept:[system]\n");
}

TEST(MachineUseDeathTest, BadMachineEndsWithExitCode1) {
    Folder f;
    f.toml("[drive.C]\nkind = \"disk\"\nroot = \"drives/C\"\n");
    // The statement runs in a child process, so the exit does not end the test run. The last
    // argument is a pattern looked for in what the child wrote to stderr.
    EXPECT_EXIT(machine_use(f.dir), testing::ExitedWithCode(1), "machine.toml:2: drive.C.kind");
}

TEST(MachineUseDeathTest, NoMachineVariableEndsWithExitCode1) {
    /* The child starts the binary anew, so that no machine is loaded in it. */
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The variable is removed inside the statement, so only the child loses it and this process
    // keeps its environment.
    EXPECT_EXIT(
        {
            unsetenv("OS2_MACHINE");
            machine();
        },
        testing::ExitedWithCode(1), "OS2_MACHINE is not set");
}

TEST(MachineSave, RoundTripKeepsSettingsAndRelativePaths) {
    TestMachine t;
    MachineConfig m;
    std::string err;
    ASSERT_TRUE(machine_load(t.dir, m, err)) << err;
    // Each change is something the text has to carry over exactly: a slot number, a list of
    // writable disks, and a value whose quotes and backslash need escaping.
    m.drives[0].inserted = 1;
    m.drives[0].writable = {m.drives[0].disks[1]};
    m.env.push_back({"QUOTE", "a \"b\" \\c"});
    ASSERT_TRUE(machine_save(m, err)) << err;
    std::string text = t.get("machine.toml");
    // In memory the root is a path under m.dir; the saved text must have it relative again, or the
    // folder could not be moved.
    EXPECT_NE(text.find("root = \"drives/C\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"disks/one\""), std::string::npos) << text;
    MachineConfig back;
    ASSERT_TRUE(machine_load(t.dir, back, err)) << err;
    EXPECT_EQ(back.drives[0].inserted, 1);
    EXPECT_EQ(back.drives[0].disks, m.drives[0].disks);
    EXPECT_EQ(back.drives[0].writable, m.drives[0].writable);
    // Only disk 1 was put in the writable list, so disk 0 has to come back as not writable.
    EXPECT_FALSE(drive_disk_writable(back.drives[0], 0));
    EXPECT_TRUE(drive_disk_writable(back.drives[0], 1));
    EXPECT_EQ(back.drives[2].root, m.drives[2].root);
    EXPECT_EQ(back.env, m.env);
    EXPECT_TRUE(leftovers(t.dir).empty());
}

TEST(MachineSave, SettingsThatDoNotReadBackLeaveTheOldFile) {
    // change spoils one setting of a configuration that loaded well, so the refusal can only come
    // from that setting.
    struct Case {
        const char* what;
        void (*change)(MachineConfig&);
        const char* says; /* in the message */
    };
    const Case cases[] = {
        {"rows past the limit", [](MachineConfig& m) { m.rows = 200; }, "system.rows"},
        {"no code pages", [](MachineConfig& m) { m.codepages.clear(); }, "system.codepages"},
        {"a fixed drive without its folder",
         [](MachineConfig& m) { m.drives[2].root = m.dir + "/nowhere"; }, "drive.C.root"},
        {"a changer slot past its disks", [](MachineConfig& m) { m.drives[0].inserted = 7; },
         "drive.A.inserted"},
        {"an environment value that is not UTF-8",
         [](MachineConfig& m) {
             m.env.push_back({"BAD", "\xff\xfe"});
         },
         "not UTF-8"},
        {"a disk path that is not UTF-8",
         [](MachineConfig& m) { m.drives[0].disks.push_back(m.dir + "/disks/\xC3"); },
         "drive.A.disks"},
    };
    for (const Case& c : cases) {
        TestMachine t;
        // Taken before the save, so that the old file is compared by its text and not only by
        // whether it still loads.
        std::string before = t.get("machine.toml");
        MachineConfig m;
        std::string err;
        ASSERT_TRUE(machine_load(t.dir, m, err)) << err;
        c.change(m);
        EXPECT_FALSE(machine_save(m, err)) << c.what;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.what << ": " << err;
        EXPECT_EQ(t.get("machine.toml"), before) << c.what;
        // A refused save must also clear away any temporary file it wrote on the way.
        EXPECT_TRUE(leftovers(t.dir).empty()) << c.what;
    }
}

/* A disk beside the machine folder is written relative to it, so that
 * the folder and its disks can move together; one elsewhere stays absolute. */
TEST(MachineSave, DisksBesideTheFolderAreWrittenRelative) {
    Folder around; /* removed also when a check fails */
    std::string base = around.dir;
    // The machine sits one level down, in m, so base/disks/one lies beside it and its path from
    // there is ../disks/one.
    std::string dir = base + "/m";
    std::filesystem::create_directories(dir + "/drives/C");
    std::filesystem::create_directories(base + "/disks/one");
    write_file(dir + "/machine.toml", "[drive.C]\nkind = \"fixed\"\nroot = \"drives/C\"\n"
                                      "[drive.A]\nkind = \"floppy\"\n");
    MachineConfig m;
    std::string err;
    ASSERT_TRUE(machine_load(dir, m, err)) << err;
    // One disk inside the folder, one beside it and one elsewhere. The test does not create the
    // first or the last: a disk that is not there does not keep the settings from being saved.
    m.drives[0].disks = {m.dir + "/disks/in", base + "/disks/one", "/srv/elsewhere.img"};
    ASSERT_TRUE(machine_save(m, err)) << err;
    std::string text = read_file(dir + "/machine.toml");
    EXPECT_NE(text.find("disks = [ \"disks/in\", \"../disks/one\", \"/srv/elsewhere.img\" ]"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("root = \"drives/C\""), std::string::npos) << text;
}

/* Two writers at once: each read-modify-write holds the folder's lock, so
 * no change is lost, and their temporary files never collide. */
TEST(MachineSave, ConcurrentUpdatesLoseNothing) {
    Folder f;
    f.toml("[drive.C]\nkind = \"fixed\"\nroot = \"drives/C\"\n[drive.A]\nkind = \"floppy\"\n");
    const int writers = 24;
    std::vector<pid_t> pids;
    // All children are started before the first is waited for, so that their updates can overlap.
    for (int i = 0; i < writers; i++) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::string err;
            bool ok = machine_update(
                f.dir,
                [&](MachineConfig& m, std::string&) {
                    // The change is made to the settings that machine_update hands over, and true
                    // asks for them to be written. A writer that began from settings read before
                    // another's write would drop that other disk.
                    m.drives[0].disks.push_back(m.dir + "/disks/d" + std::to_string(i));
                    return true;
                },
                err);
            // _exit ends the child here. Going on would run the rest of the test in it and at the
            // end Folder's destructor, which would remove the folder under the other writers.
            _exit(ok ? 0 : 1);
        }
        pids.push_back(pid);
    }
    // Every writer must have ended before the file is loaded and its disks are counted.
    for (pid_t pid : pids) {
        int st = 0;
        ASSERT_EQ(waitpid(pid, &st, 0), pid);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    MachineConfig m;
    std::string err;
    ASSERT_TRUE(machine_load(f.dir, m, err)) << err;
    // Each writer adds one disk to a list that starts empty, so 24 entries mean that no update was
    // overwritten.
    EXPECT_EQ(m.drives[0].disks.size(), static_cast<size_t>(writers));
    EXPECT_TRUE(leftovers(f.dir).empty());
}

/* What os2vm insert and eject write while a program runs is seen at the
 * program's next call on the floppy drive. */
TEST(MachineChanger, ChangesWrittenFromOutsideAreSeenAtTheNextCall) {
    TestMachine t;
    // Each disk gets a label of its own, so the label read back tells which disk is in the drive.
    t.put("disks/one/.label", "ONE\n");
    t.put("disks/two/.label", "TWO\n");
    t.put("disks/three/.label", "THREE\n");
    auto label = [](USHORT* rc) {
        // Drive 1 is A:, and level 2 asks for the volume label. The struct starts zeroed, so a
        // call that fails without filling it gives an empty string, and rc tells why.
        FSINFO fi{};
        *rc = DosQFSInfo(1, 2, reinterpret_cast<PBYTE>(&fi), sizeof fi);
        return std::string(fi.vol.szVolLabel);
    };
    // Changes the file the way another process would, not the settings this program holds; those
    // have to follow at its next call on the drive.
    auto change = [&](const std::function<void(MachineConfig&)>& what) {
        std::string err;
        ASSERT_TRUE(machine_update(
            t.dir,
            [&](MachineConfig& m, std::string&) {
                what(m);
                return true;
            },
            err))
            << err;
    };
    USHORT rc = 0;
    EXPECT_EQ(label(&rc), "ONE");
    change([](MachineConfig& m) { m.drives[0].inserted = 1; });
    EXPECT_EQ(label(&rc), "TWO");
    // A slot of -1 means that the drive is empty.
    change([](MachineConfig& m) { m.drives[0].inserted = -1; });
    label(&rc);
    EXPECT_EQ(rc, ERROR_NOT_READY);
    /* A disk new to the changer comes after the ones the program knows. */
    change([](MachineConfig& m) {
        // In the file the new disk takes slot 0 and is the one inserted. The program keeps its own
        // slots 0 to 2 and adds the disk as slot 3, so the same disk is number 0 in the file and
        // number 3 in memory.
        m.drives[0].disks.insert(m.drives[0].disks.begin(), m.dir + "/disks/three");
        m.drives[0].inserted = 0;
    });
    EXPECT_EQ(label(&rc), "THREE");
    EXPECT_EQ(machine().drives[0].disks.size(), 4u);
    EXPECT_EQ(machine().drives[0].inserted, 3);
    // Slot 1 counts in the program's order, where it is still disks/two; in the order of the file
    // it had become disks/one.
    machine_insert_disk(0, 1); /* the program's own change (Ctrl+F4, a key script) */
    EXPECT_EQ(label(&rc), "TWO");
    /* A file that no longer loads leaves the disks as they were, said once. */
    t.put("machine.toml", "[drive.A\n");
    // The capture starts before the first call that can meet the broken file, since that call is
    // the one that prints the message.
    testing::internal::CaptureStderr();
    EXPECT_EQ(label(&rc), "TWO");
    EXPECT_EQ(label(&rc), "TWO");
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("machine.toml:1: syntax:"), std::string::npos) << said;
    EXPECT_NE(said.find("(the disks in the drives stay as they were)\n"), std::string::npos)
        << said;
    // The first line end is also the last character, so the two calls wrote a single line between
    // them.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
}

// The changer of a TestMachine holds three disks, so the slots go 0, 1, 2 and back to 0.
TEST(MachineChanger, NextDiskWrapsAround) {
    TestMachine t;
    EXPECT_EQ(machine().drives[0].inserted, 0);
    EXPECT_EQ(machine_next_disk(), 1);
    EXPECT_EQ(machine_next_disk(), 2);
    EXPECT_EQ(machine_next_disk(), 0);
    // From an empty drive the next disk is slot 0 again, not the one after the disk that was last
    // in it, which would be slot 1.
    machine_insert_disk(0, -1);
    EXPECT_EQ(machine().drives[0].inserted, -1);
    EXPECT_EQ(machine_next_disk(), 0);
}

} // namespace
