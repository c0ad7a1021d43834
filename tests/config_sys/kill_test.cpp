/*
 * CONFIG.SYS and STARTUP.CMD are never lost: the step runs in a child
 * process that the layer ends (the kill fault rule) right before its Nth
 * call of one kind, for every N in turn and every kind of file call the
 * replacement makes. Each time the old text must still exist whole as the
 * file or as its numbered backup, and every file of its name must be the
 * old text or the complete new one. Failures that leave the file as it
 * was (a full disk, every backup name taken, a rename refused) are told
 * to the user and leave no temporary file behind.
 */
#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "step_run.h"

namespace fs = std::filesystem;

namespace {

const char YES[] = "\"y\" <Enter> <Enter>\n";
const char TEMP[] = "VORLATMP.XXX";
const char NEW_TEMP[] = "VORLANEW.XXX";

/* A machine with C:\KRYX and the given system file in the root. */
class SystemFile : public ::testing::Test {
  protected:
    TestMachine machine;
    std::string old_text;

    void put_root(const std::string& name, const std::string& bytes) {
        machine.put("C:\\" + name, bytes);
    }
    std::string get_root(const std::string& name) { return read_file(machine.host("C:\\" + name)); }
    bool exists_root(const std::string& name) { return fs::exists(machine.host("C:\\" + name)); }

    /* Back to the root as the test began: the old file, no backups, no temporary file. */
    void reset(const std::string& file, const std::string& base) {
        for (const auto& [name, bytes] : root_files(machine))
            if (name.rfind(base + ".", 0) == 0 || name == TEMP || name == NEW_TEMP)
                fs::remove(machine.host("C:\\" + name));
        if (!old_text.empty())
            put_root(file, old_text);
    }
    void SetUp() override { machine.put("C:\\KRYX\\KRYX.EXE", "x"); }

    /*
     * Ends the step at every call of each kind in turn; checks after each
     * end that file (base.nnn for the backups) holds the old or new text.
     */
    void kill_everywhere(const std::vector<std::string>& args, const std::string& file,
                         const std::string& base, const std::string& fresh) {
        const char* calls[] = {"DosOpen",       "DosWrite",     "DosClose",      "DosFindFirst",
                               "DosFindNext",   "DosFindClose", "DosMove",       "DosDelete",
                               "DosSelectDisk", "DosChDir",     "DosChgFilePtr", "DosQFileMode",
                               "DosSetFileMode"};
        int total = 0;
        bool gap_seen = false;
        for (const char* call : calls) {
            for (int n = 1; n < 2000; n++) {
                reset(file, base);
                std::string rule = std::string(call) + ":" + std::to_string(n) + "=kill";
                RunResult r = run_step(machine, args, YES, rule);
                if (r.code == 0)
                    break;
                total++;
                check_whole(file, base, fresh, rule, &gap_seen);
            }
        }
        /* Reading is harmless, but an end in the middle of it must be too. */
        for (int n : {1, 2, 50, 400}) {
            reset(file, base);
            std::string rule = "DosRead:" + std::to_string(n) + "=kill";
            run_step(machine, args, YES, rule);
            check_whole(file, base, fresh, rule, &gap_seen);
        }
        EXPECT_GT(total, 10);
        if (!old_text.empty()) {
            EXPECT_TRUE(gap_seen) << "no end fell between the two renames";
        }
    }

    void check_whole(const std::string& file, const std::string& base, const std::string& fresh,
                     const std::string& rule, bool* gap_seen) {
        bool old_found = old_text.empty();
        for (const auto& [name, bytes] : root_files(machine)) {
            if (name != file && name.rfind(base + ".", 0) != 0)
                continue;
            EXPECT_TRUE(bytes == old_text || bytes == fresh) << rule << ": " << name << " is cut";
            if (bytes == old_text)
                old_found = true;
        }
        EXPECT_TRUE(old_found) << rule << ": the old text is gone";
        if (!exists_root(file) && !old_text.empty())
            *gap_seen = true;
    }
};

TEST_F(SystemFile, ConfigSysSurvivesAnEndAtEveryCall) {
    old_text = get_root("CONFIG.SYS");
    std::vector<std::string> args = {"config", "1", "C:\\KRYX"};
    ASSERT_EQ(run_step(machine, args, YES).code, 0);
    std::string fresh = get_root("CONFIG.SYS");
    ASSERT_NE(fresh, old_text);
    ASSERT_EQ(get_root("CONFIG.000"), old_text);
    kill_everywhere(args, "CONFIG.SYS", "CONFIG", fresh);
}

TEST_F(SystemFile, StartupCmdSurvivesAnEndAtEveryCall) {
    old_text = "START PMSHELL\r\n";
    reset("STARTUP.CMD", "STARTUP");
    std::vector<std::string> args = {"speed", "1", "C:\\KRYX"};
    ASSERT_EQ(run_step(machine, args, YES).code, 0);
    std::string fresh = get_root("STARTUP.CMD");
    ASSERT_NE(fresh, old_text);
    kill_everywhere(args, "STARTUP.CMD", "STARTUP", fresh);
}

/* A new STARTUP.CMD ended anywhere is missing or complete, never cut. */
TEST_F(SystemFile, ANewStartupCmdIsWholeOrMissing) {
    fs::remove(machine.host("C:\\STARTUP.CMD"));
    std::vector<std::string> args = {"speed", "1", "C:\\KRYX"};
    ASSERT_EQ(run_step(machine, args, YES).code, 0);
    std::string fresh = get_root("STARTUP.CMD");
    ASSERT_FALSE(fresh.empty());
    kill_everywhere(args, "STARTUP.CMD", "STARTUP", fresh);
}

/*
 * A new STARTUP.CMD whose write was cut short, beside a backup an older run
 * left, is not taken for a replacement ended between its renames: the next
 * run makes the file whole and leaves the old backup alone.
 */
TEST_F(SystemFile, ANewStartupCmdCutShortIsMadeAgainBesideAnOldBackup) {
    fs::remove(machine.host("C:\\STARTUP.CMD"));
    std::vector<std::string> args = {"speed", "1", "C:\\KRYX"};
    ASSERT_EQ(run_step(machine, args, YES).code, 0);
    std::string fresh = get_root("STARTUP.CMD");
    for (int n = 1; n <= 5; n++) {
        SCOPED_TRACE(n);
        reset("STARTUP.CMD", "STARTUP");
        fs::remove(machine.host("C:\\STARTUP.CMD"));
        put_root("STARTUP.000", "REM an older run's backup\r\n");
        run_step(machine, args, YES, "DosWrite:" + std::to_string(n) + "=torn");
        ASSERT_FALSE(exists_root("STARTUP.CMD") && get_root("STARTUP.CMD") != fresh)
            << "a cut file took the name";
        ASSERT_EQ(run_step(machine, args, YES).code, 0);
        EXPECT_EQ(get_root("STARTUP.CMD"), fresh);
        EXPECT_EQ(get_root("STARTUP.000"), "REM an older run's backup\r\n");
    }
}

/* The sum of the root's files in whole clusters of 2048 bytes. */
unsigned long long used_bytes(const std::string& root) {
    unsigned long long used = 0;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            used += (e.file_size() + 2047) / 2048 * 2048;
    return used;
}

/* A full disk, a refused write: CONFIG.SYS stays, the user is told, nothing is left behind. */
TEST_F(SystemFile, AWriteThatFailsLeavesConfigSysAndSaysSo) {
    /* Over two clusters, so that the disk fills up in the middle of the new text. */
    old_text = get_root("CONFIG.SYS");
    while (old_text.size() < 5000)
        old_text += "REM a line that makes the file longer than the free space\r\n";
    struct Case {
        const char* what;
        const char* faults;
        bool full;
    } cases[] = {
        {"a disk that fills up", "", true},
        {"a write refused", "DosWrite@*VORLATMP.XXX:5=29", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset("CONFIG.SYS", "CONFIG");
        if (c.full) {
            unsigned long long used = used_bytes(machine.host("C:\\"));
            machine.set_toml_line("capacity = 209715200",
                                  "capacity = " + std::to_string(used + 2048));
        }
        RunResult r = run_step(machine, {"config", "1", "C:\\KRYX"},
                               "\"y\" <Enter> <Enter> <Enter> <Enter>\n", c.faults);
        if (c.full)
            machine.set_toml_line("capacity = ", "capacity = 209715200");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(get_root("CONFIG.SYS"), old_text);
        EXPECT_FALSE(exists_root(TEMP));
        EXPECT_FALSE(exists_root("CONFIG.000"));
        EXPECT_NE(r.transcript.find("Could not update CONFIG.SYS."), std::string::npos)
            << r.transcript;
    }
}

/* A write of CONFIG.VRL refused: shown once, no success message, CONFIG.SYS untouched. */
TEST_F(SystemFile, AFailedAlternativeFileIsReported) {
    std::string old = get_root("CONFIG.SYS");
    RunResult r = run_step(machine, {"config", "1", "C:\\KRYX"}, "\"n\" <Enter> <Enter>\n",
                           "DosWrite@*CONFIG.VRL:3=29");
    EXPECT_EQ(r.code, 0) << r.err << r.transcript;
    EXPECT_EQ(get_root("CONFIG.SYS"), old);
    EXPECT_EQ(r.transcript.find("alternative configuration file called"), std::string::npos);
    EXPECT_NE(r.transcript.find("CONFIG.VRL"), std::string::npos) << r.transcript;
}

/* Every backup name taken: the file stays, the backups stay, the user is told. */
TEST_F(SystemFile, NoFreeBackupNameLeavesTheFiles) {
    struct Case {
        const char* file;
        const char* base;
        const char* step;
        const char* old;
    } cases[] = {
        {"CONFIG.SYS", "CONFIG", "config", nullptr},
        {"STARTUP.CMD", "STARTUP", "speed", "START PMSHELL\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.old != nullptr)
            put_root(c.file, c.old);
        std::string old = get_root(c.file);
        char name[16];
        for (int n = 0; n < 999; n++) {
            snprintf(name, sizeof name, "%s.%03d", c.base, n);
            put_root(name, std::to_string(n));
        }
        RunResult r = run_step(machine, {c.step, "1", "C:\\KRYX"}, YES);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(get_root(c.file), old);
        EXPECT_FALSE(exists_root(TEMP));
        EXPECT_EQ(get_root(std::string(c.base) + ".000"), "0");
        EXPECT_EQ(get_root(std::string(c.base) + ".998"), "998");
        std::string told = std::string("Could not update ") + (c.old ? "C:\\" : "") + c.file + ".";
        EXPECT_NE(r.transcript.find(told), std::string::npos) << r.transcript;
    }
}

/*
 * The second rename refused: the old file is back under its name before
 * the failure is shown, so quitting there leaves it in place, and a retry
 * finishes the replacement. When the way back is refused too, the new
 * file takes the name, or the user is told and it is tried again; quitting
 * is offered only once a file carries the name.
 */
TEST_F(SystemFile, ARefusedSecondRenamePutsTheOldFileBack) {
    old_text = get_root("CONFIG.SYS");
    struct Case {
        const char* faults;
        const char* keys;
        int code;
        bool replaced;
    } cases[] = {
        {"DosMove:2=5", "\"y\" <Enter> <F3> <F3>\n", 1, false},
        {"DosMove:2=5", "\"y\" <Enter> <Enter> <Enter> <Enter>\n", 0, true},
        {"DosMove:2=5,DosMove:3=5", "\"y\" <Enter> <Enter>\n", 0, true},
        {"DosMove:2=5,DosMove:3=5,DosMove:4=5", "\"y\" <Enter> <Enter> <F3> <F3>\n", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.faults) + " " + c.keys);
        reset("CONFIG.SYS", "CONFIG");
        RunResult r = run_step(machine, {"config", "1", "C:\\KRYX"}, c.keys, c.faults);
        EXPECT_EQ(r.code, c.code) << r.err << r.transcript;
        if (c.replaced) {
            EXPECT_NE(get_root("CONFIG.SYS"), old_text);
            EXPECT_EQ(get_root("CONFIG.000"), old_text);
            EXPECT_FALSE(exists_root(TEMP));
        } else {
            EXPECT_EQ(get_root("CONFIG.SYS"), old_text);
            EXPECT_FALSE(exists_root("CONFIG.000"));
        }
    }
}

/* A hidden system STARTUP.CMD is found and kept as the backup, never replaced without one. */
TEST_F(SystemFile, AHiddenSystemStartupCmdIsKept) {
    old_text = "START PMSHELL\r\n";
    reset("STARTUP.CMD", "STARTUP");
    char attr = 0x06;
    ASSERT_EQ(setxattr(machine.host("C:\\STARTUP.CMD").c_str(), "user.os2.attr", &attr, 1, 0), 0);
    RunResult r = run_step(machine, {"speed", "1", "C:\\KRYX"}, YES);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(get_root("STARTUP.000"), old_text);
    EXPECT_NE(get_root("STARTUP.CMD").find("SPEED.EXE Fast\r\n@echo on\r\nSTART PMSHELL\r\n"),
              std::string::npos);
}

} // namespace
