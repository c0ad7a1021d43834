/*
 * In-process tests of the drive and directory steps: the free-byte and
 * total figures in 64 bits, the file date comparison, the live free-space
 * test, and what the directory screen learns from an earlier settings
 * file (the install type, KeepDirs, the earlier environment).
 *
 * The layer loads its machine once per process, so each test that needs
 * one runs in a process of its own (as ctest runs every test).
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "install_state.h"
#include "insttype.h"
#include "machine.h"
#include "memory.h"
#include "run_util.h"
#include "screen/catalogue.h"
#include "screen/frame.h"
#include "screen/takeover.h"
#include "startup.h"
#include "state.h"
#include "transfer/drives.h"
#include "transfer/handover.h"
#include "transfer/progdir.h"
#include "vio/vio_testing.h"

namespace {

/* An allocation record of sector size, sectors per unit, units and free units. */
FSALLOCATE alloc(USHORT sector, ULONG per_unit, ULONG units, ULONG avail) {
    FSALLOCATE a;
    memset(&a, 0, sizeof a);
    a.cbSector = sector;
    a.cSectorUnit = per_unit;
    a.cUnit = units;
    a.cUnitAvail = avail;
    return a;
}

TEST(DriveFigures, FreeBytesAreCountedIn64BitsAndHeldAtTheLargest) {
    struct Case {
        FSALLOCATE a;
        ULONG free;
        unsigned long long total;
        bool diskette;
    } cases[] = {
        {alloc(512, 1, 2847, 2847), 1457664, 1457664, true},
        {alloc(512, 4, 102400, 0), 0, 209715200, false},
        /* 4 GiB free would wrap to 0 in 32 bits; 5 GiB to 1 GiB. */
        {alloc(512, 8, 1048576, 1048576), 0xFFFFFFFFu, 4ull << 30, false},
        {alloc(512, 8, 1310720, 1310720), 0xFFFFFFFFu, 5ull << 30, false},
        {alloc(512, 8, 1048576, 1048575), 0xFFFFF000u, 4ull << 30, false},
        /* A large drive whose total wraps to a diskette's size is no diskette. */
        {alloc(512, 1, 8388608 + 2847, 0), 0, (4ull << 30) + 1457664, false},
        /* Figures no drive has are held at the largest values, never wrapped. */
        {alloc(65535, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu), 0xFFFFFFFFu, ~0ull, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        EXPECT_EQ(free_bytes(c.a), c.free);
        EXPECT_EQ(total_bytes(c.a), c.total);
        EXPECT_EQ(capacity_is_diskette(total_bytes(c.a)), c.diskette);
    }
}

/* A directory entry last written at the given date and time. */
FILEFINDBUF written(unsigned year, unsigned month, unsigned day, unsigned hours, unsigned minutes,
                    unsigned twosecs) {
    FILEFINDBUF f;
    memset(&f, 0, sizeof f);
    f.fdateLastWrite.year = (USHORT)(year & 0x7F);
    f.fdateLastWrite.month = (USHORT)(month & 0xF);
    f.fdateLastWrite.day = (USHORT)(day & 0x1F);
    f.ftimeLastWrite.hours = (USHORT)(hours & 0x1F);
    f.ftimeLastWrite.minutes = (USHORT)(minutes & 0x3F);
    f.ftimeLastWrite.twosecs = (USHORT)(twosecs & 0x1F);
    return f;
}

TEST(FileDates, FirstDifferingFieldDecides) {
    FILEFINDBUF base = written(12, 6, 15, 10, 30, 10);
    struct Case {
        FILEFINDBUF a;
        int result;
    } cases[] = {
        {written(12, 6, 15, 10, 30, 10), 0},   {written(13, 1, 1, 0, 0, 0), 1},
        {written(11, 12, 31, 23, 59, 29), -1}, {written(12, 7, 1, 0, 0, 0), 1},
        {written(12, 6, 14, 23, 59, 29), -1},  {written(12, 6, 15, 11, 0, 0), 1},
        {written(12, 6, 15, 10, 29, 29), -1},  {written(12, 6, 15, 10, 30, 11), 1},
        {written(0, 0, 0, 0, 0, 0), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compare_file_dates(c.a, base), c.result);
        EXPECT_EQ(compare_file_dates(base, c.a), -c.result);
    }
}

/* One settings-file item. */
std::string item(unsigned type, const std::string& data) {
    return settings_item(type, data);
}

/* A machine for this process with the catalogues loaded and the screen taken over. */
class OnMachine : public ::testing::Test {
  protected:
    void SetUp() override {
        if (os2::machine_loaded())
            GTEST_SKIP() << "needs a process of its own (ctest runs every test alone)";
        machine_ = std::make_unique<TestMachine>();
        setenv("OS2_MACHINE", machine_->dir().c_str(), 1);
        setenv("OS2_PROGRAM", "C:\\SET\\INSTALL.EXE", 1);
        setenv("OS2_CWD", "C:\\SET", 1);
        machine_->put("C:\\SET\\INSTALL.EXE", "x");
        ASSERT_TRUE(test_install_state());
        USHORT rc = 0;
        cb.PrevEnvs = (EnvEntry*)allocate(&rc, ENV_MAX * sizeof(EnvEntry));
        ASSERT_NE(cb.PrevEnvs, nullptr);
        snprintf(cb.SourceDrive, sizeof cb.SourceDrive, "C:");
        cb.SourceDriveNum = 3;
        snprintf(cb.SourceDir, sizeof cb.SourceDir, "SET");
        snprintf(cb.SourcePath, sizeof cb.SourcePath, "\\SET");
        snprintf(cb.TargetDrive, sizeof cb.TargetDrive, "C:");
        cb.TargetDriveNum = 3;
    }
    void TearDown() override { machine_.reset(); }

    /* Takes over the screen as the start-up does, with keys as the key script. */
    void start_screen(const std::string& keys) {
        vio_test_start(25, 80);
        ASSERT_TRUE(vio_test_keys(keys));
        ASSERT_TRUE(test_take_screen());
    }

    /* The current drive and directory as "X:\DIR". */
    static std::string current_dir() {
        USHORT drive = 0;
        ULONG map = 0;
        DosQCurDisk(&drive, &map);
        BYTE dir[CCHMAXPATH] = {0};
        USHORT len = sizeof dir;
        DosQCurDir(0, dir, &len);
        return std::string(1, (char)(drive + 64)) + ":\\" + (const char*)dir;
    }

    std::unique_ptr<TestMachine> machine_;
};

/* The live test answers "at least": exactly the free bytes qualify, one more does not. */
TEST_F(OnMachine, RoomIsAtLeastTheRequirement) {
    FSALLOCATE a;
    ASSERT_EQ(DosQFSInfo(3, FSIL_ALLOC, (PBYTE)&a, sizeof a), 0);
    ULONG free = free_bytes(a);
    EXPECT_EQ(drive_has_room(2, free), 0);
    EXPECT_EQ(drive_has_room(2, free + 1), 1);
    EXPECT_EQ(drive_has_room(25, 1), 1) << "a drive that is not there";
    EXPECT_EQ(drive_has_room(0, 1), 1) << "the floppy drive is empty";
}

/*
 * The directory screen over an earlier settings file: the type moves on,
 * KeepDirs is set while the environment items are whole (or absent) and
 * the directory holds a completed installation (its mark, or a work
 * directory the file names exists), and a damaged file or list changes
 * nothing. The source is current again.
 */
TEST_F(OnMachine, EarlierSettingsFileOfTheDirectory) {
    const std::string env =
        item(21, std::string("vorlaworkdir\0\0", 14)) + item(22, std::string("C:\\WORK\0\0", 9));
    const std::string env_missing = item(21, std::string("vorlaworkdir\0\0", 14)) +
                                    item(22, std::string("C:\\NOWHERE\0\0", 12));
    machine_->put("C:\\WORK\\MINE.QB2", "x");
    struct Case {
        const char* name;
        std::string file;
        USHORT type_after;
        bool keep;
        USHORT envs;
        bool mark = false; /* the installation-complete mark lies beside the file */
    } cases[] = {
        {"graphics entry, environment", item(9, "ZLKN") + env, INST_SHEET_BESIDE_GRAPHICS, true, 1},
        {"no environment", item(9, "ZLKN"), INST_SHEET_BESIDE_GRAPHICS, false, 0},
        {"no environment, marked", item(9, "ZLKN"), INST_SHEET_BESIDE_GRAPHICS, true, 0, true},
        {"directories not made yet", item(9, "ZLKN") + env_missing, INST_SHEET_BESIDE_GRAPHICS,
         false, 1},
        {"directories not made yet, marked", item(9, "ZLKN") + env_missing,
         INST_SHEET_BESIDE_GRAPHICS, true, 1, true},
        {"empty names list", item(9, "ZLKN") + item(21, "") + item(22, std::string("x\0\0", 3)),
         INST_SHEET_BESIDE_GRAPHICS, false, 0, true},
        {"cut inside an item", item(9, "ZLKN") + env.substr(0, env.size() - 3), INST_SHEET, false,
         0, true},
        {"cut inside a header", item(9, "ZLKN") + std::string("\x15\x00", 2), INST_SHEET, false, 0},
    };
    /* Each case in a directory of its own, one after the other on one screen. */
    std::string keys;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
        keys += "<Esc> \"\\\\D" + std::to_string(i) + "\" <Enter> <Enter> ";
    start_screen(keys);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        machine_->put("C:\\D" + std::to_string(i) + "\\KRYX.SET", c.file);
        if (c.mark)
            machine_->put("C:\\D" + std::to_string(i) + "\\INSTALL.END",
                          "Install completed the installation in this directory.\r\n");
        cb.InstallType = INST_SHEET;
        cb.Options = 0;
        cb.PrevEnvCount = 0;
        ExistingProducts = 0;
        EXPECT_EQ(program_directory_screen(), ENTER);
        EXPECT_EQ(std::string(cb.ProgramDir), "D" + std::to_string(i));
        EXPECT_EQ(cb.InstallType, c.type_after);
        EXPECT_EQ((cb.Options & OPT_KEEPDIRS) != 0, c.keep);
        EXPECT_EQ(cb.PrevEnvCount, c.envs);
        EXPECT_EQ(ExistingProducts, c.type_after == INST_SHEET ? 0 : 2);
        EXPECT_EQ(current_dir(), "C:\\SET");
    }
    EXPECT_EQ(vio_test_keys_left(), 0u);
}

} // namespace

namespace {

/* A machine on which the first creation of C:\NEW is refused (the rules are read at the first
 * call). */
class NoRightToCreate : public OnMachine {
  protected:
    void SetUp() override {
        setenv("OS2_FAULTS", "DosMkDir@C:\\NEW:1=5", 1);
        OnMachine::SetUp();
    }
    void TearDown() override {
        unsetenv("OS2_FAULTS");
        OnMachine::TearDown();
    }
};

/* After Enter at the error the screen asks to be shown again, with the source directory
 * current, so the repeated screen starts from there. */
TEST_F(NoRightToCreate, FailedCreationReturnsToTheSource) {
    start_screen("<Esc> \"\\\\NEW\" <Enter> <Enter>");
    cb.InstallType = INST_SHEET;
    EXPECT_EQ(program_directory_screen(), ESC);
    EXPECT_EQ(current_dir(), "C:\\SET");
    EXPECT_EQ(vio_test_keys_left(), 0u);
}

} // namespace
