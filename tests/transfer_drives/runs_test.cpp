/*
 * Headless runs of the installer through the drive screen and the
 * program directory screen on machines made in the test: which drives are
 * listed and highlighted, the keys of the drive screen, the upgrade
 * figure, the answers of the directory field, the directory creation, the
 * warning for files already there, the earlier settings file that moves
 * the install type on, and the hand-over program. A run that gets past
 * the directory screen goes into the transfer: from a start disk it
 * copies that disk and stops, out of keys, at the prompt for the next
 * disk; a node stops once its personal files are copied.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "run_util.h"

namespace {

const char DRIVE_PROMPT[] = "Type a drive letter for";
const char DIR_HEADING[] = "Program Directory";

/* The transfer headings of the two products' groups. */
const char SHEET_TRANSFER[] = "Transferring the Kryx for OS/2 Program Files";
const char GRAPHICS_TRANSFER[] = "Transferring the Vistrel Graphics Program Files";
/* The prompt for the disk after the start disk, in each product's set. */
const char SHEET_NEXT_DISK[] = "Insert the disk labeled System Disk 1 in drive A:";
const char GRAPHICS_NEXT_DISK[] = "Insert the disk labeled System 1 in drive A:";
/* What the screen shows once a node's personal files are copied from the server directory. */
const char FROM_HARD_DISK[] = "Install has transferred the files from a hard disk.";
const char ALL_TRANSFERRED[] = "All files have been transferred successfully.";

/* The characters of a transcript row, one UTF-8 sequence each. */
std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> out;
    for (size_t i = 0; i < row.size();) {
        unsigned char c = (unsigned char)row[i];
        size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        out.push_back(row.substr(i, n));
        i += n;
    }
    return out;
}

/* The row's characters from column on, n of them, as one string. */
std::string cells_at(const Screen& s, size_t row, size_t column, size_t n) {
    std::vector<std::string> c = cells(s.rows.at(row));
    std::string out;
    for (size_t i = column; i < column + n && i < c.size(); i++)
        out += c[i];
    return out;
}

/* The attribute byte (two hex digits) of a cell. */
std::string attr_at(const Screen& s, size_t row, size_t column) {
    return s.attrs.at(row).substr(column * 2, 2);
}

/* Row of the first line holding text, or -1. */
int row_of(const Screen& s, const std::string& text) {
    for (size_t r = 0; r < s.rows.size(); r++)
        if (s.rows[r].find(text) != std::string::npos)
            return (int)r;
    return -1;
}

/* Words of text with the blanks between them squeezed to one. */
std::string squeeze(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' || (!out.empty() && out.back() != ' '))
            out += c;
    return out;
}

/* The words of a screen, frame and box sides left out, read across its lines. */
std::string screen_words(const Screen& s) {
    const std::string bar = "\u2502";
    std::string all;
    for (std::string row : s.rows) {
        for (size_t p = row.find(bar); p != std::string::npos; p = row.find(bar, p))
            row.replace(p, bar.size(), " ");
        all += row + " ";
    }
    return squeeze(all);
}

/* The words of the last screen of a run ("" without screens). */
std::string last_screen_words(const RunResult& r) {
    std::vector<Screen> screens = parse_screens(r.transcript);
    return screens.empty() ? "" : screen_words(screens.back());
}

/* True when some screen of the run shows a transfer heading. */
bool reached_transfer(const RunResult& r) {
    return r.transcript.find("Transferring the ") != std::string::npos;
}

/*
 * A run that copied the start disk and stopped, out of keys, at the
 * prompt for the set's next disk under the product's transfer heading.
 */
void expect_next_disk_prompt(const RunResult& r, const char* heading, const char* prompt) {
    EXPECT_EQ(r.code, 125) << r.err;
    std::string last = last_screen_words(r);
    EXPECT_NE(last.find(heading), std::string::npos) << last;
    EXPECT_NE(last.find(prompt), std::string::npos) << last;
}

/* True when a box of some screen of the run shows text, read across its lines. */
bool box_shows(const RunResult& r, const std::string& text) {
    const std::string bar = "\u2502";
    for (const Screen& s : parse_screens(r.transcript)) {
        std::string inside;
        for (const std::string& row : s.rows) {
            std::vector<size_t> at;
            for (size_t p = row.find(bar); p != std::string::npos; p = row.find(bar, p + 1))
                at.push_back(p);
            /* Over the frame a box's sides are the second and third bars. */
            if (at.size() >= 4)
                inside += row.substr(at[1] + bar.size(), at[2] - at[1] - bar.size()) + " ";
        }
        if (squeeze(inside).find(text) != std::string::npos)
            return true;
    }
    return false;
}

/* The last drive screen of a run. */
const Screen* last_drive_screen(const std::vector<Screen>& screens) {
    const Screen* found = nullptr;
    for (const Screen& s : screens)
        if (row_of(s, DRIVE_PROMPT) >= 0)
            found = &s;
    return found;
}

/* One listed drive: its letter and whether it is highlighted. */
struct Listed {
    char letter;
    bool bright;
    bool operator==(const Listed& o) const { return letter == o.letter && bright == o.bright; }
    friend std::ostream& operator<<(std::ostream& os, const Listed& l) {
        return os << l.letter << (l.bright ? "(bright)" : "");
    }
};

/* Where the listing of a drive screen lies. */
struct Listing {
    int prompt_row = -1;
    int first_row = -1;
    std::vector<Listed> drives;
    std::vector<int> rows; /* row of each listed drive */
};

/* Reads the drive letters listed below the body at columns 12, 16, ... */
Listing read_listing(const Screen& s) {
    Listing l;
    l.prompt_row = row_of(s, DRIVE_PROMPT);
    /* The heading's attribute is the bright one. */
    int heading = row_of(s, "Specifying");
    size_t heading_col = 0;
    std::vector<std::string> hc = cells(s.rows.at((size_t)heading));
    while (heading_col < hc.size() && hc[heading_col] != "S")
        heading_col++;
    std::string bright = attr_at(s, (size_t)heading, heading_col);
    for (size_t r = (size_t)l.prompt_row + 1; r < s.rows.size() - 2; r++) {
        for (size_t col = 12; col + 1 < 78; col += 4) {
            std::string two = cells_at(s, r, col, 2);
            if (two.size() == 2 && two[0] >= 'A' && two[0] <= 'Z' && two[1] == ':') {
                if (l.first_row < 0)
                    l.first_row = (int)r;
                l.drives.push_back({two[0], attr_at(s, r, col) == bright});
                l.rows.push_back((int)r);
            }
        }
    }
    return l;
}

/* One settings-file item. */
std::string item(unsigned type, const std::string& data) {
    return settings_item(type, data);
}

/* A service-level file of 149 bytes with a sufficient level, so no warning is shown. */
std::string syslevel() {
    std::string f(149, '\0');
    f.replace(0, 10, std::string("\xFF\xFFSYSLEVEL", 10));
    f.replace(47, 5, "06055");
    return f;
}

class TargetRuns : public ::testing::Test {
  protected:
    void SetUp() override { fresh(); }

    /* A fresh machine with a sufficient service level and the spreadsheet's first disk. */
    void fresh() {
        m_.reset();
        m_ = std::make_unique<TestMachine>();
        m_->put("C:\\OS2\\INSTALL\\SYSLEVEL.OS2", syslevel());
        diskette({"INSTALL.EXE", "KRYX.V!0"});
    }

    /*
     * Puts a disk labelled as a set's start disk into A:. Its plain files
     * hold "x"; a stored one ("!" in its name) holds one packed byte so
     * that the transfer can expand it (as "2" in the place of the "!").
     */
    void diskette(const std::vector<std::string>& files) {
        std::filesystem::remove_all(m_->dir() + "/disks/disk0");
        disk_ = m_->disk("disk0", files, "INSTALL");
        for (const std::string& f : files)
            if (f.find('!') != std::string::npos) {
                write_file(m_->dir() + "/../plain", "x");
                RunResult packed =
                    run_program({LZW_BIN, "pack", m_->dir() + "/../plain", disk_ + "/" + f, "2"},
                                {}, "", m_->dir() + "/..");
                ASSERT_EQ(packed.code, 0) << packed.err;
            }
        m_->insert(disk_);
    }

    /* Adds a drive: kind fixed or remote, capacity and cluster in bytes; its root folder is made.
     */
    void drive(char letter, const char* kind, unsigned long long capacity, unsigned cluster = 512) {
        std::string l(1, letter);
        std::filesystem::create_directories(m_->dir() + "/drives/" + l);
        m_->append_toml("\n[drive." + l + "]\nkind = \"" + kind + "\"\nroot = \"drives/" + l +
                        "\"\ncapacity = " + std::to_string(capacity) +
                        "\ncluster = " + std::to_string(cluster) + "\n");
    }

    /* An installed copy of the spreadsheet in letter:\dir, found by the start-up checks. */
    void installed_copy(char letter, const std::string& dir) {
        std::string config = read_file(m_->host("C:\\CONFIG.SYS"));
        size_t at = config.find("LIBPATH=");
        ASSERT_NE(at, std::string::npos);
        config.insert(at + 8, std::string(1, letter) + ":\\" + dir + ";");
        m_->put("C:\\CONFIG.SYS", config);
        std::string base = m_->dir() + "/drives/" + std::string(1, letter) + "/" + dir;
        for (char& ch : base)
            if (ch == '\\')
                ch = '/';
        write_file(base + "/KRYXCHK.DLL", "x");
        write_file(base + "/KRYX.SET", item(9, "KRYX"));
    }

    /* Runs the installer from A:\ (or from dir on C:) with keys. */
    RunResult run(const std::string& keys, const std::vector<std::string>& env = {},
                  const std::string& dir = "") {
        std::string program = dir.empty() ? "A:\\INSTALL.EXE" : "C:\\" + dir + "\\INSTALL.EXE";
        std::string cwd = dir.empty() ? "A:\\" : "C:\\" + dir;
        std::vector<std::string> vars = {"OS2_MACHINE=" + m_->dir(), "OS2_PROGRAM=" + program,
                                         "OS2_CWD=" + cwd};
        vars.insert(vars.end(), env.begin(), env.end());
        return run_program({INSTALL_BIN}, vars, keys, m_->dir() + "/..");
    }

    /* True when the host folder of an OS/2 directory on C: or D: exists. */
    bool exists(const std::string& os2_path) const {
        return std::filesystem::is_directory(m_->host(os2_path));
    }

    std::unique_ptr<TestMachine> m_;
    std::string disk_;
};

/* Edition S and the introduction: the keys that reach the drive screen from the disk. */
const char TO_DRIVES[] = "<Enter> <Enter> ";
/* ... and the proposed drive: the keys that reach the directory screen. */
const char TO_DIRECTORY[] = "<Enter> <Enter> <Enter> ";

TEST_F(TargetRuns, OnlyDisketteDrivesEndTheRun) {
    std::string toml = read_file(m_->dir() + "/machine.toml");
    size_t c = toml.find("[drive.C]");
    ASSERT_NE(c, std::string::npos);
    size_t next = toml.find("\n[", c + 1);
    toml.erase(c, next == std::string::npos ? std::string::npos : next + 1 - c);
    write_file(m_->dir() + "/machine.toml", toml);
    m_->append_toml("\n[drive.B]\nkind = \"floppy\"\ncapacity = 1213952\ncluster = 512\n"
                    "disks = []\ninserted = -1\n");
    /* The machine boots from the diskette drive A:, which holds no service-level file. */
    m_->set_toml_line("boot =", "boot = \"A\"");
    /* Edition, the service-level warning, the introduction, the error. */
    RunResult r = run("<Enter> <Enter> <Enter> <Enter>");
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_TRUE(box_shows(r, "Cannot install Kryx for OS/2 -- no drive has enough free"));
    EXPECT_FALSE(reached_transfer(r));
}

/*
 * The drives listed and highlighted. Free space is counted in whole
 * 512-byte clusters: 16,602 of them are 8,500,224 bytes (the requirement
 * of 8,500,000 is met), 16,601 are 8,499,712 (it is not). Drives of 4 GiB
 * and more must not wrap round to a small figure or to a diskette size.
 */
TEST_F(TargetRuns, DrivesListedAndHighlighted) {
    drive('D', "fixed", 16602ull * 512);
    drive('E', "fixed", 16601ull * 512);
    drive('F', "remote", 20000000);
    drive('G', "fixed", 1457664);
    drive('H', "fixed", 5ull << 30, 4096);
    drive('I', "fixed", 4ull << 30, 4096);
    drive('J', "fixed", (4ull << 30) + 1457664);
    m_->put("D:\\README.TXT", ""); /* an empty file takes no cluster */
    RunResult r = run(TO_DRIVES);
    ASSERT_EQ(r.code, 125) << r.err;
    std::vector<Screen> screens = parse_screens(r.transcript);
    const Screen* s = last_drive_screen(screens);
    ASSERT_NE(s, nullptr);
    Listing l = read_listing(*s);
    std::vector<Listed> expected = {{'C', true}, {'D', true}, {'E', false}, {'F', true},
                                    {'H', true}, {'I', true}, {'J', true}};
    EXPECT_EQ(l.drives, expected) << s->text();
    EXPECT_EQ(l.first_row, l.prompt_row + 2);
    EXPECT_EQ(cells_at(*s, (size_t)l.prompt_row, 65, 1), "C") << "the default, in the answer cell";
}

/* A drive the layer cannot search or measure is left out, without a message. */
TEST_F(TargetRuns, DrivesThatCannotBeExaminedAreLeftOut) {
    drive('D', "fixed", 20000000);
    drive('E', "remote", 20000000);
    drive('F', "fixed", 20000000);
    RunResult r = run(TO_DRIVES, {"OS2_FAULTS=DosFindFirst@D:\\*.*:1+=21,DosQFSInfo@E::1+=59"});
    ASSERT_EQ(r.code, 125) << r.err;
    std::vector<Screen> screens = parse_screens(r.transcript);
    const Screen* s = last_drive_screen(screens);
    ASSERT_NE(s, nullptr);
    std::vector<Listed> expected = {{'C', true}, {'F', true}};
    EXPECT_EQ(read_listing(*s).drives, expected) << s->text();
    EXPECT_EQ(row_of(*s, "ERROR"), -1);
}

TEST_F(TargetRuns, SeventeenDrivesWrapToASecondRow) {
    for (int n : {16, 17}) {
        SCOPED_TRACE(n);
        fresh();
        for (char letter = 'D'; letter < 'C' + n; letter++)
            drive(letter, "fixed", 20000000);
        RunResult r = run(TO_DRIVES);
        std::vector<Screen> screens = parse_screens(r.transcript);
        const Screen* s = last_drive_screen(screens);
        ASSERT_NE(s, nullptr);
        Listing l = read_listing(*s);
        ASSERT_EQ(l.drives.size(), (size_t)n) << s->text();
        if (n == 16) {
            EXPECT_EQ(l.rows.back(), l.first_row);
            EXPECT_EQ(l.first_row, l.prompt_row + 2);
        } else {
            EXPECT_EQ(l.rows[15], l.first_row);
            EXPECT_EQ(l.rows[16], l.first_row + 1);
            EXPECT_EQ(cells_at(*s, (size_t)l.rows[16], 12, 2), "S:");
            EXPECT_EQ(l.first_row, l.prompt_row + 1) << "the prompt moves one row down";
        }
    }
}

/*
 * Keys of the drive screen: Esc, digits and other keys beep; an unlisted
 * letter and a listed drive without room are refused and the default
 * comes back; F1 shows the megabytes needed; a listed drive with room is
 * taken and becomes the target of the directory screen.
 */
TEST_F(TargetRuns, DriveScreenKeys) {
    drive('D', "fixed", 20000000);
    drive('E', "fixed", 16601ull * 512);
    RunResult r = run(std::string(TO_DRIVES) +
                      "<Esc> \"5\" <F5> <F1> <Enter> \"q\" <Enter> <Enter> \"e\" <Enter> <Enter> "
                      "\"d\" <Enter> <Enter>");
    /* The spreadsheet's transfer into D:\KRYX: the start disk copied there, disk 2 asked for. */
    expect_next_disk_prompt(r, SHEET_TRANSFER, SHEET_NEXT_DISK);
    EXPECT_TRUE(std::filesystem::is_regular_file(m_->host("D:\\KRYX\\INSTALL.EXE")));
    size_t beeps = 0;
    for (size_t at = r.transcript.find("=== beep 262 250"); at != std::string::npos;
         at = r.transcript.find("=== beep 262 250", at + 1))
        beeps++;
    EXPECT_EQ(beeps, 3u);
    EXPECT_TRUE(box_shows(r, "Kryx for OS/2 needs about 9.0 MB"));
    EXPECT_TRUE(box_shows(r, "Drive identifier is invalid"));
    EXPECT_TRUE(box_shows(r, "drive does not have enough free space"));
    EXPECT_TRUE(exists("D:\\KRYX"));
    EXPECT_FALSE(exists("C:\\KRYX"));
    /* After each refusal the answer cell shows the default again. */
    std::vector<Screen> screens = parse_screens(r.transcript);
    int refused = 0;
    for (size_t i = 1; i < screens.size(); i++) {
        int prompt = row_of(screens[i], DRIVE_PROMPT);
        if (prompt >= 0 && row_of(screens[i - 1], "ERROR") >= 0) {
            EXPECT_EQ(cells_at(screens[i], (size_t)prompt, 65, 1), "C");
            refused++;
        }
    }
    EXPECT_EQ(refused, 2);
}

/*
 * An installed copy on D: with room for the upgrade (5,700,000 bytes) but
 * not for a fresh installation: D: is proposed and highlighted; E:, with
 * as much room, is neither, and is refused when typed.
 */
TEST_F(TargetRuns, UpgradeFigureHoldsOnTheExistingDriveOnly) {
    drive('D', "fixed", 11719ull * 512);
    drive('E', "fixed", 11719ull * 512);
    installed_copy('D', "KRYX");
    RunResult r =
        run(std::string(TO_DRIVES) + "\"e\" <Enter> <Enter> \"d\" <Enter> <Enter> <Enter>");
    std::vector<Screen> screens = parse_screens(r.transcript);
    const Screen* first = nullptr;
    for (const Screen& s : screens)
        if (first == nullptr && row_of(s, DRIVE_PROMPT) >= 0)
            first = &s;
    ASSERT_NE(first, nullptr);
    Listing l = read_listing(*first);
    std::vector<Listed> expected = {{'C', true}, {'D', true}, {'E', false}};
    EXPECT_EQ(l.drives, expected);
    EXPECT_EQ(cells_at(*first, (size_t)l.prompt_row, 65, 1), "D");
    EXPECT_TRUE(box_shows(r, "drive does not have enough free space"));
    /* D: holds the copy's files: the warning, then the transfer into D:\KRYX. */
    EXPECT_TRUE(box_shows(r, "The directory you specified, D:\\KRYX, has files in it."));
    expect_next_disk_prompt(r, SHEET_TRANSFER, SHEET_NEXT_DISK);
    EXPECT_TRUE(std::filesystem::is_regular_file(m_->host("D:\\KRYX\\INSTALL.EXE")));
}

/* What the directory field's answers do on the proposed drive C:. */
TEST_F(TargetRuns, DirectoryAnswers) {
    const std::string longest = "\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABC";
    struct Case {
        const char* name;
        std::string keys;
        const char* shown; /* on a row of some screen, or null */
        std::vector<std::string> made;
        std::vector<std::string> not_made;
        bool went_on; /* into the transfer, or the run ends out of keys at the directory field */
    } cases[] = {
        {"the proposed name", "<Enter>", nullptr, {"C:\\KRYX"}, {}, true},
        {"the root",
         "<Esc> <Enter> <Enter>",
         "The directory you specified, C:\\, has files",
         {},
         {"C:\\KRYX"},
         true},
        {"several levels",
         "<Esc> \"\\\\vorla\\\\kryx\\\\\" <Enter>",
         nullptr,
         {"C:\\VORLA\\KRYX"},
         {"C:\\KRYX"},
         true},
        {"doubled backslashes",
         "<Esc> \"\\\\A\\\\\\\\B\" <Enter> <Enter>",
         "Path is invalid -- \\A\\\\B",
         {},
         {"C:\\A"},
         false},
        {"longer than the field",
         "<Esc> \"" + std::string("\\\\ABCDEFGH\\\\ABCDEFGH\\\\ABCDEFGH\\\\ABCDEFGH\\\\ABCDEFGH") +
             "\\\\ABCDEFGH\" <Enter>",
         nullptr,
         {"C:" + longest},
         {"C:" + longest + "D"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        RunResult r = run(TO_DIRECTORY + c.keys);
        EXPECT_EQ(r.code, 125) << r.err;
        EXPECT_EQ(reached_transfer(r), c.went_on);
        if (c.went_on) {
            expect_next_disk_prompt(r, SHEET_TRANSFER, SHEET_NEXT_DISK);
            /* The start disk went into the directory the answer named, or the root. */
            std::string into = c.made.empty() ? "C:\\" : c.made.front() + "\\";
            EXPECT_TRUE(std::filesystem::is_regular_file(m_->host(into + "INSTALL.EXE"))) << into;
        }
        if (c.shown != nullptr) {
            EXPECT_TRUE(box_shows(r, c.shown)) << c.shown;
        }
        for (const std::string& d : c.made)
            EXPECT_TRUE(exists(d)) << d;
        for (const std::string& d : c.not_made)
            EXPECT_FALSE(exists(d)) << d;
    }
}

/* The source directory, however it is spelt, is refused as the destination. */
TEST_F(TargetRuns, SourceDirectoryIsNotTheDestination) {
    struct Case {
        const char* answer; /* as a key-script string */
        bool refused;
    } cases[] = {
        {"\\\\KRYXSET", true},         {"\\\\kryxset", true},  {"\\\\KRYXSET\\\\", true},
        {"\\\\.\\\\KRYXSET", true},    {"\\\\KRYXSET.", true}, {"\\\\X\\\\..\\\\KRYXSET", true},
        {"\\\\KRYXSET\\\\SUB", false}, {"\\\\KRYXSE", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        fresh();
        /* A server installation with the personal files a node copies. */
        for (const char* f : {"INSTALL.EXE", "KRYX.EXE", "KRYX.SET", "SPEED.EXE", "A.DSX"})
            m_->put(std::string("C:\\KRYXSET\\") + f, f);
        /* The node introduction, the drive, the answer. */
        RunResult r =
            run(std::string("<Enter> <Enter> <Esc> \"") + c.answer + "\" <Enter>", {}, "KRYXSET");
        EXPECT_EQ(r.code, 125) << r.err;
        EXPECT_EQ(box_shows(r, "directories cannot be the same"), c.refused) << r.err;
        EXPECT_EQ(box_shows(r, "The source (C:\\KRYXSET)"), c.refused);
        /* Another directory is taken: the node's files are copied into it from the server. */
        EXPECT_EQ(reached_transfer(r), !c.refused);
        if (!c.refused) {
            std::string last = last_screen_words(r);
            EXPECT_NE(last.find(FROM_HARD_DISK), std::string::npos) << last;
            EXPECT_NE(last.find(ALL_TRANSFERRED), std::string::npos) << last;
            std::string dir = c.answer;
            for (size_t at = dir.find("\\\\"); at != std::string::npos;
                 at = dir.find("\\\\", at + 1))
                dir.erase(at, 1);
            EXPECT_EQ(read_file(m_->host("C:" + dir + "\\SPEED.EXE")), "SPEED.EXE") << dir;
        }
    }
}

/* Files in the chosen directory raise the warning; Esc there asks for the name again. */
TEST_F(TargetRuns, FilesAlreadyInTheDirectory) {
    struct Case {
        const char* name;
        const char* file;
        const char* keys;
        bool warned;
        int directory_screens;
        bool went_on; /* into the transfer, or the run ends out of keys at the directory field */
    } cases[] = {
        {"a file, Enter", "C:\\KRYX\\README.TXT", "<Enter> <Enter>", true, 1, true},
        {"a file, Esc", "C:\\KRYX\\README.TXT", "<Enter> <Esc>", true, 2, false},
        {"only a subdirectory", "C:\\KRYX\\SUB\\README.TXT", "<Enter>", false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        m_->put(c.file, "x");
        RunResult r = run(std::string(TO_DIRECTORY) + c.keys);
        EXPECT_EQ(r.code, 125) << r.err;
        EXPECT_EQ(reached_transfer(r), c.went_on);
        if (c.went_on)
            expect_next_disk_prompt(r, SHEET_TRANSFER, SHEET_NEXT_DISK);
        EXPECT_EQ(box_shows(r, "The directory you specified, C:\\KRYX, has files in it."),
                  c.warned);
        /* Screens of the directory step without a box over them. */
        int shown = 0;
        bool before = false;
        for (const Screen& s : parse_screens(r.transcript)) {
            bool now = row_of(s, DIR_HEADING) >= 0 && row_of(s, "INFORMATION") < 0;
            if (now && !before)
                shown++;
            before = now;
        }
        EXPECT_EQ(shown, c.directory_screens);
    }
}

/*
 * A settings file of the other product in the chosen directory moves the
 * install type on; a server installation does not read it; a damaged
 * file changes nothing. The type shows in the transfer that follows: the
 * heading and the next disk name the product's set, and a node copies
 * the personal files of its type from the server directory (the
 * spreadsheet node beside the graphics program its settings from
 * KRYXVTL.SET and no dictionary; the graphics node beside the
 * spreadsheet only the dictionary, no SPEED.EXE). What the standard
 * types beside the other product do with the file is shown once their
 * whole set is transferred (ProductJoinsTheOtherProductsSettingsFile).
 */
TEST_F(TargetRuns, EarlierSettingsFileMovesTheInstallTypeOn) {
    const std::string graphics = item(8, "") + item(9, "ZLKN");
    const std::string sheet = item(8, "") + item(9, "KRYX");
    struct Case {
        const char* name;
        std::vector<std::string> disk; /* empty: start from C:\SERVER */
        std::vector<std::string> server;
        const char* keys; /* the selection screens */
        const char* dir;
        std::string settings;
        int code;
        const char* heading;
        const char* next_disk;             /* null: a node, no disk is asked for */
        std::vector<std::string> copied;   /* node: personal files copied into dir */
        std::vector<std::string> left_out; /* node: files of the server not copied */
    } cases[] = {
        {"spreadsheet beside graphics",
         {"INSTALL.EXE", "KRYX.V!0"},
         {},
         "<Enter> <Enter>",
         "C:\\KRYX",
         graphics,
         7,
         SHEET_TRANSFER,
         SHEET_NEXT_DISK,
         {},
         {}},
        {"graphics beside spreadsheet",
         {"INSTALL.EXE", "VTL.EXE", "VTL.V!0"},
         {},
         "<Enter> <Enter>",
         "C:\\VTL",
         sheet,
         2,
         GRAPHICS_TRANSFER,
         GRAPHICS_NEXT_DISK,
         {},
         {}},
        {"graphics server: not read",
         {"INSTALL.EXE", "VTL.EXE", "VTL.V!0"},
         {},
         "\"N\" <Enter> <Enter>",
         "C:\\VORLA\\VTL",
         sheet,
         16,
         GRAPHICS_TRANSFER,
         GRAPHICS_NEXT_DISK,
         {},
         {}},
        {"spreadsheet node beside graphics",
         {},
         {"INSTALL.EXE", "KRYX.EXE", "KRYXVTL.SET", "SPEED.EXE", "A.DSX", "VRLUSER1.DIC"},
         "<Enter>",
         "C:\\KRYX",
         graphics,
         9,
         SHEET_TRANSFER,
         nullptr,
         {"SPEED.EXE", "A.DSX"},
         {"VRLUSER1.DIC"}},
        {"graphics node beside spreadsheet",
         {},
         {"INSTALL.EXE", "VTL.SET", "SPEED.EXE", "A.DSX", "VRLUSER1.DIC"},
         "<Enter>",
         "C:\\VTL",
         sheet,
         6,
         GRAPHICS_TRANSFER,
         nullptr,
         {"VRLUSER1.DIC"},
         {"SPEED.EXE", "A.DSX"}},
        {"a file cut inside an item",
         {"INSTALL.EXE", "KRYX.V!0"},
         {},
         "<Enter> <Enter>",
         "C:\\KRYX",
         graphics + item(21, "vorlatemp").substr(0, 7),
         1,
         SHEET_TRANSFER,
         SHEET_NEXT_DISK,
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        std::string file = std::string(c.dir) + "\\KRYX.SET";
        m_->put(file, c.settings);
        RunResult r;
        /* Then the drive, the proposed directory and the warning for the file found there. */
        std::string keys = std::string(c.keys) + " <Enter> <Enter> <Enter>";
        std::string trace = m_->dir() + "/../trace.txt";
        std::vector<std::string> env = {"OS2_TRACE=" + trace};
        if (!c.disk.empty()) {
            diskette(c.disk);
            r = run(keys, env);
        } else {
            for (const std::string& f : c.server)
                m_->put("C:\\SERVER\\" + f, "server " + f);
            r = run(keys, env, "SERVER");
        }
        EXPECT_EQ(r.code, 125) << r.err;
        std::string last = last_screen_words(r);
        EXPECT_NE(last.find(c.heading), std::string::npos) << last;
        if (c.next_disk != nullptr) {
            EXPECT_NE(last.find(c.next_disk), std::string::npos) << last;
        } else {
            EXPECT_NE(last.find(FROM_HARD_DISK), std::string::npos) << last;
            EXPECT_NE(last.find(ALL_TRANSFERRED), std::string::npos) << last;
        }
        for (const std::string& f : c.copied)
            EXPECT_EQ(read_file(m_->host(std::string(c.dir) + "\\" + f)), "server " + f) << f;
        for (const std::string& f : c.left_out)
            EXPECT_FALSE(std::filesystem::exists(m_->host(std::string(c.dir) + "\\" + f))) << f;
        EXPECT_EQ(read_file(m_->host(file)), c.settings) << "the file is only read";
        /* Only the server installation (16) leaves the file unopened. */
        bool opened = read_file(trace).find("DosOpen \"" + file + "\"") != std::string::npos;
        EXPECT_EQ(opened, c.code != 16) << file;
    }
}

/* A level that may not be created: INSERROR 49; Enter shows the screen again, F3 quits. */
TEST_F(TargetRuns, NoRightToCreateTheDirectory) {
    struct Case {
        const char* keys;
        int code;
        bool went_on;
    } cases[] = {{"<Enter> <Enter> <Enter>", 125, true}, {"<Enter> <F3>", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        fresh();
        RunResult r = run(std::string(TO_DIRECTORY) + c.keys, {"OS2_FAULTS=DosMkDir@C:\\KRYX:1=5"});
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_TRUE(box_shows(r, "Cannot create directory KRYX -- you do not have the right"));
        EXPECT_EQ(reached_transfer(r), c.went_on);
        if (c.went_on)
            expect_next_disk_prompt(r, SHEET_TRANSFER, SHEET_NEXT_DISK);
        EXPECT_EQ(exists("C:\\KRYX"), c.went_on);
    }
}

/* The installed copy's directory is proposed for standard and server types, not for nodes. */
TEST_F(TargetRuns, ExistingDirectoryIsProposed) {
    /* A directory the 50-column field cannot show whole is not proposed cut short. */
    const std::string deep = "AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF";
    struct Case {
        const char* keys;
        const char* server_dir; /* start from C:\SERVER when set */
        std::string copy;
        const char* field;
    } cases[] = {
        {"<Enter> <Enter> <Enter>", nullptr, "OLDKRYX", "\\OLDKRYX"},
        {"\"N\" <Enter> <Enter> <Enter>", nullptr, "OLDKRYX", "\\OLDKRYX"},
        {"<Enter> <Enter>", "SERVER", "OLDKRYX", "\\KRYX"},
        {"<Enter> <Enter> <Enter>", nullptr, deep, "\\KRYX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copy + " " + c.keys);
        fresh();
        installed_copy('C', c.copy);
        if (c.server_dir != nullptr)
            for (const char* f : {"INSTALL.EXE", "KRYX.EXE"})
                m_->put(std::string("C:\\SERVER\\") + f, "x");
        RunResult r = run(c.keys, {}, c.server_dir != nullptr ? c.server_dir : "");
        ASSERT_EQ(r.code, 125) << r.err;
        std::vector<Screen> screens = parse_screens(r.transcript);
        ASSERT_FALSE(screens.empty());
        const Screen& s = screens.back();
        int row = row_of(s, "C:");
        ASSERT_GE(row, 0) << s.text();
        EXPECT_EQ(cells_at(s, (size_t)row, 14, strlen(c.field) + 1), std::string(c.field) + " ")
            << s.text();
    }
}

/* Sets the last-write time of a host file. */
void set_mtime(const std::string& path, time_t t) {
    struct utimbuf times = {t, t};
    ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

/*
 * The hand-over program in the chosen directory: a newer one runs with
 * the product tag and the source as its inputs and Install waits for its
 * end; an older one is not run; one that is no program for this host is
 * shown in the error box and the run ends as a failure.
 */
TEST_F(TargetRuns, HandOverProgram) {
    struct Case {
        const char* name;
        bool host_program;
        time_t age;         /* seconds the hand-over program is older than INSTALL.EXE */
        const char* faults; /* fault rules of the run, or null */
        int code;
        int ran;         /* 1 ran, 0 did not, -1 does not matter */
        const char* box; /* the system message in the error box, or null */
    } cases[] = {
        {"newer", true, -86400, nullptr, 0, 1, nullptr},
        {"older", true, 86400, nullptr, 125, 0, nullptr},
        {"no host program", false, -86400, nullptr, 1, 0,
         "The file is not a program that this system can run."},
        {"no queue", true, -86400, "DosCreateQueue:1=332", 1, 0, "A queue of that name exists."},
        {"notice not read", true, -86400, "DosReadQueue:1=342", 1, -1, "The queue is empty."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        std::string program = c.host_program ? read_file(SESS_CHILD_BIN) : "MZ an OS/2 program";
        m_->put("C:\\KRYX\\KVCMSAF.VRL", program);
        time_t base = 1000000000;
        set_mtime(disk_ + "/INSTALL.EXE", base);
        set_mtime(m_->host("C:\\KRYX\\KVCMSAF.VRL"), base - c.age);
        std::vector<std::string> env = {"SESS_CHILD_SLEEP=1"};
        if (c.faults != nullptr)
            env.push_back(std::string("OS2_FAULTS=") + c.faults);
        RunResult r = run(std::string(TO_DIRECTORY) + "<Enter> <Enter>", env);
        EXPECT_EQ(r.code, c.code) << r.err;
        std::string out = read_file(m_->dir() + "/child.out");
        if (c.ran == 1) {
            EXPECT_EQ(out.substr(0, out.find("OS2_KEYS")),
                      "arg KRYX\narg A:\\\nOS2_PROGRAM=C:\\KRYX\\KVCMSAF.VRL\n");
        } else if (c.ran == 0) {
            EXPECT_EQ(out, "");
        }
        /* Only an older program lets the run go on to the warning and the transfer. */
        bool went_on = c.age > 0;
        EXPECT_EQ(box_shows(r, "The directory you specified, C:\\KRYX, has files in it."), went_on);
        EXPECT_EQ(reached_transfer(r), went_on);
        if (went_on)
            expect_next_disk_prompt(r, SHEET_TRANSFER, SHEET_NEXT_DISK);
        if (c.box != nullptr) {
            EXPECT_TRUE(box_shows(r, c.box)) << c.box;
        }
    }
}

} // namespace

namespace {

/* The application tags (items of type 9) of a settings file, in file order. */
std::vector<std::string> settings_tags(const std::string& file) {
    std::vector<std::string> tags;
    for (size_t at = 0; at + 4 <= file.size();) {
        unsigned type = (unsigned char)file[at] | (unsigned char)file[at + 1] << 8;
        size_t length = (unsigned char)file[at + 2] | (unsigned char)file[at + 3] << 8;
        if (type == 9)
            tags.push_back(file.substr(at + 4, length < 4 ? length : 4));
        at += 4 + length;
    }
    return tags;
}

/*
 * A standard installation beside the other product's settings file (7:
 * the spreadsheet beside the graphics program, 2: the reverse, moved on
 * from 1 and 15): once the whole set is transferred, the product's
 * entries join that file, which is written before the templates are
 * transferred. The file is the other set's own, as mkdisks makes it.
 */
TEST_F(TargetRuns, ProductJoinsTheOtherProductsSettingsFile) {
    struct Case {
        const char* name;
        const char* other; /* the mkdisks product whose settings file is in the directory */
        std::vector<std::string> disk;
        std::vector<std::string> labels; /* of the disks after the start disk */
        const char* dir;
        const char* templates; /* the heading of the step after the settings update */
        std::string had, joined;
    } cases[] = {
        {"spreadsheet beside graphics (7)",
         "vtl",
         {"INSTALL.EXE", "KRYX.V!0"},
         {"SYSTEM 1", "SYSTEM 2", "SYSTEM 3", "SYSTEM 4"},
         "C:\\KRYX",
         "Transferring the Kryx Template Files",
         "ZLKN",
         "KRYX"},
        {"graphics beside spreadsheet (2)",
         "kryx",
         {"INSTALL.EXE", "VTL.EXE", "VTL.V!0"},
         {"SYSTEM 1", "SYSTEM 2", "SYMBOLS 1", "SYMBOLS 2", "SYMBOLS 3"},
         "C:\\VTL",
         "Transferring the Vistrel Template Files",
         "KRYX",
         "ZLKN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        diskette(c.disk);
        std::string work = m_->dir() + "/..";
        write_file(work + "/INSTALL.EXE", "a stand-in for the installer");
        RunResult made = run_program({MKDISKS_BIN, "--product", c.other, "--format", "1.44",
                                      "--out", work + "/set", "--files", work + "/files",
                                      "--installer", work + "/INSTALL.EXE"},
                                     {}, "", work);
        ASSERT_EQ(made.code, 0) << made.err;
        std::string earlier = read_file(work + "/files/KRYX.SET");
        std::vector<std::string> before = settings_tags(earlier);
        ASSERT_FALSE(before.empty());
        ASSERT_EQ(before.front(), c.had);
        ASSERT_EQ(std::find(before.begin(), before.end(), c.joined), before.end());
        m_->put(std::string(c.dir) + "\\KRYX.SET", earlier);

        /* Edition, introduction, drive, directory, the warning; the disks; the transfer's end. */
        std::string keys = "<Enter> <Enter> <Enter> <Enter> <Enter> ";
        for (size_t i = 0; i < c.labels.size(); i++) {
            std::string n = std::to_string(i + 1);
            m_->insert(m_->disk("disk" + n, {"D" + n + ".DAT"}, c.labels[i]));
            keys += "<insert A: " + n + "> <Enter> ";
        }
        m_->insert(disk_);
        /* The file names the other product's directories, which were never made: the
         * work directories are asked for. */
        RunResult r = run(keys + "<Enter> <Enter> <Enter> <Enter> <Enter>");
        EXPECT_EQ(r.code, 125) << r.err;
        std::string last = last_screen_words(r);
        EXPECT_NE(last.find(c.templates), std::string::npos) << last;
        std::string n = std::to_string(c.labels.size());
        EXPECT_TRUE(
            std::filesystem::is_regular_file(m_->host(std::string(c.dir) + "\\D" + n + ".DAT")));
        std::vector<std::string> after =
            settings_tags(read_file(m_->host(std::string(c.dir) + "\\KRYX.SET")));
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(after.front(), c.had);
        std::string listed;
        for (const std::string& t : after)
            listed += t + " ";
        EXPECT_NE(std::find(after.begin(), after.end(), c.joined), after.end()) << listed;
    }
}

} // namespace
