/*
 * Fault rules ($OS2_FAULTS) and the call trace ($OS2_TRACE): which calls a
 * rule hits, "kill" ending the process before the call, bad rules, and
 * the trace's lines.
 */
#include "layer_machine.h"

#include "fault/fault_rules.h"
#include "machine.h"
#include "os2.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace os2;

namespace {

const USHORT RO_NONE = OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE;

// Sets the rules for one scope. The layer learns of a changed variable through fault_reload, so
// both ends call it, and the destructor leaves later tests without rules.
struct Faults {
    explicit Faults(const char* rules) {
        setenv("OS2_FAULTS", rules, 1);
        fault_reload();
    }
    ~Faults() {
        unsetenv("OS2_FAULTS");
        fault_reload();
    }
};

// Gives back just the code of the open. The handle is closed at once, so repeated calls use up no
// handles, and hf is not touched when the open failed.
USHORT open_ro(const char* path) {
    HFILE hf;
    USHORT action;
    USHORT rc = DosOpen(path, &hf, &action, 0, 0, FILE_OPEN, RO_NONE, 0);
    if (rc == NO_ERROR) {
        DosClose(hf);
    }
    return rc;
}

TEST(FaultRules, CountsPatternsAndLaterCalls) {
    TestMachine m;
    m.put("drives/C/CONFIG.SYS", "c");
    m.put("drives/C/OTHER.TXT", "o");
    // A rule reads call@pattern:count=code. In "A::1" the first colon belongs to the pattern "A:"
    // and the second starts the count. The call name may be in any case, as dosmkdir shows.
    Faults f("DosOpen@C:\\CONFIG.SYS:2+=32,DosQFSInfo@A::1=21,dosmkdir:2=5");
    /* Only the matching calls count. */
    std::vector<USHORT> got;
    got.push_back(open_ro("c:\\config.sys")); /* 1st match */
    got.push_back(open_ro("C:\\OTHER.TXT"));  /* no match */
    got.push_back(open_ro("\\CONFIG.SYS"));   /* 2nd match: resolved name */
    got.push_back(open_ro("C:\\CONFIG.SYS")); /* 3rd: "+" */
    // The four opens count as match 1, no match, match 2 and match 3, so code 32 starts with the
    // third open.
    EXPECT_EQ(got, (std::vector<USHORT>{0, 0, 32, 32}));
    FSALLOCATE a;
    // Drive 3 is C:, which the pattern "A:" does not match, so this call leaves the count alone.
    // The next call, on drive 1, is match 1 and gets 21. The one after it passes because the rule
    // has no "+".
    EXPECT_EQ(DosQFSInfo(3, 1, reinterpret_cast<PBYTE>(&a), sizeof a), NO_ERROR);
    EXPECT_EQ(DosQFSInfo(1, 1, reinterpret_cast<PBYTE>(&a), sizeof a), ERROR_NOT_READY);
    EXPECT_EQ(DosQFSInfo(1, 1, reinterpret_cast<PBYTE>(&a), sizeof a), NO_ERROR);
    /* Without a pattern every call counts; the hit does nothing. */
    EXPECT_EQ(DosMkDir("C:\\ONE", 0), NO_ERROR);
    EXPECT_EQ(DosMkDir("C:\\TWO", 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosMkDir("C:\\THREE", 0), NO_ERROR);
    EXPECT_TRUE(m.exists("drives/C/ONE"));
    EXPECT_FALSE(m.exists("drives/C/TWO"));
}

TEST(FaultRules, HandleCallsMatchTheNameOpened) {
    TestMachine m;
    m.put("drives/C/KRYX/A.SET", "aaaa");
    m.put("drives/C/KRYX/B.TXT", "bbbb");
    // DosRead and DosWrite get only a handle, so the patterns are compared with the name the
    // handle was opened under.
    Faults f("DosRead@*.SET:1+=30,DosWrite@C:\\KRYX\\B.???:1=112");
    HFILE a, b;
    USHORT action;
    ASSERT_EQ(DosOpen("C:\\KRYX\\A.SET", &a, &action, 0, 0, FILE_OPEN, RO_NONE, 0), NO_ERROR);
    ASSERT_EQ(DosOpen("C:\\KRYX\\B.TXT", &b, &action, 0, 0, FILE_OPEN,
                      OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, 0),
              NO_ERROR);
    char c;
    USHORT n;
    EXPECT_EQ(DosRead(a, &c, 1, &n), ERROR_READ_FAULT);
    EXPECT_EQ(DosRead(b, &c, 1, &n), NO_ERROR);
    EXPECT_EQ(DosWrite(b, "x", 1, &n), ERROR_DISK_FULL);
    EXPECT_EQ(DosWrite(b, "x", 1, &n), NO_ERROR);
    DosClose(a);
    DosClose(b);
}

TEST(FaultRules, PatternMatching) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // A pattern has to cover the whole name, without regard to case: "A:" does not match "A:\". A
    // "*" takes any run of characters, backslashes and nothing at all included, while "?" needs
    // exactly one, so "A?C" fails on "AC".
    const Case cases[] = {
        {"C:\\CONFIG.SYS", "c:\\config.sys", true},
        {"*.SYS", "C:\\CONFIG.SYS", true},
        {"*.sys", "C:\\OS2\\X.SYS", true},
        {"A:", "A:", true},
        {"A:", "A:\\", false},
        {"?:\\*", "D:\\X", true},
        {"C:\\KRYX\\*", "C:\\VTL\\X", false},
        {"*", "", true},
        {"C:\\A?C", "C:\\ABC", true},
        {"C:\\A?C", "C:\\AC", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fault_match(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
    }
}

TEST(FaultRulesDeathTest, KillEndsTheProcessBeforeTheCall) {
    TestMachine m;
    // The block runs in a child process, so the variable needs no clearing here. If the rule did
    // not fire, the child would end with 0 instead of 137 and the test would fail.
    EXPECT_EXIT(
        {
            setenv("OS2_FAULTS", "DosMkDir@*\\SECOND:1=kill", 1);
            fault_reload();
            DosMkDir("C:\\FIRST", 0);
            DosMkDir("C:\\SECOND", 0);
            std::_Exit(0);
        },
        testing::ExitedWithCode(137), "");
    // The child worked on the same host folder, so what it made before it ended can be checked
    // from here.
    EXPECT_TRUE(m.exists("drives/C/FIRST"));
    EXPECT_FALSE(m.exists("drives/C/SECOND"));
}

/* Writes two pieces to C:\T.TXT under a rule that tears the second. */
static void write_two_pieces() {
    setenv("OS2_FAULTS", "DosWrite@*\\T.TXT:2=torn", 1);
    fault_reload();
    HFILE hf;
    USHORT action;
    USHORT n;
    DosOpen("C:\\T.TXT", &hf, &action, 0, 0, FILE_OPEN, OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE,
            0);
    DosWrite(hf, "first.", 6, &n);
    DosWrite(hf, "0123456789", 10, &n);
    // Reached only if the second write returns, and then exit code 0 fails the test.
    std::_Exit(0);
}

TEST(FaultRulesDeathTest, TornWriteLeavesHalfItsBytesAndEndsTheProcess) {
    TestMachine m;
    // The file has to be there first, since write_two_pieces opens it with FILE_OPEN and no
    // FILE_CREATE.
    m.put("drives/C/T.TXT", "");
    EXPECT_EXIT(write_two_pieces(), testing::ExitedWithCode(137), "");
    // The first write is whole, 6 bytes. Of the second, 10 / 2 = 5 bytes arrive.
    EXPECT_EQ(m.get("drives/C/T.TXT"), "first.01234");
}

TEST(FaultRulesDeathTest, BadRulesEndWithExitCode1) {
    // Among the errors: counts start at 1, a code of 0 is no error to report, 70000 does not fit a
    // USHORT, and "torn", accepted for DosWrite above, is refused for DosOpen.
    const char* bad[] = {"DosOpen",
                         "DosOpen:0=5",
                         "DosOpen:x=5",
                         "DosOpen:1=",
                         "DosOpen:1=boom",
                         "DosOpen:1=0",
                         "DosOpen:1=70000",
                         ":1=5",
                         "DosOpen@:1=5",
                         "DosOpen:1+5",
                         "DosOpen:1=5,,DosRead:1=5",
                         "DosOpn:1=5",
                         "DosOpen:1=torn"};
    for (const char* rule : bad) {
        EXPECT_EXIT(
            {
                setenv("OS2_FAULTS", rule, 1);
                fault_reload();
                std::_Exit(0);
            },
            testing::ExitedWithCode(1), "OS2_FAULTS:[0-9]+: ")
            << rule;
    }
}

// A file that cannot be opened gives an empty string, which then fails the check on the number of
// lines.
std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(CallTrace, OneLinePerCallWithNameArgumentsAndCode) {
    TestMachine m;
    m.put("drives/C/T.TXT", "t");
    std::string trace = m.host("trace.log");
    setenv("OS2_TRACE", trace.c_str(), 1);
    trace_reload();
    {
        Faults f("DosDelete:1=19");
        HFILE hf;
        USHORT action;
        ASSERT_EQ(DosOpen("C:\\T.TXT", &hf, &action, 0, 0, FILE_OPEN, RO_NONE, 0), NO_ERROR);
        char c;
        USHORT n;
        DosRead(hf, &c, 1, &n);
        DosClose(hf);
        EXPECT_EQ(DosDelete("C:\\T.TXT", 0), ERROR_WRITE_PROTECT);
        EXPECT_EQ(DosMkDir("C:\\NO\\DIR", 0), ERROR_PATH_NOT_FOUND);
    }
    // Tracing ends before the file is read, so that later calls do not add to it.
    unsetenv("OS2_TRACE");
    trace_reload();
    std::string text = read_text(trace);
    std::vector<std::string> lines;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) {
        lines.push_back(line);
    }
    // Open, read, close, delete and mkdir make five lines. Calls that fail are traced too.
    ASSERT_EQ(lines.size(), 5u) << text;
    // rfind with position 0 can match only at the start, so a result of 0 means the line begins
    // with this text.
    EXPECT_EQ(lines[0].rfind("DosOpen \"C:\\T.TXT\"", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("mode=0x0040"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - 4), " = 0");
    EXPECT_EQ(lines[1].rfind("DosRead ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("DosClose ", 0), 0u) << lines[2];
    // The code a rule put in place of the result is the one the trace shows.
    EXPECT_EQ(lines[3], "DosDelete \"C:\\T.TXT\" = 19");
    EXPECT_EQ(lines[4], "DosMkDir \"C:\\NO\\DIR\" = 3");
}

} // namespace
