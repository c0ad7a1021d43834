/*
 * The demo sets against the free space the drive screen asks for, and the
 * launcher started after an installation.
 *
 * Each set, standard (from 1.2 MB diskettes) and server (from 1.44 MB
 * ones), is installed onto the boot drive C: with
 * exactly the drive screen's figure free (rounded up to a cluster): the
 * installation must complete, with every file of the set in place. A
 * sanitizer build's host programs are larger than a plain build's, so
 * there the drive gets the figure or, when that is more, the set's own
 * size with room for the settings and backups.
 *
 * After a standard Vistrel installation the installed VTL.EXE, started on
 * the machine, calls the KV2CORE.DLL the installation put on the LIBPATH.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "e2e_fixture.h"
#include "host_files.h"

namespace fs = std::filesystem;

namespace {

const uint64_t cluster = 2048;

uint64_t whole_clusters(uint64_t bytes) {
    return (bytes + cluster - 1) / cluster * cluster;
}

/* Bytes the files below a host folder take in whole clusters, as the layer counts them:
 * regular files only, names beginning with "." left out. */
uint64_t occupied(const std::string& dir) {
    uint64_t total = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name[0] == '.' || e.is_symlink())
            continue;
        if (e.is_directory())
            total += occupied(e.path().string());
        else if (e.is_regular_file())
            total += whole_clusters(e.file_size());
    }
    return total;
}

/* Keys of a server installation onto C:, every other proposal taken. */
std::string server_keys(int disks) {
    std::string keys = "\"N\" <Enter> <Enter> <Enter> <Enter>\n";
    for (int d = 1; d < disks; d++)
        keys += "<insert A: " + std::to_string(d) + "> <Enter>\n";
    return keys + "<Enter> <Enter> <F3>\n";
}

struct FitCase {
    const char* name;
    const char* product;
    const char* format;   /* of the diskettes */
    uint64_t figure;      /* the drive screen's figure for the install type */
    const char* keys;     /* a script of keys/, or "" for a server installation */
    int disks;            /* disks in the set */
    const char* dir;      /* the program directory */
    bool templates_apart; /* standard: the template files go into TEMPLATE */
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.name;
}

class Fit : public Road, public ::testing::WithParamInterface<FitCase> {
  protected:
    /* Sets drive C:'s capacity so that exactly `free` bytes are free. */
    void leave_free(uint64_t free) {
        uint64_t capacity = occupied(machine_.dir() + "/drives/C") + free;
        std::string toml = read_file(machine_.dir() + "/machine.toml");
        size_t at = toml.find("capacity =", toml.find("[drive.C]"));
        ASSERT_NE(at, std::string::npos);
        toml.replace(at, toml.find('\n', at) - at, "capacity = " + std::to_string(capacity));
        write_file(machine_.dir() + "/machine.toml", toml);
    }
};

TEST_P(Fit, SetInstallsOntoABootDriveWithExactlyItsFigureFree) {
    const FitCase& c = GetParam();
    std::string files = load_set(c.product, c.format);
    uint64_t free = whole_clusters(c.figure);
#ifndef E2E_SANITIZED
    /* The plain build's installer and launcher are on the INSTALL disk of either format. */
    EXPECT_FALSE(direct_) << "the installer did not fit disk 1";
#else
    /* Larger host programs: at least the set's files, with room for the settings file,
     * the backups and the profiles. */
    free = std::max(free, occupied(files) + 64 * cluster);
#endif
    leave_free(free);
    RunResult r = std::string(c.keys).empty() ? run_keys(server_keys(c.disks)) : run(c.keys);
    ASSERT_EQ(r.code, 0) << r.err;
    expect_screens_in_order(r.transcript, {"Hard-Disk Drive", "have been transferred successfully",
                                           "Installation Completed"});
    EXPECT_EQ(r.transcript.find("not have enough free space"), std::string::npos);
    EXPECT_EQ(r.transcript.find("Disk became full"), std::string::npos);

    /* Every file of the set is there whole, but those the installation type leaves out:
     * the COUNT files of a standard installation, the product file of a server. */
    std::string dir = c.dir;
    for (const auto& e : fs::directory_iterator(files)) {
        std::string name = e.path().filename().string();
        bool left_out = c.templates_apart ? name.rfind("COUNT.", 0) == 0
                                          : name == "KRYX.V20" || name == "VTL.V20";
        std::string path;
        for (const char* sub : {"", "TEMPLATE\\", "PALETTES\\", "MASTERS\\", "SYMBOLS\\"})
            if (path.empty() && exists(dir + "\\" + sub + name))
                path = dir + "\\" + sub + name;
        if (left_out) {
            EXPECT_EQ(path, "") << name << " is left out";
            continue;
        }
        ASSERT_NE(path, "") << name;
        EXPECT_EQ(bytes(path).size(), e.file_size()) << path;
    }
    uint64_t left = 0;
    {
        std::string toml = read_file(machine_.dir() + "/machine.toml");
        size_t at = toml.find("capacity =", toml.find("[drive.C]")) + 11;
        left = std::stoull(toml.substr(at)) - occupied(machine_.dir() + "/drives/C");
    }
    RecordProperty("free_before", std::to_string(free));
    RecordProperty("free_after", std::to_string(left));
    std::cout << c.name << ": " << free - left << " of " << free << " bytes used\n";
}

INSTANTIATE_TEST_SUITE_P(
    DemoSets, Fit,
    ::testing::Values(
        FitCase{"KryxStandard", "kryx", "1.2", 8500000, "kryx-standard.keys", 5, "C:\\KRYX", true},
        FitCase{"KryxServer", "kryx", "1.44", 8500000, "", 5, "C:\\VORLA\\KRYX", false},
        FitCase{"VistrelStandard", "vtl", "1.2", 9800000, "vtl-standard.keys", 6, "C:\\VTL", true},
        FitCase{"VistrelServer", "vtl", "1.44", 8500000, "", 6, "C:\\VORLA\\VTL", false}),
    [](const ::testing::TestParamInfo<FitCase>& i) { return std::string(i.param.name); });

class Launch : public Road {};

/* The completion screen tells the user to start the product: the installed launcher,
 * started on the machine, calls the installed KV2CORE.DLL along the new LIBPATH. */
TEST_F(Launch, InstalledLauncherCallsTheInstalledCoreLibrary) {
    load_set("vtl");
    RunResult installed = run("vtl-standard.keys");
    ASSERT_EQ(installed.code, 0) << installed.err;
    ASSERT_NE(bytes("C:\\CONFIG.SYS").find("LIBPATH=.;C:\\VTL;"), std::string::npos);
    ASSERT_TRUE(exists("C:\\VTL\\KV2CORE.DLL"));

    std::string log = work_ + "/calls.log";
    RunResult r = run_program({OS2VM_BIN, "run", machine_.dir(), "C:\\VTL\\VTL.EXE", "SALES.PRS"},
                              {"KV2CORE_LOG=" + log}, "", work_);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(read_file(log), "380\n266 2 0x4e4b4c5a 0 C:\\VTL\\VTL.EXE SALES.PRS\n");

    /* Without the installed library the launcher does not start and calls nothing. */
    fs::remove(machine_.host("C:\\VTL\\KV2CORE.DLL"));
    fs::remove(log);
    r = run_program({OS2VM_BIN, "run", machine_.dir(), "C:\\VTL\\VTL.EXE"}, {"KV2CORE_LOG=" + log},
                    "", work_);
    EXPECT_EQ(r.code, 127);
    EXPECT_NE(r.err.find("KV2CORE"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(log));
}

} // namespace
