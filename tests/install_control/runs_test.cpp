/*
 * Headless runs of the installer on machines made in the test: the
 * start-up failures and their output, the classification of every
 * starting place, the keys of the selection screens, the service-level
 * warning, quitting from each screen, and a start from a disk set through
 * os2vm run.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "run_util.h"

namespace {

/* Texts the runs look for (as the catalogues give them). */
const char WAIT_LINE[] = "\nPlease wait.... ";
const char EDITION_KRYX[] = "You may choose to install Kryx for OS/2 to your local";
const char EDITION_VISTREL[] = "You may choose to install Vistrel Graphics to your local";
const char HEADING_KRYX[] = "Vorla (R) Kryx (R) for OS/2 (R) Release 2.0";
const char HEADING_VISTREL[] = "Vorla (R) Vistrel (R) for OS/2 (R) Release 2.0";
const char HEADING_BOTH[] = "Vorla (R) Kryx (R) for OS/2 (R) and Vistrel Release 2.0";
const char NODE_PRODUCTS[] = "Selecting Kryx for OS/2 or Vistrel Node Files";
const char QUIT_TEXT[] = "You must complete the Install program";
const char LEVEL_UNKNOWN_TEXT[] = "Install cannot determine the service level of your operating "
                                  "system. Kryx for OS/2 needs OS/2 at a recent service level";
const char LEVEL_LOW_TEXT[] = "The service level of your operating system is lower than the level "
                              "that Kryx for OS/2 needs to run correctly.";

/* A service-level file of 149 bytes with five level characters at offset 47. */
std::string syslevel(const std::string& level, bool good_header = true) {
    std::string f(149, '\0');
    std::string head = good_header ? std::string("\xFF\xFFSYSLEVEL", 10) : "XXSYSLEVEL";
    f.replace(0, 10, head);
    f.replace(47, level.size(), level);
    return f;
}

/* Rows joined with single spaces and runs of blanks and frame lines squeezed out. */
std::string flat(const std::string& text) {
    std::string out;
    bool blank = false;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = (unsigned char)text[i];
        size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        std::string ch = text.substr(i, n);
        i += n;
        /* Box-drawing characters (U+2500..U+257F) and line breaks count as blanks. */
        bool frame = n == 3 && (unsigned char)ch[0] == 0xE2 && (unsigned char)ch[1] >= 0x94 &&
                     (unsigned char)ch[1] <= 0x95;
        if (ch == " " || ch == "\n" || frame) {
            blank = true;
            continue;
        }
        if (blank && !out.empty())
            out += ' ';
        blank = false;
        out += ch;
    }
    return out;
}

/* The inside of a box: on each row, what lies between the box's sides. */
std::string box_text(const Screen& s) {
    const std::string bar = "\u2502";
    std::string out;
    for (const std::string& row : s.rows) {
        std::vector<size_t> at;
        for (size_t p = row.find(bar); p != std::string::npos; p = row.find(bar, p + 1))
            at.push_back(p);
        /* Over the frame the box's sides are the second and third bars; alone, the first two. */
        size_t left = at.size() >= 4 ? 1 : 0;
        if (at.size() >= 2)
            out += row.substr(at[left] + bar.size(), at[left + 1] - at[left] - bar.size()) + "\n";
    }
    return flat(out);
}

/* True when any box of the run shows text, read inside the box across its lines. */
bool box_shows(const RunResult& r, const std::string& text) {
    for (const Screen& s : parse_screens(r.transcript))
        if (box_text(s).find(flat(text)) != std::string::npos)
            return true;
    return false;
}

/* True when any screen of the run shows text (across line breaks of a box). */
bool shows(const RunResult& r, const std::string& text) {
    for (const Screen& s : parse_screens(r.transcript))
        if (flat(s.text()).find(flat(text)) != std::string::npos)
            return true;
    return false;
}

/* The attribute byte of cell col on row of a screen (-1 outside it). */
int attr_of(const Screen& s, size_t row, size_t col) {
    if (row >= s.attrs.size() || col * 2 + 2 > s.attrs[row].size())
        return -1;
    return std::stoi(s.attrs[row].substr(col * 2, 2), nullptr, 16);
}

/* The cell (column) where text begins on row, counting characters, not bytes; -1 when absent. */
int cell_of(const Screen& s, size_t row, const std::string& text) {
    size_t at = s.rows[row].find(text);
    if (at == std::string::npos)
        return -1;
    int cells = 0;
    for (size_t i = 0; i < at; i++)
        if (((unsigned char)s.rows[row][i] & 0xC0) != 0x80)
            cells++;
    return cells;
}

/* True when no screen of the run shows anything but the blank screen it started with. */
bool nothing_drawn(const RunResult& r) {
    for (const Screen& s : parse_screens(r.transcript))
        if (flat(s.text()) != "")
            return false;
    return true;
}

/* The product names a screen writes for "~f" and "~t" under an install type. */
struct ProductNames {
    const char* full;
    const char* brief;
};

ProductNames product_names_of(int code) {
    switch (code) {
    case 4:
    case 15:
    case 16:
        return {"Vistrel Graphics", "Vistrel"};
    case 10:
        return {"Kryx for OS/2 and Vistrel Graphics", "Kryx and Vistrel"};
    default:
        return {"Kryx for OS/2", "Kryx"};
    }
}

/*
 * A catalogue text as the screen shows it: the product names written in,
 * "~l" a line break and the other mark-up ("~w", "~n", "~b") gone.
 */
std::string as_shown(const std::string& text, const ProductNames& names) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '~' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char mark = text[++i];
        if (mark == 'f')
            out += names.full;
        else if (mark == 't')
            out += names.brief;
        else if (mark == 'l')
            out += '\n';
    }
    return out;
}

/* The drive screen's catalogue texts (stored lines joined with single spaces). */
const char DRIVE_HEADING[] = "~wSpecifying Your Hard-Disk Drive~n";
const char SERVER_DRIVE_HEADING[] = "~wSpecifying the Server's Hard-Disk Drive~n";
const char DRIVE_BODY[] =
    "Install needs to know the hard-disk drive on which to create the ~t program directory. "
    "The drives on your system are listed below. "
    "~l~lHighlighted drives have enough space for ~f. If ~t is already installed on your "
    "system, choose the drive that holds the existing installation.";
const char SHEET_SERVER_DRIVE_BODY[] =
    "Install needs to know the network server drive on which to create the ~t program "
    "directory. The drives are listed below. ~l~lHighlighted drives have enough space for ~f.";
const char GRAPHICS_SERVER_DRIVE_BODY[] =
    "Install needs to know the network server drive on which to create the ~t program "
    "directory. The drives are listed below. ~l~lHighlighted drives have enough space for ~f "
    "and its templates.";
const char NODE_DRIVE_BODY[] =
    "Install needs to know the hard-disk drive on which to create your personal directory for "
    "~f. The drives on your workstation are listed below. ~l~lHighlighted drives have enough "
    "space for your personal files.";
const char BOTH_NODE_DRIVE_BODY[] =
    "Install needs to know the hard-disk drive on which to create your personal directory for "
    "~f. The drives on your workstation are listed below. ~l~lHighlighted drives have enough "
    "space for the personal files of both products.";
const char DRIVE_PROMPT[] = "Type a drive letter for the ~t program directory: ";
const char NODE_DRIVE_PROMPT[] = "Type a drive letter for your personal directory: ";

/* Heading, body and prompt of the drive screen for each install type that reaches it. */
struct DriveScreenTexts {
    int code;
    const char* heading;
    const char* body;
    const char* prompt;
};
const DriveScreenTexts DRIVE_SCREENS[] = {
    {1, DRIVE_HEADING, DRIVE_BODY, DRIVE_PROMPT},
    {15, DRIVE_HEADING, DRIVE_BODY, DRIVE_PROMPT},
    {3, SERVER_DRIVE_HEADING, SHEET_SERVER_DRIVE_BODY, DRIVE_PROMPT},
    {16, SERVER_DRIVE_HEADING, GRAPHICS_SERVER_DRIVE_BODY, DRIVE_PROMPT},
    {8, DRIVE_HEADING, NODE_DRIVE_BODY, NODE_DRIVE_PROMPT},
    {4, DRIVE_HEADING, NODE_DRIVE_BODY, NODE_DRIVE_PROMPT},
    {10, DRIVE_HEADING, BOTH_NODE_DRIVE_BODY, NODE_DRIVE_PROMPT},
};

/* True when the screen shows a text of the catalogue with the product names of an install type. */
bool screen_shows(const Screen& s, const char* text, int code) {
    return flat(s.text()).find(flat(as_shown(text, product_names_of(code)))) != std::string::npos;
}

/*
 * The run stopped, out of keys (exit code EXIT_KEYS_ENDED), at the drive screen of
 * install type code: its last screen shows that type's heading, body and
 * prompt, and the body of no other type's drive screen.
 */
::testing::AssertionResult shows_drive_screen_of(const RunResult& r, int code) {
    if (r.code != EXIT_KEYS_ENDED)
        return ::testing::AssertionFailure() << "the run ended with exit code " << r.code
                                             << ", not waiting for a key on a screen\n"
                                             << r.err;
    std::vector<Screen> screens = parse_screens(r.transcript);
    if (screens.empty())
        return ::testing::AssertionFailure() << "no screen in the transcript";
    const Screen& last = screens.back();
    bool known = false;
    for (const DriveScreenTexts& t : DRIVE_SCREENS) {
        if (t.code != code) {
            if (screen_shows(last, t.body, t.code))
                return ::testing::AssertionFailure()
                       << "the last screen is the drive screen of install type " << t.code
                       << ", not " << code << "\n"
                       << last.text();
            continue;
        }
        known = true;
        for (const char* text : {t.heading, t.body, t.prompt})
            if (!screen_shows(last, text, code))
                return ::testing::AssertionFailure()
                       << "the last screen is not the drive screen of install type " << code
                       << ": it lacks \"" << as_shown(text, product_names_of(code)) << "\"\n"
                       << last.text();
    }
    if (!known)
        return ::testing::AssertionFailure() << "install type " << code << " has no drive screen";
    return ::testing::AssertionSuccess();
}

class Runs : public ::testing::Test {
  protected:
    void SetUp() override { use_machine(""); }

    /* A fresh machine with a sufficient service level. */
    void use_machine(const std::string& args) {
        machine_.reset();
        machine_ = std::make_unique<TestMachine>(args);
        machine_->put("C:\\OS2\\INSTALL\\SYSLEVEL.OS2", syslevel("06055"));
    }

    /* Puts a distribution diskette holding files into A:. */
    void diskette(const std::vector<std::string>& files) {
        machine_->insert(machine_->disk("disk0", files, "INSTALL"));
    }

    /* Files (empty) in a directory of drive C:. */
    void hard_disk(const std::string& dir, const std::vector<std::string>& files) {
        for (const std::string& f : files)
            machine_->put("C:\\" + dir + "\\" + f, "x");
    }

    /* Runs the installer as program with cwd current. */
    RunResult run(const std::string& program, const std::string& cwd, const std::string& keys,
                  const std::vector<std::string>& env = {},
                  const std::vector<std::string>& words = {}) {
        std::vector<std::string> argv = {INSTALL_BIN};
        argv.insert(argv.end(), words.begin(), words.end());
        std::vector<std::string> vars = {"OS2_MACHINE=" + machine_->dir(), "OS2_PROGRAM=" + program,
                                         "OS2_CWD=" + cwd};
        vars.insert(vars.end(), env.begin(), env.end());
        return run_program(argv, vars, keys, machine_->dir() + "/..");
    }

    /* Runs from the diskette in A:. */
    RunResult run_diskette(const std::string& keys, const std::vector<std::string>& env = {}) {
        return run("A:\\INSTALL.EXE", "A:\\", keys, env);
    }

    std::unique_ptr<TestMachine> machine_;
};

TEST_F(Runs, StartFromAnotherDirectoryStopsBeforeAnyScreen) {
    diskette({"INSTALL.EXE", "KRYX.V!0"});
    hard_disk("KRYX", {"INSTALL.EXE", "KRYX.EXE"});
    struct Case {
        const char* program;
        const char* cwd;
        const char* directory;
    } cases[] = {
        {"A:\\INSTALL.EXE", "C:\\", "A:\\"},
        {"C:\\KRYX\\INSTALL.EXE", "C:\\OS2", "C:\\KRYX"},
        {"c:\\kryx\\install.exe", "A:\\", "C:\\KRYX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + std::string(" from ") + c.cwd);
        RunResult r = run(c.program, c.cwd, "<Enter>");
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, std::string(WAIT_LINE) + "\nYou must run Install from the directory:\n" +
                             c.directory);
        EXPECT_TRUE(nothing_drawn(r)) << r.transcript;
    }
}

TEST_F(Runs, ProgramPathWithoutDirectory) {
    RunResult r = run("INSTALL.EXE", "C:\\", "<Enter>");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, std::string(WAIT_LINE) + "\n(Internal error) Error - argv[0] was INSTALL.EXE");
    EXPECT_TRUE(nothing_drawn(r)) << r.transcript;
}

TEST_F(Runs, DirectoryComparisonIgnoresCase) {
    hard_disk("KRYX", {"INSTALL.EXE", "KRYX.EXE"});
    RunResult r = run("C:\\KRYX\\INSTALL.EXE", "c:\\kryx", "<Enter>");
    EXPECT_EQ(r.code, EXIT_KEYS_ENDED);
    EXPECT_TRUE(shows_drive_screen_of(r, 8)) << r.out;
}

TEST_F(Runs, RunningDesktopStopsBeforeAnyScreen) {
    diskette({"INSTALL.EXE", "KRYX.V!0"});
    machine_->set_toml_line("modules =", "modules = [\"KV2CORE\"]");
    RunResult r = run_diskette("<Enter>");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, std::string(WAIT_LINE) +
                         "\nThe Kryx for OS/2 and Vistrel Graphics Desktop is running."
                         "\nPlease shut it down before continuing Install....");
    EXPECT_TRUE(nothing_drawn(r)) << r.transcript;
}

TEST_F(Runs, CatalogueThatDoesNotLoadIsAnAssertion) {
    diskette({"INSTALL.EXE", "KRYX.V!0"});
    for (const char* file : {"INSINT.MSG", "INSERROR.MSG", "INSTEXT.MSG", "INSHELP.MSG"}) {
        SCOPED_TRACE(file);
        RunResult r =
            run_diskette("<Enter>", {std::string("OS2_FAULTS=DosGetMessage@") + file + ":1+=2"});
        EXPECT_EQ(r.code, 3);
        EXPECT_EQ(r.out, WAIT_LINE);
        EXPECT_NE(r.err.find("Install Assertion failed: ret == NO_ERROR, file install, line "),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("Returned value was 2.\n"), std::string::npos) << r.err;
        EXPECT_TRUE(nothing_drawn(r)) << r.transcript;
    }
}

TEST_F(Runs, SystemFailuresBeforeTheFirstScreen) {
    diskette({"INSTALL.EXE", "KRYX.V!0"});
    struct Case {
        const char* faults;
        const char* out;
    } cases[] = {
        {"DosGetInfoSeg:1=8", "Cannot get process information"},
        {"VioGetMode:1=355",
         "\nCannot get video mode -- this is a nonrecoverable hardware problem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        RunResult r = run_diskette("<Enter>", {std::string("OS2_FAULTS=") + c.faults});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, std::string(WAIT_LINE) + c.out);
        EXPECT_TRUE(nothing_drawn(r)) << r.transcript;
    }
}

/* The start-up steps run in their fixed order (seen in the layer's call trace). */
/* A keyboard that answers an error ends the run instead of being asked without end. */
TEST_F(Runs, KeyboardErrorEndsTheRun) {
    diskette({"INSTALL.EXE", "KRYX.V!0"});
    RunResult r = run_diskette("<Enter> <Enter>", {"OS2_FAULTS=KbdCharIn:1+=5"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("install: the keyboard cannot be read (OS/2 error 5)"), std::string::npos)
        << r.err;
}

TEST_F(Runs, StartUpOrder) {
    diskette({"INSTALL.EXE", "KRYX.V!0"});
    std::string trace = machine_->dir() + "/../run.trace";
    RunResult r =
        run_diskette("<Enter> <Enter>", {"OS2_TRACE=" + trace, "OS2_FAULTS=DosSetMaxFH:1=8"});
    ASSERT_TRUE(shows_drive_screen_of(r, 1));
    std::vector<std::string> lines;
    std::istringstream in(read_file(trace));
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    /* call name, a fragment of its line */
    const std::pair<const char*, const char*> steps[] = {
        {"DosGetMessage", "INSWAIT.MSG"},
        {"DosSetCp", "850"},
        {"DosGetMessage", "INSINT.MSG"},
        {"DosGetMessage", "INSERROR.MSG"},
        {"DosGetMessage", "INSTEXT.MSG"},
        {"DosGetMessage", "INSHELP.MSG"},
        {"DosFindFirst", "VTL.EXE"},
        {"DosFindFirst", "KRYX.V!0"},
        {"DosGetModHandle", "KV2CORE"},
        {"DosLoadModule", "KRYXCHK"},
        {"DosLoadModule", "VTLCHK"},
        {"DosGetCp", ""},
        {"DosGetInfoSeg", ""},
        {"DosSearchPath", "OSO001.MSG"},
        {"DosSearchPath", "OSO001H.MSG"},
        {"VioGetMode", ""},
        {"DosSetMaxFH", "255 = 8"},
        {"DosSetMaxFH", "254 = 0"},
        {"DosSelectDisk", "1"},
        {"DosChDir", "\\"},
        {"DosSetSigHandler", "3"},
        {"DosSetSigHandler", "1 1"},
        {"DosSetSigHandler", "4"},
        {"DosError", "0"},
    };
    size_t at = 0;
    for (const auto& [call, fragment] : steps) {
        bool found = false;
        for (; at < lines.size(); at++)
            if (lines[at].rfind(std::string(call) + " ", 0) == 0 &&
                lines[at].find(fragment) != std::string::npos) {
                found = true;
                break;
            }
        EXPECT_TRUE(found) << call << " " << fragment << " in its place";
        if (!found)
            break;
    }
}

/*
 * Failures before the catalogues are loaded: no box can be read then, so
 * the run says what happened on standard error and ends at once. A wait
 * line that cannot be had is simply not written.
 */
TEST_F(Runs, FailuresBeforeTheCataloguesLoad) {
    diskette({"INSTALL.EXE", "KRYX.V!0"});
    /* DosAllocSeg 1 and 2 load the wait line; 3 to 7 are the scratch buffers. */
    for (const char* faults : {"DosAllocSeg:3=8", "DosAllocSeg:7=8"}) {
        SCOPED_TRACE(faults);
        RunResult r = run_diskette("<Enter>", {std::string("OS2_FAULTS=") + faults});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, WAIT_LINE);
        EXPECT_EQ(r.err, "Install cannot start: not enough memory (OS/2 error 8)\n");
        EXPECT_TRUE(parse_screens(r.transcript).empty()) << r.transcript;
    }
    RunResult r = run_diskette("<Enter> <Enter>", {"OS2_FAULTS=DosGetMessage@INSWAIT.MSG:1=2"});
    EXPECT_EQ(r.out, "") << "no stray line feed";
    EXPECT_TRUE(shows_drive_screen_of(r, 1));
}

/* Start-up failures after the screen was read end after the error box for their code. */
TEST_F(Runs, StartFailuresWithTheErrorBox) {
    diskette({"INSTALL.EXE", "KRYX.V!0"});
    for (const char* faults : {"DosSetMaxFH:1+=8", "DosSetSigHandler:2=87", "DosError:1=87"}) {
        /* DosSetMaxFH fails at every limit tried, down to 65. */
        SCOPED_TRACE(faults);
        RunResult r =
            run_diskette("<Enter> <Enter> <Enter>", {std::string("OS2_FAULTS=") + faults});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, WAIT_LINE);
        std::vector<Screen> screens = parse_screens(r.transcript);
        ASSERT_FALSE(screens.empty());
        EXPECT_NE(flat(screens[0].text()).find("ERROR"), std::string::npos)
            << "the error box is shown\n"
            << screens[0].text();
        EXPECT_EQ(flat(screens[0].text()).find(EDITION_KRYX), std::string::npos);
        /* The box is drawn in the error colours, not black on black. */
        bool coloured = false;
        for (size_t row = 0; row < screens[0].rows.size(); row++) {
            int cell = cell_of(screens[0], row, "ERROR");
            if (cell >= 0)
                coloured = attr_of(screens[0], row, (size_t)cell) == 0x4F;
        }
        EXPECT_TRUE(coloured) << "error frame attribute\n" << screens[0].text();
    }
}

/*
 * The start drive's allocation cannot be had during the classification:
 * the failure is reported, the query is made again after Enter and the
 * diskette is still known for one.
 */
TEST_F(Runs, FailedDriveQueryDuringTheClassificationIsRetried) {
    diskette({"INSTALL.EXE", "KRYX.V!0"});
    /* Enter under the error box, Enter to retry, then the edition and introduction. */
    RunResult r = run_diskette("<Enter> <Enter> <Enter> <Enter>", {"OS2_FAULTS=DosQFSInfo:1=21"});
    EXPECT_EQ(r.code, EXIT_KEYS_ENDED);
    EXPECT_TRUE(shows_drive_screen_of(r, 1));
    EXPECT_TRUE(box_shows(r, "Disk access problem -- you can retry the operation if you wish"));
    EXPECT_TRUE(shows(r, EDITION_KRYX));
}

/*
 * An installed copy whose settings file is in use: the open is reported
 * and retried on Enter, and F3 at the retry question ends the run.
 */
TEST_F(Runs, InstalledCopySettingsFileInUse) {
    struct Case {
        const char* keys;
        int code;
    } cases[] = {
        /* report, retry, edition, introduction; then the drive screen waits */
        {"<Enter> <Enter> <Enter> <Enter>", EXIT_KEYS_ENDED},
        {"<Enter> <F3>", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        SetUp();
        std::string config = read_file(machine_->host("C:\\CONFIG.SYS"));
        size_t at = config.find("LIBPATH=");
        ASSERT_NE(at, std::string::npos);
        config.insert(at + 8, "C:\\KRYX;");
        machine_->put("C:\\CONFIG.SYS", config);
        machine_->put("C:\\KRYX\\KRYXCHK.DLL", "x");
        machine_->put("C:\\KRYX\\KRYX.SET", std::string("\x09\x00\x04\x00KRYX", 8));
        diskette({"INSTALL.EXE", "KRYX.V!0"});
        RunResult r = run_diskette(c.keys, {"OS2_FAULTS=DosOpen@C:\\KRYX\\KRYX.SET:1=32"});
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(box_shows(r, "The process cannot access C:\\KRYX\\KRYX.SET because it is "
                                 "being used by another process"))
            << r.transcript;
        EXPECT_TRUE(box_shows(r, "Disk access problem -- you can retry the operation"));
        bool went_on = shows_drive_screen_of(r, 1);
        EXPECT_EQ(went_on, std::string(c.keys).find("<F3>") == std::string::npos) << r.err;
    }
}

/* Where Install starts, the keys pressed, what the screens say and the code reached. */
struct StartCase {
    const char* name;
    const char* dir; /* nullptr: the distribution diskette in A: */
    std::vector<std::string> files;
    const char* keys;
    std::vector<const char*> first_screen;
    std::vector<const char*> later_screens;
    int code;
};

TEST_F(Runs, ClassificationOfEveryStartingPlace) {
    const std::vector<std::string> kryx_disk = {"INSTALL.EXE", "KRYX.V!0"};
    const std::vector<std::string> vtl_disk = {"INSTALL.EXE", "VTL.EXE", "VTL.V!0"};
    const std::vector<StartCase> cases = {
        {"diskette, S",
         nullptr,
         kryx_disk,
         "<Enter> <Enter>",
         {EDITION_KRYX},
         {HEADING_KRYX, "Install Program"},
         1},
        {"diskette, N",
         nullptr,
         kryx_disk,
         "\"N\" <Enter> <Enter>",
         {EDITION_KRYX},
         {HEADING_KRYX, "Server Install Program"},
         3},
        {"diskette with the launcher, S",
         nullptr,
         vtl_disk,
         "<Enter> <Enter>",
         {EDITION_VISTREL},
         {HEADING_VISTREL, "Install Program"},
         15},
        {"diskette with the launcher, N",
         nullptr,
         vtl_disk,
         "\"n\" <Enter> <Enter>",
         {EDITION_VISTREL},
         {HEADING_VISTREL, "Server Install Program"},
         16},
        {"server directory with the spreadsheet",
         "SERVER",
         {"INSTALL.EXE", "KRYX.EXE"},
         "<Enter>",
         {HEADING_KRYX, "Node Install Program"},
         {},
         8},
        {"server directory with both programs",
         "SERVER",
         {"INSTALL.EXE", "KRYX.EXE", "VTL.EXE"},
         "<Enter> <Enter>",
         {HEADING_BOTH, "Node Install Program"},
         {NODE_PRODUCTS},
         8},
        {"server directory with neither program",
         "SERVER",
         {"INSTALL.EXE"},
         "<Enter>",
         {HEADING_VISTREL, "Node Install Program"},
         {},
         4},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        RunResult r;
        if (c.dir == nullptr) {
            diskette(c.files);
            r = run_diskette(c.keys);
        } else {
            hard_disk(c.dir, c.files);
            r = run(std::string("C:\\") + c.dir + "\\INSTALL.EXE", std::string("C:\\") + c.dir,
                    c.keys);
        }
        EXPECT_EQ(r.code, EXIT_KEYS_ENDED);
        EXPECT_TRUE(shows_drive_screen_of(r, c.code));
        std::vector<Screen> screens = parse_screens(r.transcript);
        ASSERT_GE(screens.size(), 2u);
        for (const char* text : c.first_screen)
            EXPECT_NE(flat(screens[0].text()).find(text), std::string::npos) << text << "\n"
                                                                             << screens[0].text();
        for (const char* text : c.later_screens)
            EXPECT_TRUE(shows(r, text)) << text;
    }
}

/*
 * A copy of a distribution set on a hard disk is no place to install
 * from: a box says where to start Install, and the run ends with the
 * user's screen back and exit code 1, before any selection screen.
 */
TEST_F(Runs, HardDiskCopyOfASetEndsWithABox) {
    for (const std::vector<std::string>& files :
         {std::vector<std::string>{"INSTALL.EXE", "KRYX.V!0"},
          std::vector<std::string>{"INSTALL.EXE", "VTL.EXE", "VTL.V!0"}}) {
        SCOPED_TRACE(files.back());
        SetUp();
        hard_disk("SET", files);
        RunResult r = run("C:\\SET\\INSTALL.EXE", "C:\\SET", "<Enter> <Enter> <Enter>");
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, WAIT_LINE);
        EXPECT_EQ(r.err, "");
        std::vector<Screen> screens = parse_screens(r.transcript);
        ASSERT_GE(screens.size(), 2u);
        EXPECT_TRUE(box_shows(r, "Install cannot install from a copy of the distribution "
                                 "diskettes. Start Install from the first distribution diskette "
                                 "or, for a node installation, from the program directory of a "
                                 "server installation."))
            << screens[0].text();
        EXPECT_FALSE(shows(r, "You may choose to install"));
        EXPECT_FALSE(shows(r, "ERROR!!!!!"));
        EXPECT_EQ(flat(screens.back().text()), "") << "the user's screen is back";
    }
}

TEST_F(Runs, EditionScreenKeys) {
    diskette({"INSTALL.EXE", "KRYX.V!0"});
    struct Case {
        const char* keys;
        int code;
    } cases[] = {
        {"\"S\" <Enter> <Enter>", 1},
        {"\"N\" <Enter> <Enter>", 3},
        {"\"N\" \"S\" <Enter> <Enter>", 1},
        {"\"x\" <Enter> <Enter>", 1},
        {"<Enter> <Enter>", 1},
        {"<Esc> \"N\" <Enter> <Enter>", 3},
        {"\"N\" <Esc> <Enter> <Enter>", 1},
        {"<F3> <Enter> \"N\" <Enter> <Enter>", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        RunResult r = run_diskette(c.keys);
        EXPECT_EQ(r.code, EXIT_KEYS_ENDED);
        EXPECT_TRUE(shows_drive_screen_of(r, c.code));
    }
}

TEST_F(Runs, EscOnTheEditionScreenAsksAgain) {
    diskette({"INSTALL.EXE", "KRYX.V!0"});
    RunResult r = run_diskette("<Esc> <Esc>");
    EXPECT_EQ(r.code, EXIT_KEYS_ENDED) << "the screen waits for a third key";
    std::vector<Screen> screens = parse_screens(r.transcript);
    ASSERT_GE(screens.size(), 3u);
    for (size_t i = 0; i < 3; i++)
        EXPECT_NE(flat(screens[i].text()).find("Install the [S]tandard or [N]etwork Edition"),
                  std::string::npos)
            << screens[i].text();
}

TEST_F(Runs, NodeProductChoices) {
    hard_disk("SERVER", {"INSTALL.EXE", "KRYX.EXE", "VTL.EXE"});
    struct Case {
        const char* keys;
        int code;
    } cases[] = {
        {"<Enter> \"1\" <Enter>", 8},        {"<Enter> \"2\" <Enter>", 4},
        {"<Enter> \"3\" <Enter>", 10},       {"<Enter> <Enter>", 8},
        {"<Enter> <Esc> \"3\" <Enter>", 10}, {"<Enter> \"3\" \"2\" <Enter>", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        RunResult r = run("C:\\SERVER\\INSTALL.EXE", "C:\\SERVER", c.keys);
        EXPECT_EQ(r.code, EXIT_KEYS_ENDED);
        EXPECT_TRUE(shows_drive_screen_of(r, c.code));
        EXPECT_TRUE(shows(r, "1: Kryx for OS/2 node edition"));
    }
}

TEST_F(Runs, ServiceLevelWarnings) {
    struct Case {
        const char* version;
        std::string file; /* "" = no service-level file */
        const char* shown;
    } cases[] = {
        {"10.30", syslevel("06054"), LEVEL_LOW_TEXT},
        {"10.30", syslevel("06055"), nullptr},
        {"20.00", syslevel("06054"), LEVEL_LOW_TEXT},
        {"20.00", syslevel("06055"), nullptr},
        {"20.00", syslevel("06100"), nullptr},
        {"20.00", syslevel("06055", false), LEVEL_UNKNOWN_TEXT},
        {"20.00", "", LEVEL_UNKNOWN_TEXT},
        {"20.00", std::string("\xFF\xFFSYSLEVEL", 10), LEVEL_UNKNOWN_TEXT},
        {"20.10", syslevel("06054"), nullptr},
        {"20.10", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + (c.shown ? c.shown : "(nothing)") + " " +
                     std::to_string(c.file.size()));
        use_machine(std::string("--version ") + c.version);
        if (c.file.empty())
            remove_tree(machine_->host("C:\\OS2\\INSTALL\\SYSLEVEL.OS2"));
        else
            machine_->put("C:\\OS2\\INSTALL\\SYSLEVEL.OS2", c.file);
        diskette({"INSTALL.EXE", "KRYX.V!0"});
        /* S, the warning (when there is one), the introduction. */
        RunResult r = run_diskette(c.shown ? "<Enter> <Enter> <Enter>" : "<Enter> <Enter>");
        EXPECT_EQ(r.code, EXIT_KEYS_ENDED);
        EXPECT_TRUE(shows_drive_screen_of(r, 1));
        for (const char* text : {LEVEL_LOW_TEXT, LEVEL_UNKNOWN_TEXT})
            EXPECT_EQ(box_shows(r, text), c.shown == text) << text;
    }
}

TEST_F(Runs, ServiceLevelFileAlongDpath) {
    /* A file on DPATH is read before the one in \OS2\INSTALL. */
    machine_->put("C:\\OS2\\SYSLEVEL.OS2", syslevel("06054"));
    diskette({"INSTALL.EXE", "KRYX.V!0"});
    RunResult r = run_diskette("<Enter> <Enter> <Enter>");
    EXPECT_TRUE(shows_drive_screen_of(r, 1));
    EXPECT_TRUE(box_shows(r, LEVEL_LOW_TEXT));
}

TEST_F(Runs, NodeIntroductionChecksTheServiceLevel) {
    machine_->put("C:\\OS2\\INSTALL\\SYSLEVEL.OS2", syslevel("06000"));
    hard_disk("SERVER", {"INSTALL.EXE", "KRYX.EXE"});
    RunResult r = run("C:\\SERVER\\INSTALL.EXE", "C:\\SERVER", "<Enter> <Enter>");
    EXPECT_TRUE(shows_drive_screen_of(r, 8));
    std::vector<Screen> screens = parse_screens(r.transcript);
    ASSERT_GE(screens.size(), 2u);
    /* The warning stands over the node introduction, which is already drawn. */
    EXPECT_NE(box_text(screens[0]).find(LEVEL_LOW_TEXT), std::string::npos);
    EXPECT_NE(flat(screens[0].text()).find("Node Install Program"), std::string::npos);
}

/* The word MONO (any case, any place on the command line) asks for monochrome attributes. */
TEST_F(Runs, MonoWordOnTheCommandLine) {
    diskette({"INSTALL.EXE", "KRYX.V!0"});
    auto attrs = [&](const std::vector<std::string>& words) {
        RunResult r = run("A:\\INSTALL.EXE", "A:\\", "<F3> <F3>", {}, words);
        std::vector<Screen> screens = parse_screens(r.transcript);
        return screens.empty() ? std::vector<std::string>() : screens[0].attrs;
    };
    std::vector<std::string> colour = attrs({});
    ASSERT_FALSE(colour.empty());
    EXPECT_NE(attrs({"MONO"}), colour);
    EXPECT_EQ(attrs({"other", "mono"}), attrs({"MONO"}));
    EXPECT_EQ(attrs({"MONOCHROME"}), colour);
}

/*
 * Under code page 932 (when 850 is not prepared, so it stays current) the
 * frame is drawn with the bytes 1 to 6, which that code page shows as
 * line characters; under 850 the frame bytes are the 850 line characters.
 */
TEST_F(Runs, CodePage932Frame) {
    struct Case {
        const char* codepages;
        const char* corner;
    } cases[] = {{"codepages = [932, 437]", "\u250c"}, {"codepages = [850, 932]", "\u250c"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codepages);
        SetUp();
        machine_->set_toml_line("codepages =", c.codepages);
        diskette({"INSTALL.EXE", "KRYX.V!0"});
        RunResult r = run_diskette("<Enter> <Enter>");
        EXPECT_TRUE(shows_drive_screen_of(r, 1));
        std::vector<Screen> screens = parse_screens(r.transcript);
        ASSERT_FALSE(screens.empty());
        EXPECT_EQ(screens[0].rows[0].substr(0, 3), c.corner) << screens[0].text();
        EXPECT_NE(flat(screens[0].text()).find(EDITION_KRYX), std::string::npos);
    }
}

/*
 * A box raised before start-up reaches its code-page step (here the
 * classification's failed search) is framed with the bytes that code page
 * 932 shows as lines, not with half-width katakana.
 */
TEST_F(Runs, CodePage932BoxBeforeTheFirstScreen) {
    machine_->set_toml_line("codepages =", "codepages = [932, 437]");
    diskette({"INSTALL.EXE", "KRYX.V!0"});
    RunResult r = run_diskette("<Enter> <Enter> <Enter>", {"OS2_FAULTS=DosFindFirst:1=87"});
    std::vector<Screen> screens = parse_screens(r.transcript);
    ASSERT_FALSE(screens.empty());
    std::string text = screens[0].text();
    EXPECT_NE(text.find("\u250c"), std::string::npos) << text;
    EXPECT_NE(text.find("\u2518"), std::string::npos) << text;
    /* Half-width katakana are U+FF61 .. U+FF9F: EF BD A1 .. EF BE 9F in UTF-8. */
    bool katakana = false;
    for (size_t i = 0; i + 2 < text.size(); i++)
        if ((unsigned char)text[i] == 0xEF &&
            ((unsigned char)text[i + 1] == 0xBD || (unsigned char)text[i + 1] == 0xBE))
            katakana = true;
    EXPECT_FALSE(katakana) << text;
}

/* The body and heading rows follow the screen's height. */
TEST_F(Runs, ScreenHeights) {
    struct Case {
        int rows;
        size_t edition_body, node_heading, node_body;
        size_t intro_body;
    } cases[] = {{25, 10, 4, 7, 8}, {43, 14, 5, 11, 12}, {50, 16, 5, 13, 14}, {60, 16, 5, 13, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        use_machine("--rows " + std::to_string(c.rows));
        diskette({"INSTALL.EXE", "KRYX.V!0"});
        RunResult r = run_diskette("<Enter> <Enter>");
        EXPECT_TRUE(shows_drive_screen_of(r, 1));
        std::vector<Screen> screens = parse_screens(r.transcript);
        ASSERT_GE(screens.size(), 1u);
        ASSERT_EQ(screens[0].rows.size(), (size_t)c.rows);
        EXPECT_NE(screens[0].rows[c.edition_body].find("You may choose to install"),
                  std::string::npos)
            << screens[0].text();
        /* The introduction's body starts one row below the body row, clear of the logo block. */
        ASSERT_GE(screens.size(), 2u);
        EXPECT_EQ(cell_of(screens[1], c.intro_body, "Welcome to Kryx for OS/2."), 12)
            << screens[1].text();

        hard_disk("SERVER", {"INSTALL.EXE", "KRYX.EXE", "VTL.EXE"});
        r = run("C:\\SERVER\\INSTALL.EXE", "C:\\SERVER", "<Enter> <Enter>");
        screens = parse_screens(r.transcript);
        ASSERT_GE(screens.size(), 2u);
        EXPECT_NE(screens[1].rows[c.node_heading].find(NODE_PRODUCTS), std::string::npos)
            << screens[1].text();
        EXPECT_NE(screens[1].rows[c.node_body].find("Select the node edition"), std::string::npos)
            << screens[1].text();
    }
}

/* Quitting: F3 and F3 again end the run with exit code 1 and the user's screen back. */
TEST_F(Runs, QuitFromEveryScreen) {
    struct Case {
        const char* name;
        bool server;
        std::vector<std::string> files;
        const char* keys;
        const char* screen_text;
    } cases[] = {
        {"edition",
         false,
         {"INSTALL.EXE", "KRYX.V!0"},
         "<F3> <F3>",
         "for Standard Edition or Network Server Edition"},
        {"introduction", false, {"INSTALL.EXE", "KRYX.V!0"}, "<Enter> <F3> <F3>", HEADING_KRYX},
        {"node introduction",
         true,
         {"INSTALL.EXE", "KRYX.EXE"},
         "<F3> <F3>",
         "Node Install Program"},
        {"node products",
         true,
         {"INSTALL.EXE", "KRYX.EXE", "VTL.EXE"},
         "<Enter> <F3> <F3>",
         NODE_PRODUCTS},
        {"help, then quit",
         false,
         {"INSTALL.EXE", "KRYX.V!0"},
         "<Enter> <F1> <Enter> <F3> <F3>",
         HEADING_KRYX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        RunResult r;
        if (c.server) {
            hard_disk("SERVER", c.files);
            r = run("C:\\SERVER\\INSTALL.EXE", "C:\\SERVER", c.keys);
        } else {
            diskette(c.files);
            r = run_diskette(c.keys);
        }
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_EQ(r.err, "");
        std::vector<Screen> screens = parse_screens(r.transcript);
        ASSERT_GE(screens.size(), 3u);
        const Screen& question = screens[screens.size() - 2];
        EXPECT_NE(flat(question.text()).find(QUIT_TEXT), std::string::npos) << question.text();
        EXPECT_NE(flat(question.text()).find(c.screen_text), std::string::npos) << question.text();
        /* The screen at start, as a run that stops before drawing leaves it. */
        RunResult untouched = run("A:\\INSTALL.EXE", "C:\\", "<Enter>");
        std::vector<Screen> start = parse_screens(untouched.transcript);
        ASSERT_FALSE(start.empty());
        const Screen& last = screens.back();
        EXPECT_EQ(last.rows, start.back().rows);
        EXPECT_EQ(last.attrs, start.back().attrs);
        EXPECT_EQ(last.cursor, start.back().cursor);
    }
}

TEST_F(Runs, StayingAfterF3GoesOn) {
    diskette({"INSTALL.EXE", "KRYX.V!0"});
    RunResult r = run_diskette("<Enter> <F3> <Enter> <Enter>");
    EXPECT_TRUE(shows_drive_screen_of(r, 1));
}

/* F1 on each selection screen shows that screen's help (names filled in); Enter goes back. */
TEST_F(Runs, HelpOnTheSelectionScreens) {
    struct Case {
        const char* dir; /* nullptr: the diskette */
        std::vector<std::string> files;
        const char* keys;
        const char* help;
        int code;
    } cases[] = {
        {nullptr,
         {"INSTALL.EXE", "KRYX.V!0"},
         "<F1> <Enter> <Enter> <Enter>",
         "Choose the Standard edition (S) to install Kryx for OS/2 on your own workstation.",
         1},
        {nullptr,
         {"INSTALL.EXE", "VTL.EXE", "VTL.V!0"},
         "<F1> <Enter> <Enter> <Enter>",
         "Choose the Standard edition (S) to install Vistrel Graphics on your own workstation.",
         15},
        {nullptr,
         {"INSTALL.EXE", "KRYX.V!0"},
         "<Enter> <F1> <Enter> <Enter>",
         "Install copies the Kryx for OS/2 program files to your hard disk",
         1},
        {nullptr,
         {"INSTALL.EXE", "KRYX.V!0"},
         "\"N\" <Enter> <F1> <Enter> <Enter>",
         "Install copies the Kryx for OS/2 program files to a program directory on a network",
         3},
        {"SERVER",
         {"INSTALL.EXE", "KRYX.EXE"},
         "<F1> <Enter> <Enter>",
         "Install sets up your workstation to run Kryx for OS/2 from the server.",
         8},
        {"SERVER",
         {"INSTALL.EXE"},
         "<F1> <Enter> <Enter>",
         "Install sets up your workstation to run Vistrel Graphics from the server.",
         4},
        {"SERVER",
         {"INSTALL.EXE", "KRYX.EXE", "VTL.EXE"},
         "<Enter> <F1> <Enter> \"2\" <Enter>",
         "Type [1] to set up Kryx for OS/2, [2] to set up Vistrel Graphics",
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.help);
        SetUp();
        RunResult r;
        if (c.dir == nullptr) {
            diskette(c.files);
            r = run_diskette(c.keys);
        } else {
            hard_disk(c.dir, c.files);
            r = run(std::string("C:\\") + c.dir + "\\INSTALL.EXE", std::string("C:\\") + c.dir,
                    c.keys);
        }
        EXPECT_TRUE(shows_drive_screen_of(r, c.code));
        EXPECT_TRUE(box_shows(r, c.help));
        std::vector<Screen> screens = parse_screens(r.transcript);
        /* The screen under the box comes back unchanged. */
        bool back = false;
        for (size_t i = 2; i < screens.size(); i++)
            if (box_text(screens[i - 1]).find(flat(c.help)) != std::string::npos)
                back = back || screens[i].rows == screens[i - 2].rows;
        EXPECT_TRUE(back);
    }
}

/*
 * A disk set made by mkdisks, started through os2vm run from A:\\INSTALL.EXE.
 * The set is made around a small stand-in (a sanitizer build of the
 * installer does not fit a diskette) that the test build's installer then
 * replaces on the first disk.
 */
TEST_F(Runs, DiskSetThroughOs2vmRun) {
    std::string base = machine_->dir() + "/..";
    std::string disks = base + "/set";
    RunResult made = make_stand_in_set(disks);
    ASSERT_EQ(made.code, 0) << made.err;
    machine_->insert(disks + "/kryx-1");
    /* With --cwd, and without it (the program's directory is current then). */
    std::vector<std::vector<std::string>> commands = {
        {OS2VM_BIN, "run", machine_->dir(), "--cwd", "A:\\", "A:\\INSTALL.EXE"},
        {OS2VM_BIN, "run", machine_->dir(), "A:\\INSTALL.EXE"},
        {OS2VM_BIN, "run", machine_->dir(), "--cwd", "C:\\", "A:\\INSTALL.EXE"},
    };
    for (size_t i = 0; i < commands.size(); i++) {
        SCOPED_TRACE(commands[i].size());
        RunResult r = run_program(commands[i], {}, "<Enter> <Enter>", base);
        if (i == 2) {
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.out,
                      std::string(WAIT_LINE) + "\nYou must run Install from the directory:\nA:\\");
            continue;
        }
        EXPECT_EQ(r.code, EXIT_KEYS_ENDED);
        EXPECT_EQ(r.out, WAIT_LINE);
        EXPECT_TRUE(shows_drive_screen_of(r, 1));
        EXPECT_TRUE(shows(r, EDITION_KRYX));
        EXPECT_TRUE(shows(r, HEADING_KRYX));
    }
}

/*
 * The first disk of every set mkdisks makes, as images of both formats:
 * the start classifies the set by the files on that disk, so the edition
 * screen names the set's product and "S" gives that product's standard
 * code. The images carry a small stand-in for INSTALL.EXE; the test build's
 * installer runs as the program started from A:.
 */
TEST_F(Runs, StartFromTheFirstDiskOfEveryMadeSet) {
    struct Case {
        const char* product;
        const char* edition;
        const char* heading;
        int standard_code;
    } cases[] = {
        {"kryx", EDITION_KRYX, HEADING_KRYX, 1},
        {"vtl", EDITION_VISTREL, HEADING_VISTREL, 15},
    };
    std::string base = machine_->dir() + "/..";
    for (const Case& c : cases)
        for (const char* format : {"1.44", "1.2"}) {
            SCOPED_TRACE(std::string(c.product) + " " + format);
            std::string disks = base + "/set-" + c.product + "-" + format;
            RunResult made = make_stand_in_set(disks, c.product, format, true);
            ASSERT_EQ(made.code, 0) << made.err;
            machine_->insert(disks + "/" + c.product + "-1.img");
            RunResult r = run_diskette("<Enter> <Enter>");
            EXPECT_EQ(r.code, EXIT_KEYS_ENDED);
            EXPECT_EQ(r.out, WAIT_LINE);
            EXPECT_TRUE(shows_drive_screen_of(r, c.standard_code));
            EXPECT_TRUE(shows(r, c.edition));
            EXPECT_TRUE(shows(r, c.heading));
        }
}

} // namespace
