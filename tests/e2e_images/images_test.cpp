/*
 * A standard Kryx installation from FAT12 diskette images. The same key
 * script that installs from the disk folders of mkdisks installs from
 * images that mtools makes of those folders and from the images of
 * mkdisks --images, and all three leave the same files with the same
 * dates; the images are byte for byte what they were before. A damaged
 * image in the drive is answered with an OS/2 error that the installer
 * shows in its error box. Every run is bounded by timeout(1).
 */
#include "fat12_bytes.h"
#include "run_util.h"
#include "tree_compare.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

const char* const RUN_LIMIT = "180"; /* seconds; a sanitizer build is slow, a hang is not */

class Images : public ::testing::Test {
  protected:
    void SetUp() override {
        work_ = make_temp_dir();
        /* The installer runs from the test build; disk 1 carries a stand-in
         * (a sanitizer build's installer would not fit a diskette). */
        write_file(work_ + "/stand-in", "stand-in for the installer\n");
    }
    void TearDown() override { remove_tree(work_); }

    /* The five disks of the 1.44 MB Kryx set, as folders or as images. */
    std::vector<std::string> mkdisks_set(const std::string& name, bool images) {
        std::string out = work_ + "/" + name;
        std::vector<std::string> argv = {MKDISKS_BIN, "--product",   "kryx",
                                         "--format",  "1.44",        "--out",
                                         out,         "--installer", work_ + "/stand-in"};
        if (images)
            argv.push_back("--images");
        RunResult r = run_program(argv, {}, "", work_);
        EXPECT_EQ(r.code, 0) << r.err;
        std::vector<std::string> disks;
        for (int i = 1; i <= 5; i++)
            disks.push_back(out + "/kryx-" + std::to_string(i) + (images ? ".img" : ""));
        return disks;
    }

    /* Runs one mtools command; MTOOLS_SKIP_CHECK lets it take an image of any geometry. */
    void mtools(const std::vector<std::string>& argv) {
        RunResult r = run_program(argv, {"MTOOLS_SKIP_CHECK=1", "MTOOLS_NO_VFAT=1"}, "", work_);
        ASSERT_EQ(r.code, 0) << argv[0] << ": " << r.err;
    }

    /* A 1.44 MB image of each disk folder made by mtools: formatted, labelled
     * as the folder's .label says, the files copied with their dates and
     * their archive bits cleared, as the folders carry none. */
    std::vector<std::string> mtools_set(const std::vector<std::string>& folders) {
        std::vector<std::string> images;
        fs::create_directories(work_ + "/mtools");
        for (const std::string& folder : folders) {
            std::string img = work_ + "/mtools/" + fs::path(folder).filename().string() + ".img";
            std::string label = read_file(folder + "/.label");
            while (!label.empty() && (label.back() == '\n' || label.back() == '\r'))
                label.pop_back();
            mtools({"/usr/bin/mformat", "-C", "-f", "1440", "-i", img, "::"});
            mtools({"/usr/bin/mlabel", "-i", img, "::" + label});
            std::vector<std::string> copy = {"/usr/bin/mcopy", "-m", "-i", img};
            for (const auto& e : fs::directory_iterator(folder))
                if (e.path().filename().string()[0] != '.')
                    copy.push_back(e.path().string());
            copy.push_back("::/");
            mtools(copy);
            mtools({"/usr/bin/mattrib", "-i", img, "-a", "::/*"});
            images.push_back(img);
        }
        return images;
    }

    /* Puts the disks into the changer of a fresh machine, the first in the
     * drive, and runs the installer from A:\ with the keys. */
    RunResult install(TestMachine& m, const std::vector<std::string>& disks,
                      const std::string& keys) {
        for (const std::string& d : disks)
            m.insert(d);
        m.insert(disks.front());
        return run_program(
            {"/usr/bin/timeout", "-k", "5", RUN_LIMIT, INSTALL_BIN},
            {"OS2_MACHINE=" + m.dir(), "OS2_PROGRAM=A:\\INSTALL.EXE", "OS2_CWD=A:\\"}, keys, work_);
    }

    std::string work_;
};

std::string standard_keys() {
    return read_file(KRYX_STANDARD_KEYS);
}

} // namespace

class ImagesRuns : public Images {
  protected:
    std::map<std::string, TreeItem> standard(const std::vector<std::string>& disks) {
        TestMachine m("--version 20.10");
        std::vector<std::string> before;
        for (const std::string& d : disks)
            before.push_back(fs::is_regular_file(d) ? read_file(d) : "");
        RunResult r = install(m, disks, standard_keys());
        EXPECT_EQ(r.code, 0) << r.err;
        for (size_t i = 0; i < disks.size(); i++) {
            if (!before[i].empty()) {
                EXPECT_TRUE(read_file(disks[i]) == before[i])
                    << disks[i] << " was changed by the run";
            }
        }
        return tree_snapshot(m.host("C:\\"));
    }
};

TEST_F(ImagesRuns, MtoolsAndMkdisksImagesInstallAsTheFolders) {
    std::vector<std::string> folders = mkdisks_set("folders", false);
    std::vector<std::string> made = mtools_set(folders);
    std::vector<std::string> mkdisks_images = mkdisks_set("images", true);
    /* Files the runs write carry FAT times (2 s steps, rounded down). */
    int64_t start = time(nullptr) - 10;
    std::map<std::string, TreeItem> want = standard(folders);
    ASSERT_EQ(want.count("KRYX/KRYX.EXE"), 1u);
    ASSERT_EQ(want.count("KRYX/KRYXTUT.HLP"), 1u);
    /* The program files keep the disks' date, 15 October 1993. */
    EXPECT_LT(want["KRYX/KRYXTUT.HLP"].mtime, start);
    for (const auto* disks : {&made, &mkdisks_images}) {
        SCOPED_TRACE(disks == &made ? "mtools images" : "mkdisks images");
        std::map<std::string, TreeItem> got = standard(*disks);
        /* What the run itself writes (CONFIG.SYS, the settings file ...) carries
         * the time of its run, which may be the next second. */
        for (auto& [path, item] : got) {
            auto it = want.find(path);
            if (it != want.end() && item.mtime >= start && it->second.mtime >= start)
                item.mtime = it->second.mtime;
        }
        EXPECT_EQ(tree_difference(want, got), "");
    }
}

namespace {

/* The root directory entry of a raw 11-byte name in a 1.44 MB image. */
size_t root_entry_of(const std::string& b, const std::string& raw_name) {
    for (size_t i = 0; i < 224; i++)
        if (b.compare(fat12_root_entry(i), 11, raw_name) == 0)
            return fat12_root_entry(i);
    ADD_FAILURE() << raw_name << " is not in the root directory";
    return fat12_root_entry(0);
}

struct DamageCase {
    const char* name;
    std::function<void(std::string&)> damage;
    const char* message; /* what the error box says */
};
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

const char* const NOT_FORMATTED = "it is not properly";
const char* const NO_SECTOR = "Cannot find the sector requested for A:\\KRYX.EXE";
const char* const NOT_READ = "The system cannot read from the device.";

/* KRYX.EXE of the SYSTEM 1 disk is longer than one cluster: its second
 * cluster's FAT entry is what the chain cases bend. */
void bend_chain(std::string& b, uint32_t next_of_second) {
    uint32_t first = fat12_first_cluster(b, root_entry_of(b, "KRYX    EXE"));
    fat12_set_entry(b, first + 1, next_of_second == 0 ? first : next_of_second);
}

class Damaged : public Images, public ::testing::WithParamInterface<DamageCase> {};

} // namespace

/* The SYSTEM 1 disk is damaged; the installer asks for it, reads it and
 * stops at the error box (the key script ends there: exit code EXIT_KEYS_ENDED). */
TEST_P(Damaged, TheErrorBoxReportsIt) {
    std::vector<std::string> disks = mkdisks_set("images", true);
    std::string bytes = read_file(disks[1]);
    GetParam().damage(bytes);
    write_file(disks[1], bytes);
    TestMachine m("--version 20.10");
    RunResult r = install(m, disks, "\"S\" <Enter> <Enter> <Enter> <Enter> <insert A: 1> <Enter>");
    ASSERT_EQ(r.code, EXIT_KEYS_ENDED) << "no crash and no hang: " << r.err;
    std::vector<Screen> screens = parse_screens(r.transcript);
    ASSERT_FALSE(screens.empty());
    std::string last = screens.back().text();
    EXPECT_NE(last.find("ERROR"), std::string::npos) << last;
    EXPECT_NE(last.find(GetParam().message), std::string::npos) << last;
    EXPECT_TRUE(read_file(disks[1]) == bytes) << "the image was changed";
}

INSTANTIATE_TEST_SUITE_P(
    Images, Damaged,
    ::testing::Values(
        DamageCase{"Truncated", [](std::string& b) { b.resize(30000); }, NOT_FORMATTED},
        DamageCase{"TruncatedInTheData", [](std::string& b) { b.resize(800000); }, NOT_FORMATTED},
        DamageCase{"SectorOfThreeBytes", [](std::string& b) { b[11] = 3, b[12] = 0; },
                   NOT_FORMATTED},
        DamageCase{"NoClusterSize", [](std::string& b) { b[13] = 0; }, NOT_FORMATTED},
        DamageCase{"NoFats", [](std::string& b) { b[16] = 0; }, NOT_FORMATTED},
        DamageCase{"VolumeLargerThanTheImage", [](std::string& b) { b[19] = 0, b[20] = 0x20; },
                   NOT_FORMATTED},
        DamageCase{"ChainLoops", [](std::string& b) { bend_chain(b, 0); }, NOT_READ},
        DamageCase{"ChainLeavesTheImage", [](std::string& b) { bend_chain(b, 0xF00); }, NO_SECTOR},
        DamageCase{"ChainEndsEarly", [](std::string& b) { bend_chain(b, 0xFFF); }, NOT_READ},
        DamageCase{"EntryPointsOutside",
                   [](std::string& b) {
                       fat12_set_first_cluster(b, root_entry_of(b, "KRYX    EXE"), 0xF00);
                   },
                   NO_SECTOR}),
    [](const ::testing::TestParamInfo<DamageCase>& i) { return std::string(i.param.name); });
