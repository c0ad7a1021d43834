/*
 * The error reporter and the memory operations: table texts with the
 * object's name, the system's own text for other codes, the retry
 * question for retryable codes and the end of the run for the others,
 * report-only mode, the assertion exit, and the segment allocator.
 */
#include <unistd.h>

#include <cstring>

#include "fault/fault_rules.h"
#include "memory.h"
#include "report.h"
#include "screen/catalogue.h"
#include "screen/frame.h"
#include "screen_fixture.h"
#include "state.h"
#include "vio/vio_testing.h"
#include "proc/exit_hooks.h"

namespace {

/* Fault rules of the layer for the lifetime of the object. */
struct Faults {
    // The variable is set before the reload so that the layer picks up the new rules. A rule such
    // as DosAllocSeg:1=8 names the call, which of its calls fails, and the code that call then
    // gives.
    explicit Faults(const char* rules) {
        setenv("OS2_FAULTS", rules, 1);
        os2::fault_reload();
    }
    // Unsetting and reloading at the end of the scope keeps the rules out of the calls that
    // follow, so a test can fail one call and go on normally.
    ~Faults() {
        unsetenv("OS2_FAULTS");
        os2::fault_reload();
    }
};

} // namespace

class ReportTest : public ScreenTest {};

// NO_ERROR returns 0 before any box is drawn, even in asking mode. The key script is empty because
// no keyboard wait is expected, and since shots are recorded at such waits, the list stays empty.
TEST_F(ReportTest, NoCodeShowsNothing) {
    start();
    keys("");
    EXPECT_EQ(report_error(NO_ERROR, "C:\\X", REPORT_ASK), 0);
    EXPECT_TRUE(shots().empty());
}

// The name goes into the table text exactly as given: "directory WORK" in "Cannot make the %s
// directory" becomes "Cannot make the directory WORK directory". Report-only mode returns 1 after
// its one box.
TEST_F(ReportTest, TableCodesNameTheObject) {
    struct Case {
        USHORT code;
        const char* name;
        const char* shown;
    } cases[] = {
        {ERROR_WRITE_PROTECT, "disk A", "disk A is write protected"},
        {ERROR_FILE_NOT_FOUND, "C:\\KRYX\\KRYX.SET", "Cannot find C:\\KRYX\\KRYX.SET"},
        {ERROR_CANNOT_MAKE, "directory WORK", "Cannot make the directory WORK directory"},
        {ERROR_DISK_FULL, "C:\\X", "Disk became full while writing or creating C:\\X"},
    };
    for (const Case& c : cases) {
        // Starting again for each case empties the transcript, so the count of one shot below
        // covers this case alone.
        start();
        draw_frame(0);
        // The grid is taken after the frame is drawn and before the box appears. The comparison at
        // the end then shows that closing the box put back both characters and attributes.
        std::vector<BYTE> before = cells();
        keys("<Enter>");
        EXPECT_EQ(report_error(c.code, c.name, REPORT_ONLY), 1);
        std::vector<Shot> s = shots();
        // This must be an ASSERT, because the checks after it index s[0], which does not exist
        // when no screen was recorded.
        ASSERT_EQ(s.size(), 1u) << "report only: one box, no retry question";
        EXPECT_TRUE(s[0].contains(c.shown)) << c.shown;
        EXPECT_TRUE(s[0].contains(" ERROR "));
        EXPECT_TRUE(s[0].contains("[F3] - Quit         [Enter] - Continue"));
        EXPECT_EQ(cells(), before);
    }
}

// 3000 characters are more than the 2000 cells of the 25 x 80 screen. The test asks only that the
// box can be closed and the call returns 1 as for a short name.
TEST_F(ReportTest, ALongNameIsCutNotOverflowed) {
    start();
    std::string name(3000, 'n');
    keys("<Enter>");
    EXPECT_EQ(report_error(ERROR_WRITE_PROTECT, name.c_str(), REPORT_ONLY), 1);
}

/* Whether the system recommends trying again after code. */
static bool retryable(USHORT code) {
    // DosErrClass fills all three values, but only the recommended action counts here.
    USHORT cls = 0, action = 0, locus = 0;
    DosErrClass(code, &cls, &action, &locus);
    // Four actions count as retryable: retry at once, retry after a delay, get new input from the
    // user, and retry once the user has stepped in. The tests ask the layer instead of fixing a
    // list, so their choice of codes follows its classification.
    return action == ERRACT_RETRY || action == ERRACT_DLYRET || action == ERRACT_USER ||
           action == ERRACT_INTRET;
}

TEST_F(ReportTest, RetryableCodesAskAndEnterRetries) {
    const USHORT codes[] = {ERROR_NOT_READY, ERROR_SHARING_VIOLATION, ERROR_WRITE_PROTECT,
                            ERROR_DRIVE_LOCKED};
    int asked = 0;
    for (USHORT code : codes) {
        // Codes that the layer does not class as retryable are skipped, since the two-box sequence
        // checked below belongs to retryable codes.
        if (!retryable(code))
            continue;
        asked++;
        start();
        draw_frame(0);
        // The first Enter closes the error message and the second answers the retry question.
        // Return value 1 therefore means that the user chose to try again.
        keys("<Enter> <Enter>");
        EXPECT_EQ(report_error(code, "disk A", REPORT_ASK), 1) << code;
        std::vector<Shot> s = shots();
        // s[0] is the message and s[1] the question, so both must be present before s[1] is read.
        ASSERT_EQ(s.size(), 2u) << code;
        EXPECT_TRUE(s[1].contains("Disk access problem -- you can retry the operation")) << code;
        EXPECT_TRUE(s[1].contains("[Enter] - Retry"));
    }
    // Without this check the test would pass with nothing tested if every code had been skipped.
    EXPECT_GT(asked, 0) << "no retryable code among the ones tried";
}

// EXPECT_EXIT runs the block in a child process, so ending the run there leaves the test program
// alive. For a retryable code, _exit(0) is reached only if report_error returns after F3, and that
// fails the expected code 1.
TEST_F(ReportTest, QuitAtTheRetryQuestionEndsWithExitCodeOne) {
    EXPECT_EXIT(
        {
            start();
            keys("<Enter> <F3>");
            report_error(ERROR_NOT_READY, "disk A", REPORT_ASK);
            if (!retryable(ERROR_NOT_READY))
                _exit(1);
            _exit(0);
        },
        ::testing::ExitedWithCode(1), "");
}

TEST_F(ReportTest, FinalCodesEndTheRunAfterTheMessage) {
    const USHORT codes[] = {ERROR_INVALID_FUNCTION, ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER,
                            ERROR_FILENAME_EXCED_RANGE, ERROR_INVALID_NAME};
    USHORT final_code = 0;
    // The first code that the layer does not class as retryable is taken, and the search stops
    // there.
    for (USHORT code : codes)
        if (!retryable(code)) {
            final_code = code;
            break;
        }
    // 0 stands for "none found". It is also NO_ERROR, for which report_error shows nothing and
    // returns, so the child would leave with 0 and hide the real cause.
    ASSERT_NE(final_code, 0) << "every code tried is retryable";
    // The call is not expected to come back. If it did, _exit(0) would give the wrong code and
    // fail the test.
    EXPECT_EXIT(
        {
            start();
            /* Enter closes the message; the final box takes only F3. */
            keys("<Enter> <Enter> <Esc> <F3>");
            report_error(final_code, "C:\\X", REPORT_ASK);
            _exit(0);
        },
        ::testing::ExitedWithCode(1), "");
}

TEST(AssertExit, WritesTheConditionAndEndsWithCodeThree) {
    // The pattern is matched against what the child writes to stderr, so the assertion text has to
    // go there. The last two arguments are the line and the returned value, shown as 120 and 317.
    EXPECT_EXIT(assert_exit("ret == NO_ERROR", "install.cpp", 120, 317),
                ::testing::ExitedWithCode(3),
                "Install Assertion failed: ret == NO_ERROR, file install.cpp, line 120\n"
                "Returned value was 317\\.\n"
                "abnormal program termination");
    // The macro turns the condition into text and adds the file and line itself. The pattern
    // accepts any path before the file name and any line number, so moving this code does not
    // break the test; the plus sign is escaped because it is a regex operator.
    EXPECT_EXIT(INSTALL_ASSERT(1 + 1 == 3, 7), ::testing::ExitedWithCode(3),
                "Install Assertion failed: 1 \\+ 1 == 3, file .*report_test.cpp, line [0-9]+\n"
                "Returned value was 7\\.");
}

// The memory tests need the screen as well, because a failed allocation or release is reported in
// an error box.
class MemoryTest : public ScreenTest {};

TEST_F(MemoryTest, BlocksAreZeroedAndReleasedOnce) {
    start();
    // A start value other than 0 makes the later check prove that allocate stores its code on
    // success too.
    USHORT rc = 99;
    char* p = static_cast<char*>(allocate(&rc, 4000));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(rc, 0);
    for (int i = 0; i < 4000; i++)
        ASSERT_EQ(p[i], 0);
    memset(p, 'x', 4000);
    EXPECT_EQ(resize(8000, p), 0);
    // release takes the address of the pointer so that it can set it to null. That is what makes
    // the second call below harmless: it finds null and returns 0.
    EXPECT_EQ(release(&p), 0);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(release(&p), 0) << "a null pointer is nothing to release";

    char* big = static_cast<char*>(allocate(&rc, 0));
    ASSERT_NE(big, nullptr) << "0 means a whole 64 KB segment";
    // Index 65535 is the last byte of a 65536-byte segment, so the write reaches the very end of
    // the block.
    big[65535] = 1;
    EXPECT_EQ(release(&big), 0);
}

TEST_F(MemoryTest, CopyStringCopiesWithItsTerminator) {
    start();
    // An empty string still gets a block of its own holding just the terminator, so its result
    // differs from a null pointer.
    char* empty = copy_string("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], '\0');
    char* text = copy_string("C:\\VORLA\\KRYX");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "C:\\VORLA\\KRYX");
    release(&empty);
    release(&text);
}

TEST_F(MemoryTest, RestoreReleasesTheSettingsTables) {
    start();
    USHORT rc;
    // The tables are built by hand from separate blocks: one for each table, and one for each
    // value or data area that an entry points to.
    cb.Table.Envs = static_cast<EnvEntry*>(allocate(&rc, 400));
    cb.Table.EnvCount = 2;
    cb.Table.Envs[0].Value = copy_string("a");
    cb.Table.Envs[1].Value = copy_string("b");
    cb.Table.Items = static_cast<SettingsItem*>(allocate(&rc, 3 * sizeof(SettingsItem)));
    cb.Table.Count = 3;
    cb.Table.Items[0].Data = static_cast<BYTE*>(allocate(&rc, 4));
    // Items[1].Data is left out on purpose. It is null because allocate zeroes its blocks, so the
    // release has to cope with an entry that owns no data.
    cb.Table.Items[2].Data = static_cast<BYTE*>(allocate(&rc, 4));
    restore_user_screen();
    EXPECT_EQ(cb.Table.Envs, nullptr);
    EXPECT_EQ(cb.Table.Items, nullptr);
}

TEST_F(MemoryTest, RestoreReleasesEveryEntryOfGrownTables) {
    start();
    // The baseline is taken after start, so blocks that start-up may hold do not count as left
    // over.
    size_t baseline = memory_live_blocks();
    USHORT rc;
    /* More entries than the table's first capacity, as after application entries were added. */
    const USHORT n = ENV_MAX + 12;
    cb.Table.Envs = static_cast<EnvEntry*>(allocate(&rc, n * (unsigned)sizeof(EnvEntry)));
    ASSERT_NE(cb.Table.Envs, nullptr);
    cb.Table.EnvCount = n;
    for (USHORT j = 0; j < n; j++) {
        cb.Table.Envs[j].Name = copy_string("vorlaworkdir");
        // Entries 3, 10, 17 and so on have a name but no value, so a missing value must not stop
        // the release of the entries after it.
        cb.Table.Envs[j].Value = j % 7 == 3 ? nullptr : copy_string("C:\\VORLA\\KRYX\\WORK");
    }
    // The second table has its own count: there is room for ENV_MAX entries, but only the first is
    // filled and counted.
    cb.PrevEnvs = static_cast<EnvEntry*>(allocate(&rc, ENV_MAX * (unsigned)sizeof(EnvEntry)));
    cb.PrevEnvCount = 1;
    cb.PrevEnvs[0].Name = copy_string("vorlatemp");
    cb.PrevEnvs[0].Value = copy_string("C:\\TMP");
    cb.Table.Items = static_cast<SettingsItem*>(allocate(&rc, 2 * sizeof(SettingsItem)));
    cb.Table.Count = 2;
    cb.Table.Items[1].Data = static_cast<BYTE*>(allocate(&rc, 4));
    // The n names alone make n blocks, and the values and tables come on top. Checking this first
    // proves that the counter sees them; otherwise the equality below could hold without anything
    // having been released.
    ASSERT_GT(memory_live_blocks(), baseline + n);

    restore_user_screen();
    EXPECT_EQ(memory_live_blocks(), baseline) << "names, values and tables all released";
    EXPECT_EQ(cb.Table.Envs, nullptr);
    EXPECT_EQ(cb.PrevEnvs, nullptr);
    EXPECT_EQ(cb.Table.Items, nullptr);
}

/* Every code of the reporter's table shows its own INSERROR text naming the object. */
TEST_F(ReportTest, EveryTableCodeShowsItsMessage) {
    // Each row ties an error code to its INSERROR number and to the full text with %s where the
    // object's name goes.
    struct Case {
        USHORT code, message;
        const char* text;
    } cases[] = {
        {2, 26, "Cannot find %s"},
        {3, 42, "(Internal error) Cannot find %s"},
        {4, 45,
         "(Internal error) Cannot open %s -- the maximum number of open files has been reached; "
         "wait until another program has ended"},
        {5, 29, "Cannot open %s -- you do not have access to it or it is locked"},
        {15, 43, "Cannot find drive %s"},
        {16, 35, "Cannot remove directory %s"},
        {17, 44, "(Internal error) Cannot move file %s to a different disk drive"},
        {19, 16, "%s is write protected"},
        {25, 36, "(Internal error) The drive cannot locate a specific area or track on %s"},
        {26, 14,
         "%s cannot be accessed -- it is not properly formatted for IBM Operating System/2"},
        {27, 27, "Cannot find the sector requested for %s"},
        {29, 46, "Cannot write to device %s"},
        {32, 40,
         "(Internal error) The process cannot access %s because it is being used by another "
         "process"},
        {33, 39,
         "(Internal error) The process cannot access %s because another process has locked a "
         "portion of the file"},
        {34, 48, "The wrong diskette is in the drive -- insert %s into the drive"},
        {36, 47,
         "(Internal error) The system has detected an overflow in the sharing buffer, while "
         "working with %s"},
        {82, 28, "Cannot make the %s directory"},
        {108, 15, "%s is in use or locked by another process"},
        {110, 30, "Cannot open %s"},
        {112, 50, "Disk became full while writing or creating %s"},
        {130, 19,
         "(Internal error) Error occurred with a direct access handle while accessing %s -- select "
         "Quit when asked"},
        {131, 20,
         "(Internal error) Error occurred while trying to do a negative seek on %s -- select Quit "
         "when asked"},
        {142, 31, "(Internal error) Install encountered a busy condition on %s"},
        {163, 32, "(Internal error) Install was unable to read the disk while accessing %s"},
        {206, 37, "The filename or extension (%s) is too long"},
        {208, 38,
         "(Internal error) The global filename characters, * or ? are entered incorrectly or too "
         "many global filename characters are specified for %s"},
    };
    for (const Case& c : cases) {
        start();
        // The catalogue text is checked before the box, so a wrong text in the source can be told
        // from a wrong number in the reporter's table.
        EXPECT_STREQ(inserror(c.message), c.text) << "INSERROR " << c.message;
        draw_frame(0);
        keys("<Enter>");
        EXPECT_EQ(report_error(c.code, "Q:\\OBJ", REPORT_ONLY), 1) << c.code;
        char want[BUF_SIZE];
        // The expected text is built with the same name that the reporter gets. For code 2 it is
        // "Cannot find Q:\OBJ", 18 characters, so the cut at 40 leaves it whole and all of it is
        // compared.
        format_text(want, sizeof want, c.text, "Q:\\OBJ");
        /* The first 40 characters fit on the box's first text row. */
        std::string head = std::string(want).substr(0, 40);
        std::vector<Shot> s = shots();
        ASSERT_EQ(s.size(), 1u) << c.code;
        bool found = false;
        // The text must begin at column 12, but any of rows 9 to 12 will do, so the check does not
        // depend on which of them the text starts on.
        for (int r = 9; r <= 12; r++)
            found = found || s[0].at(r, 12, (int)head.size()) == head;
        EXPECT_TRUE(found) << c.code << ": " << head;
    }
}

/* At the process's end: which of the final texts the last screen showed. */
static void report_last_screen() {
    // This runs inside the child of the death test, whose transcript the parent cannot see. The
    // result is therefore printed to stderr, where EXPECT_EXIT looks for it.
    std::string t = vio_test_transcript();
    // Searching from the end finds the heading of the last recorded screen. With no heading at all
    // the shot is empty and the "missing" line is printed.
    size_t last = t.rfind("=== screen");
    std::string shot = last == std::string::npos ? "" : t.substr(last);
    fprintf(stderr, "%s\n",
            shot.find("Cannot access the disk -- Kryx for OS/2 cannot be") != std::string::npos
                ? "final message shown"
                : "final message missing");
}

// The exit code alone does not tell which box was up at the end, so this test also checks the text
// of the last screen. The first Enter closes the message; Enter, Esc and F1 are then offered to
// the final box before F3.
TEST_F(ReportTest, AFinalCodeShowsTheEndMessageThatOnlyQuitCloses) {
    USHORT final_code = 0;
    for (USHORT code : {ERROR_INVALID_FUNCTION, ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER,
                        ERROR_FILENAME_EXCED_RANGE})
        if (!retryable(code) && final_code == 0)
            final_code = code;
    ASSERT_NE(final_code, 0);
    EXPECT_EXIT(
        {
            start();
            os2_add_exit_hook(report_last_screen);
            keys("<Enter> <Enter> <Esc> <F1> <F3>");
            report_error(final_code, "C:\\X", REPORT_ASK);
            _exit(0);
        },
        ::testing::ExitedWithCode(1), "final message shown");
}

TEST_F(MemoryTest, AFailedAllocationIsShownAndGivesNull) {
    start();
    draw_frame(0);
    std::vector<BYTE> before = cells();
    keys("<Enter>");
    USHORT rc = 0;
    void* p;
    {
        // The block limits the rule to this one call: its first DosAllocSeg gives 8, and the
        // checks afterwards run with no rules set.
        Faults f("DosAllocSeg:1=8");
        p = allocate(&rc, 100);
    }
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(rc, 8);
    std::vector<Shot> s = shots();
    ASSERT_EQ(s.size(), 1u) << "one error box";
    EXPECT_TRUE(s[0].contains(" ERROR "));
    // The grid equals the one from before the call, so the error box was taken down again.
    EXPECT_EQ(cells(), before);
}

TEST_F(MemoryTest, AFailedReleaseIsShownAndKeepsThePointer) {
    start();
    USHORT rc = 0;
    char* p = static_cast<char*>(allocate(&rc, 16));
    ASSERT_NE(p, nullptr);
    // The old address is kept because release may change p. After a failure p must still hold it,
    // or the block could no longer be released.
    char* kept = p;
    keys("<Enter>");
    {
        Faults f("DosFreeSeg:1=5");
        EXPECT_EQ(release(&p), 5);
    }
    EXPECT_EQ(p, kept);
    EXPECT_EQ(shots().size(), 1u);
    // With the rule gone the same pointer is released normally, which shows that the failed
    // attempt left it usable.
    EXPECT_EQ(release(&p), 0);
    EXPECT_EQ(p, nullptr);
}

TEST_F(MemoryTest, CatalogueLoadStopsWithOneAfterAnAllocationFailure) {
    struct Case {
        // The number in each rule picks the allocation that fails: the first is the scratch
        // buffer, the second the block for the first texts.
        const char* rule;
        const char* what;
    } cases[] = {{"DosAllocSeg:1=8", "scratch buffer"},
                 {"DosAllocSeg:2=8", "block of the first texts"}};
    for (const Case& c : cases) {
        start();
        static char* table[INSINT_COUNT];
        // A static table is zeroed only once by the language, so it is cleared for each case. The
        // null checks below then speak for this load alone.
        memset(table, 0, sizeof table);
        // An Enter is ready in case a box does come up; the empty shot list shows that none did.
        keys("<Enter>");
        USHORT got;
        {
            Faults f(c.rule);
            got = load_catalogue(table, INSINT_COUNT, "INSINT.MSG");
        }
        EXPECT_EQ(got, 1) << c.what;
        EXPECT_TRUE(shots().empty()) << c.what << ": nothing is shown, the caller decides";
        EXPECT_EQ(table[0], nullptr) << c.what;
        EXPECT_EQ(table[1], nullptr) << c.what;
    }
}
