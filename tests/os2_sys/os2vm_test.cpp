/* os2vm new, insert, eject, run and list, run as the tool itself. */
#include "sys_fixture.h"

#include "machine.h"
#include "new_machine.h"
#include "fat/fat_image.h"
#include "os2.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

// Runs the os2vm program as a child process and judges it by exit status, output and the files it
// leaves. Cases make a machine folder with new_machine or the new command, act on it with further
// commands, then read machine.toml back through os2::machine_load or look at host files and disk
// images directly. The run cases start a probe program or a small script, whose printed lines show
// what reached it. Cases keep their folders apart; the one that switches this process to another
// machine with os2::machine_use switches back before it goes on.
RunResult os2vm(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    args.insert(args.begin(), OS2VM_BIN);
    return sys_run(args, env);
}

/* A new machine in a fresh folder, made by os2vm new with options. */
std::string new_machine(const std::vector<std::string>& options = {}) {
    std::string dir = sys_temp_dir("vm") + "/machine";
    std::vector<std::string> args{"new", dir};
    args.insert(args.end(), options.begin(), options.end());
    RunResult r = os2vm(args);
    // EXPECT and not ASSERT, because a fatal gtest assertion can only stand in a function that
    // returns void. A failed new is therefore reported while the caller goes on with a path that
    // may not exist.
    EXPECT_EQ(r.status, 0) << r.err;
    return dir;
}

/* The lines of a CR LF text; false when a line ends otherwise. */
bool crlf_lines(const std::string& text, std::vector<std::string>& lines) {
    // "A\r\nB\r\n" gives A and B; "A\r\nB" fails because B has no ending. Lines found before a
    // failure stay in the vector, and an empty text succeeds with no lines.
    size_t pos = 0;
    while (pos < text.size()) {
        size_t cr = text.find("\r\n", pos);
        if (cr == std::string::npos)
            return false;
        std::string line = text.substr(pos, cr - pos);
        // A piece may still hold a lone CR or LF: in "A\nB\r\n" the first CR LF comes after B, so
        // the piece is "A\nB" and the text is refused.
        if (line.find_first_of("\r\n") != std::string::npos)
            return false;
        lines.push_back(line);
        pos = cr + 2;
    }
    return true;
}

// Compares whole lines, so a longer line that merely contains the wanted text does not count, and
// case and spaces matter.
bool has(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line)
            return true;
    return false;
}

} // namespace

TEST(Os2vmNew, DefaultMachineLoadsWithItsDrivesAndSystemFiles) {
    std::string dir = new_machine();
    os2::MachineConfig cfg;
    std::string err;
    ASSERT_TRUE(os2::machine_load(dir, cfg, err)) << err;
    EXPECT_EQ(cfg.version_major, 20);
    EXPECT_EQ(cfg.version_minor, 0);
    EXPECT_EQ(cfg.boot, 'C');
    EXPECT_EQ(cfg.country, 1);
    EXPECT_EQ(cfg.codepages, (std::vector<int>{850, 437}));
    EXPECT_EQ(cfg.display, "VGA");
    EXPECT_EQ(cfg.rows, 25);
    EXPECT_EQ(cfg.cols, 80);
    EXPECT_TRUE(cfg.modules.empty());
    // Drives are indexed by letter from A, so 0 is A: and 2 is C:.
    const os2::DriveConfig& c = cfg.drives[2];
    EXPECT_EQ(c.kind, os2::DriveKind::Fixed);
    // 200 * 1024 * 1024 bytes.
    EXPECT_EQ(c.capacity, 209715200u);
    EXPECT_EQ(c.cluster, 2048u);
    const os2::DriveConfig& a = cfg.drives[0];
    EXPECT_EQ(a.kind, os2::DriveKind::Floppy);
    // 2847 sectors of 512 bytes, which is 33 sectors less than the 1474560 bytes of a whole 1.44
    // MB image.
    EXPECT_EQ(a.capacity, 1457664u);
    EXPECT_EQ(a.cluster, 512u);
    EXPECT_TRUE(a.disks.empty());
    // An index into disks when a disk is in the drive; -1 stands for an empty drive.
    EXPECT_EQ(a.inserted, -1);
    bool path = false, dpath = false;
    for (const auto& [name, value] : cfg.env) {
        // The environment is a list of pairs, so it is searched through. In PATH the OS2 directory
        // must come first (position 0); in DPATH the SYSTEM directory may stand at any place.
        path = path || (name == "PATH" && value.find("C:\\OS2;") == 0);
        dpath = dpath || (name == "DPATH" && value.find("C:\\OS2\\SYSTEM;") != std::string::npos);
    }
    EXPECT_TRUE(path && dpath);
    for (const char* f : {"drives/C/CONFIG.SYS", "drives/C/OS2/KEYBOARD.DCP",
                          "drives/C/OS2/VIOTBL.DCP", "drives/C/OS2/INSTALL/SYSLEVEL.OS2",
                          "drives/C/OS2/SYSTEM/OSO001.MSG", "drives/C/OS2/SYSTEM/OSO001H.MSG"})
        EXPECT_TRUE(fs::is_regular_file(dir + "/" + f)) << f;
    for (const char* d : {"drives/C/OS2/DLL", "drives/C/OS2/SYSTEM"}) {
        EXPECT_TRUE(fs::is_directory(dir + "/" + d)) << d;
    }
    EXPECT_FALSE(fs::exists(dir + "/drives/C/STARTUP.CMD"));
}

TEST(Os2vmNew, ConfigSysIsAnOs2ConfigurationInCrLfLines) {
    std::string dir = new_machine();
    std::vector<std::string> lines;
    // Fatal, since the checks below would only repeat the failure on a partial list of lines.
    ASSERT_TRUE(crlf_lines(sys_read_file(dir + "/drives/C/CONFIG.SYS"), lines));
    for (const char* l :
         {"PROTSHELL=C:\\OS2\\PMSHELL.EXE", "LIBPATH=.;C:\\OS2\\DLL;C:\\OS2\\MDOS;C:\\;",
          "CODEPAGE=850,437", "DEVINFO=KBD,US,C:\\OS2\\KEYBOARD.DCP",
          "DEVINFO=SCR,VGA,C:\\OS2\\VIOTBL.DCP", "COUNTRY=001,C:\\OS2\\SYSTEM\\COUNTRY.SYS",
          "PROTECTONLY=NO", "RMSIZE=640", "BUFFERS=30", "IOPL=YES", "THREADS=256"})
        EXPECT_TRUE(has(lines, l)) << l;
    int sets = 0, devices = 0, libpaths = 0;
    for (const std::string& l : lines) {
        // rfind with start 0 can match at position 0 only, which makes it a prefix test. The bool
        // result adds 1 or 0 to the count.
        sets += l.rfind("SET ", 0) == 0;
        devices += l.rfind("DEVICE=", 0) == 0;
        // Counted without the "=", so that a second line starting with LIBPATH in another form is
        // noticed too.
        libpaths += l.rfind("LIBPATH", 0) == 0;
    }
    EXPECT_EQ(libpaths, 1);
    EXPECT_GE(sets, 6);
    EXPECT_GE(devices, 5);
    // For these statements only the presence of a line is asked for, so their values can change
    // without touching this case.
    bool ifs = false, diskcache = false, memman = false, shell = false;
    for (const std::string& l : lines) {
        ifs = ifs || l.rfind("IFS=", 0) == 0;
        diskcache = diskcache || l.rfind("DISKCACHE=", 0) == 0;
        memman = memman || l.rfind("MEMMAN=", 0) == 0;
        shell = shell || l.rfind("SHELL=", 0) == 0;
    }
    EXPECT_TRUE(ifs && diskcache && memman && shell);
}

TEST(Os2vmNew, OptionsReachMachineTomlAndConfigSys) {
    // Each row gives the options and the full set of values expected in machine.toml, so a setting
    // that an option should leave alone is checked against its default as well.
    struct {
        std::vector<std::string> options;
        int major, minor, country;
        // The order counts, as the vectors are compared element by element. Country 47 alone gives
        // 850, 865; country 49 with --codepage 437 gives 437, 850, so the page asked for moves to
        // the front and another follows it.
        std::vector<int> codepages;
        const char* display;
        int rows, cols;
        // Only lines that the row's options change. Version 10.10 has no MDOS directory in
        // LIBPATH, display mono is written as EGA in DEVINFO, and country 47 is padded to 047 in
        // COUNTRY.
        std::vector<std::string> config_lines;
    } cases[] = {
        {{"--version", "10.10"},
         10,
         10,
         1,
         {850, 437},
         "VGA",
         25,
         80,
         {"LIBPATH=.;C:\\OS2\\DLL;C:\\;"}},
        {{"--version", "20.10", "--display", "mono", "--rows", "124", "--cols", "132"},
         20,
         10,
         1,
         {850, 437},
         "MONO",
         124,
         132,
         {"DEVINFO=SCR,EGA,C:\\OS2\\VIOTBL.DCP"}},
        {{"--country", "47"},
         20,
         0,
         47,
         {850, 865},
         "VGA",
         25,
         80,
         {"CODEPAGE=850,865", "DEVINFO=KBD,NO,C:\\OS2\\KEYBOARD.DCP",
          "COUNTRY=047,C:\\OS2\\SYSTEM\\COUNTRY.SYS"}},
        {{"--country", "49", "--codepage", "437"},
         20,
         0,
         49,
         {437, 850},
         "VGA",
         25,
         80,
         {"CODEPAGE=437,850", "DEVINFO=KBD,GR,C:\\OS2\\KEYBOARD.DCP"}},
        {{"--country", "81", "--codepage", "932", "--display", "CGA"},
         20,
         0,
         81,
         {932, 437},
         "CGA",
         25,
         80,
         {"CODEPAGE=932,437", "DEVINFO=SCR,CGA,C:\\OS2\\VIOTBL.DCP"}},
    };
    for (const auto& c : cases) {
        // A machine of its own for each row, so no setting carries over from the row before.
        std::string dir = new_machine(c.options);
        os2::MachineConfig cfg;
        std::string err;
        ASSERT_TRUE(os2::machine_load(dir, cfg, err)) << err;
        EXPECT_EQ(cfg.version_major, c.major);
        EXPECT_EQ(cfg.version_minor, c.minor);
        EXPECT_EQ(cfg.country, c.country);
        EXPECT_EQ(cfg.codepages, c.codepages);
        EXPECT_EQ(cfg.display, c.display);
        EXPECT_EQ(cfg.rows, c.rows);
        EXPECT_EQ(cfg.cols, c.cols);
        std::vector<std::string> lines;
        ASSERT_TRUE(crlf_lines(sys_read_file(dir + "/drives/C/CONFIG.SYS"), lines));
        for (const std::string& l : c.config_lines) {
            EXPECT_TRUE(has(lines, l)) << l;
        }
    }
}

TEST(Os2vmNew, SyslevelHasHeaderAndLevelAtOffset47) {
    struct {
        std::vector<std::string> options;
        // The level as five digits: 6054 is padded to 06054, 12345 fills the field as it is, and
        // 06055 is written when no option is given.
        const char* level;
    } cases[] = {
        {{}, "06055"}, {{"--syslevel", "6054"}, "06054"}, {{"--syslevel", "12345"}, "12345"}};
    for (const auto& c : cases) {
        std::string dir = new_machine(c.options);
        std::string s = sys_read_file(dir + "/drives/C/OS2/INSTALL/SYSLEVEL.OS2");
        // Must stop the case when the file is short, because substr throws when its start lies
        // beyond the end of the string.
        ASSERT_GE(s.size(), 149u);
        // Two FF bytes and eight letters make the ten bytes compared. The S ends the hex escape
        // before it, as it is not a hex digit.
        EXPECT_EQ(s.substr(0, 10), std::string("\xFF\xFFSYSLEVEL"));
        EXPECT_EQ(s.substr(47, 5), c.level);
    }
}

TEST(Os2vmNew, BadOptionsAndExistingFoldersFail) {
    std::string base = sys_temp_dir("vmbad");
    // Each row has one fault: no folder, an unknown version, a country that is no number, an
    // unknown code page, display or option, a missing value, or a number out of range. 125 rows is
    // just above the 124 that the options case accepts.
    const std::vector<std::vector<std::string>> bad = {
        {"new"},
        {"new", base + "/m", "--version", "2.0"},
        {"new", base + "/m", "--version", "30.00"},
        {"new", base + "/m", "--country", "x"},
        {"new", base + "/m", "--codepage", "1252"},
        {"new", base + "/m", "--display", "XGA"},
        {"new", base + "/m", "--rows"},
        {"new", base + "/m", "--rows", "125"},
        {"new", base + "/m", "--frobnicate", "1"},
    };
    /* A wrong command line is a usage error: exit code 2. */
    for (const auto& args : bad) {
        RunResult r = os2vm(args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_FALSE(r.err.empty());
        // The command line has to be refused before anything is made. The rows share this path, so
        // a folder left by one would also show up in those after it.
        EXPECT_FALSE(fs::exists(base + "/m")) << args.back();
    }
    // A folder with something in it is refused with 1, not 2: the command line is right but the
    // work cannot be done. What was in the folder must survive, and no machine.toml may appear
    // beside it.
    fs::create_directories(base + "/full");
    std::ofstream(base + "/full/keep.txt") << "mine";
    RunResult r = os2vm({"new", base + "/full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(sys_read_file(base + "/full/keep.txt"), "mine");
    EXPECT_FALSE(fs::exists(base + "/full/machine.toml"));
    // A folder that exists but is empty is accepted as the place for a new machine.
    fs::create_directories(base + "/empty");
    EXPECT_EQ(os2vm({"new", base + "/empty"}).status, 0);
    EXPECT_TRUE(fs::exists(base + "/empty/machine.toml"));
    // Neither the refused nor the successful runs may leave an entry with ".new-" in its name
    // beside the target folders.
    for (const auto& e : fs::directory_iterator(base)) {
        EXPECT_EQ(e.path().filename().string().find(".new-"), std::string::npos) << e.path();
    }
}

TEST(Os2vmInsertEject, RoundTripThroughMachineToml) {
    std::string dir = new_machine();
    std::string disks = sys_temp_dir("disks");
    fs::create_directories(disks + "/disk1");
    std::ofstream(disks + "/disk2.img") << std::string(1474560, '\0');
    // The steps run in order on one machine, each starting from the state the one before left.
    // count is the number of disks in the changer after the step, and inserted the index of the
    // one in the drive. A failing step therefore repeats the values of the step before it, and
    // eject empties the drive but keeps both disks in the changer.
    struct Step {
        std::vector<std::string> args;
        int status;
        size_t count;
        int inserted;
    } steps[] = {
        {{"insert", dir, "A:", disks + "/disk1"}, 0, 1, 0},
        {{"insert", dir, "a", disks + "/disk2.img"}, 0, 2, 1},
        {{"insert", dir, "A:", disks + "/./disk1"}, 0, 2, 0}, /* already in the changer */
        {{"eject", dir, "A:"}, 0, 2, -1},
        {{"insert", dir, "A:", disks + "/missing"}, 1, 2, -1},
        {{"insert", dir, "C:", disks + "/disk1"}, 1, 2, -1},
        {{"eject", dir, "B:"}, 1, 2, -1},
        {{"insert", dir, "A:"}, 2, 2, -1}, /* a usage error */
        {{"insert", dir, "A:", disks + "/disk2.img"}, 0, 2, 1},
    };
    for (const Step& s : steps) {
        RunResult r = os2vm(s.args);
        EXPECT_EQ(r.status, s.status) << s.args[0] << " " << s.args.back() << ": " << r.err;
        os2::MachineConfig cfg;
        std::string err;
        // Loaded afresh from disk after each step, so what is checked is what the command saved.
        ASSERT_TRUE(os2::machine_load(dir, cfg, err)) << err;
        // Fatal, because the checks after the loop index disks[0] and disks[1] and rely on this
        // count.
        ASSERT_EQ(cfg.drives[0].disks.size(), s.count) << s.args.back();
        EXPECT_EQ(cfg.drives[0].inserted, s.inserted) << s.args.back();
    }
    os2::MachineConfig cfg;
    std::string err;
    ASSERT_TRUE(os2::machine_load(dir, cfg, err));
    // Asks whether both paths lead to the same file or folder, so the spelling of the stored path
    // does not matter.
    EXPECT_TRUE(fs::equivalent(cfg.drives[0].disks[0], disks + "/disk1"));
    EXPECT_TRUE(fs::equivalent(cfg.drives[0].disks[1], disks + "/disk2.img"));
}

TEST(Os2vmInsertEject, DiskPathThatIsNotUtf8IsRefused) {
    std::string dir = new_machine();
    std::string disks = sys_temp_dir("disks");
    std::string before = sys_read_file(dir + "/machine.toml");
    // Three ways to be malformed: FF occurs nowhere in UTF-8, C3 needs a continuation byte after
    // it, and ED A0 80 would encode the surrogate D800, which UTF-8 excludes.
    for (const char* name : {"/disk\xff", "/caf\xC3", "/\xED\xA0\x80"}) {
        // The folder really exists, so the refusal can only come from the bytes of its name and
        // not from a missing disk.
        fs::create_directories(disks + name);
        RunResult r = os2vm({"insert", dir, "A:", disks + name});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("not UTF-8"), std::string::npos) << r.err;
        // The whole file is compared, so a refused insert may not even rewrite it in another form.
        EXPECT_EQ(sys_read_file(dir + "/machine.toml"), before);
    }
    // C3 A9 is a complete two-byte sequence, so names outside ASCII are accepted as long as they
    // are well formed.
    fs::create_directories(disks + "/caf\xC3\xA9");
    EXPECT_EQ(os2vm({"insert", dir, "A:", disks + "/caf\xC3\xA9"}).status, 0);
    os2::MachineConfig cfg;
    std::string err;
    ASSERT_TRUE(os2::machine_load(dir, cfg, err)) << err;
    ASSERT_EQ(cfg.drives[0].disks.size(), 1u);
    EXPECT_EQ(cfg.drives[0].disks[0], disks + "/caf\xC3\xA9");
}

TEST(Os2vmRun, PassesMachineProgramDirectoryAndWords) {
    std::string dir = new_machine();
    fs::create_directories(dir + "/drives/C/APPS");
    // Stored in small letters while the rows ask for PROBE.EXE and Probe.exe, so finding it
    // depends on a lookup that ignores case.
    fs::copy_file(SYS_PROBE_BIN, dir + "/drives/C/APPS/probe.exe");
    struct {
        std::vector<std::string> args;
        const char* program; /* as given, drive letter in capitals and "\" separators */
        // What the probe prints for OS2_CWD: the directory given with --cwd, or "(unset)" without
        // it. curdir is the directory the program really starts in, which without --cwd is that of
        // the program.
        const char* cwd;
        const char* curdir;
    } cases[] = {
        {{"run", dir, "C:\\APPS\\PROBE.EXE", "MONO", "two words"},
         "C:\\APPS\\PROBE.EXE",
         "(unset)",
         "C:\\APPS"},
        {{"run", dir, "--cwd", "c:\\", "c:/apps/Probe.exe", "MONO", "two words"},
         "C:\\apps\\Probe.exe",
         "C:\\",
         "C:\\"},
    };
    for (const auto& c : cases) {
        // A value inherited from the caller must not reach the program. The first row expects
        // "(unset)", so it fails if A:\STALE is passed on.
        RunResult r = os2vm(c.args, {"OS2_CWD=A:\\STALE"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string machine = fs::absolute(dir).lexically_normal().string();
        for (const std::string& line :
             {"machine=" + machine, std::string("program=") + c.program,
              std::string("argv0=") + c.program, std::string("cwd=") + c.cwd,
              std::string("arg=MONO"), std::string("arg=two words"),
              std::string("block.program=") + c.program,
              std::string("block.cmdline=") + c.program + "|MONO two words",
              std::string("curdir=") + c.curdir}) {
            // The newlines on both sides make this a whole-line match, and the one put in front of
            // the output lets the first line match too. The arg lines show that "two words" stays
            // one argument, while block.cmdline joins the words with spaces.
            EXPECT_NE(("\n" + r.out).find("\n" + line + "\n"), std::string::npos)
                << line << " missing in\n"
                << r.out << r.err;
        }
    }
}

/* Copies a host file onto an OS/2 path of the machine now in use. */
static void put_through_layer(const std::string& host, const char* os2path) {
    std::string data = sys_read_file(host);
    HFILE hf = 0;
    USHORT action = 0;
    // FILE_CREATE makes a missing file and FILE_TRUNCATE empties one that exists. A failed
    // assertion here leaves only this helper; the calling test goes on.
    ASSERT_EQ(DosOpen(os2path, &hf, &action, 0, FILE_NORMAL, FILE_CREATE | FILE_TRUNCATE,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, 0),
              NO_ERROR);
    // DosWrite takes its count as a 16-bit USHORT, so the data goes in pieces of at most 32768
    // bytes: 70000 bytes become 32768, 32768 and 4464.
    for (size_t off = 0; off < data.size(); off += 32768) {
        USHORT n = static_cast<USHORT>(std::min<size_t>(32768, data.size() - off));
        USHORT wrote = 0;
        ASSERT_EQ(DosWrite(hf, data.data() + off, n, &wrote), NO_ERROR);
        // DosWrite can succeed with fewer bytes than asked for, so the count is checked apart from
        // the return code.
        ASSERT_EQ(wrote, n);
    }
    ASSERT_EQ(DosClose(hf), NO_ERROR);
}

TEST(Os2vmRun, ProgramOnADiskImageRunsFromMemory) {
    std::string dir = new_machine();
    std::string image = sys_temp_dir("image") + "/disk.img";
    ASSERT_EQ(fat::fat_format(image, fat::fat_layout_fat16(64), "INSTALL", 1234), NO_ERROR);
    ASSERT_EQ(os2vm({"insert", dir, "A:", image}).status, 0);
    {
        /* The test writes the programs onto the image: it is marked writable. */
        os2::MachineConfig cfg;
        std::string err;
        ASSERT_TRUE(os2::machine_load(dir, cfg, err)) << err;
        // writable is a list of disks, so copying the changer's list marks the image just
        // inserted. It is saved before machine_use, so that the machine taken into use carries the
        // mark.
        cfg.drives[0].writable = cfg.drives[0].disks;
        ASSERT_TRUE(os2::machine_save(cfg, err)) << err;
    }
    os2::machine_use(dir);
    put_through_layer(SYS_PROBE_BIN, "A:\\PROBE.EXE");
    // A text file under a program's name, for the check below that the content decides and not the
    // extension.
    put_through_layer(dir + "/drives/C/CONFIG.SYS", "A:\\TEXT.EXE");
    // Puts the fixture's machine back, so that later cases in this process do not work on this
    // one.
    os2::machine_use(sys_machine_dir());
    RunResult r = os2vm({"run", dir, "A:\\PROBE.EXE", "MONO"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line :
         {"program=A:\\PROBE.EXE", "arg=MONO", "curdir=A:\\", "block.cmdline=A:\\PROBE.EXE|MONO"}) {
        EXPECT_NE(("\n" + r.out).find(std::string("\n") + line + "\n"), std::string::npos)
            << line << " missing in\n"
            << r.out;
    }
    r = os2vm({"run", dir, "A:\\TEXT.EXE"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not a program this host can run"), std::string::npos) << r.err;
    // On an image a missing program is reported as unreadable, whereas a drive kept as a host
    // folder says that it does not exist.
    r = os2vm({"run", dir, "A:\\MISSING.EXE"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read A:\\MISSING.EXE"), std::string::npos) << r.err;
}

/* A program that an OS/2 program copied (a server's INSTALL.EXE) has lost its
 * execute bit: it is told by its content and still runs. */
TEST(Os2vmRun, ProgramWithoutItsExecuteBitRunsByItsContent) {
    std::string dir = new_machine();
    fs::copy_file(SYS_PROBE_BIN, dir + "/drives/C/PROBE.EXE");
    // The copy may carry the execute bit of the probe, so it is taken away explicitly.
    chmod((dir + "/drives/C/PROBE.EXE").c_str(), 0644);
    RunResult r = os2vm({"run", dir, "C:\\PROBE.EXE", "MONO"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(("\n" + r.out).find("\nprogram=C:\\PROBE.EXE\n"), std::string::npos) << r.out;
    EXPECT_NE(("\n" + r.out).find("\narg=MONO\n"), std::string::npos) << r.out;
}

TEST(Os2vmRun, ProgramsThatCannotRunFailClearly) {
    std::string dir = new_machine();
    std::ofstream(dir + "/drives/C/TEXT.EXE") << "just text\n";
    // With the execute bit set, only the content can be the reason for the refusal.
    chmod((dir + "/drives/C/TEXT.EXE").c_str(), 0755);
    // Just the four bytes that begin an ELF file, with nothing after them. The literal is split
    // because E is a hex digit and would otherwise be read as part of the \x7f escape.
    std::ofstream(dir + "/drives/C/PLAIN.EXE") << "\x7f"
                                                  "ELF";
    /* A wrong command line is a usage error (2); a program that cannot run, 1. */
    struct {
        std::vector<std::string> args;
        const char* says;
        // Rows that leave the status out expect 1; the usage errors name 2.
        int status = 1;
    } cases[] = {
        {{"run", dir, "C:\\TEXT.EXE"}, "not a program this host can run"},
        {{"run", dir, "C:\\PLAIN.EXE"}, "not a program this host can run"},
        {{"run", dir, "C:\\MISSING.EXE"}, "does not exist"},
        {{"run", dir, "A:\\INSTALL.EXE"}, "no disk"},
        {{"run", dir, "Q:\\X.EXE"}, "no drive Q:"},
        {{"run", dir, "PROGRAM.EXE"}, "not a full OS/2 path"},
        {{"run", dir + "/nothing", "C:\\X.EXE"}, "machine.toml"},
        {{"run", dir, "--cwd", "nowhere", "C:\\TEXT.EXE"}, "--cwd", 2},
        {{"run", dir, "--cwd"}, "--cwd needs", 2},
        {{"run", dir, "--changes-out"}, "--changes-out needs", 2},
        {{"run", dir, "--chnages", "C:\\TEXT.EXE"}, "unknown option '--chnages'", 2},
        {{"run", dir}, "usage", 2},
    };
    for (const auto& c : cases) {
        RunResult r = os2vm(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back();
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args.back() << ": " << r.err;
    }
}

TEST(Os2vmList, ShowsSettingsDrivesFilesAndChanger) {
    std::string dir = new_machine();
    std::string disks = sys_temp_dir("listdisks");
    fs::create_directories(disks + "/kryx-1");
    // For a disk that is a host folder, the text of .label is its label. The listing shows that
    // label but not the file itself, as the last check confirms.
    std::ofstream(disks + "/kryx-1/.label") << "INSTALL\n";
    std::ofstream(disks + "/kryx-1/INSTALL.EXE") << "12345";
    fs::create_directories(disks + "/kryx-2");
    std::ofstream(disks + "/kryx-2/.label") << "SYSTEM 1\n";
    // kryx-2 goes in first and becomes disk 0; kryx-1 becomes disk 1 and is the one left in the
    // drive.
    ASSERT_EQ(os2vm({"insert", dir, "A:", disks + "/kryx-2"}).status, 0);
    ASSERT_EQ(os2vm({"insert", dir, "A:", disks + "/kryx-1"}).status, 0);
    RunResult r = os2vm({"list", dir});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* text : {"version 20.00", "boot drive C:", "display VGA 80x25", "850 437",
                             "drive C: fixed, capacity 209715200", "CONFIG.SYS", "OS2\\",
                             "SYSLEVEL.OS2", "drive A: floppy, capacity 1457664", "label INSTALL",
                             "label SYSTEM 1", "INSTALL.EXE", "PATH=C:\\OS2;"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text << " missing in\n" << r.out;
    // The star marks the disk now in the drive. The other keeps two spaces in its place, so the
    // columns line up.
    size_t marked = r.out.find("* disk 1:");
    EXPECT_NE(marked, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  disk 0:"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(".label"), std::string::npos);
}

namespace {

/* Replaces every occurrence of `from` in a host file by `to` (same length). */
void patch_bytes(const std::string& path, const std::string& from, const std::string& to) {
    std::string bytes = sys_read_file(path);
    // An equal length keeps every later byte at its offset, which a disk image depends on.
    ASSERT_EQ(from.size(), to.size());
    size_t at = bytes.find(from);
    // Without this a text that is not there would leave the file as it was, and the test would
    // pass or fail for the wrong reason.
    ASSERT_NE(at, std::string::npos) << from;
    // The search goes on after the replacement, so it ends even when the new text contains the old
    // one.
    for (; at != std::string::npos; at = bytes.find(from, at + to.size()))
        bytes.replace(at, from.size(), to);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

/* os2vm list bounded in time: a walk without end fails the case, not the suite. */
RunResult list_bounded(const std::string& dir) {
    // timeout ends the program after 20 seconds and then exits with 124, so the caller's check for
    // status 0 fails.
    return sys_run({"/usr/bin/timeout", "20", OS2VM_BIN, "list", dir});
}

} // namespace

/* A tree that leads back into itself is listed once, whether through host
 * links or through an image directory that names its own cluster. */
TEST(Os2vmList, CyclesAreListedOnce) {
    std::string dir = new_machine();
    // Both links lead to the root of drive C: BACK1 from the root itself, UP from the OS2 folder
    // one level below.
    fs::create_symlink(".", dir + "/drives/C/BACK1");
    fs::create_symlink("..", dir + "/drives/C/OS2/UP");

    std::string img = sys_temp_dir("listloop") + "/loop.img";
    ASSERT_EQ(fat::fat_format(img, fat::fat_layout_144(), "LOOPS", 1), 0);
    {
        std::unique_ptr<fat::FatImage> fi;
        ASSERT_EQ(fat::FatImage::open(img, fi), 0);
        ASSERT_EQ(fi->mkdir("LOOP", {}), 0);
        ASSERT_EQ(fi->mkdir("LOOP\\SELF", {}), 0);
        fat::FatEntry loop, self;
        ASSERT_EQ(fi->stat("LOOP", loop), 0);
        ASSERT_EQ(fi->stat("LOOP\\SELF", self), 0);
        // If both directories had the same cluster, the change below would alter nothing and no
        // loop would come about.
        ASSERT_NE(loop.cluster, self.cluster);
        /* SELF's entry is made to name LOOP's cluster. */
        std::string raw = "SELF       ";
        std::string bytes = sys_read_file(img);
        // A directory entry holds its name as 11 bytes padded with spaces, so the search uses the
        // padded form and at is the start of the entry.
        size_t at = bytes.find(raw);
        ASSERT_NE(at, std::string::npos);
        // Bytes 26 and 27 of a FAT directory entry hold the first cluster, low byte first: cluster
        // 2 is written as 02 00. Opening SELF then shows the contents of LOOP, which include SELF
        // again.
        bytes[at + 26] = static_cast<char>(loop.cluster & 0xFF);
        bytes[at + 27] = static_cast<char>(loop.cluster >> 8);
        std::ofstream(img, std::ios::binary | std::ios::trunc) << bytes;
    }
    ASSERT_EQ(os2vm({"insert", dir, "A:", img}).status, 0);

    RunResult r = list_bounded(dir);
    ASSERT_EQ(r.status, 0) << r.err << r.out.substr(0, 2000);
    EXPECT_NE(r.out.find("BACK1\\ (listed already)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("UP\\ (listed already)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("SELF\\ (listed already)"), std::string::npos) << r.out;
    // Catches a walk that ends in time but repeats the tree many times before it stops.
    EXPECT_LT(r.out.size(), 20000u);
}

/* Labels and names from a disk reach the terminal with their control bytes escaped. */
TEST(Os2vmList, ControlBytesOfLabelsAreEscaped) {
    std::string dir = new_machine();
    std::string img = sys_temp_dir("listesc") + "/esc.img";
    ASSERT_EQ(fat::fat_format(img, fat::fat_layout_144(), "PLAIN", 1), 0);
    // The label field has 11 bytes and patch_bytes needs equal lengths. The count 11 takes the ten
    // bytes of the two escape sequences and one space of padding.
    patch_bytes(img, "PLAIN      ", std::string("\x1b[2J\x1b]0;X\x07  ", 11));
    ASSERT_EQ(os2vm({"insert", dir, "A:", img}).status, 0);
    {
        /* machine.toml may carry control characters too (as \u001b). */
        os2::MachineConfig cfg;
        std::string err;
        ASSERT_TRUE(os2::machine_load(dir, cfg, err)) << err;
        cfg.env.push_back({"COLOUR", "\x1b[31mred"});
        ASSERT_TRUE(os2::machine_save(cfg, err)) << err;
    }
    RunResult r = list_bounded(dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // The raw bytes must be gone and the visible four-character form \x1b must stand in their
    // place, for the label from the image as well as for the value from machine.toml.
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x07'), std::string::npos);
    EXPECT_NE(r.out.find("label \\x1b[2J\\x1b]0;X\\x07"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("COLOUR=\\x1b[31mred"), std::string::npos) << r.out;
}

/* The reader's form of a settings file sends no control byte of it to the terminal. */
TEST(Os2vmSettings, ControlBytesOfTheEnvironmentAreEscaped) {
    std::string path = sys_temp_dir("setesc") + "/KRYX.SET";
    // The lengths are given because the text holds NUL bytes, at which a string made from a plain
    // literal would stop. Names and values are NUL-terminated lists that belong together by
    // position, so PATH goes with C:\.
    std::string names = std::string("PATH\x1b[2J\0", 10) + std::string(1, '\0');
    std::string values = std::string("C:\\\x07\0", 5) + std::string(1, '\0');
    std::string bytes;
    // Each record is a type, a length and the data, both numbers as a low byte followed by a zero
    // high byte. The values record starts 16 00 06 00: type 22 with six bytes of data. This works
    // only while the data is shorter than 256 bytes.
    for (auto [type, data] : {std::pair<int, std::string>{21, names}, {22, values}}) {
        bytes += static_cast<char>(type);
        bytes += '\0';
        bytes += static_cast<char>(data.size());
        bytes += '\0';
        bytes += data;
    }
    std::ofstream(path, std::ios::binary) << bytes;
    RunResult r = os2vm({"settings", path});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x07'), std::string::npos) << r.out;
    // Read as plain text the line ends in C:\\x07: the path's own backslash is printed once, and
    // the next one begins the escape.
    EXPECT_NE(r.out.find("  PATH\\x1b[2J = C:\\\\x07\n"), std::string::npos) << r.out;
}

/* os2vm settings takes regular files only: a folder or a device is a clear error. */
TEST(Os2vmSettings, NonFilesAreRefused) {
    // /dev/zero can be opened and read but never ends, so a reader that did not check the kind of
    // file would run until timeout stops it.
    for (const std::string& path : {sys_temp_dir("setdir"), std::string("/dev/zero")}) {
        RunResult r = sys_run({"/usr/bin/timeout", "20", OS2VM_BIN, "settings", path});
        EXPECT_EQ(r.status, 1) << path;
        EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << path << ": " << r.err;
    }
}

namespace {

/* Removes a folder tree when it goes, also when a test fails. */
struct Tree {
    std::string dir;
    ~Tree() {
        // With an error code remove_all reports a failure instead of throwing, which must not
        // happen in a destructor. A folder that is already gone is no error either.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

/* The temporary files of machine.toml's writers left in a folder. */
size_t toml_leftovers(const std::string& dir) {
    size_t n = 0;
    // Only names that begin with ".machine.toml" count; machine.toml itself has no leading dot and
    // is left out.
    for (const auto& e : fs::directory_iterator(dir))
        n += e.path().filename().string().rfind(".machine.toml", 0) == 0;
    return n;
}

} // namespace

/* Many os2vm insert at once on one machine: each holds the machine
 * folder's lock for its read-modify-write and writes a temporary of its
 * own, so every disk is in the changer afterwards. */
TEST(Os2vmInsertEject, ConcurrentInsertsLoseNothing) {
    Tree t{sys_temp_dir("concurrent")};
    std::string dir = t.dir + "/machine";
    ASSERT_EQ(os2vm({"new", dir}).status, 0);
    const int count = 35;
    std::vector<pid_t> pids;
    // A set, because the order in which the processes get the lock is not fixed and only the
    // membership can be compared.
    std::set<std::string> disks;
    for (int i = 0; i < count; i++) {
        std::string disk = t.dir + "/disks/d" + std::to_string(i);
        fs::create_directories(disk);
        disks.insert(disk);
        // All the children are started before the first is waited for, so that their inserts
        // overlap.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            execl(OS2VM_BIN, "os2vm", "insert", dir.c_str(), "A:", disk.c_str(), nullptr);
            // Reached only when execl fails. _exit ends the child without running destructors, so
            // its copy of the Tree does not delete the folder the parent still uses; 127 then
            // shows up as a failed insert.
            _exit(127);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int st = 0;
        ASSERT_EQ(waitpid(pid, &st, 0), pid);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
    }
    os2::MachineConfig cfg;
    std::string err;
    ASSERT_TRUE(os2::machine_load(dir, cfg, err)) << err;
    std::set<std::string> found;
    for (const std::string& d : cfg.drives[0].disks)
        found.insert(fs::path(d).lexically_normal().string());
    // A lost update would leave a disk out of the found set, even though its insert had exited
    // with 0.
    EXPECT_EQ(found, disks);
    EXPECT_EQ(toml_leftovers(dir), 0u);
}

/* A machine folder copied with its disks (one inside it, one beside it)
 * runs the same once the original is gone: os2vm insert wrote both paths
 * relative to the folder. */
TEST(Os2vmInsertEject, ACopiedMachineRunsTheSame) {
    Tree t{sys_temp_dir("original")}, u{sys_temp_dir("copy")};
    std::string dir = t.dir + "/machine";
    ASSERT_EQ(os2vm({"new", dir}).status, 0);
    // The order here is the order of the disks list checked below: ../disks/beside first, then
    // disks/inside.
    for (const std::string& disk : {t.dir + "/disks/beside", dir + "/disks/inside"}) {
        fs::create_directories(disk);
        fs::copy_file(SYS_PROBE_BIN, disk + "/PROBE.EXE");
        ASSERT_EQ(os2vm({"insert", dir, "A:", disk}).status, 0);
    }
    std::string text = sys_read_file(dir + "/machine.toml");
    EXPECT_NE(text.find("disks = [ \"../disks/beside\", \"disks/inside\" ]"), std::string::npos)
        << text;
    // The whole tree is copied, not just the machine folder, so ../disks/beside still leads to a
    // disk from the new place.
    fs::copy(t.dir, u.dir + "/moved", fs::copy_options::recursive);
    // With the original gone, a path that still pointed there would make the insert or the run
    // fail instead of quietly using the old disk.
    fs::remove_all(t.dir);
    std::string moved = u.dir + "/moved/machine";
    // Taken in the other order than before, so that each insert has to change the disk in the
    // drive, and by a path that must be recognised as an entry already in the changer.
    for (const std::string& disk : {moved + "/disks/inside", u.dir + "/moved/disks/beside"}) {
        ASSERT_EQ(os2vm({"insert", moved, "A:", disk}).status, 0) << disk;
        RunResult r = os2vm({"run", moved, "A:\\PROBE.EXE", "MONO"});
        ASSERT_EQ(r.status, 0) << disk << ": " << r.err;
        EXPECT_NE(r.out.find("machine=" + moved + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("curdir=A:\\\n"), std::string::npos) << r.out;
    }
    os2::MachineConfig cfg;
    std::string err;
    ASSERT_TRUE(os2::machine_load(moved, cfg, err)) << err;
    EXPECT_EQ(cfg.drives[0].disks.size(), 2u); /* the same two disks, not new ones */
}

/* A program works in the host folder of the directory it starts in, so
 * that what it does by a relative host path stays on the machine; a
 * directory on a disk image has no host folder, and the boot drive's root
 * stands in. */
TEST(Os2vmRun, ProgramWorksInTheHostFolderOfItsStartingDirectory) {
    Tree t{sys_temp_dir("workdir")};
    std::string dir = t.dir + "/machine";
    ASSERT_EQ(os2vm({"new", dir}).status, 0);
    std::string disk = t.dir + "/disk", image = t.dir + "/disk.img";
    fs::create_directories(disk);
    fs::create_directories(dir + "/drives/C/APPS");
    std::string script = dir + "/drives/C/APPS/WHERE.SH";
    // Prints its working folder with links resolved, then creates HERE.TXT by a relative path, so
    // both the reported and the real place can be checked.
    std::ofstream(script) << "#!/bin/sh\npwd -P\n: > HERE.TXT\n";
    chmod(script.c_str(), 0755);
    ASSERT_EQ(fat::fat_format(image, fat::fat_layout_fat16(64), "IMAGE", 1), NO_ERROR);
    // pwd -P prints a path without symbolic links, so the expected one is made canonical too; a
    // linked temporary folder would otherwise make them differ.
    std::string c = fs::canonical(dir + "/drives/C").string();
    struct {
        const char* in_drive; /* "" none, "disk" or "image" */
        std::vector<std::string> options;
        std::string where;
    } cases[] = {
        {"", {}, c + "/APPS"},
        {"", {"--cwd", "C:\\"}, c},
        {"", {"--changes", "--cwd", "C:\\"}, c},
        {"disk", {"--cwd", "A:\\"}, fs::canonical(disk).string()},
        {"image", {"--cwd", "A:\\"}, c},
    };
    for (const auto& k : cases) {
        // Rows with an empty in_drive leave drive A: as it is; for the others the first letter
        // tells the folder from the image.
        if (*k.in_drive) {
            ASSERT_EQ(os2vm({"insert", dir, "A:", *k.in_drive == 'd' ? disk : image}).status, 0);
        }
        std::vector<std::string> args = {"run", dir};
        args.insert(args.end(), k.options.begin(), k.options.end());
        args.push_back("C:\\APPS\\WHERE.SH");
        // Several rows expect the same folder, so a HERE.TXT from an earlier row would satisfy the
        // check below. Removing a file that is not there is no error.
        fs::remove(k.where + "/HERE.TXT");
        RunResult r = os2vm(args);
        ASSERT_EQ(r.status, 0) << k.where << ": " << r.err;
        // Only the first line is compared, as more output may follow the script's. Without any
        // newline, npos + 1 wraps to 0 and the empty string fails the comparison.
        EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), k.where + "\n") << r.out;
        EXPECT_TRUE(fs::exists(k.where + "/HERE.TXT")) << k.where;
    }
}

/* Options come before the program; every word after it is the program's,
 * --help and os2vm's own options too. */
TEST(Os2vmRun, WordsAfterTheProgramAreTheProgramsOwn) {
    Tree t{sys_temp_dir("words")};
    std::string dir = t.dir + "/machine";
    ASSERT_EQ(os2vm({"new", dir}).status, 0);
    fs::copy_file(SYS_PROBE_BIN, dir + "/drives/C/PROBE.EXE");
    RunResult r = os2vm({"run", dir, "C:\\PROBE.EXE", "--help", "--changes", "-h", "--cwd"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line : {"arg=--help\n", "arg=--changes\n", "arg=-h\n", "arg=--cwd\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << " missing in\n" << r.out;
    // The --changes given here stands after the program, so it must not make os2vm add its own
    // report of created files.
    EXPECT_EQ(r.out.find("created"), std::string::npos) << r.out;
    r = os2vm({"run", dir, "--", "C:\\PROBE.EXE", "-h"}); /* "--" ends os2vm's options */
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("arg=-h\n"), std::string::npos) << r.out;
    // Help asked for before the program belongs to os2vm, with or without a machine folder. The
    // output must begin with the usage text, so the probe was not started, and nothing may go to
    // the error stream.
    for (const std::vector<std::string>& help :
         {std::vector<std::string>{"run", "--help"}, {"run", dir, "-h", "C:\\PROBE.EXE"}}) {
        r = os2vm(help);
        EXPECT_EQ(r.status, 0) << help.back();
        EXPECT_EQ(r.out.rfind("Usage: os2vm run DIR", 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
}
