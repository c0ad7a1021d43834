/*
 * The launcher inside a machine (OS2_MACHINE set): it loads KV2CORE as an
 * OS/2 program does, along the LIBPATH of the machine's CONFIG.SYS, and
 * calls the KV2CORE.DLL found there, not the stand-in beside it. When the
 * module or an entry cannot be bound nothing is called.
 */
#include "vtl_test_util.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const std::string tag_hex = "0x4e4b4c5a";

/* A machine made by os2vm new, and a copy of the launcher without a library beside it. */
class MachineLauncher : public ::testing::Test {
  protected:
    void SetUp() override {
        RunResult made = run_program(OS2VM_BIN, {"os2vm", "new", tmp / "m"}, {}, tmp.path);
        ASSERT_EQ(made.exit_code, 0) << made.err;
        fs::create_directories(tmp / "app");
        copy_file(VTL_BIN, tmp / "app/vtl");
    }

    /* The host path of an OS/2 path on C: ("VTL\\KV2CORE.DLL"). */
    std::string on_c(const std::string& path) const {
        std::string host = tmp / "m/drives/C/";
        for (char c : path)
            host += c == '\\' ? '/' : c;
        return host;
    }
    /* Puts a file on C:, making its folders. */
    void place(const std::string& path, const std::string& from) const {
        fs::create_directories(fs::path(on_c(path)).parent_path());
        copy_file(from, on_c(path));
    }
    /* CONFIG.SYS with this LIBPATH statement. */
    void libpath(const std::string& value) const {
        write_file(on_c("CONFIG.SYS"), "PROTSHELL=C:\\OS2\\PMSHELL.EXE\r\nLIBPATH=" + value +
                                           "\r\nSET PATH=C:\\OS2\r\n");
    }
    RunResult launch(const std::vector<std::string>& argv) const {
        return run_program(tmp / "app/vtl", argv,
                           {{"OS2_MACHINE", tmp / "m"},
                            {"OS2_PROGRAM", "C:\\VTL\\VTL.EXE"},
                            {"KV2CORE_LOG", tmp / "calls.log"}},
                           tmp.path);
    }

    TempDir tmp;
};

/* The KV2CORE.DLL of the first LIBPATH folder that holds one is the one called. */
TEST_F(MachineLauncher, CallsTheModuleFoundAlongLibpath) {
    place("VTL\\KV2CORE.DLL", KV2CORE_LIB);
    place("OTHER\\KV2CORE.DLL", KV2CORE_PARTIAL_LIB);
    libpath(".;C:\\OS2\\DLL;C:\\VTL;C:\\OTHER;");
    /* The host library beside the program is not the one an OS/2 program loads. */
    copy_file(KV2CORE_PARTIAL_LIB, tmp / "app/libkv2core.so");
    RunResult r = launch({"C:\\VTL\\VTL.EXE", "SALES.PRS"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(tmp / "calls.log"),
              "380\n266 2 " + tag_hex + " 0 C:\\VTL\\VTL.EXE SALES.PRS\n");
}

/* No module on the LIBPATH, one without entry 266, a file that is no library:
 * exit code 127, one line naming what failed, and no entry called. */
TEST_F(MachineLauncher, DoesNotStartWhenTheModuleCannotBeBound) {
    struct Case {
        const char* what;
        const char* file; /* placed as C:\VTL\KV2CORE.DLL, or nullptr */
        const char* text; /* or this text as the file */
        const char* named;
    };
    const Case cases[] = {
        {"not on the LIBPATH", nullptr, nullptr, "KV2CORE: the module cannot be loaded"},
        {"without entry 266", KV2CORE_PARTIAL_LIB, nullptr, "entry 266 (KV2CORE_266)"},
        {"not a library", nullptr, "MZ an OS/2 module of another system\n",
         "KV2CORE (C:\\VTL\\KV2CORE.DLL): entry 380 (KV2CORE_380) cannot be bound (OS/2 error "
         "193)"},
    };
    libpath(".;C:\\OS2\\DLL;C:\\VTL;");
    copy_file(KV2CORE_LIB, tmp / "app/libkv2core.so");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(on_c("VTL\\KV2CORE.DLL"));
        if (c.file != nullptr)
            place("VTL\\KV2CORE.DLL", c.file);
        if (c.text != nullptr)
            write_file(on_c("VTL\\KV2CORE.DLL"), c.text);
        RunResult r = launch({"C:\\VTL\\VTL.EXE"});
        EXPECT_EQ(r.exit_code, 127);
        EXPECT_EQ(r.err.rfind("vtl: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_FALSE(file_exists(tmp / "calls.log")) << read_file(tmp / "calls.log");
    }
}

} // namespace
