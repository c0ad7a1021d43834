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
    for (const char* rule :
         {"DosOpen@*OS2.INI:1=5", "DosOpen@*OS2.$$$:1=5", "DosRead@*OS2.INI:1=5",
          "DosSetFileInfo:1=5", "DosMove@*OS2.$$$:1=5", "DosMove@*OS2.BAK:1=5"}) {
        SCOPED_TRACE(rule);
        machine_->put("C:\\OS2\\OS2.BAK", "older backup");
        faults(rule);
        /* A profile that cannot be opened or read is not copied either: the shell says so first. */
        EXPECT_NE(backup_profiles(), 0);
        EXPECT_EQ(read_file(host("C:\\OS2\\OS2.BAK")), "older backup");
        EXPECT_FALSE(exists("C:\\OS2\\OS2.$$$"));
        EXPECT_FALSE(exists("C:\\OS2\\OS2.BK$"));
        EXPECT_EQ(cb.CopySrcOpen + cb.CopyDstOpen, 0);
    }
}

namespace {

/* The user profile cut short: the shell can no longer read it. */
void damage_profile(TestMachine& m) {
    std::string path = m.host("C:\\OS2\\OS2.INI");
    std::string ini = read_file(path);
    write_file(path, ini.substr(0, ini.size() / 2));
}

void set_read_only(const std::string& host) {
    ASSERT_TRUE(set_os2_attributes(host, 0x21)) << host;
}

} // namespace

/* Read-only older backups, and a read-only OS2.BK$ an earlier run left, are replaced. */
TEST_F(Backup, ReadOnlyOlderBackupsAreReplaced) {
    for (bool left_over : {false, true}) {
        SCOPED_TRACE(left_over ? "with a read-only OS2.BK$ left" : "read-only backups");
        for (const char* bak : {"C:\\OS2\\OS2.BAK", "C:\\OS2\\OS2SYS.BAK"}) {
            std::filesystem::remove(host(bak));
            machine_->put(bak, "older backup");
            set_read_only(host(bak));
        }
        if (left_over) {
            machine_->put("C:\\OS2\\OS2.BK$", "backup of two runs ago");
            set_read_only(host("C:\\OS2\\OS2.BK$"));
        }
        EXPECT_EQ(backup_profiles(), 0);
        EXPECT_EQ(read_file(host("C:\\OS2\\OS2.BAK")), read_file(host("C:\\OS2\\OS2.INI")));
        EXPECT_EQ(read_file(host("C:\\OS2\\OS2SYS.BAK")), read_file(host("C:\\OS2\\OS2SYS.INI")));
        for (const char* left :
             {"C:\\OS2\\OS2.BK$", "C:\\OS2\\OS2.$$$", "C:\\OS2\\OS2SYS.BK$", "C:\\OS2\\OS2SYS.$$$"})
            EXPECT_FALSE(exists(left)) << left;
    }
}

/*
 * What a backup ended half way leaves: the next backup finishes it or
 * removes the left-overs. With a damaged OS2.INI (no new copy made) the
 * result of the recovery itself stays to be seen.
 */
TEST_F(Backup, LeftOversOfAnEndedBackupAreFinishedOrRemoved) {
    struct Case {
        const char* what;
        const char* bak; /* the files before the run; null: absent */
        const char* older;
        const char* temp;
        const char* expect; /* OS2.BAK afterwards when OS2.INI is damaged */
    } cases[] = {
        {"ended while the copy was written", "older", nullptr, "half", "older"},
        {"ended before the older backup went", "older", "two runs ago", "new copy", "older"},
        {"ended between the renames", nullptr, "older", "new copy", "new copy"},
        {"ended after the copy was dropped", nullptr, "older", nullptr, "older"},
        {"a first backup ended while written", nullptr, nullptr, "half", nullptr},
    };
    std::string ini = read_file(host("C:\\OS2\\OS2.INI"));
    for (bool damaged : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (damaged ? ", OS2.INI damaged" : ""));
            write_file(host("C:\\OS2\\OS2.INI"), ini);
            if (damaged)
                damage_profile(*machine_);
            std::pair<const char*, const char*> files[] = {{"C:\\OS2\\OS2.BAK", c.bak},
                                                           {"C:\\OS2\\OS2.BK$", c.older},
                                                           {"C:\\OS2\\OS2.$$$", c.temp}};
            for (auto [path, text] : files) {
                std::filesystem::remove(host(path));
                if (text != nullptr)
                    machine_->put(path, text);
            }
            backup_profiles();
            if (!damaged)
                EXPECT_EQ(read_file(host("C:\\OS2\\OS2.BAK")), ini);
            else if (c.expect == nullptr)
                EXPECT_FALSE(exists("C:\\OS2\\OS2.BAK"));
            else
                EXPECT_EQ(read_file(host("C:\\OS2\\OS2.BAK")), c.expect);
            EXPECT_FALSE(exists("C:\\OS2\\OS2.BK$"));
            EXPECT_FALSE(exists("C:\\OS2\\OS2.$$$"));
        }
    }
}

/* A damaged OS2.INI is not copied over a good backup; OS2SYS.INI is still backed up. */
TEST_F(Backup, ADamagedProfileKeepsTheOlderBackup) {
    machine_->put("C:\\OS2\\OS2.BAK", "good older backup");
    set_read_only(host("C:\\OS2\\OS2.BAK"));
    damage_profile(*machine_);
    std::string ini = read_file(host("C:\\OS2\\OS2.INI"));
    EXPECT_NE(backup_profiles(), 0);
    EXPECT_EQ(read_file(host("C:\\OS2\\OS2.BAK")), "good older backup");
    EXPECT_EQ(os2_attributes(host("C:\\OS2\\OS2.BAK")), 0x21u)
        << "the skipped backup is not touched";
    EXPECT_EQ(read_file(host("C:\\OS2\\OS2.INI")), ini);
    EXPECT_EQ(read_file(host("C:\\OS2\\OS2SYS.BAK")), read_file(host("C:\\OS2\\OS2SYS.INI")));
    EXPECT_FALSE(exists("C:\\OS2\\OS2.$$$"));
    EXPECT_EQ(cb.CopySrcOpen + cb.CopyDstOpen, 0);
}
