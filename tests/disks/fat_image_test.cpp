/*
 * The FAT image library: formatting diskettes, files and directories
 * written and read back (also after reopening the image), a full disk,
 * labels and dates, write protection, and images exchanged with mtools
 * in both directions.
 */
#include "fat/fat_image.h"
#include "host_files.h"
#include "fat12_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace fat;

namespace {

/* Runs a shell command and returns its standard output; *status gets the exit status. */
std::string run(const std::string& cmd, int* status = nullptr) {
    std::string out;
    // The two assignments sit in front of the command, so the shell sets them for that one command
    // and the test process's own environment stays as it is. Only standard output comes back
    // through the pipe.
    FILE* p = popen(("MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1 " + cmd).c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int st = pclose(p);
    // WEXITSTATUS has a meaning only after a normal exit. A shell ended by a signal therefore
    // gives -1, which no exit status can equal.
    if (status)
        *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

/* Deterministic test data of n bytes. */
std::string pattern(size_t n, unsigned seed = 1) {
    std::string s(n, '\0');
    // A linear congruential generator on uint32_t, where overflow simply wraps modulo 2^32. Equal
    // n and seed give equal bytes, so a test calls pattern() again for the expected data instead
    // of keeping it.
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the low bits of such a generator repeat after very short
        // periods: bit 0 merely alternates.
        s[i] = (char)(x >> 16);
    }
    return s;
}

std::string read_host(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

/* Formats and opens a 1.44 MB image. */
std::unique_ptr<FatImage> new_image(const std::string& path, const std::string& label = "TEST",
                                    FatLayout layout = fat_layout_144()) {
    // EXPECT and not ASSERT, here and in the helpers below: ASSERT returns without a value and so
    // compiles only in void functions. After a failed open the caller gets whatever img holds,
    // possibly null.
    EXPECT_EQ(fat_format(path, layout, label, 0x12345678), NO_ERROR);
    std::unique_ptr<FatImage> img;
    EXPECT_EQ(FatImage::open(path, img), NO_ERROR);
    return img;
}

/* Creates a file holding data; returns the number of bytes written. */
uint32_t put_file(FatImage& img, const std::string& path, const std::string& data) {
    FatEntry e;
    EXPECT_EQ(img.create(path, 0, fat_stamp_from_time(1700000000), e), NO_ERROR) << path;
    uint32_t done = 0;
    // A disk that fills up is no error for write(), it only shows in the count. That is why done
    // is returned, for callers to compare with the size they asked for.
    EXPECT_EQ(img.write(e, 0, data.data(), (uint32_t)data.size(), &done), NO_ERROR);
    return done;
}

/* The whole content of a file. */
std::string get_file(const FatImage& img, const std::string& path) {
    FatEntry e;
    // A missing file yields a marker text instead of a failure here, so the caller's comparison
    // fails and prints it.
    if (img.stat(path, e) != 0)
        return "<missing>";
    // The size comes from the directory entry, so the check on got below also catches a chain that
    // delivers less than the entry promises.
    std::string s(e.size, '\0');
    uint32_t got = 0;
    EXPECT_EQ(img.read(e, 0, s.data(), e.size, &got), NO_ERROR);
    EXPECT_EQ(got, e.size);
    return s;
}

} // namespace

TEST(FatFormat, DiskettesHaveTheirAllocationSpaceAndLabel) {
    TempDir t;
    struct Case {
        FatLayout layout;
        uint64_t image_bytes;
        uint64_t space;
    } cases[] = {{fat_layout_144(), 1474560, 1457664}, {fat_layout_12(), 1228800, 1213952}};
    // The expected space is the image less its system areas. For 1.44 MB, 2880 sectors lose 1 boot
    // sector, 18 for two FATs and 14 for the root directory, which leaves 2847 clusters of 512
    // bytes, 1457664 in all. The 1.2 MB disk keeps 2371 of 2400 sectors.
    for (const Case& c : cases) {
        auto img = new_image(t / "d.img", "System 1", c.layout);
        struct stat st;
        ASSERT_EQ(stat((t / "d.img").c_str(), &st), 0);
        EXPECT_EQ((uint64_t)st.st_size, c.image_bytes);
        EXPECT_FALSE(img->is_fat16());
        EXPECT_EQ((uint64_t)img->cluster_count() * img->cluster_bytes(), c.space);
        EXPECT_EQ((uint64_t)img->free_clusters() * img->cluster_bytes(), c.space);
        EXPECT_EQ(img->label(), "SYSTEM 1");
        EXPECT_EQ(img->serial(), 0x12345678u);
        // mdir is the second opinion: it finds the label by its own reading of the image, so a
        // mistake shared by fat_format() and label() would still show.
        EXPECT_EQ(run("mdir -i '" + (t / "d.img") + "' ::").find("Volume in drive : is SYSTEM 1") !=
                      std::string::npos,
                  true);
    }
}

TEST(FatFormat, RejectsBadLabelsAndLayouts) {
    TempDir t;
    // A label has room for 11 characters and this one has 12.
    EXPECT_EQ(fat_format(t / "a.img", fat_layout_144(), "TWELVE CHARS", 1), ERROR_INVALID_NAME);
    EXPECT_EQ(fat_format(t / "a.img", fat_layout_144(), "A*B", 1), ERROR_INVALID_NAME);
    FatLayout bad = fat_layout_144();
    // Twenty sectors cannot even hold the 33 that the boot sector, the FATs and the root directory
    // of this layout take.
    bad.total_sectors = 20;
    EXPECT_EQ(fat_format(t / "a.img", bad, "", 1), ERROR_INVALID_PARAMETER);
    EXPECT_NE(access((t / "a.img").c_str(), F_OK), 0) << "no half image left behind";
}

TEST(FatOpen, RefusesWhatIsNoFatVolume) {
    TempDir t;
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before open() looks at it. The same idiom is used wherever these tests write an image.
    std::ofstream(t / "junk.img") << std::string(4096, 'x');
    std::unique_ptr<FatImage> img;
    EXPECT_EQ(FatImage::open(t / "junk.img", img), ERROR_NOT_DOS_DISK);
    EXPECT_EQ(FatImage::open(t / "missing.img", img), ERROR_OPEN_FAILED);
}

/* A boot sector whose FAT is far larger than its clusters need, or whose
 * sizes run past the image, is no DOS disk; every layout we format opens. */
TEST(FatOpen, SizesMustFitTheVolumeAndTheImage) {
    TempDir t;
    std::string path = t / "x.img";
    std::unique_ptr<FatImage> img;
    std::vector<FatLayout> good = {fat_layout_144(), fat_layout_12()};
    for (uint32_t mb : {4u, 16u, 32u, 64u, 127u})
        good.push_back(fat_layout_fat16(mb));
    for (const FatLayout& l : good) {
        ASSERT_EQ(fat_format(path, l, "", 1), NO_ERROR) << l.total_sectors;
        EXPECT_EQ(FatImage::open(path, img), NO_ERROR) << l.total_sectors;
    }
    struct Case {
        const char* what;
        uint16_t total;     /* sectors the boot sector claims */
        uint16_t spf;       /* sectors per FAT */
        size_t image_bytes; /* size of the host file */
    } cases[] = {
        {"512-byte image claiming a diskette", 2880, 9, 512},
        {"FAT of 65535 sectors for a diskette", 2880, 65535, 1474560},
        {"FAT twice what the clusters need", 2880, 18, 1474560},
        {"image one sector short", 2880, 9, 1474560 - 512},
    };
    // Each case starts from a freshly formatted image, so the bytes bent by one case do not carry
    // over into the next.
    for (const Case& c : cases) {
        ASSERT_EQ(fat_format(path, fat_layout_144(), "", 1), NO_ERROR);
        std::string bytes = read_host(path);
        // In the boot sector, bytes 19 and 20 hold the 16-bit sector count and bytes 22 and 23 the
        // sectors per FAT, low byte first. A diskette's 2849 FAT entries of 12 bits fill 4274
        // bytes, hence 9 sectors; 18 is the case that is twice too many.
        bytes[19] = (char)(c.total & 0xFF);
        bytes[20] = (char)(c.total >> 8);
        bytes[22] = (char)(c.spf & 0xFF);
        bytes[23] = (char)(c.spf >> 8);
        // Cutting comes after patching, and even the shortest case keeps 512 bytes, so the boot
        // sector is whole and only the sizes can be the reason for the refusal.
        bytes.resize(c.image_bytes);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_EQ(FatImage::open(path, img), ERROR_NOT_DOS_DISK) << c.what;
    }
}

TEST(FatNames, EightDotThreeRules) {
    struct Case {
        const char* name;
        uint16_t rc;
        const char* stored;
    } cases[] = {
        {"a.txt", 0, "A.TXT"},   {"KRYX.V!0", 0, "KRYX.V!0"},
        {"README", 0, "README"}, {"x_1-2~$.{}", 0, "X_1-2~$.{}"},
        {"NAME.", 0, "NAME"},    {"TOOLONGNA.TXT", 206, ""},
        {"A.TEXT", 206, ""},     {"A*B", 123, ""},
        {"A B", 123, ""},        {".X", 123, ""},
        {"A.B.C", 123, ""},      {"", 123, ""},
        {"A+B", 123, ""},        {"A;B", 123, ""},
    };
    for (const Case& c : cases) {
        // Eight bytes of name and three of extension, without the dot. That is why "NAME." comes
        // back as "NAME": an empty extension leaves no trace in the raw form.
        uint8_t raw[11];
        EXPECT_EQ(fat_name_to_raw(c.name, raw), c.rc) << c.name;
        // Only accepted names are turned back. For refused ones raw may never have been filled,
        // and the table's stored text is just a filler.
        if (c.rc == NO_ERROR) {
            EXPECT_EQ(fat_raw_to_name(raw), c.stored) << c.name;
        }
    }
}

TEST(FatFiles, WrittenFilesReadBackAfterReopening) {
    TempDir t;
    // The sizes lie around the cluster boundary: no cluster at all, one partly filled, one filled
    // to the last byte, and one byte more. 64000 is exactly 125 clusters, 200001 needs a 391st for
    // its tail.
    const uint32_t sizes[] = {0, 1, 511, 512, 513, 64000, 200001};
    {
        // The inner block closes the image, so what is read below has to come from the host file
        // and not from memory.
        auto img = new_image(t / "f.img");
        for (uint32_t n : sizes)
            EXPECT_EQ(put_file(*img, "F" + std::to_string(n) + ".DAT", pattern(n, n)), n);
    }
    std::unique_ptr<FatImage> img;
    ASSERT_EQ(FatImage::open(t / "f.img", img), NO_ERROR);
    // Created in upper case and looked up in lower case: names match without regard to case.
    for (uint32_t n : sizes)
        EXPECT_EQ(get_file(*img, "f" + std::to_string(n) + ".dat"), pattern(n, n)) << n;
    std::vector<FatEntry> list;
    ASSERT_EQ(img->list("\\", list), NO_ERROR);
    ASSERT_EQ(list.size(), std::size(sizes)) << "the label entry is not listed";
    EXPECT_EQ(list[0].name, "F0.DAT");
    EXPECT_EQ(list[0].cluster, 0u);
    EXPECT_TRUE(list[0].attr & FAT_ATTR_ARCHIVE);
    // Clusters are counted by rounding up: 0 + 1 + 1 + 1 + 2 + 125 + 391 = 521, which leaves 2326
    // free. The seven directory entries cost nothing, as the root directory has its own fixed area
    // outside the clusters.
    uint32_t used = 0;
    for (uint32_t n : sizes)
        used += (n + 511) / 512;
    EXPECT_EQ(img->free_clusters(), 2847 - used);
}

/* Two files grown in turns, so that their clusters alternate in runs of
 * one to three: reads of any length from any offset take the right
 * clusters, across runs and within them. */
TEST(FatFiles, FilesInScatteredClustersReadRight) {
    TempDir t;
    auto img = new_image(t / "f.img");
    FatEntry a, b;
    ASSERT_EQ(img->create("A.BIN", 0, FatStamp{}, a), NO_ERROR);
    ASSERT_EQ(img->create("B.BIN", 0, FatStamp{}, b), NO_ERROR);
    std::string da = pattern(30000, 5), db = pattern(30000, 9);
    uint32_t done, at = 0;
    for (int round = 0; at < da.size(); round++) {
        // The lengths go 512, 1024, 1536 and round again. Only the last write is shorter, 816
        // bytes, so every write starts on a cluster boundary and takes fresh clusters, which is
        // what makes the two files alternate.
        uint32_t n = std::min<uint32_t>(512 * (1 + round % 3), (uint32_t)da.size() - at);
        ASSERT_EQ(img->write(a, at, da.data() + at, n, &done), NO_ERROR);
        ASSERT_EQ(img->write(b, at, db.data() + at, n, &done), NO_ERROR);
        at += n;
    }
    for (const auto& [name, data] : {std::pair{"A.BIN", da}, std::pair{"B.BIN", db}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(get_file(*img, name), data);
        FatEntry e;
        ASSERT_EQ(img->stat(name, e), NO_ERROR);
        // The offsets fall on, just before and just after cluster boundaries. They must stay below
        // 30000, or the substr() that builds the expected data would throw.
        for (uint32_t off : {0u, 1u, 511u, 512u, 1500u, 4097u, 29000u}) {
            for (uint32_t len : {1u, 512u, 1025u, 8192u, 40000u}) {
                std::string got(len, '\0');
                uint32_t n = 0;
                ASSERT_EQ(img->read(e, off, got.data(), len, &n), NO_ERROR);
                // Both sides are clipped at the end of the file: from offset 29000 a read of 40000
                // bytes must give exactly 1000. Comparing strings checks the count n together with
                // the bytes.
                EXPECT_EQ(got.substr(0, n), data.substr(off, len)) << off << " " << len;
            }
        }
    }
}

TEST(FatFiles, WritesInPiecesGapsAndTruncation) {
    TempDir t;
    auto img = new_image(t / "f.img");
    FatEntry e;
    ASSERT_EQ(img->create("A.BIN", 0, FatStamp{}, e), NO_ERROR);
    uint32_t done;
    std::string a = pattern(700, 3);
    ASSERT_EQ(img->write(e, 0, a.data(), 700, &done), NO_ERROR);
    /* Writing past the end leaves a gap that reads as zeros. */
    ASSERT_EQ(img->write(e, 2000, "XYZ", 3, &done), NO_ERROR);
    // 700 bytes of data, 1300 of gap up to offset 2000, then three more: 2003 bytes in four
    // clusters.
    std::string want = a + std::string(1300, '\0') + "XYZ";
    EXPECT_EQ(get_file(*img, "A.BIN"), want);
    /* Overwrite across a cluster boundary. */
    ASSERT_EQ(img->write(e, 510, "0123", 4, &done), NO_ERROR);
    // Bytes 510 to 513 are replaced, two in the first cluster and two in the second. The size
    // stays the same.
    want.replace(510, 4, "0123");
    EXPECT_EQ(get_file(*img, "A.BIN"), want);
    uint32_t before = img->free_clusters();
    ASSERT_EQ(img->truncate(e, 100), NO_ERROR);
    EXPECT_EQ(get_file(*img, "A.BIN"), want.substr(0, 100));
    // 2003 bytes held four clusters and 100 bytes need one, so three come back.
    EXPECT_EQ(img->free_clusters(), before + 3);
    /* Growing again must not bring back the old bytes. */
    ASSERT_EQ(img->truncate(e, 1500), NO_ERROR);
    // The first cluster was kept by the cut, so its bytes from 100 on still held old data. They
    // have to read as zeros now, as do the newly added clusters.
    EXPECT_EQ(get_file(*img, "A.BIN"), want.substr(0, 100) + std::string(1400, '\0'));
    ASSERT_EQ(img->truncate(e, 0), NO_ERROR);
    // truncate() also brings the caller's entry up to date. Cluster 0 stands for "no data", the
    // same as in a file that was never written.
    EXPECT_EQ(e.cluster, 0u);
    EXPECT_EQ(img->free_clusters(), 2847u);
}

TEST(FatFiles, FullDiskWritesWhatFits) {
    TempDir t;
    auto img = new_image(t / "f.img");
    std::string big = pattern(1600000);
    FatEntry e;
    ASSERT_EQ(img->create("BIG", 0, FatStamp{}, e), NO_ERROR);
    uint32_t done = 0;
    // A write that does not fit is no error: it answers NO_ERROR and done tells how much went in,
    // here all 2847 clusters of 512 bytes. Callers that look only at the return code would miss
    // the loss.
    ASSERT_EQ(img->write(e, 0, big.data(), (uint32_t)big.size(), &done), NO_ERROR);
    EXPECT_EQ(done, 1457664u);
    EXPECT_EQ(img->free_clusters(), 0u);
    EXPECT_EQ(img->write(e, done, "x", 1, &done), NO_ERROR);
    EXPECT_EQ(done, 0u);
    FatEntry e2;
    ASSERT_EQ(img->create("SMALL", 0, FatStamp{}, e2), NO_ERROR)
        << "an empty file needs no cluster";
    EXPECT_EQ(img->write(e2, 0, "x", 1, &done), NO_ERROR);
    EXPECT_EQ(done, 0u);
    // Growing by truncate() has no count to report a shortfall with, so here the full disk is an
    // error, unlike in write().
    EXPECT_EQ(img->truncate(e2, 10), ERROR_DISK_FULL);
    ASSERT_EQ(img->truncate(e, 1457664 - 512), NO_ERROR);
    /* Only one cluster is free: a write far past the end changes nothing. */
    EXPECT_EQ(img->write(e2, 100000, "x", 1, &done), NO_ERROR);
    // Reaching offset 100000 would take 196 clusters for the gap and the byte. The following
    // checks make sure that neither the size nor the one free cluster was touched by the attempt.
    EXPECT_EQ(done, 0u);
    ASSERT_EQ(img->refresh(e2), NO_ERROR);
    EXPECT_EQ(e2.size, 0u);
    EXPECT_EQ(img->free_clusters(), 1u);
    // 2000 bytes need four clusters and one is free, so the write stops after 512. BIG is compared
    // afterwards to show that the freed cluster was really no longer part of it.
    ASSERT_EQ(img->write(e2, 0, big.data(), 2000, &done), NO_ERROR);
    EXPECT_EQ(done, 512u);
    EXPECT_EQ(get_file(*img, "BIG"), big.substr(0, 1457664 - 512));
    EXPECT_EQ(get_file(*img, "SMALL"), big.substr(0, 512));
    ASSERT_EQ(img->remove("BIG"), NO_ERROR);
    ASSERT_EQ(img->remove("SMALL"), NO_ERROR);
    EXPECT_EQ(img->free_clusters(), 2847u);
}

TEST(FatDirs, SubdirectoriesGrowAndOnlyEmptyOnesGo) {
    TempDir t;
    auto img = new_image(t / "d.img");
    FatStamp s = fat_stamp_from_time(1700000000);
    ASSERT_EQ(img->mkdir("SUB", s), NO_ERROR);
    ASSERT_EQ(img->mkdir("sub\\deeper", s), NO_ERROR);
    // An existing name and a missing parent are told apart: access denied for the first, path not
    // found for the second.
    EXPECT_EQ(img->mkdir("SUB", s), ERROR_ACCESS_DENIED);
    EXPECT_EQ(img->mkdir("NONE\\X", s), ERROR_PATH_NOT_FOUND);
    /* 40 files need three clusters of 16 entries each. */
    for (int i = 0; i < 40; i++)
        put_file(*img, "SUB\\FILE" + std::to_string(i), "content " + std::to_string(i));
    std::vector<FatEntry> list;
    ASSERT_EQ(img->list("SUB", list), NO_ERROR);
    // The 40 files, DEEPER, and the entries "." and "..", which are listed in a subdirectory. The
    // files follow DEEPER because it took the first free entry.
    ASSERT_EQ(list.size(), 43u);
    EXPECT_EQ(list[0].name, ".");
    EXPECT_EQ(list[1].name, "..");
    EXPECT_EQ(list[2].name, "DEEPER");
    EXPECT_TRUE(list[2].is_dir());
    // Either slash separates, a leading one is accepted, and case does not matter. FILE39 is the
    // last entry, so finding it means following the directory's own chain to its third cluster.
    EXPECT_EQ(get_file(*img, "/sub/file39"), "content 39");
    EXPECT_EQ(get_file(*img, "SUB\\DEEPER\\..\\.\\FILE7"), "content 7");
    EXPECT_EQ(img->list("SUB\\FILE1", list), ERROR_PATH_NOT_FOUND);
    // Three different refusals with one code: a directory that is not empty, rmdir() on a file,
    // and remove() on a directory.
    EXPECT_EQ(img->rmdir("SUB"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(img->rmdir("SUB\\FILE1"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(img->remove("SUB"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(img->rmdir("SUB\\DEEPER"), NO_ERROR);
    for (int i = 0; i < 40; i++)
        ASSERT_EQ(img->remove("SUB\\FILE" + std::to_string(i)), NO_ERROR);
    EXPECT_EQ(img->rmdir("SUB"), NO_ERROR);
    // The count is that of an empty disk again, so the clusters SUB gained while growing were
    // freed with it, not just its first one.
    EXPECT_EQ(img->free_clusters(), 2847u);
    // The entry added to the list is merely a place for stat() to write to.
    EXPECT_EQ(img->stat("SUB", list.emplace_back()), ERROR_FILE_NOT_FOUND);
}

TEST(FatDirs, CreateAndRenameConflicts) {
    TempDir t;
    auto img = new_image(t / "d.img");
    FatEntry e;
    ASSERT_EQ(img->mkdir("A", FatStamp{}), NO_ERROR);
    ASSERT_EQ(img->mkdir("A\\B", FatStamp{}), NO_ERROR);
    put_file(*img, "X.TXT", "x");
    EXPECT_EQ(img->create("x.txt", 0, FatStamp{}, e), ERROR_FILE_EXISTS);
    // A directory in the way answers differently from a file in the way, which is
    // ERROR_FILE_EXISTS.
    EXPECT_EQ(img->create("A", 0, FatStamp{}, e), ERROR_ACCESS_DENIED);
    EXPECT_EQ(img->create("NODIR\\F", 0, FatStamp{}, e), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(img->create("X.TXT\\F", 0, FatStamp{}, e), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(img->rename("X.TXT", "A"), ERROR_ACCESS_DENIED);
    // Moved below itself, the directory would hang in a loop of its own and no longer be reachable
    // from the root.
    EXPECT_EQ(img->rename("A", "A\\B\\C"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(img->rename("MISSING", "Y"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(img->rename("X.TXT", "x.txt"), NO_ERROR) << "renaming onto itself";
    ASSERT_EQ(img->rename("X.TXT", "A\\B\\Y.TXT"), NO_ERROR);
    EXPECT_EQ(get_file(*img, "A\\B\\Y.TXT"), "x");
    EXPECT_EQ(img->stat("X.TXT", e), ERROR_FILE_NOT_FOUND);
    /* A moved directory's ".." points at its new parent. */
    ASSERT_EQ(img->rename("A\\B", "B2"), NO_ERROR);
    EXPECT_EQ(get_file(*img, "B2\\Y.TXT"), "x");
    std::string out = run("mdir -i '" + (t / "d.img") + "' ::/B2/..");
    EXPECT_NE(out.find("B2"), std::string::npos) << out;
    EXPECT_NE(out.find("A "), std::string::npos) << out;
}

TEST(FatAttributes, LabelsStampsAndReadOnlyFiles) {
    TempDir t;
    auto img = new_image(t / "d.img", "");
    EXPECT_EQ(img->label(), "");
    ASSERT_EQ(img->set_label("symbols 1"), NO_ERROR);
    EXPECT_EQ(img->label(), "SYMBOLS 1");
    // A dot is refused here though file names may have one: a label is eleven plain characters
    // with no extension.
    EXPECT_EQ(img->set_label("A.B"), ERROR_INVALID_NAME);
    put_file(*img, "F", "abc");
    FatEntry e;
    ASSERT_EQ(img->stat("F", e), NO_ERROR);
    // The odd second is deliberate. DOS times count in steps of two seconds, so 1700000001 is
    // stored as 1700000000.
    FatStamp s = fat_stamp_from_time(1700000001);
    EXPECT_EQ(fat_stamp_to_time(s), 1700000000) << "two-second resolution";
    e.written = s;
    e.attr = FAT_ATTR_READONLY | FAT_ATTR_HIDDEN;
    ASSERT_EQ(img->update(e), NO_ERROR);
    FatEntry back;
    ASSERT_EQ(img->stat("F", back), NO_ERROR);
    EXPECT_EQ(back.written.date, s.date);
    EXPECT_EQ(back.written.time, s.time);
    EXPECT_EQ(back.attr, FAT_ATTR_READONLY | FAT_ATTR_HIDDEN);
    EXPECT_EQ(img->remove("F"), ERROR_ACCESS_DENIED);
    ASSERT_EQ(img->set_label(""), NO_ERROR);
    EXPECT_EQ(img->label(), "");
    ASSERT_EQ(img->set_label("INSTALL"), NO_ERROR);
    // The image is closed before mtools opens the same host file.
    img.reset();
    std::string out = run("mdir -a -i '" + (t / "d.img") + "' ::");
    EXPECT_NE(out.find("is INSTALL"), std::string::npos) << out;
    char date[32];
    time_t tt = 1700000000;
    struct tm tm;
    // The expected date is worked out in local time, as a FAT stamp carries no time zone. A fixed
    // text would depend on where the test runs.
    localtime_r(&tt, &tm);
    strftime(date, sizeof date, "%Y-%m-%d", &tm);
    EXPECT_NE(out.find(date), std::string::npos) << out;
}

TEST(FatAttributes, ImageWithoutWritePermissionIsWriteProtected) {
    TempDir t;
    new_image(t / "d.img");
    {
        std::unique_ptr<FatImage> img;
        ASSERT_EQ(FatImage::open(t / "d.img", img), NO_ERROR);
        put_file(*img, "KEEP", "kept");
    }
    chmod((t / "d.img").c_str(), 0444);
    std::unique_ptr<FatImage> img;
    ASSERT_EQ(FatImage::open(t / "d.img", img), NO_ERROR);
    EXPECT_TRUE(img->write_protected());
    FatEntry e;
    EXPECT_EQ(img->create("NEW", 0, FatStamp{}, e), ERROR_WRITE_PROTECT);
    EXPECT_EQ(img->mkdir("D", FatStamp{}), ERROR_WRITE_PROTECT);
    EXPECT_EQ(img->remove("KEEP"), ERROR_WRITE_PROTECT);
    EXPECT_EQ(img->rename("KEEP", "K2"), ERROR_WRITE_PROTECT);
    EXPECT_EQ(img->set_label("X"), ERROR_WRITE_PROTECT);
    ASSERT_EQ(img->stat("KEEP", e), NO_ERROR);
    // Starts at 1 so that the check for 0 proves write() sets the count even when it refuses.
    uint32_t done = 1;
    EXPECT_EQ(img->write(e, 0, "x", 1, &done), ERROR_WRITE_PROTECT);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(get_file(*img, "KEEP"), "kept");
}

TEST(FatMtools, MtoolsReadsOurImages) {
    TempDir t;
    std::string data = pattern(150000, 9);
    for (FatLayout layout : {fat_layout_144(), fat_layout_fat16(8)}) {
        {
            auto img = new_image(t / "o.img", "SYSTEM 2", layout);
            put_file(*img, "KRYX.V!0", data);
            ASSERT_EQ(img->mkdir("PALETTES", FatStamp{}), NO_ERROR);
            // With the two dot entries this makes 22, more than the 16 that fit in a 512-byte
            // cluster. On the diskette P19.PAL, fetched below, thus lies in the directory's second
            // cluster.
            for (int i = 0; i < 20; i++)
                put_file(*img, "PALETTES\\P" + std::to_string(i) + ".PAL", pattern(1000 + i, i));
        }
        int st = 0;
        run("mcopy -n -i '" + (t / "o.img") + "' '::KRYX.V!0' '" + (t / "out.bin") + "'", &st);
        ASSERT_EQ(st, 0);
        EXPECT_EQ(read_host(t / "out.bin"), data);
        run("mcopy -n -i '" + (t / "o.img") + "' ::PALETTES/P19.PAL '" + (t / "p.bin") + "'", &st);
        ASSERT_EQ(st, 0);
        EXPECT_EQ(read_host(t / "p.bin"), pattern(1019, 19));
        std::string dir = run("mdir -i '" + (t / "o.img") + "' ::PALETTES");
        EXPECT_NE(dir.find("22 files"), std::string::npos) << dir;
        std::string info = run("minfo -i '" + (t / "o.img") + "' ::");
        EXPECT_NE(
            info.find(layout.total_sectors > 65535 || layout.media == 0xF8 ? "FAT16" : "FAT12"),
            std::string::npos)
            << info;
        // Without this the second layout could pass on the files copied out of the first.
        unlink((t / "out.bin").c_str());
        unlink((t / "p.bin").c_str());
    }
}

TEST(FatMtools, WeReadImagesMtoolsMade) {
    TempDir t;
    std::string img_path = t / "m.img";
    std::ofstream(t / "one.txt") << "hello from mtools\r\n";
    std::ofstream(t / "two.bin", std::ios::binary) << pattern(70000, 5);
    int st = 0;
    run("mformat -C -i '" + img_path + "' -f 1440 -v 'SYMBOLS 3' ::", &st);
    ASSERT_EQ(st, 0);
    run("mmd -i '" + img_path + "' ::DATA", &st);
    ASSERT_EQ(st, 0);
    run("mcopy -i '" + img_path + "' '" + (t / "one.txt") + "' ::ONE.TXT", &st);
    ASSERT_EQ(st, 0);
    run("mcopy -i '" + img_path + "' '" + (t / "two.bin") + "' ::DATA/TWO.BIN", &st);
    ASSERT_EQ(st, 0);
    std::unique_ptr<FatImage> img;
    ASSERT_EQ(FatImage::open(img_path, img), NO_ERROR);
    EXPECT_EQ(img->label(), "SYMBOLS 3");
    EXPECT_EQ(get_file(*img, "ONE.TXT"), "hello from mtools\r\n");
    EXPECT_EQ(get_file(*img, "DATA\\TWO.BIN"), pattern(70000, 5));
    /* Our changes stay readable for mtools. */
    ASSERT_EQ(img->remove("ONE.TXT"), NO_ERROR);
    put_file(*img, "DATA\\THREE", "3");
    // Closing comes first, so mdir sees the image as it is left on the host, with one file gone
    // and one added.
    img.reset();
    std::string dir = run("mdir -b -/ -i '" + img_path + "' ::");
    EXPECT_EQ(dir.find("ONE.TXT"), std::string::npos) << dir;
    EXPECT_NE(dir.find("THREE"), std::string::npos) << dir;
}

/* Walks every directory and reads every file; returns how many files it read. */
static int walk(const FatImage& img, const std::string& dir, int depth) {
    std::vector<FatEntry> list;
    // A damaged directory entry can point back at a directory above it, and the tree then has no
    // end. The depth limit is what stops the recursion.
    if (img.list(dir, list) != 0 || depth > 8)
        return 0;
    int n = 0;
    for (const FatEntry& e : list) {
        if (e.name == "." || e.name == "..")
            continue;
        std::string path = dir.empty() ? e.name : dir + "\\" + e.name;
        if (e.is_dir()) {
            n += walk(img, path, depth + 1);
        } else {
            // The size comes from an entry that may be damaged and can claim up to 4 GB, so the
            // buffer is capped at 1 MB.
            std::string buf(std::min<uint32_t>(e.size, 1 << 20), '\0');
            uint32_t got;
            // The return code is ignored on purpose: on a damaged image an error is a fair answer,
            // and the file is counted either way.
            img.read(e, 0, buf.data(), (uint32_t)buf.size(), &got);
            n++;
        }
    }
    return n;
}

TEST(FatCorruption, DamagedImagesAnswerErrorsAndNeverHang) {
    TempDir t;
    std::string path = t / "c.img";
    {
        auto img = new_image(path);
        ASSERT_EQ(img->mkdir("SUB", FatStamp{}), NO_ERROR);
        for (int i = 0; i < 30; i++)
            put_file(*img, (i % 2 ? "SUB\\F" : "F") + std::to_string(i), pattern(700 * i, i));
    }
    std::string good = read_host(path);
    /* Damage the FATs, the root directory and the first data clusters. */
    const size_t areas[][2] = {{512, 9216}, {19 * 512, 14 * 512}, {33 * 512, 40 * 512}};
    uint32_t x = 12345;
    for (int round = 0; round < 150; round++) {
        std::string bad = good;
        // One to twenty bytes are bent per round. One step of the generator picks the area, the
        // next one the place in it and the new value. The seed is fixed, so a failing round comes
        // out the same on every run.
        for (int k = 0; k < 1 + round % 20; k++) {
            x = x * 1103515245u + 12345u;
            const size_t* a = areas[(x >> 8) % 3];
            x = x * 1103515245u + 12345u;
            bad[a[0] + (x >> 4) % a[1]] = (char)(x >> 24);
        }
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bad;
        std::unique_ptr<FatImage> img;
        // Refusing the image is a valid outcome. When it opens, the calls below need only return;
        // what they answer is not checked.
        if (FatImage::open(path, img) != 0)
            continue;
        walk(*img, "", 0);
        FatEntry e;
        uint32_t done;
        if (img->create("NEW.DAT", 0, FatStamp{}, e) == 0)
            img->write(e, 0, good.data(), 40000, &done);
        img->mkdir("SUB\\NEWDIR", FatStamp{});
        img->remove("F2");
        img->rename("SUB", "SUB2");
    }
}

/* A broken chain answers as a disk would: a cluster outside the data area
 * is a sector the disk does not have, a loop, a free entry inside the
 * chain or a chain shorter than the size make the file unreadable. A
 * subdirectory whose cluster lies outside answers the same as a file. */
TEST(FatCorruption, BrokenChainsAnswerSectorNotFoundOrReadFault) {
    TempDir t;
    std::string path = t / "chain.img";
    uint32_t first = 0, dir_cluster = 0;
    {
        auto img = new_image(path);
        put_file(*img, "F.DAT", pattern(3000));
        ASSERT_EQ(img->mkdir("SUB", FatStamp{}), NO_ERROR);
        FatEntry e;
        ASSERT_EQ(img->stat("F.DAT", e), NO_ERROR);
        first = e.cluster;
        ASSERT_EQ(img->stat("SUB", e), NO_ERROR);
        dir_cluster = e.cluster;
    }
    std::string good = read_host(path);
    /* Writes the damaged bytes and reads the whole file from them. */
    auto read_rc = [&](const std::string& bytes) -> uint16_t {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        std::unique_ptr<FatImage> img;
        EXPECT_EQ(FatImage::open(path, img), NO_ERROR);
        FatEntry e;
        if (!img || img->stat("F.DAT", e) != NO_ERROR)
            return 0xFFFF;
        std::string buf(3000, '\0');
        uint32_t got = 0;
        return img->read(e, 0, buf.data(), 3000, &got);
    };
    // F.DAT's 3000 bytes take six clusters, handed out in order on the fresh image, so first + 2
    // is the third. Data clusters are numbered 2 to 2848, which makes 2849 the first one outside.
    // 0xFFF ends the chain, leaving 1536 bytes for a size of 3000.
    struct Case {
        const char* name;
        uint32_t cluster, value; /* the FAT entry bent */
        uint16_t rc;
    } cases[] = {
        {"loop", first + 2, first, ERROR_READ_FAULT},
        {"free entry inside", first + 2, 0, ERROR_READ_FAULT},
        {"past the last cluster", first + 2, 2849, ERROR_SECTOR_NOT_FOUND},
        {"bad-cluster mark", first + 2, 0xFF7, ERROR_SECTOR_NOT_FOUND},
        {"ends before the size", first + 2, 0xFFF, ERROR_READ_FAULT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bad = good;
        fat12_set_entry(bad, c.cluster, c.value);
        EXPECT_EQ(read_rc(bad), c.rc);
    }
    /* The directory entries' first clusters, pointing outside the image. */
    std::string bad = good;
    for (size_t i = 0; i < 224; i++) {
        uint32_t c = fat12_first_cluster(bad, fat12_root_entry(i));
        // Both entries are bent in the same copy. 0xF00 is 3840, well above the last cluster,
        // 2848.
        if (c == first || c == dir_cluster)
            fat12_set_first_cluster(bad, fat12_root_entry(i), 0xF00);
    }
    // Besides checking F.DAT, this call writes the damaged bytes to path, and the open below
    // relies on that.
    EXPECT_EQ(read_rc(bad), ERROR_SECTOR_NOT_FOUND);
    std::unique_ptr<FatImage> img;
    ASSERT_EQ(FatImage::open(path, img), NO_ERROR);
    FatEntry e;
    std::vector<FatEntry> entries;
    EXPECT_NE(img->list("SUB", entries), NO_ERROR);
    EXPECT_EQ(img->stat("SUB\\X", e), ERROR_SECTOR_NOT_FOUND);
}
