/*
 * The shell calls as a program sees them: the default program list of a
 * new machine, the titles of groups and programs, a new group and a new
 * entry seen through os2vm profile, the errors of bad arguments, of a
 * damaged OS2.INI (which is left as it is) and of fault rules.
 *
 * Each test starts the layer over on a machine of its own.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "fault/fault_rules.h"
#include "testing/layer_restart.h"
#include "machine.h"
#include "os2.h"
#include "run_util.h"

namespace {

// Runs the shell calls in this process against a machine directory built for the test, then checks
// the result from outside: as the raw bytes of OS2.INI, or as the JSON a separate os2vm process
// prints. ShellCalls builds the machine and restarts the layer before the test body, and
// OldMachine changes only the arguments the machine is built with. A failed call is followed in
// most places by WinGetLastError, which must come before the next failing call. The JSON here is
// the whole output for an untouched machine, and its tail is cut off and extended where a test
// adds a group.
const char DEFAULT_JSON[] =
    "{\"groups\":[{\"title\":\"Main Group\",\"programs\":["
    "{\"title\":\"OS/2 Full Screen\",\"executable\":\"C:\\\\OS2\\\\CMD.EXE\",\"parameters\":"
    "\"\",\"directory\":\"C:\\\\\",\"category\":1},"
    "{\"title\":\"OS/2 Window\",\"executable\":\"C:\\\\OS2\\\\CMD.EXE\",\"parameters\":\"\","
    "\"directory\":\"C:\\\\\",\"category\":2},"
    "{\"title\":\"DOS Full Screen\",\"executable\":\"C:\\\\OS2\\\\MDOS\\\\COMMAND.COM\","
    "\"parameters\":\"\",\"directory\":\"C:\\\\\",\"category\":4}]},"
    "{\"title\":\"Utilities\",\"programs\":["
    "{\"title\":\"System Editor\",\"executable\":\"C:\\\\OS2\\\\E.EXE\",\"parameters\":\"\","
    "\"directory\":\"C:\\\\\",\"category\":3},"
    "{\"title\":\"Help\",\"executable\":\"C:\\\\OS2\\\\VIEW.EXE\",\"parameters\":"
    "\"C:\\\\OS2\\\\HELP\",\"directory\":\"C:\\\\\",\"category\":3}]},"
    "{\"title\":\"Games\",\"programs\":[]}]}\n";

/* A new machine as the machine of this process. */
class ShellCalls : public ::testing::Test {
  protected:
    // The environment is set before the layer restarts, so the restarted layer finds this test's
    // machine and none of the fault rules an earlier test left in OS2_FAULTS.
    void SetUp() override {
        machine_ = std::make_unique<TestMachine>(machine_args());
        setenv("OS2_MACHINE", machine_->dir().c_str(), 1);
        unsetenv("OS2_FAULTS");
        os2::layer_restart();
    }
    // Called from SetUp and not from a constructor, so the override of a derived fixture is the
    // one that runs.
    virtual std::string machine_args() { return ""; }

    /* os2vm profile DIR --json */
    RunResult profile() {
        // A separate process does the reading, so the answer comes from what is on disk and not
        // from state the layer holds in this process.
        return run_program({OS2VM_BIN, "profile", machine_->dir(), "--json"}, {}, "",
                           machine_->dir());
    }
    std::string ini() { return read_file(machine_->host("C:\\OS2\\OS2.INI")); }

    /* Fault rules for the calls that follow. */
    static void faults(const char* rules) {
        // SetUp has already restarted the layer by the time a test calls this, so the new rules
        // need the explicit reload after the variable is set.
        setenv("OS2_FAULTS", rules, 1);
        os2::fault_reload();
    }

    // The structure keeps the two pointers and copies no text. The strings passed in must live
    // until the last call that uses the result.
    static PROGDETAILS details(const char* title, const char* exe) {
        PROGDETAILS d;
        std::memset(&d, 0, sizeof d);
        d.Length = PROGDETAILS_LENGTH;
        d.progt.progc = PROG_PM;
        d.pszTitle = title;
        d.pszExecutable = exe;
        d.pszParameters = "-pC:\\X Presentation";
        d.pszStartupDir = "C:\\X";
        return d;
    }

    std::unique_ptr<TestMachine> machine_;
};

class OldMachine : public ShellCalls {
    std::string machine_args() override { return "--version 10.10"; }
};

} // namespace

// The comparison is of the whole output, so the order of groups, entries and keys and the final
// newline count too. Of the system profile only its being there with some content is checked.
TEST_F(ShellCalls, NewMachineHasTheDefaultListAndASystemProfile) {
    RunResult r = profile();
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, DEFAULT_JSON);
    EXPECT_FALSE(read_file(machine_->host("C:\\OS2\\OS2SYS.INI")).empty());
}

TEST_F(OldMachine, VersionOneHasNoDosEntry) {
    RunResult r = profile();
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find("DOS Full Screen"), std::string::npos);
    // The window entry must still be there; without this check an empty list would pass for one
    // without the DOS entry.
    EXPECT_NE(r.out.find("OS/2 Window"), std::string::npos);
}

TEST_F(ShellCalls, TitlesOfTheGroupsAndOfOneGroup) {
    HAB hab = WinInitialize(0);
    ASSERT_NE(hab, 0u);
    USHORT total = 0;
    // A null buffer of size 0 asks for the count alone: 3 for Main Group, Utilities and Games.
    ASSERT_TRUE(WinQueryProgramTitles(hab, SGH_ROOT, nullptr, 0, &total));
    EXPECT_EQ(total, 3);

    /* A buffer of two entries gets the first two; the count stays the list's. */
    PROGRAMENTRY e[3];
    // The 0x55 filling marks memory the call has not touched. The array holds three entries but
    // the call is told of two, so the first title byte of e[2] must still be 0x55 afterwards.
    std::memset(e, 0x55, sizeof e);
    total = 0;
    ASSERT_TRUE(WinQueryProgramTitles(hab, SGH_ROOT, e, 2 * sizeof(PROGRAMENTRY), &total));
    EXPECT_EQ(total, 3);
    EXPECT_STREQ(e[0].szTitle, "Main Group");
    EXPECT_STREQ(e[1].szTitle, "Utilities");
    EXPECT_EQ((unsigned char)e[2].szTitle[0], 0x55) << "written past the buffer";
    EXPECT_NE((HPROGRAM)e[0].hprog, (HPROGRAM)e[1].hprog);

    // The handle comes from the listing just made, and the same array then takes the result.
    // Utilities holds System Editor and Help, so 2 of the 3 places are used.
    ASSERT_TRUE(WinQueryProgramTitles(hab, e[1].hprog, e, sizeof e, &total));
    EXPECT_EQ(total, 2);
    EXPECT_STREQ(e[0].szTitle, "System Editor");
    EXPECT_EQ((USHORT)e[0].progc, PROG_PM);

    EXPECT_FALSE(WinQueryProgramTitles(hab, 0x12345, e, sizeof e, &total));
    EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), PMERR_INVALID_GROUP_HANDLE);
    EXPECT_TRUE(WinTerminate(hab));
    // The handle is dead after WinTerminate, yet the error can still be read through it.
    EXPECT_FALSE(WinQueryProgramTitles(hab, SGH_ROOT, nullptr, 0, &total));
    EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), PMERR_INVALID_HAB);
}

TEST_F(ShellCalls, NewGroupAndEntryAreInTheProfile) {
    HAB hab = WinInitialize(0);
    HPROGRAM group = WinCreateGroup(hab, "Vorla Applications", SHE_VISIBLE, 0, 0);
    ASSERT_NE(group, 0u);
    PROGDETAILS d = details("Vistrel Graphics", "S:\\VORLA\\VTL\\VTL.EXE");
    EXPECT_NE(PrfAddProgram(HINI_USERPROFILE, &d, group), 0u);
    // The rest of d stays from the first entry, which is why both entries are expected with the
    // same executable and directory.
    d.pszParameters = nullptr; /* null texts are stored as empty */
    d.pszTitle = "Kryx for OS/2";
    EXPECT_NE(PrfAddProgram(HINI_USERPROFILE, &d, group), 0u);
    EXPECT_TRUE(WinTerminate(hab));

    RunResult r = profile();
    ASSERT_EQ(r.code, 0) << r.err;
    // Cuts the last three characters, the closing bracket of the groups, the closing brace and the
    // newline. The text then ends after Games, and the new group follows with a comma and brings
    // its own closing.
    std::string expect = std::string(DEFAULT_JSON, strlen(DEFAULT_JSON) - 3) +
                         ",{\"title\":\"Vorla Applications\",\"programs\":["
                         "{\"title\":\"Vistrel Graphics\",\"executable\":"
                         "\"S:\\\\VORLA\\\\VTL\\\\VTL.EXE\",\"parameters\":\"-pC:\\\\X "
                         "Presentation\",\"directory\":\"C:\\\\X\",\"category\":3},"
                         "{\"title\":\"Kryx for OS/2\",\"executable\":"
                         "\"S:\\\\VORLA\\\\VTL\\\\VTL.EXE\",\"parameters\":\"\",\"directory\":"
                         "\"C:\\\\X\",\"category\":3}]}]}\n";
    EXPECT_EQ(r.out, expect);
    // Both names belong to the replacing of OS2.INI and must be gone once the change is complete.
    EXPECT_FALSE(std::filesystem::exists(machine_->host("C:\\OS2\\OS2INI.NEW")));
    EXPECT_FALSE(std::filesystem::exists(machine_->host("C:\\OS2\\OS2INI.OLD")));
}

TEST_F(ShellCalls, BadArgumentsFailWithTheirErrorAndChangeNothing) {
    std::string before = ini();
    HAB hab = WinInitialize(0);
    PROGDETAILS d = details("T", "C:\\T.EXE");
    // One character more than the 60 of MAXNAMEL, the usual OS/2 limit for such names.
    std::string long_title(61, 'x');
    // CCHMAXPATH is 260 with the ending NUL, so 260 characters are one too many.
    std::string long_exe(260, 'x');
    EXPECT_EQ(WinCreateGroup(hab, nullptr, 0, 0, 0), 0u);
    EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), PMERR_INVALID_PARAMETER);
    EXPECT_EQ(WinCreateGroup(hab, "", 0, 0, 0), 0u);
    EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), PMERR_INVALID_PARAMETER);
    EXPECT_EQ(WinCreateGroup(hab, long_title.c_str(), 0, 0, 0), 0u);
    EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), PMERR_INVALID_PARAMETER);
    // The title is good here, so the nonzero fourth argument alone must cause the error.
    EXPECT_EQ(WinCreateGroup(hab, "A", 0, 1, 0), 0u);
    EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), PMERR_INVALID_PARAMETER);
    // The call gets a handle WinInitialize did not return, while the error is read through the
    // good one.
    EXPECT_EQ(WinCreateGroup(hab + 1, "A", 0, 0, 0), 0u);
    EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), PMERR_INVALID_HAB);
    EXPECT_EQ(PrfAddProgram(HINI_USERPROFILE, &d, 0x70000), 0u);
    EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), PMERR_INVALID_GROUP_HANDLE);
    // 0x10000 is the first group of a new machine, so the group is good and the refusal is down to
    // the profile handle.
    EXPECT_EQ(PrfAddProgram(1, &d, 0x10000), 0u);
    EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), PMERR_INVALID_PARAMETER);
    EXPECT_EQ(PrfAddProgram(HINI_USERPROFILE, nullptr, 0x10000), 0u);
    d.pszExecutable = long_exe.c_str();
    EXPECT_EQ(PrfAddProgram(HINI_USERPROFILE, &d, 0x10000), 0u);
    EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), PMERR_INVALID_PARAMETER);
    // The line above has read the error, so this second read must find nothing.
    EXPECT_EQ(WinGetLastError(hab), 0u) << "WinGetLastError clears the error";
    WinTerminate(hab);
    EXPECT_EQ(ini(), before);
}

TEST_F(ShellCalls, ErrorInfoCarriesTheMessage) {
    HAB hab = WinInitialize(0);
    EXPECT_EQ(WinGetErrorInfo(hab), nullptr);
    EXPECT_EQ(WinCreateGroup(hab, "", 0, 0, 0), 0u);
    PERRINFO info = WinGetErrorInfo(hab);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(ERRORIDERROR(info->idError), PMERR_INVALID_PARAMETER);
    EXPECT_EQ(ERRORIDSEV(info->idError), SEVERITY_ERROR);
    ASSERT_EQ(info->cDetailLevel, 1);
    USHORT offset = 0;
    // The message is reached in two steps, both counted from the start of the block: offaoffszMsg
    // leads to an array of 16-bit offsets, and its first element leads to the text. That element
    // exists only because the detail level was asserted to be 1.
    std::memcpy(&offset, (char*)info + info->offaoffszMsg, sizeof offset);
    EXPECT_NE(std::string((char*)info + offset).find("WinCreateGroup"), std::string::npos);
    EXPECT_TRUE(WinFreeErrorInfo(info));
    EXPECT_FALSE(WinFreeErrorInfo(nullptr));
    WinTerminate(hab);
}

TEST_F(ShellCalls, DamagedProfileIsReportedAndLeftAsItIs) {
    // The broken files are made from a good one. Overwriting bytes 10 and 11 gives the first
    // record a length of 65535 and leaves the file size alone. In the title case the length 6
    // covers two zero bytes and the four letters of Main, so no NUL fits in. The explicit sizes 10
    // and 4 keep the zero bytes, at which a plain literal would end.
    std::string good = ini();
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2), "offset"},
        {"wrong length", good.substr(0, 10) + "\xff\xff" + good.substr(12), "runs past the end"},
        {"a title without its end",
         "PROFILE1" + std::string("\x01\x00\x06\x00\x00\x00Main", 10) +
             std::string("\xff\xff\x00\x00", 4),
         "title without its end"},
        {"empty", "", "not a profile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The layer is not restarted between the cases, so the calls must notice the bytes just
        // put there.
        machine_->put("C:\\OS2\\OS2.INI", c.bytes);
        HAB hab = WinInitialize(0);
        USHORT total = 0;
        EXPECT_FALSE(WinQueryProgramTitles(hab, SGH_ROOT, nullptr, 0, &total));
        EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), PMERR_INI_FILE_CORRUPT);
        EXPECT_EQ(WinCreateGroup(hab, "New", 0, 0, 0), 0u);
        EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), PMERR_INI_FILE_CORRUPT);
        PROGDETAILS d = details("T", "C:\\T.EXE");
        EXPECT_EQ(PrfAddProgram(HINI_USERPROFILE, &d, 0x10000), 0u);
        WinTerminate(hab);
        EXPECT_EQ(ini(), c.bytes) << "the damaged file was rewritten";

        RunResult r = profile();
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.out.empty());
        EXPECT_NE(r.err.find("OS2.INI"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The first newline must also be the last character.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line";
        EXPECT_EQ(ini(), c.bytes);
    }
}

TEST_F(ShellCalls, AMissingProfileIsAFileError) {
    std::filesystem::remove(machine_->host("C:\\OS2\\OS2.INI"));
    HAB hab = WinInitialize(0);
    USHORT total = 0;
    EXPECT_FALSE(WinQueryProgramTitles(hab, SGH_ROOT, nullptr, 0, &total));
    // A file that is not there gives this error, while one that is there but empty counts as
    // corrupt in the test above.
    EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), PMERR_INI_FILE_ERROR);
    WinTerminate(hab);
    EXPECT_EQ(profile().code, 1);
}

TEST_F(ShellCalls, FaultRulesFailTheCallsWithTheirCode) {
    // Each rule names a call, an optional pattern after @, which matching call fails, and the
    // error it gets. The first title query fails with 4103 and the second works. The group Other
    // does not match Vorla* and does not use up the count, so Vorla Applications is the first
    // match and gets 4101. The second PrfAddProgram gets 4102.
    faults("WinCreateGroup@Vorla*:1=4101,PrfAddProgram:2=4102,WinQueryProgramTitles:1=4103");
    HAB hab = WinInitialize(0);
    USHORT total = 0;
    EXPECT_FALSE(WinQueryProgramTitles(hab, SGH_ROOT, nullptr, 0, &total));
    EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), 4103);
    EXPECT_TRUE(WinQueryProgramTitles(hab, SGH_ROOT, nullptr, 0, &total));
    EXPECT_NE(WinCreateGroup(hab, "Other", 0, 0, 0), 0u) << "the pattern names the title";
    EXPECT_EQ(WinCreateGroup(hab, "Vorla Applications", 0, 0, 0), 0u);
    EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), 4101);
    PROGDETAILS d = details("T", "C:\\T.EXE");
    EXPECT_NE(PrfAddProgram(HINI_USERPROFILE, &d, 0x10000), 0u);
    EXPECT_EQ(PrfAddProgram(HINI_USERPROFILE, &d, 0x10000), 0u);
    EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), 4102);
    WinTerminate(hab);
}

TEST_F(ShellCalls, AFailedWriteLeavesTheOldProfile) {
    std::string before = ini();
    // The rules fail the change at different steps: writing the new file, opening it, moving
    // OS2.INI and moving the new file. Whatever the code in the rule, the caller sees
    // PMERR_INI_FILE_ERROR. As OS2.INI has a move of its own in the change, a failure of the other
    // move must still end with the old bytes under the old name.
    for (const char* rule : {"DosWrite@C:\\OS2\\OS2INI.NEW:1=112", "DosOpen@*OS2INI.NEW:1=5",
                             "DosMove@C:\\OS2\\OS2.INI:1=5", "DosMove@*OS2INI.NEW:1=5"}) {
        SCOPED_TRACE(rule);
        faults(rule);
        HAB hab = WinInitialize(0);
        EXPECT_EQ(WinCreateGroup(hab, "New", 0, 0, 0), 0u);
        EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab)), PMERR_INI_FILE_ERROR);
        WinTerminate(hab);
        EXPECT_EQ(ini(), before);
        // The half-made file must be gone too, not just unused.
        EXPECT_FALSE(std::filesystem::exists(machine_->host("C:\\OS2\\OS2INI.NEW")));
    }
}
