/*
 * os2vm resources as a user runs it: the listing of the launcher's
 * resources, a module without resources, and damaged or missing files.
 */
#include "res_directory.h"
#include "res_format.h"
#include "vtl_test_util.h"

#include <gtest/gtest.h>

namespace {

/* The launcher's listing, line by line. */
TEST(Os2vmResources, ListsTheLaunchersResources) {
    TempDir tmp;
    RunResult r = run_program(OS2VM_BIN, {"os2vm", "resources", VTL_BIN}, {}, tmp.path);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, std::string(VTL_BIN) +
                         ": 4 resources\n"
                         "pointer 256: 8160 bytes, colour icon array of 4 versions\n"
                         "  any display: colour icon 64 x 64, 16 colours\n"
                         "  1024 x 768 display: colour icon 64 x 64, 16 colours\n"
                         "  640 x 480 display: colour icon 32 x 32, 16 colours\n"
                         "  640 x 350 display: colour icon 32 x 32, 16 colours\n"
                         "bitmap 138: 53834 bytes, bitmap 380 x 280, 16 colours\n"
                         "bitmap 139: 3274 bytes, bitmap 80 x 80, 16 colours\n"
                         "data 13: 25 bytes, strings \"vtl.exe\" \"Vistrel for OS/2\"\n");
}

/* A module without a resource section lists none and is no failure. */
TEST(Os2vmResources, ModuleWithoutResources) {
    TempDir tmp;
    RunResult r = run_program(OS2VM_BIN, {"os2vm", "resources", KV2CORE_LIB}, {}, tmp.path);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, std::string(KV2CORE_LIB) + ": no resources\n");
}

/* A damaged picture is named, the rest still listed, and the run fails. */
TEST(Os2vmResources, DamagedPictureIsReported) {
    TempDir tmp;
    ResModule mod;
    std::string err;
    ASSERT_TRUE(res_load_module(VTL_BIN, mod, err)) << err;
    const ResEntry* e = res_find(mod, RES_BITMAP, 139);
    ASSERT_NE(e, nullptr);
    std::string image(mod.image.begin(), mod.image.end());
    image[mod.base + e->offset + 24] = 3; /* 3 bits per pixel */
    write_file(tmp / "spoilt", image);
    RunResult r = run_program(OS2VM_BIN, {"os2vm", "resources", tmp / "spoilt"}, {}, tmp.path);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("bitmap 139: 3274 bytes, damaged picture\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("data 13: 25 bytes"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("bitmap 139: unsupported colour format"), std::string::npos) << r.err;
}

/* Files that are not modules, or not there, fail with a message. */
TEST(Os2vmResources, RefusesWhatIsNotAModule) {
    TempDir tmp;
    write_file(tmp / "text", "not a module\n");
    struct Case {
        std::vector<std::string> argv;
        int code; /* 1 bad input, 2 a wrong command line */
        const char* message;
    };
    const Case cases[] = {
        {{"os2vm", "resources", tmp / "text"}, 1, "not an ELF module"},
        {{"os2vm", "resources", tmp / "missing"}, 1, "cannot open"},
        {{"os2vm", "resources"}, 2, "usage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        RunResult r = run_program(OS2VM_BIN, c.argv, {}, tmp.path);
        EXPECT_EQ(r.exit_code, c.code);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

} // namespace
