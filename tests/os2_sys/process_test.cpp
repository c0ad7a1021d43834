/* Signals, exit hooks and fault rules, seen from a child program (sys_probe). */
#include "sys_fixture.h"

#include "os2.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

/* Runs the probe on the test machine with an action word and extra variables. */
RunResult probe(const std::string& action, std::vector<std::string> env = {}) {
    // Added after the caller's entries: sys_run applies them in order with overwrite, so the
    // shared machine folder wins over an OS2_MACHINE passed in env.
    env.push_back("OS2_MACHINE=" + sys_machine_dir());
    std::vector<std::string> argv{SYS_PROBE_BIN};
    // An empty action adds no argument, so the probe only prints what it sees and returns 0.
    if (!action.empty())
        argv.push_back(action);
    return sys_run(argv, env);
}

// Matches whole lines only: newlines are put around both the output and the wanted line, so
// "alloc1=0" is not found in "alloc1=08", and the very first line of the output can still match.
bool has_line(const RunResult& r, const std::string& line) {
    return ("\n" + r.out).find("\n" + line + "\n") != std::string::npos;
}

} // namespace

TEST(ExitHooks, RunOnDosExitAndOnReturnFromMain) {
    RunResult r = probe("exit");
    EXPECT_EQ(r.status, 7) << r.err;
    EXPECT_TRUE(has_line(r, "hook=ran")) << r.out;
    r = probe("return");
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_TRUE(has_line(r, "hook=ran")) << r.out;
}

// The probe raises SIGINT and then SIGQUIT. If either kept its default, the process would end
// there with 128 plus the signal number and never print survived=1.
TEST(Signals, IgnoredCtrlCAndCtrlBreakSurviveHostSignals) {
    RunResult r = probe("sigint");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has_line(r, "survived=1")) << r.out;
}

// The 1 in handler=1 is the signal number passed to the handler, not a count of runs. SIGA_KILL
// then hands back the old handler and its action, and the second SIGINT ends the probe, which
// sys_run reports as 128 + 2 = 130.
TEST(Signals, AcceptedHandlerRunsAndKillRestoresTheDefault) {
    RunResult r = probe("sighandler");
    EXPECT_TRUE(has_line(r, "handler=1")) << r.out;
    EXPECT_TRUE(has_line(r, "reset=0 prev=handler action=2")) << r.out;
    EXPECT_EQ(r.status, 128 + SIGINT) << r.out;
}

TEST(Signals, BadNumbersAndActionsAreRefused) {
    EXPECT_EQ(DosSetSigHandler(nullptr, nullptr, nullptr, SIGA_IGNORE, 0),
              ERROR_INVALID_SIGNAL_NUMBER);
    // Signal numbers 0 and 5 are refused even with a valid action. The next two calls use a valid
    // number, so there the missing handler and the unknown action 9 are what is refused.
    EXPECT_EQ(DosSetSigHandler(nullptr, nullptr, nullptr, SIGA_IGNORE, 5),
              ERROR_INVALID_SIGNAL_NUMBER);
    EXPECT_EQ(DosSetSigHandler(nullptr, nullptr, nullptr, SIGA_ACCEPT, SIG_CTRLC),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosSetSigHandler(nullptr, nullptr, nullptr, 9, SIG_CTRLC), ERROR_INVALID_PARAMETER);
}

TEST(Faults, RulesReachTheProcessCalls) {
    RunResult r = probe("calls", {"OS2_FAULTS=DosAllocSeg:2=8,DosLoadModule@KRYXCHK:1=126,"
                                  "DosGetModHandle:1+=6,DosGetInfoSeg:1=31"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has_line(r, "alloc1=0")) << r.out;
    EXPECT_TRUE(has_line(r, "alloc2=8")) << r.out;
    EXPECT_TRUE(has_line(r, "alloc3=0")) << r.out;
    // The probe starts with an empty name buffer, so KRYXCHK here shows that a call failed by a
    // rule still fills in the failing module.
    EXPECT_TRUE(has_line(r, "load=126 fail=KRYXCHK")) << r.out;
    EXPECT_TRUE(has_line(r, "modhandle=6")) << r.out;
    EXPECT_TRUE(has_line(r, "infoseg=31")) << r.out;
}

TEST(Faults, TraceNamesTheProcessCalls) {
    std::string dir = sys_temp_dir("trace");
    std::string trace = dir + "/trace.txt";
    RunResult r = probe("calls", {"OS2_TRACE=" + trace});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string text = sys_read_file(trace);
    for (const char* call :
         {"DosGetEnv", "DosAllocSeg", "DosLoadModule", "DosGetModHandle", "DosGetInfoSeg"})
        EXPECT_NE(text.find(call), std::string::npos) << call << " missing in\n" << text;
}

TEST(Faults, TraceThatCannotBeOpenedEndsTheProgramBeforeItsFirstCall) {
    // Only the first part of this path is created, so the trace file has no parent folder and
    // cannot be opened.
    std::string trace = sys_temp_dir("notrace") + "/no/such/folder/trace.txt";
    RunResult r = probe("calls", {"OS2_TRACE=" + trace});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.err.find("OS2_TRACE: " + trace + ": cannot be opened"), std::string::npos) << r.err;
    EXPECT_FALSE(has_line(r, "alloc1=0")) << r.out;
}

TEST(Faults, InnerLookupsOfAModuleSearchAreNotCallsOfTheProgram) {
    sys_put_file("drives/C/CONFIG.SYS",
                 "PROTSHELL=C:\\OS2\\PMSHELL.EXE\r\nLIBPATH=.;C:\\LIBS;\r\n");
    sys_put_file("drives/C/LIBS/KRYXCHK.DLL", "module");
    std::string trace = sys_temp_dir("inner") + "/trace.txt";
    // Every file call is set to fail from its first use. If the search inside DosLoadModule
    // counted as calls of the program, it would get error 5 and load=0 could not be printed.
    RunResult r = probe("calls", {"OS2_TRACE=" + trace, "OS2_FAULTS=DosOpen:1+=5,DosRead:1+=5,"
                                                        "DosQPathInfo:1+=5,DosFindFirst:1+=5"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has_line(r, "load=0 fail=")) << r.out;
    std::string text = sys_read_file(trace);
    // Must hold for the loop below to mean anything: sys_read_file gives "" for a missing trace,
    // and that would contain no inner call either.
    EXPECT_NE(text.find("DosLoadModule"), std::string::npos) << text;
    for (const char* inner : {"DosOpen", "DosRead", "DosQPathInfo", "DosFindFirst"})
        EXPECT_EQ(text.find(inner), std::string::npos) << inner << " in\n" << text;
}
