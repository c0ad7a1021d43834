/*
 * Headless runs of the transfer step (transfer_driver) on machines with
 * small disk sets made here: the insert-disk prompt with the right, a
 * wrong, an unlabelled and a lower-case disk, Esc, F1 and F3; diskettes
 * of a format the set is not made for; a read failing or the disk changed
 * in the middle of a copy, retried or quit; the user dictionary; the node
 * personal files by install type; and the full Kryx set of mkdisks,
 * every installed file compared with its source.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <vector>

#include "copy_fixture.h"
#include "run_util.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

/* The host extended attribute key of a file ("" when missing). */
std::string xattr_value(const std::string& path, const std::string& key) {
    char buf[4096];
    ssize_t n = getxattr(path.c_str(), key.c_str(), buf, sizeof buf);
    return n < 0 ? "" : std::string(buf, (size_t)n);
}

/* Number of times text occurs in s. */
int occurrences(const std::string& s, const std::string& text) {
    int n = 0;
    for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1))
        n++;
    return n;
}

/* A machine with a disk changer in A: and a program directory to fill. */
class TransferRun : public ::testing::Test {
  protected:
    void SetUp() override { work_ = fs::path(machine_.dir()).parent_path().string(); }

    /* A disk folder with files (names ending in "!" parts are packed, first byte in map key
     * after a '|': "KRYX.V!0|2"). */
    std::string make_disk(const std::string& name, const std::string& label, const Files& files) {
        std::string dir = machine_.dir() + "/disks/" + name;
        fs::create_directories(dir);
        for (const auto& [key, content] : files) {
            size_t bar = key.find('|');
            if (bar == std::string::npos)
                write_file(dir + "/" + key, content);
            else
                pack_file(dir + "/" + key.substr(0, bar), content, key.substr(bar + 1));
        }
        if (!label.empty())
            write_file(dir + "/.label", label + "\n");
        return dir;
    }
    /* Puts the disks into the changer, the first one in the drive. */
    void load_changer(const std::vector<std::string>& disks) {
        for (const std::string& d : disks)
            machine_.insert(d);
        machine_.insert(disks.front());
    }
    RunResult run(const std::string& type, const std::string& keys, const std::string& faults = "",
                  const std::string& program = "A:\\INSTALL.EXE", const std::string& cwd = "A:\\") {
        std::vector<std::string> env = {"OS2_MACHINE=" + machine_.dir(), "OS2_PROGRAM=" + program,
                                        "OS2_CWD=" + cwd};
        if (!faults.empty())
            env.push_back("OS2_FAULTS=" + faults);
        return run_program({TRANSFER_DRIVER_BIN, type, "C:\\KRYX"}, env, keys, work_);
    }
    std::string installed(const std::string& name) const {
        return read_file(machine_.host("C:\\KRYX\\" + name));
    }
    bool has(const std::string& name) const {
        return fs::exists(machine_.host("C:\\KRYX\\" + name));
    }

    TestMachine machine_;
    std::string work_;
};

/* The small spreadsheet set: five disks with one file each, plus the odd disks. */
class SmallSet : public TransferRun {
  protected:
    void SetUp() override {
        TransferRun::SetUp();
        std::vector<std::string> disks = {
            make_disk("d0", "INSTALL", {{"KRYX.V!0|2", "start"}, {"D0.DAT", "zero"}}),
            make_disk("d1", "SYSTEM 1", {{"D1.DAT", "one"}, {"BIG.DAT", pattern_bytes(200000)}}),
            make_disk("d2", "SYSTEM 2", {{"D2.DAT", "two"}}),
            make_disk("d3", "SYSTEM 3", {{"D3.DAT", "three"}}),
            make_disk("d4", "SYSTEM 4", {{"D4.DAT", "four"}, {"CUSTOM.SPL", "words"}}),
            make_disk("wrong", "OTHER", {{"W.DAT", "wrong"}}),
            make_disk("nolabel", "", {{"N.DAT", "none"}}),
            make_disk("lower", "system 1", {{"D1.DAT", "one"}, {"BIG.DAT", pattern_bytes(200000)}}),
            make_disk("d1stored", "SYSTEM 1",
                      {{"D1.DAT", "one"}, {"BIG.DA!|T", pattern_bytes(200000)}}),
        };
        load_changer(disks);
    }
    /* Keys for disks 2 to 4 after disk 1 was dealt with. */
    static std::string rest() {
        return " <insert A: 2> <Enter> <insert A: 3> <Enter> "
               "<insert A: 4> <Enter>";
    }
    void expect_all_copied() {
        EXPECT_EQ(installed("KRYX.V20"), "start");
        EXPECT_EQ(installed("D0.DAT"), "zero");
        EXPECT_EQ(installed("D1.DAT"), "one");
        EXPECT_EQ(installed("BIG.DAT"), pattern_bytes(200000));
        EXPECT_EQ(installed("D2.DAT"), "two");
        EXPECT_EQ(installed("D3.DAT"), "three");
        EXPECT_EQ(installed("D4.DAT"), "four");
        EXPECT_EQ(installed("VRLUSER1.DIC"), "words");
    }
};

TEST_F(SmallSet, RightDisksInTurn) {
    RunResult r = run("1", "<insert A: 1> <Enter>" + rest());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("transfer 0"), std::string::npos);
    expect_all_copied();
    EXPECT_EQ(occurrences(r.transcript, "=== beep 400 250"), 5);
    /* Disks 1 to 4 are asked for; the start disk is not. */
    EXPECT_EQ(occurrences(r.transcript, "Insert the disk labeled"), 4);
    EXPECT_EQ(occurrences(r.transcript, "System Disk 4"), 1);
    EXPECT_NE(r.transcript.find("Transferring the Kryx for OS/2 Program Files"), std::string::npos);
}

/* The insert prompt: keys and disks at the prompt for disk 1. */
struct PromptCase {
    const char* name;
    const char* keys; /* up to disk 1 being accepted (or the end) */
    int code;
    const char* shown;     /* in the transcript, or "" */
    const char* not_shown; /* never in the transcript, or "" */
};
void PrintTo(const PromptCase& c, std::ostream* os) {
    *os << c.name;
}

class InsertPrompt : public SmallSet, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(InsertPrompt, Keys) {
    const PromptCase& c = GetParam();
    RunResult r = run("1", std::string(c.keys) + (c.code == 0 ? rest() : ""));
    ASSERT_EQ(r.code, c.code) << r.err;
    if (*c.shown) {
        EXPECT_NE(r.transcript.find(c.shown), std::string::npos) << c.shown;
    }
    if (*c.not_shown) {
        EXPECT_EQ(r.transcript.find(c.not_shown), std::string::npos) << c.not_shown;
    }
    if (c.code == 0) {
        expect_all_copied();
        EXPECT_FALSE(has("W.DAT"));
        EXPECT_FALSE(has("N.DAT"));
    } else {
        EXPECT_EQ(installed("D0.DAT"), "zero");
        EXPECT_FALSE(has("D1.DAT"));
        EXPECT_EQ(r.out.find("transfer"), std::string::npos);
    }
}

const char WRONG[] = "You have inserted the wrong diskette";

INSTANTIATE_TEST_SUITE_P(
    Disk1, InsertPrompt,
    ::testing::Values(
        PromptCase{"WrongLabel", "<insert A: 5> <Enter> <Enter> <insert A: 1> <Enter>", 0, WRONG,
                   ""},
        PromptCase{"NoLabel", "<insert A: 6> <Enter> <Enter> <insert A: 1> <Enter>", 0, WRONG, ""},
        PromptCase{"LabelInOtherCase", "<insert A: 7> <Enter>", 0, "", WRONG},
        PromptCase{"EscIgnored", "<Esc> <insert A: 1> <Enter>", 0, "", WRONG},
        PromptCase{"HelpThenEnter", "<F1> <Enter> <insert A: 1> <Enter>", 0,
                   "Install copies the Kryx", WRONG},
        PromptCase{"QuitDeclined", "<F3> <Enter> <insert A: 1> <Enter>", 0, "You must complete",
                   WRONG},
        PromptCase{"QuitConfirmed", "<F3> <F3>", 1, "You must complete", ""},
        PromptCase{"HelpThenQuit", "<F1> <Enter> <F3> <F3>", 1, "C:\\KRYX", ""}),
    [](const ::testing::TestParamInfo<PromptCase>& i) { return i.param.name; });

/* A read failing, or the disk changed while a file of disk 1 is copied: retried or quit. */
struct MidCopyCase {
    const char* name;
    const char* faults;
    const char* keys; /* from the prompt for disk 1 to disk 1 done (or the end) */
    int code;
    const char* shown; /* in the transcript */
};
void PrintTo(const MidCopyCase& c, std::ostream* os) {
    *os << c.name;
}

class MidCopy : public SmallSet, public ::testing::WithParamInterface<MidCopyCase> {};

TEST_P(MidCopy, RetriedOrQuit) {
    const MidCopyCase& c = GetParam();
    RunResult r = run("1", std::string(c.keys) + (c.code == 0 ? rest() : ""), c.faults);
    ASSERT_EQ(r.code, c.code) << r.err
                              << r.transcript.substr(
                                     r.transcript.size() > 3000 ? r.transcript.size() - 3000 : 0);
    EXPECT_NE(r.transcript.find(c.shown), std::string::npos) << c.shown;
    if (c.code == 0) {
        expect_all_copied();
        EXPECT_NE(r.out.find("transfer 0"), std::string::npos);
    } else {
        EXPECT_FALSE(has("BIG.DAT"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Disk1, MidCopy,
    ::testing::Values(
        /* A plain file: the failure is shown, then INSERROR 0 asks. */
        MidCopyCase{"ReadRetried", "DosRead@A:\\BIG.DAT:3=21",
                    "<insert A: 1> <Enter> <Enter> <Enter>", 0, "Cannot copy file"},
        MidCopyCase{"ReadQuit", "DosRead@A:\\BIG.DAT:3=21", "<insert A: 1> <Enter> <Enter> <F3>", 1,
                    "Cannot copy file"},
        /* The disk taken out while the failure shows: its file is not there, then it is. */
        MidCopyCase{"DiskSwappedBack", "DosRead@A:\\BIG.DAT:2=21",
                    "<insert A: 1> <Enter> <insert A: 2> <Enter> <Enter> <Enter> "
                    "<insert A: 1> <Enter>",
                    0, "Cannot open A:\\BIG.DAT"},
        /* A stored file open while the disk changes: its reads fail until it is back. */
        MidCopyCase{"StoredDiskSwappedBack", "DosRead@A:\\BIG.DA!:1=21",
                    "<insert A: 8> <Enter> <Enter> <insert A: 2> <Enter> <Enter> "
                    "<insert A: 8> <Enter>",
                    0, "The wrong diskette is in the drive"},
        MidCopyCase{"StoredDiskChangedQuit", "DosRead@A:\\BIG.DA!:1=21",
                    "<insert A: 8> <Enter> <Enter> <insert A: 2> <Enter> <Enter> <F3>", 1,
                    "The wrong diskette is in the drive"},
        /* Writes 1 and 2 are disk 0's files; 3 is the first of the stored file's. */
        MidCopyCase{"StoredWriteFaultNamesTheTarget", "DosWrite@C:\\KRYX\\*:3=29",
                    "<insert A: 8> <Enter> <Enter> <F3>", 1,
                    "Cannot write to device C:\\KRYX\\BIG.DAT"}),
    [](const ::testing::TestParamInfo<MidCopyCase>& i) { return i.param.name; });

/* The start drive's queries failing: not ready at the start, the label unreadable. */
struct QueryCase {
    const char* name;
    const char* faults;
    const char* keys; /* up to the prompt for disk 1 (or the end) */
    int code;
    const char* shown;
};
void PrintTo(const QueryCase& c, std::ostream* os) {
    *os << c.name;
}

class DriveQuery : public SmallSet, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(DriveQuery, AskedOrEnded) {
    const QueryCase& c = GetParam();
    std::string keys = std::string(c.keys) + (c.code == 0 ? " <insert A: 1> <Enter>" + rest() : "");
    RunResult r = run("1", keys, c.faults);
    ASSERT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.transcript.find(c.shown), std::string::npos) << c.shown;
    if (c.code == 0)
        expect_all_copied();
    else
        EXPECT_FALSE(has("D0.DAT"));
}

INSTANTIATE_TEST_SUITE_P(
    StartDrive, DriveQuery,
    ::testing::Values(
        /* Queries 1 and 2 are the start-up's; 3 the transfer's size query; 4 the first label. */
        QueryCase{"NotReadyAtStart", "DosQFSInfo@A::3=21", "<Enter>", 0,
                  "Insert the disk labeled INSTALL"},
        QueryCase{"LabelNotReadyRetried", "DosQFSInfo@A::4=21", "<Enter> <Enter>", 0,
                  "you can retry the operation"},
        QueryCase{"LabelFaultEnds", "DosQFSInfo@A::4=31", "<Enter> <F3>", 1,
                  "Cannot access the disk"}),
    [](const ::testing::TestParamInfo<QueryCase>& i) { return i.param.name; });

/* The user dictionary: made from CUSTOM.SPL, or the user's own kept. */
TEST_F(SmallSet, UsersDictionaryKept) {
    machine_.put("C:\\KRYX\\VRLUSER1.DIC", "my words");
    RunResult r = run("1", "<insert A: 1> <Enter>" + rest());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(installed("VRLUSER1.DIC"), "my words");
    EXPECT_EQ(installed("CUSTOM.SPL"), "words");
}

/* Diskettes of 720 KB or 360 KB: the set has none; nothing is asked or copied, exit code 1. */
struct FormatCase {
    const char* name;
    const char* capacity;
};
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class OtherFormat : public SmallSet, public ::testing::WithParamInterface<FormatCase> {
  protected:
    void SetUp() override {
        SmallSet::SetUp();
        std::string toml = read_file(machine_.dir() + "/machine.toml");
        size_t at = toml.find("capacity = 1457664");
        ASSERT_NE(at, std::string::npos);
        toml.replace(at, 18, std::string("capacity = ") + GetParam().capacity);
        write_file(machine_.dir() + "/machine.toml", toml);
    }
};

TEST_P(OtherFormat, NothingCopied) {
    RunResult r = run("1", "<Enter>");
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.transcript.find("are not supplied on"), std::string::npos);
    EXPECT_EQ(r.transcript.find("Insert the disk"), std::string::npos);
    EXPECT_EQ(r.out.find("transfer"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(machine_.host("C:\\KRYX")));
}

INSTANTIATE_TEST_SUITE_P(Capacities, OtherFormat,
                         ::testing::Values(FormatCase{"Diskette720K", "730112"},
                                           FormatCase{"Diskette360K", "362496"}),
                         [](const ::testing::TestParamInfo<FormatCase>& i) {
                             return i.param.name;
                         });

/* The node personal files from a server directory, by install type. */
struct NodeCase {
    const char* name;
    const char* type;
    const char* settings_from; /* "" when none is copied */
    bool programs;             /* SPEED.EXE and the template indexes */
    bool dictionary;
};
void PrintTo(const NodeCase& c, std::ostream* os) {
    *os << c.name;
}

class NodeFiles : public TransferRun, public ::testing::WithParamInterface<NodeCase> {
  protected:
    void SetUp() override {
        TransferRun::SetUp();
        for (const char* f : {"KRYX.SET", "VTL.SET", "KRYXVTL.SET", "SPEED.EXE", "A.DSX", "B.DSX",
                              "VRLUSER1.DIC", "KRYX.EXE", "OTHER.DAT"})
            machine_.put(std::string("C:\\SERVER\\") + f, std::string("server ") + f);
        fs::create_directories(machine_.host("C:\\KRYX"));
    }
    RunResult run_node() {
        return run(GetParam().type, "", "", "C:\\SERVER\\INSTALL.EXE", "C:\\SERVER");
    }
};

TEST_P(NodeFiles, ByType) {
    const NodeCase& c = GetParam();
    RunResult r = run_node();
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("transfer 0"), std::string::npos) << r.out;
    if (*c.settings_from) {
        EXPECT_EQ(installed("KRYX.SET"), std::string("server ") + c.settings_from);
    } else {
        EXPECT_FALSE(has("KRYX.SET"));
    }
    EXPECT_EQ(has("SPEED.EXE"), c.programs);
    EXPECT_EQ(has("A.DSX"), c.programs);
    EXPECT_EQ(has("B.DSX"), c.programs);
    EXPECT_EQ(has("VRLUSER1.DIC"), c.dictionary);
    EXPECT_FALSE(has("KRYX.EXE"));
    EXPECT_FALSE(has("OTHER.DAT"));
    EXPECT_FALSE(has("VTL.SET"));
}

INSTANTIATE_TEST_SUITE_P(
    Types, NodeFiles,
    ::testing::Values(NodeCase{"GraphicsNode", "4", "VTL.SET", true, true},
                      NodeCase{"GraphicsNodeBesideSheet", "6", "", false, true},
                      NodeCase{"SheetNode", "8", "KRYX.SET", true, false},
                      NodeCase{"SheetNodeBesideGraphics", "9", "KRYXVTL.SET", true, false},
                      NodeCase{"BothNode", "10", "KRYXVTL.SET", true, true}),
    [](const ::testing::TestParamInfo<NodeCase>& i) { return i.param.name; });

/* A personal directory from an earlier installation keeps the user's own files. */
TEST_F(TransferRun, NodeKeepsPersonalFiles) {
    for (const char* f : {"KRYXVTL.SET", "SPEED.EXE", "A.DSX", "B.DSX", "VRLUSER1.DIC"})
        machine_.put(std::string("C:\\SERVER\\") + f, std::string("server ") + f);
    machine_.put("C:\\KRYX\\KRYX.SET", "mine");
    machine_.put("C:\\KRYX\\A.DSX", "my index");
    machine_.put("C:\\KRYX\\VRLUSER1.DIC", "my words");
    machine_.put("C:\\KRYX\\SPEED.EXE", "old speed");
    RunResult r = run("10", "", "", "C:\\SERVER\\INSTALL.EXE", "C:\\SERVER");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("transfer 0"), std::string::npos);
    EXPECT_EQ(installed("KRYX.SET"), "mine");
    EXPECT_EQ(installed("A.DSX"), "my index");
    EXPECT_EQ(installed("B.DSX"), "server B.DSX");
    EXPECT_EQ(installed("VRLUSER1.DIC"), "my words");
    EXPECT_EQ(installed("SPEED.EXE"), "server SPEED.EXE");
}

/* A personal file missing on the server: the step fails without a box of its own. */
struct MissingCase {
    const char* name;
    const char* missing;
};
void PrintTo(const MissingCase& c, std::ostream* os) {
    *os << c.name;
}

class NodeMissing : public TransferRun, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(NodeMissing, TransferFails) {
    for (const char* f : {"KRYX.SET", "SPEED.EXE", "A.DSX", "VRLUSER1.DIC"})
        if (std::string(f) != GetParam().missing)
            machine_.put(std::string("C:\\SERVER\\") + f, "x");
    fs::create_directories(machine_.host("C:\\KRYX"));
    RunResult r = run("8", "", "", "C:\\SERVER\\INSTALL.EXE", "C:\\SERVER");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("transfer 1"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Files, NodeMissing,
                         ::testing::Values(MissingCase{"Settings", "KRYX.SET"},
                                           MissingCase{"Speed", "SPEED.EXE"},
                                           MissingCase{"Indexes", "A.DSX"}),
                         [](const ::testing::TestParamInfo<MissingCase>& i) {
                             return i.param.name;
                         });

/* The full Kryx set of mkdisks, as folders and as images: every file as it was packed. */
struct FullSetCase {
    const char* name;
    bool images;
};
void PrintTo(const FullSetCase& c, std::ostream* os) {
    *os << c.name;
}

class FullSet : public TransferRun, public ::testing::WithParamInterface<FullSetCase> {};

TEST_P(FullSet, EveryFileAsItsSource) {
    std::string out = work_ + "/set", files = work_ + "/files";
    /* A stand-in for INSTALL.EXE: a sanitizer build's installer does not fit a diskette. */
    write_file(work_ + "/INSTALL.EXE", pattern_bytes(300000, 7));
    std::vector<std::string> argv = {MKDISKS_BIN,
                                     "--product",
                                     "kryx",
                                     "--format",
                                     "1.44",
                                     "--out",
                                     out,
                                     "--files",
                                     files,
                                     "--installer",
                                     work_ + "/INSTALL.EXE"};
    if (GetParam().images)
        argv.push_back("--images");
    RunResult made = run_program(argv, {}, "", work_);
    ASSERT_EQ(made.code, 0) << made.err;
    std::vector<std::string> disks;
    for (int i = 1; i <= 5; i++)
        disks.push_back(out + "/kryx-" + std::to_string(i) + (GetParam().images ? ".img" : ""));
    load_changer(disks);
    std::string keys;
    for (int i = 1; i < 5; i++)
        keys += "<insert A: " + std::to_string(i) + "> <Enter> ";
    RunResult r = run("1", keys);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("transfer 0"), std::string::npos);

    int compared = 0;
    for (const auto& e : fs::directory_iterator(files)) {
        std::string name = e.path().filename().string();
        if (name.rfind("COUNT.", 0) == 0) {
            EXPECT_FALSE(has(name)) << "a standard installation leaves " << name << " out";
            continue;
        }
        EXPECT_TRUE(read_file(e.path().string()) == installed(name)) << name;
        compared++;
    }
    EXPECT_EQ(compared, 36);
    EXPECT_EQ(installed("VRLUSER1.DIC"), read_file(files + "/CUSTOM.SPL"));
    if (!GetParam().images) {
        /* The program file's attributes, and a stored file's date, as on the disk. */
        std::string exe = machine_.host("C:\\KRYX\\KRYX.EXE");
        std::string disk_exe = out + "/kryx-2/KRYX.EXE";
        char a[4096], b[4096];
        ssize_t na = listxattr(exe.c_str(), a, sizeof a);
        ssize_t nb = listxattr(disk_exe.c_str(), b, sizeof b);
        ASSERT_GT(nb, 0);
        EXPECT_NE(std::string(a, na > 0 ? (size_t)na : 0).find("user.os2.ea."), std::string::npos);
        std::string names(b, (size_t)nb);
        for (size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
            std::string key = names.c_str() + at;
            if (key.rfind("user.os2.ea.", 0) != 0)
                continue;
            EXPECT_EQ(xattr_value(exe, key), xattr_value(disk_exe, key)) << key;
        }
        struct stat s1, s2;
        ASSERT_EQ(stat((out + "/kryx-5/KRYXTUT.HL!").c_str(), &s1), 0);
        ASSERT_EQ(stat(machine_.host("C:\\KRYX\\KRYXTUT.HLP").c_str(), &s2), 0);
        EXPECT_LE(std::abs((long)(s1.st_mtime - s2.st_mtime)), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kryx, FullSet, ::testing::Values(FullSetCase{"Folders", false}, FullSetCase{"Images", true}),
    [](const ::testing::TestParamInfo<FullSetCase>& i) { return i.param.name; });

} // namespace
