/*
 * mkdisks: the disk sets of both products in both formats, as folders and
 * as images. Every layout file is on its disk under its stored name, every
 * compressed file unpacks (through the lzw tool's expander) to the file
 * the generator or the build made, the labels and counts are those the
 * installer asks for; the prepared settings files and the country drivers
 * hold what the installer reads; bad input ends with a clear message.
 */
#include "fat/fat_image.h"
#include "host_files.h"
#include "layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

/* Runs a command; returns its exit status, its standard error in *err. */
int run(const std::string& cmd, std::string* err = nullptr) {
    char tmpl[] = "/tmp/mkdiskserrXXXXXX";
    // mkstemp creates the file so that its name is taken. The descriptor is closed at once because
    // the shell opens the file again by name for the redirection.
    int fd = mkstemp(tmpl);
    close(fd);
    int st = std::system((cmd + " 2>'" + tmpl + "'").c_str());
    // assign replaces what the string held, so one err variable can serve several runs in a test
    // without old messages matching.
    if (err) {
        std::ifstream in(tmpl);
        err->assign(std::istreambuf_iterator<char>(in), {});
    }
    unlink(tmpl);
    // An end other than a normal exit becomes -1, which matches neither the 0 nor the 1 that the
    // tests expect.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// A file that cannot be opened gives an empty string, just as an empty file does, so a test that
// depends on the file being there has to check that separately.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/* A stand-in installer of a real installer's size (any file serves). */
const std::string& stand_in_installer() {
    // Both statics are set up on the first call and kept until the test program ends, so the file
    // is written once and shared by the tests. dir is declared first because the path initialiser
    // writes into it.
    static TempDir dir;
    static std::string path = [] {
        std::string p = dir / "INSTALL.EXE";
        std::ofstream out(p, std::ios::binary);
        // A linear congruential generator with a fixed start, so each run of the tests gets the
        // same 400,000 bytes. The top byte is taken because the low bits of such a generator
        // repeat quickly; the first step turns 7 into 3429651764, whose top byte is 0xCC.
        uint32_t x = 7;
        for (int i = 0; i < 400000; i++) {
            x = x * 1103515245u + 12345u;
            out.put((char)(x >> 24));
        }
        // The stream is closed as the lambda returns, so the file is complete before anyone
        // receives its path.
        return p;
    }();
    return path;
}

/* mkdisks with the stand-in installer. */
int mkdisks(const std::string& args, std::string* err = nullptr) {
    // args goes into the shell command as it stands, so callers put their own quotes around paths.
    // Tests that check the --installer option itself call run directly instead.
    return run(std::string("'") + MKDISKS + "' " + args + " --installer '" + stand_in_installer() +
                   "'",
               err);
}

// The labels stand in disk order, and their number is also the number of disks the layout must
// have.
struct Product {
    const char* name;
    std::vector<std::string> labels;
};

const Product products[] = {
    {"kryx", {"INSTALL", "SYSTEM 1", "SYSTEM 2", "SYSTEM 3", "SYSTEM 4"}},
    {"vtl", {"INSTALL", "SYSTEM 1", "SYSTEM 2", "SYMBOLS 1", "SYMBOLS 2", "SYMBOLS 3"}},
};

// Uses EXPECT because ASSERT works only in functions returning void. After a failed read the
// caller still gets a Layout, so callers that index disks compare the number of disks first.
Layout read_layout(const std::string& product) {
    Layout l;
    std::string err;
    EXPECT_TRUE(layout_read(std::string(DIST_DIR) + "/" + product + ".layout", l, err)) << err;
    return l;
}

/* The items of a settings file: type and data. */
std::vector<std::pair<uint16_t, std::string>> items(const std::string& file) {
    std::vector<std::pair<uint16_t, std::string>> out;
    size_t p = 0;
    // An item is a little-endian type word, a little-endian length word and that many data bytes.
    // The bytes 04 00 02 00 01 00 give type 4 with the two data bytes 01 00, and the next item
    // starts at offset 6.
    while (p + 4 <= file.size()) {
        uint16_t type = (uint16_t)((uint8_t)file[p] | ((uint8_t)file[p + 1] << 8));
        uint16_t len = (uint16_t)((uint8_t)file[p + 2] | ((uint8_t)file[p + 3] << 8));
        // A length that runs past the end is reported here; substr then cuts the data short and p
        // lands beyond the file, which ends the loop.
        EXPECT_LE(p + 4 + len, file.size());
        out.push_back({type, file.substr(p + 4, len)});
        p += 4 + len;
    }
    // Catches one to three stray bytes at the end, too few for a header, which the loop leaves
    // unread.
    EXPECT_EQ(p, file.size());
    return out;
}

/* The NUL-separated strings of a list item. */
std::vector<std::string> strings(const std::string& data) {
    std::vector<std::string> out;
    for (size_t p = 0; p < data.size();) {
        // Without a closing NUL, z is npos and substr takes the rest of the data as the last
        // string. An empty string ends the list early, so "a", "bc" and an extra NUL give two
        // strings.
        size_t z = data.find('\0', p);
        std::string s = data.substr(p, z - p);
        if (s.empty())
            break;
        out.push_back(s);
        p = z == std::string::npos ? data.size() : z + 1;
    }
    return out;
}

// Reads a little-endian word. The caller makes sure that at + 1 lies inside the data, since
// nothing is checked here.
uint16_t u16(const std::string& d, size_t at = 0) {
    return (uint16_t)((uint8_t)d[at] | ((uint8_t)d[at + 1] << 8));
}

} // namespace

/* Each product's folder set: labels, every file, compressed files unpack
 * to the installed files, and the disks fit a 1.2 MB diskette. */
TEST(Mkdisks, FolderSetsHoldEveryFileOfTheLayout) {
    for (const Product& p : products) {
        SCOPED_TRACE(p.name);
        TempDir t;
        std::string err;
        ASSERT_EQ(mkdisks(std::string("--product ") + p.name + " --format 1.2 --out '" +
                              (t / "set") + "' --files '" + (t / "files") + "'",
                          &err),
                  0)
            << err;
        Layout layout = read_layout(p.name);
        ASSERT_EQ(layout.disks.size(), p.labels.size());
        uint64_t total = 0;
        for (size_t i = 0; i < p.labels.size(); i++) {
            std::string dir = t / "set/" + std::string(p.name) + "-" + std::to_string(i + 1);
            EXPECT_EQ(slurp(dir + "/.label"), p.labels[i] + "\n");
            std::set<std::string> want, have;
            for (const LayoutFile& f : layout.disks[i].files)
                want.insert(f.stored);
            uint64_t used = 0;
            for (const auto& e : fs::directory_iterator(dir)) {
                std::string n = e.path().filename().string();
                if (n[0] != '.') {
                    have.insert(n);
                    used += (fs::file_size(e.path()) + 511) / 512 * 512;
                }
            }
            EXPECT_EQ(have, want) << "disk " << i + 1;
            EXPECT_LE(used, 1213952u) << "disk " << i + 1;
            total += used;
            for (const LayoutFile& f : layout.disks[i].files) {
                std::string stored = dir + "/" + f.stored;
                std::string installed = t / "files/" + f.installed;
                if (!f.packed()) {
                    EXPECT_EQ(slurp(stored), slurp(installed)) << f.stored;
                    continue;
                }
                std::string data = slurp(stored);
                ASSERT_FALSE(data.empty());
                EXPECT_EQ(data[0], f.replaced()) << f.stored;
                ASSERT_EQ(run(std::string("'") + LZW + "' unpack '" + stored + "' '" +
                              (t / "unpacked") + "'"),
                          0)
                    << f.stored;
                EXPECT_TRUE(slurp(t / "unpacked") == slurp(installed)) << f.stored;
                EXPECT_LT(data.size(), slurp(installed).size()) << f.stored << " got no smaller";
            }
        }
        /* A set of several megabytes over all its disks; not nearly full ones: installed,
         * the set must fit the space the drive screen asks for (e2e_fit_launch). */
        EXPECT_GT(total, (p.labels.size() - 1) * 450000u);
    }
}

/* Upper-case copy of a name. */
std::string upper(std::string s) {
    // Changes only the ASCII letters a to z, so the result does not depend on the locale.
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 32);
    return s;
}

/* The extension of a stored name from its first ".", as the disk copy routes by it. */
std::string first_extension(const std::string& name) {
    // Searches from the front, so a name with two dots such as A.B.C gives .B.C and not .C. A name
    // without a dot gives an empty extension.
    size_t dot = name.find('.');
    return dot == std::string::npos ? "" : upper(name.substr(dot));
}

/*
 * The layouts against the rules by which the installer treats a disk's
 * files by their stored names: the names it keeps plain, the product file
 * on the first disk, the routing of a graphics server's template files,
 * the extended attributes, and the files its later steps look for.
 */
TEST(Mkdisks, LayoutsFollowTheInstallersNameRules) {
    struct Case {
        const char* product;
        const char* product_file; /* installed name; stored with "!" for its "2" */
        std::vector<std::string> program_files;
        std::vector<std::string> needed;
    } cases[] = {
        {"kryx",
         "KRYX.V20",
         {"KRYX.EXE"},
         {"KRYX.SET", "KRYXVTL.SET", "SPEED.EXE", "CUSTOM.SPL", "DEFAULT.QB2", "DEFAULT.GPH",
          "CTRYDRVR.BDL", "KV2CORE.DLL", "KRYXCHK.DLL", "COUNT.EXE", "COUNT.ICO", "COUNT.RI"}},
        {"vtl",
         "VTL.V20",
         {"VTL.EXE"},
         {"KRYX.SET", "VTL.SET", "KRYXVTL.SET", "SPEED.EXE", "CUSTOM.SPL", "DEFAULT.PRS",
          "DEFAULT.GPH", "CTRYDRVR.BDL", "KV2CORE.DLL", "VTLCHK.DLL", "COUNT.EXE", "COUNT.ICO",
          "COUNT.RI"}},
    };
    /* Names the installer recognises only in their plain form. */
    const std::set<std::string> plain = {"INSTALL.EXE", "KRYX.SET",  "KRYX.EXE", "VTL.EXE",
                                         "COUNT.EXE",   "COUNT.ICO", "COUNT.RI"};
    // Maps an installed extension to the stored forms allowed for it. When one of these files is
    // packed, the "!" has to take the middle letter: .PAL may become .P!L, but .PA! would fail.
    const std::map<std::string, std::set<std::string>> routed = {
        {".PAL", {".PAL", ".P!L"}}, {".MAS", {".MAS", ".M!S"}}, {".SYM", {".SYM", ".S!M"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        Layout layout = read_layout(c.product);
        std::map<std::string, size_t> disk_of; /* installed name -> disk index */
        std::set<std::string> extensions;
        for (size_t i = 0; i < layout.disks.size(); i++)
            for (const LayoutFile& f : layout.disks[i].files) {
                std::string installed = upper(f.installed), stored = upper(f.stored);
                // emplace refuses a name that is already in the map, so second is false for a
                // duplicate and the index of the first disk stays.
                EXPECT_TRUE(disk_of.emplace(installed, i).second)
                    << installed << " is on two disks";
                if (plain.count(installed)) {
                    EXPECT_EQ(stored, installed) << installed << " must be stored plain";
                }
                bool program = std::find(c.program_files.begin(), c.program_files.end(),
                                         installed) != c.program_files.end();
                // Compares in both directions: a program file without the flag fails, and so does
                // another file that carries it.
                EXPECT_EQ(f.ea, program) << installed << ": extended attributes";
                std::string ext = first_extension(installed);
                extensions.insert(ext);
                if (routed.count(ext)) {
                    EXPECT_TRUE(routed.at(ext).count(first_extension(stored)))
                        << stored << " would not be routed with the " << ext << " files";
                }
            }
        /* Disk 1 carries the installer and the product file, stored as NAME.V!0. */
        std::string pf = c.product_file;
        // Must stay ahead of the [] lookup, which would insert a missing name with index 0 and so
        // make it look as if it were on the first disk.
        ASSERT_TRUE(disk_of.count(pf));
        EXPECT_EQ(disk_of[pf], 0u);
        EXPECT_EQ(disk_of["INSTALL.EXE"], 0u);
        for (const LayoutFile& f : layout.disks[0].files)
            if (upper(f.installed) == pf) {
                // Dropping the last two characters of KRYX.V20 leaves KRYX.V, and adding "!0"
                // gives KRYX.V!0.
                EXPECT_EQ(upper(f.stored), pf.substr(0, pf.size() - 2) + "!0");
            }
        for (const std::string& n : c.needed)
            EXPECT_TRUE(disk_of.count(n)) << n << " is missing";
        /* The start looks for the launcher on the first disk: only the graphics set has it there.
         */
        bool launcher_first = disk_of.count("VTL.EXE") != 0 && disk_of["VTL.EXE"] == 0;
        // Holds both products to the rule: true is required for vtl and false for kryx. The count
        // test before the lookup keeps an absent launcher from reading as disk 0.
        EXPECT_EQ(launcher_first, std::string(c.product) == "vtl");
        EXPECT_TRUE(extensions.count(".DSX")) << "no template index";
        // CTRYDRVR.BDL is left out of the count, so six further drivers are needed beside it.
        EXPECT_GE(std::count_if(disk_of.begin(), disk_of.end(),
                                [](const auto& e) {
                                    return first_extension(e.first) == ".BDL" &&
                                           e.first != "CTRYDRVR.BDL";
                                }),
                  6)
            << "country drivers beside CTRYDRVR.BDL";
        // The template files belong to the graphics product, so kryx is not asked for these
        // extensions.
        if (std::string(c.product) == "vtl") {
            for (const char* ext : {".PAL", ".MAS", ".SYM"})
                EXPECT_TRUE(extensions.count(ext)) << ext;
        }
    }
}

/* Images carry the same files as the folders, with the label and date. */
TEST(Mkdisks, ImageSetsMatchTheFolderSets) {
    struct Case {
        const char* product;
        const char* format;
        uint32_t image_bytes;
    } cases[] = {{"vtl", "1.44", 1474560}, {"kryx", "1.2", 1228800}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        TempDir t;
        std::string args = std::string("--product ") + c.product + " --format " + c.format;
        // The same set is made twice from the same arguments, once as image files and once as
        // folders, so that the folders can serve as the expected contents.
        ASSERT_EQ(mkdisks(args + " --out '" + (t / "img") + "' --images"), 0);
        ASSERT_EQ(mkdisks(args + " --out '" + (t / "dir") + "'"), 0);
        Layout layout = read_layout(c.product);
        for (size_t i = 0; i < layout.disks.size(); i++) {
            std::string base = std::string(c.product) + "-" + std::to_string(i + 1);
            std::string img_path = t / "img/" + base + ".img";
            // The sizes are whole diskettes whatever the files take up: 2880 sectors of 512 bytes
            // for 1.44 and 2400 for 1.2.
            EXPECT_EQ(fs::file_size(img_path), c.image_bytes);
            std::unique_ptr<fat::FatImage> img;
            ASSERT_EQ(fat::FatImage::open(img_path, img), 0);
            EXPECT_EQ(img->label(), layout.disks[i].label);
            std::vector<fat::FatEntry> list;
            ASSERT_EQ(img->list("", list), NO_ERROR);
            // The layout's count has to match exactly, so a helper file such as .label in an image
            // would fail here.
            EXPECT_EQ(list.size(), layout.disks[i].files.size());
            /* mtools reads the same names and the label. */
            std::string out;
            // mdir is a second reader that shares no code with FatImage, so an image that only
            // FatImage understands fails here. The variable turns off mtools' own plausibility
            // checks on the image.
            FILE* m = popen(("MTOOLS_SKIP_CHECK=1 mdir -i '" + img_path + "' ::").c_str(), "r");
            ASSERT_TRUE(m);
            char line[256];
            while (fgets(line, sizeof line, m))
                out += line;
            pclose(m);
            EXPECT_NE(out.find("is " + layout.disks[i].label), std::string::npos) << out;
            // The text ends at "file" so that it fits both "1 file" and "12 files".
            EXPECT_NE(out.find(std::to_string(list.size()) + " file"), std::string::npos) << out;
            for (const fat::FatEntry& e : list) {
                std::string data(e.size, '\0');
                uint32_t got = 0;
                ASSERT_EQ(img->read(e, 0, data.data(), e.size, &got), NO_ERROR);
                EXPECT_TRUE(data == slurp(t / "dir/" + base + "/" + e.name)) << e.name;
                struct tm tm;
                time_t when = (time_t)fat::fat_stamp_to_time(e.written);
                localtime_r(&when, &tm);
                // tm_year counts years from 1900, and 93 has to hold in local time, since
                // localtime_r does the conversion.
                EXPECT_EQ(tm.tm_year, 93) << e.name;
            }
        }
        /* The same input gives the same images. */
        ASSERT_EQ(mkdisks(args + " --out '" + (t / "again") + "' --images"), 0);
        // Compares the second disk of both runs byte for byte; a stamp or serial number taken from
        // the clock could show up as a difference.
        EXPECT_TRUE(slurp(t / "img/" + std::string(c.product) + "-2.img") ==
                    slurp(t / "again/" + std::string(c.product) + "-2.img"));
    }
}

/* The product program files carry their extended attributes on disk folders. */
TEST(Mkdisks, ProgramFilesCarryExtendedAttributesAndStayRunnable) {
    TempDir t;
    ASSERT_EQ(mkdisks("--product vtl --format 1.44 --out '" + (t / "s") + "'"), 0);
    char value[64];
    // The attributes are kept as extended attributes of the host file, so the file system holding
    // the temporary folder must support the user namespace.
    ssize_t n =
        getxattr((t / "s/vtl-1/VTL.EXE").c_str(), "user.os2.ea..LONGNAME", value, sizeof value);
    ASSERT_GT(n, 4);
    // The value is the type word 0xFFFD, OS/2's mark for length-prefixed ASCII, then the length 16
    // and the 16 characters of the name. The explicit 20 is needed because the text contains a
    // NUL, at which the string would otherwise end.
    EXPECT_EQ(std::string(value, (size_t)n), std::string("\xfd\xff\x10\x00Vistrel Graphics", 20));
    // A negative result means that the attribute cannot be read: a packed file outside the program
    // files carries none.
    EXPECT_LT(
        getxattr((t / "s/vtl-2/KV2CORE.DL!").c_str(), "user.os2.ea..LONGNAME", value, sizeof value),
        0);
}

/* The prepared settings files: anchors, environment, products and applications. */
TEST(Mkdisks, SettingsFilesHoldWhatTheInstallerReads) {
    TempDir t;
    // Without --out no disks are asked for; the settings files come from the --files folder alone.
    ASSERT_EQ(mkdisks("--product kryx --format 1.44 --files '" + (t / "k") + "'"), 0);
    ASSERT_EQ(mkdisks("--product vtl --format 1.44 --files '" + (t / "v") + "'"), 0);
    struct Case {
        std::string file;
        uint16_t products;
        std::vector<std::string> tags;
        const char* startup;
    } cases[] = {
        {t / "k/KRYX.SET", 1, {"KRYX", "NOTE", "FPIC", "SLVR", "BSLV"}, "Worksheet"},
        {t / "v/KRYX.SET", 1, {"ZLKN"}, "Presentation"},
        {t / "v/VTL.SET", 1, {"ZLKN"}, "Presentation"},
        {t / "k/KRYXVTL.SET", 2, {"KRYX", "NOTE", "FPIC", "SLVR", "BSLV", "ZLKN"}, "Worksheet"},
    };
    // The combined file must not depend on which product's set it was made for.
    EXPECT_EQ(slurp(t / "k/KRYXVTL.SET"), slurp(t / "v/KRYXVTL.SET"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto list = items(slurp(c.file));
        // Gives the position of the first item of each type. emplace ignores later items of the
        // same type, so first[] leads to the earliest one.
        std::map<uint16_t, int> first;
        for (size_t i = 0; i < list.size(); i++)
            first.emplace(list[i].first, (int)i);
        // ASSERT is needed here, because first[] on a missing type would insert position 0 and the
        // checks below would read the wrong item.
        for (uint16_t type : {4, 7, 19, 21, 22, 36})
            ASSERT_TRUE(first.count(type)) << "type " << type;
        EXPECT_EQ(u16(list[first[4]].second), c.products);
        /* Type 19 counts the type-20 items right after it. */
        int i19 = first[19];
        uint16_t n20 = u16(list[i19].second);
        for (int k = 1; k <= n20; k++) {
            EXPECT_EQ(list[i19 + k].first, 20);
            EXPECT_EQ(list[i19 + k].second.size(), 65u);
            EXPECT_EQ(list[i19 + k].second[0], 10);
        }
        // The item after the counted run must be of another type; otherwise the count in item 19
        // would be too small.
        EXPECT_NE(list[i19 + n20 + 1].first, 20);
        std::vector<std::string> names = strings(list[first[21]].second);
        std::vector<std::string> values = strings(list[first[22]].second);
        // Names and values are two separate lists paired by position, so unequal lengths would
        // shift the pairs or read past the end of values.
        ASSERT_EQ(names.size(), values.size());
        EXPECT_EQ(list[first[21]].second.back(), '\0');
        std::map<std::string, std::string> env;
        for (size_t k = 0; k < names.size(); k++)
            env[names[k]] = values[k];
        // env[n] creates an empty string for an absent name, so a missing variable and an empty
        // one both fail here.
        for (const char* n : {"vorlaworkdir", "vorlatemplate", "vorlabackup", "vorlatemp"})
            EXPECT_FALSE(env[n].empty()) << n;
        EXPECT_EQ(env["startup"], c.startup);
        std::vector<std::string> tags;
        for (size_t k = 0; k < list.size(); k++)
            if (list[k].first == 9) {
                tags.push_back(list[k].second);
                /* An application entry: 8, 9, then 11 more items ending with 39. */
                EXPECT_EQ(list[k - 1].first, 8);
                // Checked before list[k + 11] is read. With the tag at k, the entry runs from k -
                // 1 to k + 11, which makes 13 items.
                ASSERT_LT(k + 11, list.size());
                EXPECT_EQ(list[k + 11].first, 39);
            }
        // Compares whole vectors, so the order of the applications counts as well as their
        // presence.
        EXPECT_EQ(tags, c.tags);
    }
    auto kryx = items(slurp(t / "k/KRYX.SET"));
    for (size_t k = 0; k < kryx.size(); k++)
        if (kryx[k].first == 9 && kryx[k].second == "KRYX") {
            // The ninth item after the tag holds five strings of three letters, each with its NUL,
            // so 5 times 4 makes 20. The length is given because the literal contains NULs.
            EXPECT_EQ(kryx[k + 9].second, std::string("qb1\0qbs\0qc1\0qc3\0qr1\0", 20));
        }
}

/* Country drivers: a 0x0210 record behind other records, with code and description. */
TEST(Mkdisks, CountryDriversCarryTheirCountry) {
    TempDir t;
    ASSERT_EQ(mkdisks("--product kryx --format 1.44 --files '" + (t / "k") + "'"), 0);
    std::map<uint16_t, std::string> found;
    for (const auto& e : fs::directory_iterator(t.path + "/k")) {
        std::string n = e.path().filename().string();
        if (n.size() < 4 || n.substr(n.size() - 4) != ".BDL" || n == "CTRYDRVR.BDL")
            continue;
        std::string d = slurp(e.path().string());
        // The records start after two leading bytes. Each one has a tag word, a length word and
        // its data, so the next lies 4 + len further on.
        size_t p = 2;
        int before = 0;
        bool seen = false;
        while (p + 4 <= d.size()) {
            uint16_t tag = u16(d, p), len = u16(d, p + 2);
            if (tag == 0x0210) {
                ASSERT_LE(len, 100) << n;
                // The data is a two-byte country code, the description and a NUL, so the text is
                // len - 3 long. "Germany (German)" has 16 characters, which makes len 19, and the
                // NUL checked next is at p + 22.
                found[u16(d, p + 4)] = d.substr(p + 6, len - 3);
                EXPECT_EQ(d[p + 4 + len - 1], '\0');
                seen = true;
                break;
            }
            before++;
            p += 4 + len;
        }
        EXPECT_TRUE(seen) << n;
        EXPECT_GT(before, 0) << n << ": readers must skip records to find it";
    }
    for (uint16_t code : {1, 44, 49, 45, 47, 351})
        EXPECT_TRUE(found.count(code)) << code;
    EXPECT_EQ(found[49], "Germany (German)");
    // The loop passes over CTRYDRVR.BDL, so its contents are checked here, against those of
    // USA.BDL.
    EXPECT_EQ(slurp(t / "k/CTRYDRVR.BDL"), slurp(t / "k/USA.BDL"));
}

/* What goes wrong is said clearly: no installer, a full disk, a bad layout, bad options. */
TEST(Mkdisks, FailuresNameTheirCause) {
    TempDir t;
    std::string err;
    EXPECT_EQ(run(std::string("'") + MKDISKS + "' --product kryx --format 1.44 --out '" +
                      (t / "o") + "' --bin '" + (t / "nobin") + "'",
                  &err),
              1);
    EXPECT_NE(err.find("--installer"), std::string::npos) << err;

    /* A layout whose SYSTEM 2 disk holds more than a diskette. */
    fs::create_directories(t / "dist");
    std::string layout = slurp(std::string(DIST_DIR) + "/kryx.layout");
    size_t at = layout.find("disk SYSTEM 3");
    layout.insert(at, "BIG1.HLP BIG1.HLP gen:KRYX.HLP\nBIG2.HLP BIG2.HLP gen:KRYXTUT.HLP\n");
    std::ofstream(t / "dist/kryx.layout") << layout;
    EXPECT_EQ(mkdisks("--product kryx --format 1.2 --out '" + (t / "o") + "' --dist '" +
                          (t / "dist") + "'",
                      &err),
              1);
    EXPECT_NE(err.find("disk 3 \"SYSTEM 2\" is over capacity"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(t / "o/kryx-1")) << "nothing written before the check";

    struct Bad {
        const char* line;
        const char* says;
    } bads[] = {
        {"KRYX.V!0 KRYX.W20 gen:KRYX.V20", "does not fit"},
        {"KRYX.V!0 KRYX.V20 KRYX.V20", "has no kind"},
        {"TOOLONGNAME.X TOOLONGNAME.X gen:KRYX.V20", "no 8.3 name"},
        {"A.B A.B gen:NOSUCH.FILE", "the generator has no file NOSUCH.FILE"},
        {"A.B A.B gen:KRYX.V20 shiny", "unknown flag"},
        {"EMPTY.TX! EMPTY.TXT dist:EMPTY.TXT", "EMPTY.TX! is empty"},
    };
    std::ofstream(t / "dist/EMPTY.TXT").close();
    for (const Bad& b : bads) {
        std::string l = slurp(std::string(DIST_DIR) + "/kryx.layout");
        l.insert(l.find("disk SYSTEM 2"), std::string(b.line) + "\n");
        std::ofstream(t / "dist/kryx.layout") << l;
        EXPECT_EQ(mkdisks("--product kryx --format 1.44 --out '" + (t / "o") + "' --dist '" +
                              (t / "dist") + "'",
                          &err),
                  1)
            << b.line;
        EXPECT_NE(err.find(b.says), std::string::npos) << b.line << ": " << err;
    }
    /* A wrong command line is a usage error (exit code 2) that names what is wrong. */
    EXPECT_EQ(run(std::string("'") + MKDISKS + "' --product other --format 1.44 --out x", &err), 2);
    EXPECT_NE(err.find("unknown product 'other'"), std::string::npos) << err;
    EXPECT_NE(err.find("usage"), std::string::npos);
    EXPECT_EQ(run(std::string("'") + MKDISKS + "' --product kryx --format 720 --out x", &err), 2);
    EXPECT_NE(err.find("unknown format '720'"), std::string::npos) << err;
}

/* A run into an --out folder replaces only what mkdisks wrote there; inputs
 * that must be files are regular files, so a device never keeps it reading. */
TEST(Mkdisks, OutputReplacesOnlyItsOwnFiles) {
    TempDir t;
    std::string err, out = t / "o";
    ASSERT_EQ(mkdisks("--product kryx --format 1.44 --out '" + out + "'"), 0);
    // The second run finds the output of the first and must succeed, which shows that files
    // written by mkdisks itself do not block it.
    ASSERT_EQ(mkdisks("--product kryx --format 1.44 --out '" + out + "'", &err), 0) << err;

    std::ofstream(out + "/kryx-2/NOTES.TXT") << "mine";
    EXPECT_EQ(mkdisks("--product kryx --format 1.44 --out '" + out + "'", &err), 1);
    EXPECT_NE(err.find("kryx-2 holds NOTES.TXT"), std::string::npos) << err;
    EXPECT_EQ(slurp(out + "/kryx-2/NOTES.TXT"), "mine");
    // Disk 1 holds nothing foreign, yet it must survive too: the check covers the later disks
    // before the first is replaced.
    EXPECT_TRUE(fs::exists(out + "/kryx-1/.label")) << "nothing removed before the check";

    // A folder with the name of the third image stands in the way. The first image must then not
    // appear, so names are checked ahead of writing.
    fs::create_directories(t / "i/kryx-3.img");
    EXPECT_EQ(mkdisks("--product kryx --format 1.44 --images --out '" + (t / "i") + "'", &err), 1);
    EXPECT_NE(err.find("kryx-3.img exists"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(t / "i/kryx-1.img"));
}

TEST(Mkdisks, InstallerMustBeARegularFile) {
    TempDir t;
    std::string err;
    // One is a device that can be read without end, the other a directory; both exist, so a mere
    // test for existence would let them through.
    for (const char* bad : {"/dev/zero", "/tmp"}) {
        // If mkdisks went on reading, timeout would stop it after 20 seconds and return 124, so
        // the test fails instead of hanging.
        EXPECT_EQ(run(std::string("timeout 20 '") + MKDISKS +
                          "' --product kryx --format 1.44 --out '" + (t / "o") + "' --installer " +
                          bad,
                      &err),
                  1)
            << bad;
        EXPECT_NE(err.find("not a regular file"), std::string::npos) << bad << ": " << err;
    }
}
