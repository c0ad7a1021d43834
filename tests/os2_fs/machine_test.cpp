/*
 * machine.toml: the settings as loaded, their defaults, the messages for
 * bad input (file, line and key) and the copy written back.
 */
#include "layer_machine.h"

#include "machine.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace os2;

namespace {

// A bare folder for the loader: the directories exist, but machine.toml does not until toml()
// writes it. It loads no machine into the process, which leaves each test free to feed
// machine_load its own text. The folder is removed when the object goes out of scope.
struct Folder {
    std::string dir = make_temp_dir();
    Folder() {
        std::filesystem::create_directories(dir + "/drives/C");
        std::filesystem::create_directories(dir + "/drives/B");
        std::filesystem::create_directories(dir + "/disks/a");
    }
    ~Folder() { remove_tree(dir); }
    void toml(const std::string& text) const { write_file(dir + "/machine.toml", text); }
};

TEST(MachineLoad, ReadsEverySetting) {
    Folder f;
    // Drive letters are written in both cases, and roots both relative and absolute, so one load
    // covers each form. The second floppy disk, disks/gone, is never created.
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
    // The version is text split at the dot, so "20.10" gives minor 10. Read as a number it would
    // collapse to 20.1.
    EXPECT_EQ(m.version_minor, 10);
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
    // Drives are indexed by letter from A: = 0, so the section [drive.d] lands in slot 3.
    const DriveConfig& d = m.drives[3];
    EXPECT_EQ(d.kind, DriveKind::Fixed);
    // A relative root is joined to the machine's folder on loading, so code that uses the config
    // sees full paths.
    EXPECT_EQ(d.root, m.dir + "/drives/C");
    EXPECT_EQ(d.capacity, 4096000u);
    EXPECT_EQ(d.cluster, 2048u); /* default for fixed drives */
    EXPECT_EQ(m.drives[1].kind, DriveKind::Remote);
    EXPECT_EQ(m.drives[1].cluster, 4096u);
    const DriveConfig& a = m.drives[0];
    EXPECT_EQ(a.kind, DriveKind::Floppy);
    EXPECT_EQ(a.cluster, 512u);
    // The default floppy capacity is a whole number of default clusters: 2847 * 512 = 1457664.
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
    // The default boot drive C: is accepted although no drive is listed. The check bites once a
    // file lists drives: one with only [drive.D] is refused in the table of bad input below.
    ASSERT_TRUE(machine_load(f.dir, m, err)) << err;
    EXPECT_EQ(m.version_major, 20);
    EXPECT_EQ(m.version_minor, 0);
    EXPECT_EQ(m.boot, 'C');
    EXPECT_EQ(m.codepages, (std::vector<int>{850, 437}));
    EXPECT_EQ(m.rows, 25);
    EXPECT_EQ(m.cols, 80);
}

struct BadCase {
    const char* toml;
    const char* where; /* ":LINE: KEY:" expected in the message */
};

TEST(MachineLoad, BadInputNamesFileLineAndKey) {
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
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. The message must begin with the full file path, the line and the key, and
        // whatever follows them is free.
        EXPECT_EQ(err.rfind(f.dir + "/machine.toml" + c.where, 0), 0u)
            << "toml: " << c.toml << "\nmessage: " << err;
    }
}

TEST(MachineLoad, MissingFileIsReported) {
    Folder f;
    MachineConfig m;
    std::string err;
    EXPECT_FALSE(machine_load(f.dir, m, err));
    // No line can be named for a file that was not read, so the line is 0 and the file name stands
    // in place of a key.
    EXPECT_NE(err.find(f.dir + "/machine.toml:0: machine.toml: cannot be read"), std::string::npos)
        << err;
}

TEST(MachineUseDeathTest, BadMachineEndsWithExitCode1) {
    Folder f;
    f.toml("[drive.C]\nkind = \"disk\"\nroot = \"drives/C\"\n");
    // machine_load returns its error to the caller, whereas machine_use prints it and ends the
    // process. The exit happens in the death test's child process, so the test run goes on.
    EXPECT_EXIT(machine_use(f.dir), testing::ExitedWithCode(1), "machine.toml:2: drive.C.kind");
}

TEST(MachineUseDeathTest, NoMachineVariableEndsWithExitCode1) {
    // Once a machine is loaded, clearing the variable can no longer show what happens without one.
    // The outcome would depend on which tests ran earlier in the same process.
    if (machine_loaded()) {
        GTEST_SKIP() << "a machine is loaded in this process already";
    }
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
    m.drives[0].inserted = 1;
    // Writable disks are recorded by path, not by slot, and the path must be one of the drive's
    // own disks. Copying the entry from disks keeps the two equal.
    m.drives[0].writable = {m.drives[0].disks[1]};
    // Quotes and a backslash need escaping in a TOML string, so this value comes back intact only
    // if the writer and the reader agree on it.
    m.env.push_back({"QUOTE", "a \"b\" \\c"});
    ASSERT_TRUE(machine_save(m, err)) << err;
    std::string text = t.get("machine.toml");
    // In memory the roots are full paths. Saving turns those inside the machine's folder back into
    // relative ones.
    EXPECT_NE(text.find("root = \"drives/C\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"disks/one\""), std::string::npos) << text;
    MachineConfig back;
    ASSERT_TRUE(machine_load(t.dir, back, err)) << err;
    EXPECT_EQ(back.drives[0].inserted, 1);
    EXPECT_EQ(back.drives[0].disks, m.drives[0].disks);
    EXPECT_EQ(back.drives[0].writable, m.drives[0].writable);
    // Only the second disk was listed as writable, so slot 0 answers false and slot 1 true.
    EXPECT_FALSE(drive_disk_writable(back.drives[0], 0));
    EXPECT_TRUE(drive_disk_writable(back.drives[0], 1));
    EXPECT_EQ(back.drives[2].root, m.drives[2].root);
    EXPECT_EQ(back.env, m.env);
    // The temporary file must not remain beside machine.toml after a successful save.
    EXPECT_FALSE(t.exists(".machine.toml.new"));
}

TEST(MachineSave, SettingsThatDoNotReadBackLeaveTheOldFile) {
    struct Case {
        const char* what;
        // The lambdas in the table capture nothing, which is what lets them convert to a plain
        // function pointer.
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
        std::string before = t.get("machine.toml");
        MachineConfig m;
        std::string err;
        ASSERT_TRUE(machine_load(t.dir, m, err)) << err;
        // The config was loaded without error just before, so this change is the one thing that
        // can make the save fail.
        c.change(m);
        EXPECT_FALSE(machine_save(m, err)) << c.what;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.what << ": " << err;
        // A refused save must leave the old file byte for byte as it was, and no temporary file
        // behind.
        EXPECT_EQ(t.get("machine.toml"), before) << c.what;
        EXPECT_FALSE(t.exists(".machine.toml.new")) << c.what;
    }
}

TEST(MachineChanger, NextDiskWrapsAround) {
    TestMachine t;
    // Slots count from 0 and the changer holds three disks, so the steps run 0, 1, 2 and back to
    // 0.
    EXPECT_EQ(machine().drives[0].inserted, 0);
    EXPECT_EQ(machine_next_disk(), 1);
    EXPECT_EQ(machine_next_disk(), 2);
    EXPECT_EQ(machine_next_disk(), 0);
    // Slot -1 empties the drive. The next step from there is the first disk, in slot 0.
    machine_insert_disk(0, -1);
    EXPECT_EQ(machine().drives[0].inserted, -1);
    EXPECT_EQ(machine_next_disk(), 0);
}

} // namespace
