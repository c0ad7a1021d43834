/* The environment block, DosGetEnv, DosScanEnv and DosSearchPath. */
#include "sys_fixture.h"

#include "machine.h"
#include "os2.h"
#include "proc/environment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

/* A string literal with its embedded NULs. */
template <size_t N>
std::string bytes(const char (&s)[N]) {
    // N counts the NUL the compiler adds, and only that one is dropped. Building from a plain
    // pointer would stop at the first embedded NUL.
    return std::string(s, N - 1);
}

/* The strings of a block from offset off up to the first empty one. */
std::vector<std::string> block_strings(const char* p, size_t off, size_t size) {
    std::vector<std::string> out;
    // With "A=1\0B=2\0\0" off goes 0, 4, 8 and stops at the empty string. The size is checked only
    // where a string starts.
    while (off < size && p[off] != '\0') {
        out.emplace_back(p + off);
        off += out.back().size() + 1;
    }
    return out;
}

} // namespace

TEST(EnvironmentBlock, LayoutEndsWithProgramPathThenCommandLine) {
    struct {
        std::vector<std::pair<std::string, std::string>> vars;
        std::vector<std::string> args;
        std::string expect;
        size_t program; /* offset of the program path */
        size_t cmd;     /* offset of the command line */
    } cases[] = {
        {{{"PATH", "C:\\OS2"}, {"X", ""}},
         {"MONO"},
         bytes("PATH=C:\\OS2\0X=\0\0A:\\INSTALL.EXE\0A:\\INSTALL.EXE\0MONO\0\0"),
         16,
         31},
        {{}, {}, bytes("\0A:\\INSTALL.EXE\0A:\\INSTALL.EXE\0\0\0"), 1, 16},
        {{{"A", "1"}},
         {"one", "two"},
         bytes("A=1\0\0A:\\INSTALL.EXE\0A:\\INSTALL.EXE\0one two\0\0"),
         5,
         20},
    };
    for (const auto& c : cases) {
        size_t cmd = 0;
        // In the first case "PATH=C:\OS2" takes 12 bytes with its NUL and "X=" takes 3; the empty
        // string sits at 15, so the program path starts at 16. That path takes 15 bytes, which
        // puts the command line at 31. Without variables a single NUL still comes first, giving 1
        // and 16.
        std::string block = env_block_build(c.vars, "A:\\INSTALL.EXE", c.args, &cmd);
        EXPECT_EQ(block, c.expect);
        EXPECT_STREQ(block.c_str() + c.program, "A:\\INSTALL.EXE");
        EXPECT_EQ(cmd, c.cmd);
    }
}

TEST(EnvironmentBlock, DosGetEnvGivesTheMachineEnvironmentAndProgram) {
    env_reset();
    SEL sel = 0;
    USHORT cmd = 0;
    ASSERT_EQ(DosGetEnv(&sel, &cmd), NO_ERROR);
    const char* p = static_cast<const char*>(MAKEP(sel, 0));
    ASSERT_NE(p, nullptr);
    std::vector<std::string> vars = block_strings(p, 0, 65536);
    // Order and spelling are those of the machine: "Mixed" keeps its case, and a variable without
    // a value keeps its "=".
    std::vector<std::string> expect = {"PATH=C:\\OS2;C:\\BIN;C:\\TOOLS",
                                       "DPATH=C:\\OS2\\SYSTEM;C:\\OS2", "Mixed=yes", "EMPTY="};
    EXPECT_EQ(vars, expect);
    size_t off = 0;
    // Adds up to the byte after the last variable: 28 + 27 + 10 + 7 = 72. There the empty string
    // ends the list, and the program path follows at 73.
    for (const std::string& v : vars)
        off += v.size() + 1;
    EXPECT_EQ(p[off], '\0');
    EXPECT_STREQ(p + off + 1, "C:\\APPS\\TEST.EXE");
    // The command line begins with the program name again, so this is a second copy further on,
    // not the one just checked.
    EXPECT_STREQ(p + cmd, "C:\\APPS\\TEST.EXE");
    EXPECT_EQ(DosGetEnv(nullptr, &cmd), ERROR_INVALID_PARAMETER);
}

TEST(EnvironmentScan, FindsVariablesWithoutRegardToCase) {
    struct {
        const char* name;
        USHORT rc;
        const char* value;
    } cases[] = {
        {"PATH", NO_ERROR, "C:\\OS2;C:\\BIN;C:\\TOOLS"},
        {"dpath", NO_ERROR, "C:\\OS2\\SYSTEM;C:\\OS2"},
        {"MIXED", NO_ERROR, "yes"},
        {"EMPTY", NO_ERROR, ""},
        {"PAT", ERROR_ENVVAR_NOT_FOUND, nullptr},
        {"PATHX", ERROR_ENVVAR_NOT_FOUND, nullptr},
        {"", ERROR_ENVVAR_NOT_FOUND, nullptr},
    };
    // PAT and PATHX fail because the whole name has to match, not a common beginning. EMPTY is
    // found with an empty value, which is not the same as being absent.
    for (const auto& c : cases) {
        PSZ value = nullptr;
        EXPECT_EQ(DosScanEnv(c.name, &value), c.rc) << c.name;
        if (c.value != nullptr) {
            ASSERT_NE(value, nullptr);
            EXPECT_STREQ(value, c.value) << c.name;
        }
    }
}

TEST(EnvironmentSearch, SearchesListsVariablesAndTheCurrentDirectory) {
    sys_put_file("drives/C/TOOLS/FIND.EXE", "x");
    // BOTH.EXE lies in two folders of PATH, and BIN comes before TOOLS there, so BIN wins. The
    // host file is spelt in lower case, yet the result carries the name as the caller wrote it.
    sys_put_file("drives/C/BIN/both.exe", "x");
    sys_put_file("drives/C/TOOLS/BOTH.EXE", "x");
    sys_put_file("drives/C/HERE.TXT", "x");
    sys_put_file("drives/C/BIN/SUB/keep", "x"); /* BIN\SUB is a directory, never a result */
    // HERE.TXT lies in the current directory, which is searched only when SEARCH_CUR_DIRECTORY is
    // given or the list itself names C:\.
    ASSERT_EQ(DosChDir("C:\\", 0), NO_ERROR);
    struct {
        USHORT flags;
        const char* path;
        const char* file;
        USHORT rc;
        const char* result;
    } cases[] = {
        {SEARCH_ENVIRONMENT, "PATH", "FIND.EXE", NO_ERROR, "C:\\TOOLS\\FIND.EXE"},
        {SEARCH_ENVIRONMENT, "PATH", "find.exe", NO_ERROR, "C:\\TOOLS\\find.exe"},
        {SEARCH_ENVIRONMENT, "PATH", "BOTH.EXE", NO_ERROR, "C:\\BIN\\BOTH.EXE"},
        {SEARCH_ENVIRONMENT, "PATH", "NONE.EXE", ERROR_FILE_NOT_FOUND, nullptr},
        {SEARCH_ENVIRONMENT, "PATH", "SUB", ERROR_FILE_NOT_FOUND, nullptr},
        {SEARCH_ENVIRONMENT, "NOSUCHVAR", "FIND.EXE", ERROR_ENVVAR_NOT_FOUND, nullptr},
        {SEARCH_PATH, "C:\\NOWHERE;;C:\\TOOLS\\", "FIND.EXE", NO_ERROR, "C:\\TOOLS\\FIND.EXE"},
        {SEARCH_PATH, "C:\\BIN", "HERE.TXT", ERROR_FILE_NOT_FOUND, nullptr},
        {SEARCH_PATH | SEARCH_CUR_DIRECTORY, "C:\\BIN", "HERE.TXT", NO_ERROR, "C:\\HERE.TXT"},
        {SEARCH_PATH, "C:\\", "HERE.TXT", NO_ERROR, "C:\\HERE.TXT"},
        {SEARCH_PATH, "C:\\BIN\\..\\TOOLS", "FIND.EXE", NO_ERROR, "C:\\TOOLS\\FIND.EXE"},
    };
    // With SEARCH_ENVIRONMENT the path argument is the name of a variable, with SEARCH_PATH it is
    // the list. Missing folders and empty entries are passed over, a closing backslash is not
    // doubled, and ".." is resolved in the result.
    for (const auto& c : cases) {
        BYTE buf[CCHMAXPATH];
        std::memset(buf, 0, sizeof buf);
        EXPECT_EQ(DosSearchPath(c.flags, c.path, c.file, buf, sizeof buf), c.rc)
            << c.path << " " << c.file;
        if (c.result != nullptr) {
            EXPECT_STREQ(reinterpret_cast<char*>(buf), c.result) << c.path << " " << c.file;
        }
    }
}

TEST(EnvironmentSearch, ResultBufferTooSmallOverflows) {
    sys_put_file("drives/C/TOOLS/FIND.EXE", "x");
    BYTE buf[8];
    EXPECT_EQ(DosSearchPath(SEARCH_ENVIRONMENT, "PATH", "FIND.EXE", buf, sizeof buf),
              ERROR_BUFFER_OVERFLOW);
    // sizeof counts the NUL, so this is 18 bytes for 17 characters: a buffer of exactly that size
    // is enough.
    BYTE exact[sizeof "C:\\TOOLS\\FIND.EXE"];
    EXPECT_EQ(DosSearchPath(SEARCH_ENVIRONMENT, "PATH", "FIND.EXE", exact, sizeof exact), NO_ERROR);
}

TEST(EnvironmentBlock, AnotherMachineBringsItsOwnEnvironmentAndModules) {
    std::string other = sys_temp_dir("other");
    std::filesystem::create_directories(other + "/c");
    std::ofstream(other + "/machine.toml") << "[system]\nmodules = [\"VTLCHK\"]\n"
                                              "[env]\nONLY = \"here\"\n"
                                              "[drive.C]\nkind = \"fixed\"\nroot = \"c\"\n";
    PSZ value = nullptr;
    HMODULE h = 0;
    // Both lookups succeed first, so the failures after the switch can only come from the other
    // machine, which has neither PATH nor KV2CORE.
    ASSERT_EQ(DosScanEnv("PATH", &value), NO_ERROR);
    ASSERT_EQ(DosGetModHandle("KV2CORE", &h), NO_ERROR);
    os2::machine_use(other);
    EXPECT_EQ(DosScanEnv("PATH", &value), ERROR_ENVVAR_NOT_FOUND);
    ASSERT_EQ(DosScanEnv("ONLY", &value), NO_ERROR);
    EXPECT_STREQ(value, "here");
    EXPECT_EQ(DosGetModHandle("KV2CORE", &h), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(DosGetModHandle("VTLCHK", &h), NO_ERROR);
    // The machine is a setting of the whole process, so the shared one has to be put back for
    // other tests. The two checks show that its variables and modules return with it.
    os2::machine_use(sys_machine_dir());
    EXPECT_EQ(DosScanEnv("PATH", &value), NO_ERROR);
    EXPECT_EQ(DosGetModHandle("KV2CORE", &h), NO_ERROR);
}
