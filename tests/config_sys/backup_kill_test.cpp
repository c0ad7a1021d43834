/*
 * The profile backups ended at any call: the backup step runs in a child
 * that the layer ends right before its Nth call of one kind, for every N
 * and kind, and with its writes torn. Each time OS2.BAK is the older
 * backup or the new copy, whole, or missing while OS2.BK$ holds the older
 * one; the next run finishes the backup and leaves neither OS2.BK$ nor
 * OS2.$$$. The older backup is read-only, as users' often are.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "step_run.h"

namespace fs = std::filesystem;

namespace {

const char OLDER[] = "the backup of an earlier run";

class BackupKill : public ::testing::Test {
  protected:
    TestMachine machine;
    std::string ini, sys;

    std::string get(const char* path) { return read_file(machine.host(path)); }
    bool exists(const char* path) { return fs::exists(machine.host(path)); }
    void SetUp() override {
        machine.put("C:\\KRYX\\KRYX.EXE", "x");
        ini = get("C:\\OS2\\OS2.INI");
        sys = get("C:\\OS2\\OS2SYS.INI");
    }
    /* No backups but a read-only older OS2.BAK. */
    void reset() {
        for (const char* name :
             {"OS2.BAK", "OS2.BK$", "OS2.$$$", "OS2SYS.BAK", "OS2SYS.BK$", "OS2SYS.$$$"}) {
            std::string host = machine.host(std::string("C:\\OS2\\") + name);
            if (fs::exists(host))
                fs::remove(host);
        }
        machine.put("C:\\OS2\\OS2.BAK", OLDER);
        ASSERT_TRUE(set_os2_attributes(machine.host("C:\\OS2\\OS2.BAK"), 0x21));
    }
    int backup(const std::string& faults) {
        return run_step(machine, {"backup", "1", "C:\\KRYX"}, "", faults).code;
    }
};

} // namespace

TEST_F(BackupKill, AnEndAtAnyCallLosesNoBackupAndTheNextRunFinishes) {
    const char* calls[] = {"DosOpen",      "DosRead",        "DosWrite",      "DosClose",
                           "DosFindFirst", "DosMove",        "DosDelete",     "DosSetFileInfo",
                           "DosQFileMode", "DosSetFileMode", "DosSearchPath", "DosQPathInfo"};
    int kills = 0;
    for (const char* call : calls) {
        for (const char* how : {"kill", "torn"}) {
            if (std::string(how) == "torn" && std::string(call) != "DosWrite")
                continue;
            for (int n = 1; n < 200; n++) {
                std::string rule = std::string(call) + ":" + std::to_string(n) + "=" + how;
                SCOPED_TRACE(rule);
                reset();
                if (backup(rule) == 0)
                    break;
                kills++;
                if (exists("C:\\OS2\\OS2.BAK")) {
                    std::string bak = get("C:\\OS2\\OS2.BAK");
                    EXPECT_TRUE(bak == OLDER || bak == ini) << "OS2.BAK is cut";
                } else {
                    EXPECT_EQ(get("C:\\OS2\\OS2.BK$"), OLDER) << "no backup is left";
                }
                EXPECT_EQ(get("C:\\OS2\\OS2.INI"), ini);
                ASSERT_EQ(backup(""), 0);
                EXPECT_EQ(get("C:\\OS2\\OS2.BAK"), ini);
                EXPECT_EQ(get("C:\\OS2\\OS2SYS.BAK"), sys);
                for (const char* left : {"C:\\OS2\\OS2.BK$", "C:\\OS2\\OS2.$$$",
                                         "C:\\OS2\\OS2SYS.BK$", "C:\\OS2\\OS2SYS.$$$"})
                    EXPECT_FALSE(exists(left)) << left;
            }
        }
    }
    EXPECT_GT(kills, 20);
}
