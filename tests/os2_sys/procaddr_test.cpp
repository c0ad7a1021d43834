/* DosGetProcAddr: entries of a module by name and by ordinal, loaded as host code. */
#include "sys_fixture.h"

#include "os2.h"
#include "proc/modules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

namespace {

/* The stand-in core library as C:\OS2\DLL\KV2CORE.DLL, a text file as D:\LIBS\TEXT.DLL. */
void procaddr_machine() {
    mod_reset();
    sys_put_file("drives/C/CONFIG.SYS", "LIBPATH=.;C:\\OS2\\DLL;D:\\LIBS;\r\n");
    sys_put_file("drives/C/OS2/DLL/KV2CORE.DLL", "");
    std::filesystem::copy_file(KV2CORE_LIB, sys_machine_dir() + "/drives/C/OS2/DLL/KV2CORE.DLL",
                               std::filesystem::copy_options::overwrite_existing);
    sys_put_file("drives/D/LIBS/TEXT.DLL", "not a library\n");
    sys_put_file("drives/D/LIBS/VTLCHK.DLL", "");
    std::filesystem::copy_file(VTLCHK_LIB, sys_machine_dir() + "/drives/D/LIBS/VTLCHK.DLL",
                               std::filesystem::copy_options::overwrite_existing);
}

} // namespace

/* "#N" names ordinal N, exported as MODULE_N; a name is looked up as it is. */
TEST(ProcAddr, EntriesByOrdinalAndByName) {
    procaddr_machine();
    HMODULE h = 0;
    char fail[64];
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, "KV2CORE", &h), NO_ERROR);
    PFN by_ordinal = nullptr, by_name = nullptr;
    ASSERT_EQ(DosGetProcAddr(h, "#266", &by_ordinal), NO_ERROR);
    ASSERT_EQ(DosGetProcAddr(h, "KV2CORE_266", &by_name), NO_ERROR);
    EXPECT_NE(by_ordinal, nullptr);
    EXPECT_EQ(by_ordinal, by_name);
    PFN prepare = nullptr;
    ASSERT_EQ(DosGetProcAddr(h, "#380", &prepare), NO_ERROR);
    auto entry = reinterpret_cast<uint32_t (*)(void)>(reinterpret_cast<void*>(prepare));
    EXPECT_EQ(entry(), 0u) << "the stand-in's entry 380 runs";

    struct Case {
        const char* name;
        USHORT rc;
    } cases[] = {
        {"#999", ERROR_PROC_NOT_FOUND},  {"NOSUCH", ERROR_PROC_NOT_FOUND},
        {"#0", ERROR_INVALID_PARAMETER}, {"#70000", ERROR_INVALID_PARAMETER},
        {"#", ERROR_INVALID_PARAMETER},  {"#38x", ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        PFN p = reinterpret_cast<PFN>(&procaddr_machine);
        EXPECT_EQ(DosGetProcAddr(h, c.name, &p), c.rc) << c.name;
        EXPECT_EQ(p, nullptr) << c.name;
    }
    EXPECT_EQ(DosGetProcAddr(h, nullptr, &prepare), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosGetProcAddr(h, "#380", nullptr), ERROR_INVALID_PARAMETER);
}

/* A file that is no host library, and a handle that is not (or no longer) loaded. */
TEST(ProcAddr, UnloadableModulesAndBadHandles) {
    procaddr_machine();
    HMODULE text = 0;
    char fail[64];
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, "TEXT", &text), NO_ERROR) << "found, not run";
    PFN p = nullptr;
    EXPECT_EQ(DosGetProcAddr(text, "#1", &p), ERROR_BAD_EXE_FORMAT);
    EXPECT_EQ(DosGetProcAddr(0x7777, "#1", &p), ERROR_INVALID_HANDLE);
    ASSERT_EQ(DosFreeModule(text), NO_ERROR);
    EXPECT_EQ(DosGetProcAddr(text, "#1", &p), ERROR_INVALID_HANDLE);

    /* The module's file gone after the load: nothing to load the code from. */
    HMODULE core = 0;
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, "D:\\LIBS\\TEXT.DLL", &core), NO_ERROR);
    std::filesystem::remove(sys_machine_dir() + "/drives/D/LIBS/TEXT.DLL");
    EXPECT_EQ(DosGetProcAddr(core, "#1", &p), ERROR_FILE_NOT_FOUND);
}

/* Two host modules loaded one after the other each answer with their own entries. */
TEST(ProcAddr, EachModuleHasItsOwnCode) {
    procaddr_machine();
    HMODULE core = 0, check = 0;
    char fail[64];
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, "KV2CORE", &core), NO_ERROR);
    PFN p = nullptr;
    ASSERT_EQ(DosGetProcAddr(core, "#380", &p), NO_ERROR);
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, "VTLCHK", &check), NO_ERROR);
    EXPECT_EQ(DosGetProcAddr(check, "check_library_name", &p), NO_ERROR);
    EXPECT_EQ(DosGetProcAddr(check, "KV2CORE_380", &p), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(DosGetProcAddr(core, "check_library_name", &p), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(DosFreeModule(check), NO_ERROR);
}
