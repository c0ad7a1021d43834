/*
 * The attributes of a file by name: DosQFileMode and DosSetFileMode, what
 * they show and set, and what they refuse.
 */
#include "layer_machine.h"

#include "fault/fault_rules.h"
#include "os2.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

using namespace os2;

namespace {

// Sets attributes through DosSetFileMode, reads them back with DosQFileMode and checks what both
// refuse. Each test works on its own TestMachine, whose host folder drives/C stands behind C:, so
// the read-only attribute can also be compared with the owner's write permission on the host. A
// file that stat cannot examine counts as not read-only.
bool host_read_only(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

TEST(FsMode, SetThenQueryEveryAttribute) {
    TestMachine m;
    m.put("drives/C/F.TXT", "x");
    // Each value is set over the one before, so a set has to replace the old bits and not add to
    // them: 0x02 after 0x01 must read back as 0x02, not 0x03.
    for (USHORT attr : {0x00, 0x01, 0x02, 0x04, 0x20, 0x27}) {
        SCOPED_TRACE(attr);
        ASSERT_EQ(DosSetFileMode("C:\\F.TXT", attr, 0), NO_ERROR);
        // Not a value in the list, so a query that reports success without storing anything fails
        // the compare.
        USHORT seen = 0xFFFF;
        ASSERT_EQ(DosQFileMode("C:\\F.TXT", &seen, 0), NO_ERROR);
        EXPECT_EQ(seen, attr);
        EXPECT_EQ(host_read_only(m.host("drives/C/F.TXT")), (attr & FILE_READONLY) != 0);
    }
}

TEST(FsMode, ClearingReadOnlyLetsTheFileBeDeleted) {
    TestMachine m;
    m.put("drives/C/OLD.BAK", "x");
    ASSERT_EQ(DosSetFileMode("C:\\OLD.BAK", FILE_READONLY, 0), NO_ERROR);
    EXPECT_EQ(DosDelete("C:\\OLD.BAK", 0), ERROR_ACCESS_DENIED);
    ASSERT_EQ(DosSetFileMode("C:\\OLD.BAK", FILE_NORMAL, 0), NO_ERROR);
    EXPECT_EQ(DosDelete("C:\\OLD.BAK", 0), NO_ERROR);
}

TEST(FsMode, DirectoriesAndRefusals) {
    TestMachine m;
    m.put("drives/C/DIR/F.TXT", "x");
    USHORT seen = 0;
    ASSERT_EQ(DosQFileMode("C:\\DIR", &seen, 0), NO_ERROR);
    EXPECT_EQ(seen & FILE_DIRECTORY, FILE_DIRECTORY);
    ASSERT_EQ(DosSetFileMode("C:\\DIR", FILE_HIDDEN, 0), NO_ERROR);
    ASSERT_EQ(DosQFileMode("C:\\DIR", &seen, 0), NO_ERROR);
    EXPECT_EQ(seen, FILE_DIRECTORY | FILE_HIDDEN) << "the directory bit stays";

    struct Case {
        const char* what;
        const char* path;
        USHORT attr;
        USHORT rc;
    } cases[] = {
        {"the directory bit", "C:\\DIR\\F.TXT", FILE_DIRECTORY, ERROR_ACCESS_DENIED},
        {"an unknown bit", "C:\\DIR\\F.TXT", 0x40, ERROR_ACCESS_DENIED},
        {"a missing file", "C:\\DIR\\NONE.TXT", 0, ERROR_FILE_NOT_FOUND},
        {"a missing directory", "C:\\NONE\\F.TXT", 0, ERROR_PATH_NOT_FOUND},
        {"a drive root", "C:\\", 0, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DosSetFileMode(c.path, c.attr, 0), c.rc) << c.what;
        /* A path the query refuses too: the same answer. */
        USHORT attr = 0;
        // The cases with a bit set name a file that exists, so a query would answer it; only the
        // set is refused there.
        if (c.attr == 0) {
            EXPECT_EQ(DosQFileMode(c.path, &attr, 0), c.rc) << c.what;
        }
    }
    EXPECT_EQ(DosQFileMode("C:\\DIR\\F.TXT", nullptr, 0), ERROR_INVALID_PARAMETER);
}

TEST(FsMode, FaultRulesApply) {
    TestMachine m;
    m.put("drives/C/F.TXT", "x");
    // Each rule hits one call: 32 is the sharing violation and 5 the access denial expected below,
    // and the second query gets through.
    setenv("OS2_FAULTS", "DosSetFileMode@C:\\F.TXT:1=32,DosQFileMode:1=5", 1);
    fault_reload();
    USHORT attr = 0;
    EXPECT_EQ(DosSetFileMode("C:\\F.TXT", FILE_READONLY, 0), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(DosQFileMode("C:\\F.TXT", &attr, 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosQFileMode("C:\\F.TXT", &attr, 0), NO_ERROR);
    EXPECT_EQ(attr, 0) << "the failed call changed nothing";
    // Without this and the reload after it the rules would stay in force for later tests in the
    // same process.
    unsetenv("OS2_FAULTS");
    fault_reload();
}

} // namespace
