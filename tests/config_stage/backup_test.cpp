/*
 * The profile backups: OS2.BAK and OS2SYS.BAK (only OS2.BAK on version
 * 1.1) beside the profiles, equal to them and with their dates; an older
 * backup is kept when the new copy cannot be completed, and the profile
 * itself is never touched.
 */
#include "stage_fixture.h"

#include <sys/stat.h>
#include <utime.h>

#include <filesystem>

#include "config/profile.h"

namespace {

// Tests name files by their OS/2 paths; these helpers turn them into host paths, so dates and
// existence are checked on the host and not through the calls under test.
class Backup : public ConfigTest {
  protected:
    std::string host(const char* path) { return machine_->host(path); }
    bool exists(const char* path) { return std::filesystem::exists(host(path)); }
    /* Gives a file a modification time on an even second, as FAT keeps it. */
    void set_time(const char* path, time_t when) {
        struct utimbuf t = {when, when};
        ASSERT_EQ(utime(host(path).c_str(), &t), 0);
    }
    time_t mtime(const char* path) {
        struct stat st;
        // A file that is missing reads as time 0, which cannot equal WHEN, so a date check also
        // fails when the backup was not made.
        return stat(host(path).c_str(), &st) == 0 ? st.st_mtime : 0;
    }
};

class OldBackup : public Backup {
    // OS/2 1.1 reports its version as major 10, minor 10.
    std::string machine_args() override { return "--version 10.10"; }
};

/* A PATH without \OS2: the profiles are found in the boot drive's \OS2. */
class BackupOffPath : public Backup {
    // After C++ unescaping the TOML line holds "C:\\TOOLS", which TOML in turn reads as C:\TOOLS.
    void prepare(TestMachine& m) override { m.set_toml_line("PATH =", "PATH = \"C:\\\\TOOLS\""); }
};

// FAT stores times in steps of two seconds, so an odd second would not come back equal. WHEN + 60
// is even too.
const time_t WHEN = 1700000000; /* an even second */

} // namespace

TEST_F(Backup, BothProfilesOnVersionTwo) {
    set_time("C:\\OS2\\OS2.INI", WHEN);
    set_time("C:\\OS2\\OS2SYS.INI", WHEN + 60);
    // Only OS2.BAK exists beforehand, so one run covers both replacing a backup and making a first
    // one.
    machine_->put("C:\\OS2\\OS2.BAK", "older backup");
    std::string ini = read_file(host("C:\\OS2\\OS2.INI"));
    EXPECT_EQ(backup_profiles(), 0);
    EXPECT_EQ(read_file(host("C:\\OS2\\OS2.BAK")), ini);
    EXPECT_EQ(read_file(host("C:\\OS2\\OS2SYS.BAK")), read_file(host("C:\\OS2\\OS2SYS.INI")));
    EXPECT_EQ(mtime("C:\\OS2\\OS2.BAK"), WHEN);
    EXPECT_EQ(mtime("C:\\OS2\\OS2SYS.BAK"), WHEN + 60);
    EXPECT_EQ(read_file(host("C:\\OS2\\OS2.INI")), ini);
    // The .$$$ and .BK$ names are working files of the backup; none may remain after a run.
    EXPECT_FALSE(exists("C:\\OS2\\OS2.$$$"));
    EXPECT_FALSE(exists("C:\\OS2\\OS2SYS.$$$"));
    EXPECT_FALSE(exists("C:\\OS2\\OS2.BK$"));
    // A sum of 0 shows that neither the source nor the target of the copy is still marked open.
    EXPECT_EQ(cb.CopySrcOpen + cb.CopyDstOpen, 0);
}

TEST_F(OldBackup, OnlyTheUserProfileOnVersionOneOne) {
    EXPECT_EQ(backup_profiles(), 0);
    EXPECT_EQ(read_file(host("C:\\OS2\\OS2.BAK")), read_file(host("C:\\OS2\\OS2.INI")));
    EXPECT_FALSE(exists("C:\\OS2\\OS2SYS.BAK"));
}

TEST_F(BackupOffPath, FoundInTheSystemDirectory) {
    EXPECT_EQ(backup_profiles(), 0);
    EXPECT_TRUE(exists("C:\\OS2\\OS2.BAK"));
    EXPECT_TRUE(exists("C:\\OS2\\OS2SYS.BAK"));
}

TEST_F(Backup, AMissingProfileStopsSilently) {
    std::filesystem::remove(host("C:\\OS2\\OS2.INI"));
    EXPECT_EQ(backup_profiles(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(exists("C:\\OS2\\OS2.BAK"));
    EXPECT_FALSE(exists("C:\\OS2\\OS2SYS.BAK")) << "the walk stops at the first failure";
}

TEST_F(Backup, AFullDiskKeepsTheOlderBackup) {
    start_screen("<Enter>");
    machine_->put("C:\\OS2\\OS2.BAK", "older backup");
    std::string ini = read_file(host("C:\\OS2\\OS2.INI"));
    // The rule reads call@file:occurrence=error: the first DosWrite to OS2.$$$ fails with 112,
    // disk full.
    faults("DosWrite@C:\\OS2\\OS2.$$$:1=112");
    EXPECT_NE(backup_profiles(), 0);
    EXPECT_EQ(read_file(host("C:\\OS2\\OS2.BAK")), "older backup");
    EXPECT_EQ(read_file(host("C:\\OS2\\OS2.INI")), ini);
    EXPECT_FALSE(exists("C:\\OS2\\OS2.$$$"));
    // The single Enter in the script answers the error message, so no key left means that the
    // message did wait for it.
    EXPECT_EQ(vio_test_keys_left(), 0u) << "the write error is shown once";
    EXPECT_EQ(cb.CopySrcOpen + cb.CopyDstOpen, 0);
}

TEST_F(Backup, SilentFailuresOfTheOtherCallsKeepTheOlderBackup) {
    // Each rule breaks one step with error 5, access denied: opening the profile, opening the
    // working file, reading, setting the date, and the two renames.
    for (const char* rule :
         {"DosOpen@*OS2.INI:1=5", "DosOpen@*OS2.$$$:1=5", "DosRead@*OS2.INI:1=5",
          "DosSetFileInfo:1=5", "DosMove@*OS2.$$$:1=5", "DosMove@*OS2.BAK:1=5"}) {
        SCOPED_TRACE(rule);
        // Written anew in each round, so a round does not depend on what the one before left
        // behind.
        machine_->put("C:\\OS2\\OS2.BAK", "older backup");
        faults(rule);
        EXPECT_EQ(backup_profiles(), 1);
        EXPECT_EQ(read_file(host("C:\\OS2\\OS2.BAK")), "older backup");
        EXPECT_FALSE(exists("C:\\OS2\\OS2.$$$"));
        EXPECT_FALSE(exists("C:\\OS2\\OS2.BK$"));
        EXPECT_EQ(cb.CopySrcOpen + cb.CopyDstOpen, 0);
    }
}
