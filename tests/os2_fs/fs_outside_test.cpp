/*
 * Changes made to a drive from outside the layer (another process, here
 * the test itself on the host) between two calls: a name looked up again
 * is never answered from a stale folder index, however quickly the change
 * follows the lookup, and space freed outside is found before a write is
 * cut short.
 */
#include "layer_machine.h"

#include "os2.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

const USHORT RW_NONE = OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE;

/* The stored name of a file as DosFindFirst gives it for an exact name; "" when not found. */
std::string found_name(const char* path) {
    HDIR h = HDIR_CREATE;
    FILEFINDBUF f;
    USHORT n = 1;
    if (DosFindFirst(path, &h, FILE_NORMAL, &f, sizeof f, &n, 0) != NO_ERROR) {
        return "";
    }
    DosFindClose(h);
    return f.achName;
}

bool exists(const char* path) {
    FILESTATUS st;
    return DosQPathInfo(path, FIL_STANDARD, reinterpret_cast<PBYTE>(&st), sizeof st, 0) == NO_ERROR;
}

/* Every lookup here differs in case from the host name, so each one goes
 * through the folder's index; the host change follows the lookup at once,
 * well within one timestamp tick. */
TEST(FsOutside, ChangesBetweenTwoLookupsAreSeen) {
    TestMachine m;
    m.put("drives/C/DIR/Keep.txt", "k");
    namespace fs = std::filesystem;
    std::string dir = m.host("drives/C/DIR");
    for (int i = 0; i < 200; i++) {
        SCOPED_TRACE(i);
        std::string a = "Add" + std::to_string(i) + ".txt";
        std::string os2_a = "C:\\DIR\\ADD" + std::to_string(i) + ".TXT";
        /* A file added after a lookup that missed it. */
        ASSERT_FALSE(exists(os2_a.c_str()));
        m.put("drives/C/DIR/" + a, "a");
        ASSERT_TRUE(exists(os2_a.c_str()));
        /* A file renamed after a lookup that found it. */
        std::string b = "Ren" + std::to_string(i) + ".txt";
        std::string os2_b = "C:\\DIR\\REN" + std::to_string(i) + ".TXT";
        fs::rename(dir + "/" + a, dir + "/" + b);
        EXPECT_FALSE(exists(os2_a.c_str()));
        EXPECT_EQ(found_name(os2_b.c_str()), b);
        /* A name whose case changes: the new spelling is the stored one. */
        std::string c = "ren" + std::to_string(i) + ".TXT";
        fs::rename(dir + "/" + b, dir + "/" + c);
        EXPECT_EQ(found_name(os2_b.c_str()), c);
        fs::remove(dir + "/" + c);
        EXPECT_FALSE(exists(os2_b.c_str()));
        EXPECT_TRUE(exists("C:\\DIR\\KEEP.TXT"));
    }
}

/* The layer's own changes keep the index true, and an outside change in
 * between is still seen. */
TEST(FsOutside, OwnChangesAndOutsideChangesTogether) {
    TestMachine m;
    m.put("drives/C/DIR/Base.txt", "b");
    namespace fs = std::filesystem;
    std::string dir = m.host("drives/C/DIR");
    ASSERT_TRUE(exists("C:\\DIR\\BASE.TXT"));
    HFILE hf;
    USHORT action;
    ASSERT_EQ(DosOpen("C:\\DIR\\New.txt", &hf, &action, 0, 0, FILE_CREATE, RW_NONE, 0), NO_ERROR);
    DosClose(hf);
    EXPECT_TRUE(exists("C:\\DIR\\NEW.TXT"));
    /* Outside: the new file goes, another comes under a name of another case. */
    fs::remove(dir + "/New.txt");
    m.put("drives/C/DIR/other.TXT", "o");
    EXPECT_FALSE(exists("C:\\DIR\\NEW.TXT"));
    EXPECT_EQ(found_name("C:\\DIR\\OTHER.txt"), "other.TXT");
    ASSERT_EQ(DosMove("C:\\DIR\\OTHER.TXT", "C:\\DIR\\Moved.txt", 0), NO_ERROR);
    EXPECT_FALSE(exists("C:\\DIR\\OTHER.TXT"));
    EXPECT_EQ(found_name("C:\\DIR\\MOVED.TXT"), "Moved.txt");
    ASSERT_EQ(DosDelete("C:\\DIR\\MOVED.TXT", 0), NO_ERROR);
    EXPECT_FALSE(exists("C:\\DIR\\MOVED.TXT"));
    /* A folder made outside where the layer removed one. */
    ASSERT_EQ(DosMkDir("C:\\DIR\\Sub", 0), NO_ERROR);
    ASSERT_EQ(DosRmDir("C:\\DIR\\SUB", 0), NO_ERROR);
    fs::create_directory(dir + "/sub");
    m.put("drives/C/DIR/sub/Inner.txt", "i");
    EXPECT_TRUE(exists("C:\\DIR\\SUB\\INNER.TXT"));
}

/* The used-space figure is kept between the calls that measure it, but a
 * write it would cut short measures again first: space another process
 * freed is used. */
TEST(FsOutside, SpaceFreedOutsideIsFoundBeforeAWriteIsCut) {
    TestMachine m("", 10 * 512, 512);
    m.put("drives/C/OLD.DAT", std::string(6 * 512, 'o'));
    FSALLOCATE a;
    ASSERT_EQ(DosQFSInfo(3, 1, reinterpret_cast<PBYTE>(&a), sizeof a), NO_ERROR);
    EXPECT_EQ(+a.cUnitAvail, 4u);
    HFILE hf;
    USHORT action, done = 0;
    ASSERT_EQ(DosOpen("C:\\NEW.DAT", &hf, &action, 0, 0, FILE_CREATE, RW_NONE, 0), NO_ERROR);
    std::string block(3 * 512, 'n');
    ASSERT_EQ(DosWrite(hf, block.data(), static_cast<USHORT>(block.size()), &done), NO_ERROR);
    EXPECT_EQ(done, block.size());
    /* One cluster left by the layer's own count: the next write would be cut. */
    std::filesystem::remove(m.host("drives/C/OLD.DAT"));
    ASSERT_EQ(DosWrite(hf, block.data(), static_cast<USHORT>(block.size()), &done), NO_ERROR);
    EXPECT_EQ(done, block.size()) << "the freed space is seen";
    std::string more(5 * 512, 'm');
    ASSERT_EQ(DosWrite(hf, more.data(), static_cast<USHORT>(more.size()), &done), NO_ERROR);
    EXPECT_EQ(done, 512u * 4) << "cut at the real end of the drive";
    DosClose(hf);
    ASSERT_EQ(DosQFSInfo(3, 1, reinterpret_cast<PBYTE>(&a), sizeof a), NO_ERROR);
    EXPECT_EQ(+a.cUnitAvail, 0u);
    /* A delete of the layer's own frees its clusters at once. */
    ASSERT_EQ(DosDelete("C:\\NEW.DAT", 0), NO_ERROR);
    ASSERT_EQ(DosOpen("C:\\AGAIN.DAT", &hf, &action, 0, 0, FILE_CREATE, RW_NONE, 0), NO_ERROR);
    std::string all(10 * 512, 'x');
    ASSERT_EQ(DosWrite(hf, all.data(), static_cast<USHORT>(all.size()), &done), NO_ERROR);
    EXPECT_EQ(done, all.size());
    DosClose(hf);
}

} // namespace

namespace {

/* A fixed drive's root folder taken away from outside: every kind of call
 * answers 21 (not ready), and the drive works again once it is back. */
TEST(FsOutside, AFixedDriveWhoseFolderWentIsNotReady) {
    TestMachine m;
    m.put("drives/C/F.TXT", "f");
    ASSERT_TRUE(exists("C:\\F.TXT"));
    std::filesystem::rename(m.host("drives/C"), m.host("drives/C.away"));
    FSALLOCATE a;
    EXPECT_EQ(DosQFSInfo(3, 1, reinterpret_cast<PBYTE>(&a), sizeof a), ERROR_NOT_READY);
    FILESTATUS st;
    EXPECT_EQ(DosQPathInfo("C:\\F.TXT", FIL_STANDARD, reinterpret_cast<PBYTE>(&st), sizeof st, 0),
              ERROR_NOT_READY);
    HDIR h = HDIR_CREATE;
    FILEFINDBUF f;
    USHORT n = 1;
    EXPECT_EQ(DosFindFirst("C:\\*.*", &h, FILE_NORMAL, &f, sizeof f, &n, 0), ERROR_NOT_READY);
    EXPECT_EQ(DosMkDir("C:\\D", 0), ERROR_NOT_READY);
    HFILE hf;
    USHORT action;
    EXPECT_EQ(DosOpen("C:\\NEW.TXT", &hf, &action, 0, 0, FILE_CREATE, RW_NONE, 0), ERROR_NOT_READY);
    std::filesystem::rename(m.host("drives/C.away"), m.host("drives/C"));
    EXPECT_TRUE(exists("C:\\F.TXT"));
    EXPECT_EQ(DosQFSInfo(3, 1, reinterpret_cast<PBYTE>(&a), sizeof a), NO_ERROR);
}

} // namespace

namespace {

/* A drive of many folders is measured by several threads at once: every
 * file is still counted once, in whole clusters, at any depth. */
TEST(FsOutside, ADriveOfManyFoldersIsMeasuredWhole) {
    TestMachine m("", 4000 * 512, 512);
    size_t clusters = 0;
    for (int d = 0; d < 40; d++) {
        for (int f = 0; f < 5; f++) {
            std::string size(static_cast<size_t>(1 + (d * 5 + f) % 1500), 'x');
            std::string dir = "drives/C/D" + std::to_string(d) + (d % 3 ? "" : "/DEEP/ER");
            m.put(dir + "/F" + std::to_string(f), size);
            clusters += (size.size() + 511) / 512;
        }
    }
    FSALLOCATE a;
    ASSERT_EQ(DosQFSInfo(3, 1, reinterpret_cast<PBYTE>(&a), sizeof a), NO_ERROR);
    EXPECT_EQ(+a.cUnitAvail, 4000u - clusters);
}

} // namespace
