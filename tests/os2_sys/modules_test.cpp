/* Modules: DosGetModHandle, DosLoadModule along LIBPATH, DosGetModName, DosFreeModule. */
#include "sys_fixture.h"

#include "os2.h"
#include "proc/modules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

/* A boot drive whose LIBPATH lists ".", C:\OS2\DLL and D:\LIBS, with modules in them. */
void modules_machine() {
    // The module table is reset before the files are laid out, so handles and load counts of an
    // earlier test do not carry over into this one.
    mod_reset();
    // The statements test the parser as well: the REM line must not count, the indented lower-case
    // one is the first real LIBPATH, and C:\SECOND comes too late to be used. The trailing
    // semicolon adds no directory.
    sys_put_file("drives/C/CONFIG.SYS", "PROTSHELL=C:\\OS2\\PMSHELL.EXE\r\n"
                                        "REM LIBPATH=C:\\WRONG\r\n"
                                        "  libpath = .;C:\\OS2\\DLL;D:\\LIBS;\r\n"
                                        "LIBPATH=C:\\SECOND\r\n");
    sys_put_file("drives/C/OS2/DLL/DOSCALL1.DLL", "module");
    sys_put_file("drives/D/LIBS/kryxchk.dll", "module");
    sys_put_file("drives/C/SECOND/LATER.DLL", "module");
    sys_put_file("drives/C/APPS/LOCAL.DLL", "module");
    sys_put_file("drives/D/LIBS/FOLDER.DLL/inside", "x"); /* a directory, not a module */
    // The "." entry of LIBPATH now means C:\APPS, where LOCAL.DLL lies. A failed ASSERT leaves
    // only this helper, not the test that called it.
    ASSERT_EQ(DosChDir("C:\\APPS", 0), NO_ERROR);
}

/* The full name of a module handle ("" on failure). */
std::string mod_name(HMODULE h) {
    char buf[CCHMAXPATH];
    if (DosGetModName(h, sizeof buf, buf) != NO_ERROR)
        return "";
    return buf;
}

} // namespace

TEST(ModuleTable, LibpathIsTheFirstLibpathStatement) {
    // The cases cover a trailing semicolon, a blank entry between semicolons, spaces and a tab
    // around the keyword, and a last line without a line end. SET LIBPATH and LIBPATHX are
    // different statements, so that text yields no directories at all.
    struct {
        const char* text;
        std::vector<std::string> dirs;
    } cases[] = {
        {"LIBPATH=.;C:\\OS2\\DLL;\r\n", {".", "C:\\OS2\\DLL"}},
        {"rem x\r\n\tLibPath =  C:\\A ; ;C:\\B\r\nLIBPATH=C:\\C\r\n", {"C:\\A", "C:\\B"}},
        {"SET LIBPATH=C:\\X\nLIBPATHX=C:\\Y\n", {}},
        {"LIBPATH=C:\\LAST", {"C:\\LAST"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mod_libpath(c.text), c.dirs) << c.text;
    }
}

TEST(ModuleHandle, SystemModulesAreFoundByNameWithoutRegardToCase) {
    mod_reset();
    struct {
        const char* name;
        USHORT rc;
    } cases[] = {
        {"KV2CORE", NO_ERROR},           {"kv2core", NO_ERROR},
        {"KV2CORE.DLL", NO_ERROR},       {"Kv2Core.dll", NO_ERROR},
        {"PMSHAPI", NO_ERROR},           {"KV2COR", ERROR_MOD_NOT_FOUND},
        {"VTLCHK", ERROR_MOD_NOT_FOUND}, {"KV2CORE.EXE", ERROR_MOD_NOT_FOUND},
    };
    HMODULE first = 0;
    // Every accepted spelling of KV2CORE must give one and the same handle: the first one found is
    // kept and the later ones are compared with it.
    for (const auto& c : cases) {
        HMODULE h = 0;
        EXPECT_EQ(DosGetModHandle(c.name, &h), c.rc) << c.name;
        // PMSHAPI is another module, so its handle is not held against the KV2CORE one.
        if (c.rc == NO_ERROR && std::strncmp(c.name, "PM", 2) != 0) {
            EXPECT_NE(h, 0);
            if (first == 0)
                first = h;
            EXPECT_EQ(h, first) << c.name;
        }
    }
}

TEST(ModuleLoad, SearchesLibpathInOrder) {
    modules_machine();
    struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"KRYXCHK", "D:\\LIBS\\KRYXCHK.DLL"}, /* the third directory, host name in lower case */
        {"doscall1", "C:\\OS2\\DLL\\DOSCALL1.DLL"},
        {"LOCAL", "C:\\APPS\\LOCAL.DLL"}, /* "." is the current directory */
        {"D:\\LIBS\\KRYXCHK.DLL", "D:\\LIBS\\KRYXCHK.DLL"},
    };
    // Each round frees what it loaded, so the last case finds KRYXCHK.DLL by its full path and not
    // through a load left over from the first.
    for (const auto& c : cases) {
        char fail[32] = "untouched";
        HMODULE h = 0;
        ASSERT_EQ(DosLoadModule(fail, sizeof fail, c.name, &h), NO_ERROR) << c.name;
        EXPECT_NE(h, 0);
        // The name comes back as a full path in capitals, whatever the case of the request or of
        // the host file: kryxchk.dll on the host is reported as KRYXCHK.DLL.
        EXPECT_EQ(mod_name(h), c.path) << c.name;
        HMODULE again = 0;
        EXPECT_EQ(DosGetModHandle(c.name, &again), NO_ERROR) << c.name;
        EXPECT_EQ(again, h);
        EXPECT_EQ(DosFreeModule(h), NO_ERROR);
    }
}

TEST(ModuleLoad, MissingModulesNameTheFailingModule) {
    modules_machine();
    // A plain module name is reported in capitals and without its .DLL, while a full path is
    // reported whole. The size counts the terminating zero: with cb = 4, VTLCHK becomes the three
    // letters VTL and a zero.
    struct {
        const char* name;
        USHORT cb;
        const char* fail;
    } cases[] = {
        {"VTLCHK", 290, "VTLCHK"},
        {"vtlchk.dll", 290, "VTLCHK"},
        {"LATER", 290, "LATER"},   /* only in the second LIBPATH statement's directory */
        {"FOLDER", 290, "FOLDER"}, /* a directory of that name is no module */
        {"VTLCHK", 4, "VTL"},      /* the failing name is cut to the buffer */
        {"C:\\NO\\SUCH.DLL", 290, "C:\\NO\\SUCH.DLL"},
    };
    for (const auto& c : cases) {
        char fail[290];
        // The buffer is filled with a marker so that a write beyond the size passed in can be seen
        // afterwards.
        std::memset(fail, 'z', sizeof fail);
        HMODULE h = 0;
        EXPECT_EQ(DosLoadModule(fail, c.cb, c.name, &h), ERROR_FILE_NOT_FOUND) << c.name;
        EXPECT_STREQ(fail, c.fail) << c.name;
        // The marker is looked at only where the stated size is smaller than the array. With cb =
        // 290 the index would lie outside it.
        if (c.cb < sizeof fail) {
            EXPECT_EQ(fail[c.cb], 'z') << "written past the failing-name buffer: " << c.name;
        }
    }
}

TEST(ModuleLoad, WithoutConfigSysNothingIsFound) {
    modules_machine();
    // The DLL files stay in place, so the load can fail only because there is no LIBPATH to
    // search.
    std::filesystem::remove(sys_machine_dir() + "/drives/C/CONFIG.SYS");
    char fail[64];
    HMODULE h = 0;
    EXPECT_EQ(DosLoadModule(fail, sizeof fail, "KRYXCHK", &h), ERROR_FILE_NOT_FOUND);
    EXPECT_STREQ(fail, "KRYXCHK");
}

TEST(ModuleLoad, FreeingTheLastLoadUnloads) {
    modules_machine();
    HMODULE a = 0, b = 0, h = 0;
    char fail[64];
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, "KRYXCHK", &a), NO_ERROR);
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, "kryxchk.dll", &b), NO_ERROR);
    EXPECT_EQ(a, b);
    // Two loads need two frees. After the first the module is still found, after the second it is
    // gone, and a third is refused. The DosGetModHandle in between succeeds without adding a load
    // that would need its own free.
    EXPECT_EQ(DosFreeModule(a), NO_ERROR);
    EXPECT_EQ(DosGetModHandle("KRYXCHK", &h), NO_ERROR);
    EXPECT_EQ(DosFreeModule(a), NO_ERROR);
    EXPECT_EQ(DosGetModHandle("KRYXCHK", &h), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(DosFreeModule(a), ERROR_INVALID_HANDLE);
    EXPECT_EQ(mod_name(a), "");
}

TEST(ModuleName, BufferAndHandleErrors) {
    modules_machine();
    HMODULE h = 0;
    char fail[64];
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, "KRYXCHK", &h), NO_ERROR);
    // The sizeof of a literal includes its terminating zero. The path has 19 characters, so small
    // holds 19 bytes and fails for want of that zero, while exact holds 20 and just fits.
    char small[sizeof "D:\\LIBS\\KRYXCHK.DLL" - 1];
    EXPECT_EQ(DosGetModName(h, sizeof small, small), ERROR_BAD_LENGTH);
    char exact[sizeof "D:\\LIBS\\KRYXCHK.DLL"];
    EXPECT_EQ(DosGetModName(h, sizeof exact, exact), NO_ERROR);
    EXPECT_STREQ(exact, "D:\\LIBS\\KRYXCHK.DLL");
    EXPECT_EQ(DosGetModName(0, sizeof exact, exact), ERROR_INVALID_HANDLE);
    HMODULE sys = 0;
    ASSERT_EQ(DosGetModHandle("KV2CORE", &sys), NO_ERROR);
    EXPECT_EQ(mod_name(sys), "C:\\OS2\\DLL\\KV2CORE.DLL");
    EXPECT_EQ(DosFreeModule(sys), NO_ERROR); /* the system keeps its own modules */
    // The module is still found after a successful free, unlike KRYXCHK, which disappears with its
    // last load.
    EXPECT_EQ(DosGetModHandle("KV2CORE", &sys), NO_ERROR);
}
