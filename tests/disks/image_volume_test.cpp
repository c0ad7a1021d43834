/*
 * A FAT image as a volume of the file system calls: what the calls see
 * through the Volume interface (listing without "." and "..", files
 * written and read through handles, times, attributes, extended
 * attributes refused with 282, space, write protection, a disk taken away).
 */
#include "fat/fat_image.h"
#include "host_files.h"
#include "fs/volume.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace os2;

namespace {

// Formats a new 1.44 MB image at path and opens it as a volume. The checks are EXPECT because
// gtest's ASSERT returns without a value and cannot be used in a function that returns one. A
// failed open therefore comes back as a null pointer, which the caller has to test before use.
std::unique_ptr<Volume> fresh(const std::string& path, const std::string& label = "INSTALL") {
    EXPECT_EQ(fat::fat_format(path, fat::fat_layout_144(), label, 0xCAFEF00D), NO_ERROR);
    std::string err;
    auto vol = open_image_volume(path, err);
    EXPECT_TRUE(vol) << err;
    return vol;
}

} // namespace

TEST(ImageVolume, FilesThroughHandles) {
    TempDir t;
    auto vol = fresh(t / "a.img");
    ASSERT_TRUE(vol);
    EXPECT_EQ(vol->label(), "INSTALL");
    EXPECT_EQ(vol->serial(), 0xCAFEF00Du);
    // 2847 clusters of 512 bytes; the boot sector, the tables and the root directory are not
    // counted, which is also why a fresh volume has 0 bytes used.
    EXPECT_EQ(vol->capacity(), 1457664u);
    EXPECT_EQ(vol->cluster(), 512u);
    EXPECT_EQ(vol->used(), 0u);

    ASSERT_EQ(vol->mkdir("KRYX"), NO_ERROR);
    std::unique_ptr<VolFile> f;
    ASSERT_EQ(vol->create("KRYX\\KRYX.SET", 0, f), NO_ERROR);
    std::string data(1300, 'k');
    uint32_t done = 0;
    ASSERT_EQ(f->write(0, data.data(), (uint32_t)data.size(), &done), NO_ERROR);
    EXPECT_EQ(done, 1300u);
    EXPECT_EQ(f->size(), 1300u);
    /* A second handle sees what the first wrote. */
    std::unique_ptr<VolFile> g;
    // The lower-case path must find the upper-case entry, so lookup ignores case.
    ASSERT_EQ(vol->open("kryx\\kryx.set", false, g), NO_ERROR);
    char buf[2000];
    uint32_t got = 0;
    // Asks for 2000 bytes from offset 1000 of a 1300-byte file: a read across the end succeeds and
    // reports the 300 bytes that exist.
    ASSERT_EQ(g->read(1000, buf, sizeof buf, &got), NO_ERROR);
    EXPECT_EQ(got, 300u);
    EXPECT_EQ(g->write(0, "x", 1, &done), ERROR_ACCESS_DENIED) << "opened for reading only";
    // 1300 bytes took three clusters and 10 bytes need one, so the shrink must also give two
    // clusters back for the used() check below to hold.
    ASSERT_EQ(f->truncate(10), NO_ERROR);
    EXPECT_EQ(g->size(), 10u);
    EXPECT_EQ(vol->used(), 2u * 512) << "the directory's cluster and the file's";

    std::vector<VolEntry> list;
    ASSERT_EQ(vol->list("KRYX", list), NO_ERROR);
    ASSERT_EQ(list.size(), 1u) << "no . and ..";
    EXPECT_EQ(list[0].name, "KRYX.SET");
    EXPECT_EQ(list[0].size, 10u);
    // The file was created with attribute 0, yet the archive bit is set.
    EXPECT_TRUE(list[0].attr & 0x20);
    // FAT stamps have a two-second step, so the tolerance covers that rounding plus the time the
    // test takes.
    EXPECT_LE(std::llabs(list[0].written - (int64_t)time(nullptr)), 4);
    // The vector still holds KRYX.SET from the call before; a size of 1 shows that list replaces
    // the contents instead of appending.
    ASSERT_EQ(vol->list("", list), NO_ERROR);
    ASSERT_EQ(list.size(), 1u) << "the label is no entry";
    EXPECT_TRUE(list[0].is_dir());
    EXPECT_EQ(vol->list("MISSING", list), ERROR_PATH_NOT_FOUND);

    VolEntry e;
    ASSERT_EQ(vol->stat("", e), NO_ERROR);
    EXPECT_TRUE(e.is_dir());
    // A missing last name gives "file not found", a missing directory before it "path not found".
    EXPECT_EQ(vol->stat("KRYX\\NONE", e), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(vol->stat("NONE\\X", e), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(vol->open("KRYX", false, f), ERROR_ACCESS_DENIED);
    EXPECT_EQ(vol->create("KRYX\\KRYX.SET", 0, f), ERROR_FILE_EXISTS);
    // LONGNAME fills the eight characters allowed; the four-letter extension is what breaks the
    // 8.3 limit.
    EXPECT_EQ(vol->create("KRYX\\LONGNAME.TEXT", 0, f), ERROR_FILENAME_EXCED_RANGE);
}

TEST(ImageVolume, TimesAttributesAndExtendedAttributes) {
    TempDir t;
    auto vol = fresh(t / "a.img");
    std::unique_ptr<VolFile> f;
    ASSERT_EQ(vol->create("VTL.EXE", 0, f), NO_ERROR);
    int64_t when = 741787200; /* 1993-07-05 */
    // The odd second in the last argument is rounded down, so the written time reads back equal to
    // when.
    ASSERT_EQ(vol->set_times("VTL.EXE", when, -1, when + 1), NO_ERROR);
    VolEntry e;
    ASSERT_EQ(vol->stat("VTL.EXE", e), NO_ERROR);
    EXPECT_EQ(e.created, when);
    EXPECT_EQ(e.written, when) << "FAT keeps even seconds";
    ASSERT_EQ(vol->set_attr("VTL.EXE", 0x01 | 0x04), NO_ERROR);
    ASSERT_EQ(vol->stat("VTL.EXE", e), NO_ERROR);
    // An exact match: set_attr replaces the whole attribute byte, so the archive bit does not
    // survive.
    EXPECT_EQ(e.attr, 0x05);
    EXPECT_EQ(vol->remove("VTL.EXE"), ERROR_ACCESS_DENIED) << "read-only";
    EXPECT_EQ(vol->open("VTL.EXE", true, f), ERROR_ACCESS_DENIED);
    EXPECT_EQ(vol->open("VTL.EXE", false, f), NO_ERROR);
    std::vector<VolEa> eas;
    EXPECT_EQ(vol->ea_list("VTL.EXE", eas), NO_ERROR);
    EXPECT_TRUE(eas.empty());
    // The length 5 is given explicitly because the value contains a NUL, at which a plain literal
    // would end.
    EXPECT_EQ(vol->ea_set("VTL.EXE", VolEa{".LONGNAME", std::string("\xfd\xff\x01\x00X", 5)}),
              ERROR_EAS_NOT_SUPPORTED);
    // A missing file is reported ahead of the lack of support for extended attributes.
    EXPECT_EQ(vol->ea_set("NONE", VolEa{".LONGNAME", "x"}), ERROR_FILE_NOT_FOUND);
    // Read-only has to be cleared first, or the remove below would be refused as it was above.
    ASSERT_EQ(vol->set_attr("VTL.EXE", 0), NO_ERROR);
    EXPECT_EQ(vol->rename("VTL.EXE", "VTL.OLD"), NO_ERROR);
    EXPECT_EQ(vol->remove("VTL.OLD"), NO_ERROR);
    EXPECT_EQ(vol->rmdir("NONE"), ERROR_FILE_NOT_FOUND);
}

TEST(ImageVolume, WriteProtectedFullAndRemoved) {
    TempDir t;
    {
        auto vol = fresh(t / "a.img");
        std::unique_ptr<VolFile> f;
        ASSERT_EQ(vol->create("BIG", 0, f), NO_ERROR);
        std::string big(1500000, 'b');
        uint32_t done = 0;
        // A write that runs out of space still returns NO_ERROR; only done shows that 42336 of the
        // 1500000 bytes were left out. The root directory takes no cluster, so BIG gets all 2847.
        ASSERT_EQ(f->write(0, big.data(), (uint32_t)big.size(), &done), NO_ERROR);
        EXPECT_EQ(done, 1457664u) << "what fits";
        EXPECT_EQ(vol->used(), vol->capacity());
    }
    // The block above has closed the file and volume, so the image is opened afresh with the
    // read-only mode in force.
    chmod((t / "a.img").c_str(), 0444);
    std::string err;
    auto vol = open_image_volume(t / "a.img", err);
    ASSERT_TRUE(vol);
    EXPECT_TRUE(vol->read_only());
    std::unique_ptr<VolFile> f;
    EXPECT_EQ(vol->open("BIG", true, f), ERROR_WRITE_PROTECT);
    EXPECT_EQ(vol->open("BIG", false, f), NO_ERROR);
    EXPECT_EQ(vol->create("NEW", 0, f), ERROR_WRITE_PROTECT);
    EXPECT_EQ(vol->mkdir("D"), ERROR_WRITE_PROTECT);
    EXPECT_EQ(vol->set_times("BIG", 0, 0, 0), ERROR_WRITE_PROTECT);
    EXPECT_TRUE(vol->present());
    // The volume and the handle on BIG are still open here, so present() must notice that the host
    // file is gone despite them.
    unlink((t / "a.img").c_str());
    EXPECT_FALSE(vol->present());
}

TEST(ImageVolume, NoFatLayoutIsRefused) {
    TempDir t;
    std::system(("head -c 5000 /dev/zero > '" + (t / "z.img") + "'").c_str());
    std::string err;
    EXPECT_FALSE(open_image_volume(t / "z.img", err));
    EXPECT_FALSE(err.empty());
    // A host file that does not exist also yields a null volume.
    EXPECT_FALSE(open_image_volume(t / "none.img", err));
}

TEST(ImageVolume, TwoVolumesOnOneImageShareItsTable) {
    TempDir t;
    auto a = fresh(t / "a.img");
    std::string err;
    auto b = open_image_volume(t / "a.img", err);
    ASSERT_TRUE(b) << err;
    std::unique_ptr<VolFile> f, g;
    ASSERT_EQ(a->create("ONE", 0, f), NO_ERROR);
    ASSERT_EQ(b->create("TWO", 0, g), NO_ERROR);
    std::string one(5000, '1'), two(5000, '2');
    uint32_t done;
    // Both files are created before either is written. If each volume kept its own copy of the
    // table, both writes would pick the same free clusters.
    ASSERT_EQ(f->write(0, one.data(), 5000, &done), NO_ERROR);
    ASSERT_EQ(g->write(0, two.data(), 5000, &done), NO_ERROR);
    // The volumes go before their files, so an open VolFile must stay valid after its Volume is
    // destroyed.
    a.reset();
    b.reset();
    f.reset();
    g.reset();
    /* Reopened from the host file: neither file took the other's clusters. */
    std::unique_ptr<fat::FatImage> img;
    ASSERT_EQ(fat::FatImage::open(t / "a.img", img), 0);
    for (auto [name, want] : {std::pair{"ONE", one}, std::pair{"TWO", two}}) {
        fat::FatEntry e;
        ASSERT_EQ(img->stat(name, e), NO_ERROR);
        std::string data(e.size, '\0');
        uint32_t got;
        ASSERT_EQ(img->read(e, 0, data.data(), e.size, &got), NO_ERROR);
        EXPECT_EQ(data, want) << name;
    }
    // 5000 bytes round up to 10 clusters per file, 20 for both.
    EXPECT_EQ(img->free_clusters(), 2847u - 20);
}
