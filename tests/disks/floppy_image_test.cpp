/*
 * An image in a floppy drive, seen through the layer's OS/2 calls the way
 * the installer sees its distribution disks: DosQFSInfo for the label and
 * the allocation space, DosFindFirst/DosFindNext over the root, DosOpen
 * and DosRead of a stored file, writes that fill the disk, a write-protected
 * image, and a swap between an image and a disk folder. Each test makes a
 * fresh machine folder and makes it the process's machine.
 */
#include "fat/fat_image.h"
#include "host_files.h"
#include "machine.h"

#include <os2.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

struct Machine {
    std::string dir;
    Machine() {
        dir = make_temp_dir("floppy");
        fs::create_directories(dir + "/drives/C");
        fs::create_directories(dir + "/disks/folder");
        std::ofstream(dir + "/disks/folder/.label") << "SYSTEM 2\n";
        std::ofstream(dir + "/disks/folder/KV2ERR.MS!") << "x";
    }
    ~Machine() {
        chmod((dir + "/disks/a.img").c_str(), 0644);
        fs::remove_all(dir);
    }

    /* An image with a few files, a hidden one and a subdirectory. */
    void make_image(const std::string& name, const std::string& label) {
        std::string path = dir + "/disks/" + name;
        ASSERT_EQ(fat::fat_format(path, fat::fat_layout_144(), label, 0x1234ABCD), NO_ERROR);
        std::unique_ptr<fat::FatImage> img;
        ASSERT_EQ(fat::FatImage::open(path, img), 0);
        fat::FatStamp stamp = fat::fat_stamp_from_time(741787200);
        auto put = [&](const std::string& n, const std::string& data, uint8_t attr) {
            fat::FatEntry e;
            uint32_t done;
            ASSERT_EQ(img->create(n, attr, stamp, e), NO_ERROR);
            ASSERT_EQ(img->write(e, 0, data.data(), (uint32_t)data.size(), &done), NO_ERROR);
            e.written = stamp;
            ASSERT_EQ(img->update(e), NO_ERROR);
        };
        put("INSTALL.EXE", std::string(70000, 'i'), 0);
        put("KRYX.V!0", "2 packed", 0);
        put("README.TXT", "Read me first.\r\n", 0);
        put("HIDDEN.SYS", "h", fat::FAT_ATTR_HIDDEN);
        ASSERT_EQ(img->mkdir("EXTRA", stamp), NO_ERROR);
    }

    /* machine.toml with C: and the floppy A: holding the given disks; with
     * writable, programs may change a.img. */
    void write_toml(int inserted, bool writable = false) {
        std::ofstream t(dir + "/machine.toml");
        t << "[system]\nversion = \"20.00\"\nboot = \"C\"\n\n"
          << "[drive.C]\nkind = \"fixed\"\nroot = \"drives/C\"\ncapacity = 209715200\n"
          << "cluster = 2048\n\n"
          << "[drive.A]\nkind = \"floppy\"\ncapacity = 1457664\n"
          << "disks = [\"disks/a.img\", \"disks/folder\"]\ninserted = " << inserted << "\n";
        if (writable)
            t << "writable = [\"disks/a.img\"]\n";
        t.close();
        os2::machine_use(dir);
    }
};

/* Reads a whole file through DosOpen/DosRead. */
std::string read_all(const char* path, USHORT* rc_out) {
    HFILE hf;
    USHORT action;
    *rc_out = DosOpen(path, &hf, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0);
    if (*rc_out != 0)
        return "";
    std::string out;
    char buf[4096];
    USHORT got = 0;
    while ((*rc_out = DosRead(hf, buf, sizeof buf, &got)) == NO_ERROR && got > 0)
        out.append(buf, got);
    DosClose(hf);
    return out;
}

} // namespace

TEST(FloppyImage, LabelSpaceAndFilesThroughTheCalls) {
    Machine m;
    m.make_image("a.img", "INSTALL");
    m.write_toml(0);

    FSINFO info;
    ASSERT_EQ(DosQFSInfo(1, FSIL_VOLSER, (PBYTE)&info, sizeof info), NO_ERROR);
    EXPECT_STREQ(info.vol.szVolLabel, "INSTALL");
    EXPECT_EQ(info.vol.cch, 7);
    EXPECT_EQ(info.ulVSN, 0x1234ABCDu);

    FSALLOCATE alloc;
    ASSERT_EQ(DosQFSInfo(1, FSIL_ALLOC, (PBYTE)&alloc, sizeof alloc), NO_ERROR);
    EXPECT_EQ((uint64_t)alloc.cbSector * alloc.cSectorUnit * alloc.cUnit, 1457664u)
        << "the installer counts this drive as a 1.44 MB diskette";
    uint64_t used = (70000 + 511) / 512 + 1 + 1 + 1 + 1;
    EXPECT_EQ(alloc.cUnitAvail, 2847u - used);

    /* Plain files of the root, as the transfer searches them. */
    HDIR hdir = HDIR_CREATE;
    FILEFINDBUF buf;
    USHORT count = 1;
    std::set<std::string> names;
    USHORT rc = DosFindFirst("A:\\*.*", &hdir, FILE_NORMAL, &buf, sizeof buf, &count, 0);
    while (rc == NO_ERROR && count == 1) {
        names.insert(buf.achName);
        if (std::string(buf.achName) == "README.TXT") {
            EXPECT_EQ(buf.cbFile, 16u);
            EXPECT_EQ(buf.cchName, 10);
            /* The image's own date and time, as the copy hands them on. */
            fat::FatStamp s = fat::fat_stamp_from_time(741787200);
            USHORT date, tm;
            std::memcpy(&date, &buf.fdateLastWrite, 2);
            std::memcpy(&tm, &buf.ftimeLastWrite, 2);
            EXPECT_EQ(date, s.date);
            EXPECT_EQ(tm, s.time);
        }
        rc = DosFindNext(hdir, &buf, sizeof buf, &count);
    }
    EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
    DosFindClose(hdir);
    EXPECT_EQ(names, (std::set<std::string>{"INSTALL.EXE", "KRYX.V!0", "README.TXT"}));

    ASSERT_EQ(read_all("A:\\readme.txt", &rc), "Read me first.\r\n");
    EXPECT_EQ(read_all("A:\\KRYX.V!0", &rc), "2 packed");
    read_all("A:\\MISSING.TXT", &rc);
    EXPECT_EQ(rc, ERROR_OPEN_FAILED);
}

TEST(FloppyImage, WritesFillTheDiskAndSwapsChangeIt) {
    Machine m;
    m.make_image("a.img", "INSTALL");
    m.write_toml(0, true);

    HFILE hf;
    USHORT action;
    ASSERT_EQ(DosOpen("A:\\EXTRA\\BIG.DAT", &hf, &action, 0, FILE_NORMAL,
                      OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, 0),
              NO_ERROR);
    std::string chunk(60000, 'z');
    uint64_t total = 0;
    USHORT done = 0;
    for (int i = 0; i < 40; i++) {
        ASSERT_EQ(DosWrite(hf, chunk.data(), (USHORT)chunk.size(), &done), NO_ERROR);
        total += done;
        if (done < chunk.size())
            break;
    }
    DosClose(hf);
    FSALLOCATE alloc;
    ASSERT_EQ(DosQFSInfo(1, FSIL_ALLOC, (PBYTE)&alloc, sizeof alloc), NO_ERROR);
    EXPECT_EQ(alloc.cUnitAvail, 0u);
    EXPECT_EQ(total % 512, 0u) << "a full disk stops at a cluster boundary";

    /* The image now holds the file for every other reader too. */
    std::unique_ptr<fat::FatImage> img;
    ASSERT_EQ(fat::FatImage::open(m.dir + "/disks/a.img", img), 0);
    fat::FatEntry e;
    ASSERT_EQ(img->stat("EXTRA\\BIG.DAT", e), NO_ERROR);
    EXPECT_EQ(e.size, total);

    /* The next disk of the changer is the folder with its own label. */
    os2::machine_insert_disk(0, 1);
    FSINFO info;
    ASSERT_EQ(DosQFSInfo(1, FSIL_VOLSER, (PBYTE)&info, sizeof info), NO_ERROR);
    EXPECT_STREQ(info.vol.szVolLabel, "SYSTEM 2");
    os2::machine_insert_disk(0, -1);
    EXPECT_EQ(DosQFSInfo(1, FSIL_VOLSER, (PBYTE)&info, sizeof info), ERROR_NOT_READY);
}

/* Names an image may hold that no OS/2 name can be are left out of the
 * searches, as the host-folder side leaves them out. */
TEST(FloppyImage, NamesThatAreNoOs2NamesAreNotListed) {
    Machine m;
    m.make_image("a.img", "INSTALL");
    std::string path = m.dir + "/disks/a.img";
    const char* const stored[] = {"..\\..\\CONF",   "A/B     TXT", "STAR*   TXT",
                                  "BEL\x07    TXT", "NUL:    TXT", "PIPE|   TXT"};
    {
        std::unique_ptr<fat::FatImage> img;
        ASSERT_EQ(fat::FatImage::open(path, img), 0);
        for (int i = 0; i < 6; i++) {
            fat::FatEntry e;
            ASSERT_EQ(img->create("BAD" + std::to_string(i) + ".TXT", 0, {}, e), NO_ERROR);
        }
    }
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (int i = 0; i < 6; i++) {
        std::string raw = "BAD" + std::to_string(i) + "    TXT";
        size_t at = bytes.find(raw);
        ASSERT_NE(at, std::string::npos) << raw;
        bytes.replace(at, 11, stored[i], 11);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    m.write_toml(0);

    HDIR hdir = HDIR_CREATE;
    FILEFINDBUF buf;
    USHORT count = 1;
    std::set<std::string> names;
    USHORT rc = DosFindFirst("A:\\*", &hdir, 0x37, &buf, sizeof buf, &count, 0);
    while (rc == NO_ERROR && count == 1) {
        names.insert(buf.achName);
        rc = DosFindNext(hdir, &buf, sizeof buf, &count);
    }
    DosFindClose(hdir);
    EXPECT_EQ(names, (std::set<std::string>{"INSTALL.EXE", "KRYX.V!0", "README.TXT", "HIDDEN.SYS",
                                            "EXTRA"}));
}

/* Two processes that each keep an image's FAT in memory would hand out the
 * same clusters: an image programs may change is marked so in machine.toml,
 * every other image in a floppy drive is write protected. */
TEST(FloppyImage, ImagesAreWriteProtectedUnlessMarkedWritable) {
    Machine m;
    m.make_image("a.img", "INSTALL");
    std::string before;
    {
        std::ifstream in(m.dir + "/disks/a.img", std::ios::binary);
        before.assign(std::istreambuf_iterator<char>(in), {});
    }
    m.write_toml(0);
    HFILE hf;
    USHORT action;
    EXPECT_EQ(DosOpen("A:\\NEW.TXT", &hf, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, 0),
              ERROR_WRITE_PROTECT);
    EXPECT_EQ(DosOpen("A:\\README.TXT", &hf, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, 0),
              ERROR_WRITE_PROTECT);
    EXPECT_EQ(DosDelete("A:\\README.TXT", 0), ERROR_WRITE_PROTECT);
    EXPECT_EQ(DosMkDir("A:\\NEWDIR", 0), ERROR_WRITE_PROTECT);
    USHORT rc;
    EXPECT_EQ(read_all("A:\\README.TXT", &rc), "Read me first.\r\n");
    std::string after;
    {
        std::ifstream in(m.dir + "/disks/a.img", std::ios::binary);
        after.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_TRUE(after == before) << "the image is as it was";

    m.write_toml(0, true);
    ASSERT_EQ(DosMkDir("A:\\NEWDIR", 0), NO_ERROR);
}

TEST(FloppyImage, ReadOnlyImageIsWriteProtected) {
    Machine m;
    m.make_image("a.img", "INSTALL");
    chmod((m.dir + "/disks/a.img").c_str(), 0444);
    m.write_toml(0);
    HFILE hf;
    USHORT action;
    EXPECT_EQ(DosOpen("A:\\NEW.TXT", &hf, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, 0),
              ERROR_WRITE_PROTECT);
    EXPECT_EQ(DosDelete("A:\\README.TXT", 0), ERROR_WRITE_PROTECT);
    EXPECT_EQ(DosMkDir("A:\\NEWDIR", 0), ERROR_WRITE_PROTECT);
    USHORT rc;
    EXPECT_EQ(read_all("A:\\README.TXT", &rc), "Read me first.\r\n");
}
