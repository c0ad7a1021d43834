/* The probe headless on machines of their own: the transcript of a small
 * screen exactly, the display setting, and disk events of the key script
 * reaching the drive. */
#include "child_run.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Each test writes a machine.toml into a ProbeMachine directory, runs VIO_PROBE there with a key
// script, and checks the exit code, standard error and the screens file. Machine wraps this: the
// constructor writes the settings, run() writes the keys and starts the program, and screens()
// reads back what the latest run left, so it comes after run(). The last test calls run_program
// itself because it passes two more environment variables.
struct Machine {
    ProbeMachine dir;
    // `system` lands under the [system] header, while `drives` follows it and so has to bring its
    // own table header, such as [drive.A].
    explicit Machine(const std::string& system, const std::string& drives = "") {
        write_file((dir / "machine.toml"), "[system]\n" + system + "\n" + drives);
    }
    RunResult run(const std::string& script) {
        write_file((dir / "keys"), script);
        // Without this, screens() after a second run could return the transcript of the first.
        // Before the first run the file is absent, and remove() then just returns false.
        std::filesystem::remove((dir / "screens"));
        return run_program({VIO_PROBE},
                           {{"OS2_MACHINE", dir.path},
                            {"OS2_KEYS", (dir / "keys")},
                            {"OS2_SCREENS", (dir / "screens")}},
                           dir.path);
    }
    std::string screens() { return read_file((dir / "screens")); }
};

TEST(MachineRun, SmallScreenTranscriptIsExact) {
    Machine m("rows = 12\ncols = 40\n");
    RunResult r = m.run("\"hi\" <F2> <Enter>");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The whole file is compared, so a change to the probe's drawing or to the transcript format
    // needs a new golden file.
    EXPECT_EQ(m.screens(), read_file(TESTS_SOURCE_DIR "/golden/probe_12x40.txt"));
}

TEST(MachineRun, MonoDisplayAnswersMonochrome) {
    Machine m("display = \"MONO\"\nrows = 12\ncols = 40\n");
    RunResult r = m.run("<Enter>");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(m.screens().find(" mono adapter 0 "), std::string::npos) << m.screens();
    Machine c("display = \"CGA\"\nrows = 12\ncols = 40\n");
    r = c.run("<Enter>");
    EXPECT_NE(c.screens().find(" colour adapter 1 "), std::string::npos);
}

TEST(MachineRun, DiskEventsReachTheDrive) {
    Machine m("boot = \"A\"\nrows = 12\ncols = 40\n",
              "[drive.A]\nkind = \"floppy\"\ncapacity = 1457664\n"
              "disks = [\"disks/one\", \"disks/two\"]\ninserted = 0\n");
    for (const char* d : {"one", "two"}) {
        // The slash in "disks/" is needed because + d only appends text: the result is disks/one,
        // the path named in machine.toml.
        std::filesystem::create_directories((m.dir / "disks/") + d);
        write_file((m.dir / "disks/") + d + "/.label", std::string("DISK_") + d + "\n");
    }
    // F7 shows the label of the disk in A:, so the four presses see one (inserted = 0), two, rc 21
    // for the empty drive, and one again.
    RunResult r = m.run("<F7> <insert A: 1> <F7> <eject A:> <F7> <insert A: 0> <F7> <Enter>");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string s = m.screens();
    size_t one = s.find(" A: DISK_one"), two = s.find(" A: DISK_two"), none = s.find(" A: rc 21");
    ASSERT_NE(one, std::string::npos) << s;
    ASSERT_NE(two, std::string::npos) << s;
    ASSERT_NE(none, std::string::npos) << s;
    EXPECT_LT(one, two);
    EXPECT_LT(two, none);
    // The search starts at the rc 21 line, so it finds the label shown after disk 0 went back in,
    // not the one from the start.
    EXPECT_NE(s.find(" A: DISK_one", none), std::string::npos);

    // Disks count from 0, so with two of them 2 is the first number out of range.
    r = m.run("<insert A: 2> <Enter>");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("inserts disk 2 into A:, which has 2"), std::string::npos) << r.err;
    r = m.run("<eject B:> <Enter>");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("B:, which is not a diskette drive"), std::string::npos) << r.err;
}

TEST(MachineRun, CallsGoThroughFaultRulesAndTrace) {
    Machine m("rows = 12\ncols = 40\n");
    write_file((m.dir / "keys"), "\"k\" <Enter>");
    RunResult r = run_program({VIO_PROBE},
                              {{"OS2_MACHINE", m.dir.path},
                               {"OS2_KEYS", (m.dir / "keys")},
                               {"OS2_SCREENS", (m.dir / "screens")},
                               {"OS2_FAULTS", "VioWrtCharStrAtt:1=355"},
                               {"OS2_TRACE", (m.dir / "trace")}},
                              m.dir.path);
    // The injected error must not end the probe: it goes on to read its keys and leaves normally.
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string s = m.screens();
    /* The first VioWrtCharStrAtt (the title) failed and drew nothing. */
    EXPECT_EQ(s.find("Probe"), std::string::npos);
    EXPECT_NE(s.find(" colour adapter 3"), std::string::npos);
    std::string t = read_file((m.dir / "trace"));
    for (const char* call : {"VioGetMode", "VioWrtNCell", "VioWrtCharStrAtt", "VioWrtNAttr",
                             "VioSetCurPos", "VioGetConfig", "KbdCharIn"})
        EXPECT_NE(t.find(call), std::string::npos) << call << " not traced:\n" << t;
    EXPECT_NE(t.find("355"), std::string::npos);
}

} // namespace
