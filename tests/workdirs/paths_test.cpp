/*
 * The path routines: the join that never doubles a backslash, the
 * same-directory test through the system's resolution, the check for
 * doubled backslashes, and values made independent of the current
 * directory.
 */
#include <gtest/gtest.h>

#include <string>

#include "stage_fixture.h"
#include "transfer/paths.h"

namespace {

// The table covers each part being empty and a backslash already present at a joint: "\VORLA\"
// with "\WORK" gives C:\VORLA\WORK, with one backslash kept. A dir of "D:" gets no backslash
// before the name, because D:X is relative to that drive's current directory while D:\X would be
// in its root.
TEST(JoinPath, OneBackslashBetweenParts) {
    struct Case {
        const char *drive, *dir, *name, *want;
    } cases[] = {
        {"C:", "VORLA\\KRYX", "WORK", "C:\\VORLA\\KRYX\\WORK"},
        {"C:", "", "WORK", "C:\\WORK"},
        {"C:", "", "", "C:\\"},
        {"C:", "VORLA\\KRYX", "", "C:\\VORLA\\KRYX"},
        {"C:", "\\VORLA\\", "\\WORK", "C:\\VORLA\\WORK"},
        {"C:", "\\", "WORK", "C:\\WORK"},
        {"", "TEMPLATE", "DEFAULT.QB2", "TEMPLATE\\DEFAULT.QB2"},
        {"", "C:\\VORLA\\KRYX\\", "DEFAULT.QB2", "C:\\VORLA\\KRYX\\DEFAULT.QB2"},
        {"", "C:\\", "DEFAULT.QB2", "C:\\DEFAULT.QB2"},
        {"", "D:", "X", "D:X"},
        {"", ".", "X", ".\\X"},
        {"", "", "X", "X"},
    };
    for (const Case& c : cases) {
        char out[CCHMAXPATH];
        EXPECT_TRUE(join_path(out, sizeof out, c.drive, c.dir, c.name));
        EXPECT_STREQ(out, c.want) << c.drive << " + " << c.dir << " + " << c.name;
    }
}

TEST(JoinPath, TooLongIsRefusedNotCut) {
    char out[13];
    EXPECT_TRUE(join_path(out, sizeof out, "C:", "ABCD", "EFGH")); /* 12 characters and the NUL */
    EXPECT_STREQ(out, "C:\\ABCD\\EFGH");
    // One letter more needs 14 bytes. The result is false and the buffer an empty string, so a
    // shortened path, which could name some other directory, is never handed back.
    EXPECT_FALSE(join_path(out, sizeof out, "C:", "ABCD", "EFGHI"));
    EXPECT_STREQ(out, "");
    // With size 0 there is no room even for the NUL, so the false result is the sole sign of
    // failure.
    EXPECT_FALSE(join_path(out, 0, "C:", "A", "B"));
}

TEST(PathIsInvalid, DoubledBackslashes) {
    // Eight bytes hold C:\\A whole with its NUL, but just the first seven characters of
    // \\LONGER\NAME.
    char bad[8];
    EXPECT_EQ(path_is_invalid("C:\\A\\B", bad, sizeof bad), 0);
    EXPECT_EQ(path_is_invalid("\\A", bad, sizeof bad), 0);
    EXPECT_EQ(path_is_invalid("C:\\\\A", bad, sizeof bad), 1);
    EXPECT_STREQ(bad, "C:\\\\A");
    // A pair of backslashes counts at the end and at the start of a path too, so a name of the
    // form \\SERVER\SHARE is also reported as invalid.
    EXPECT_EQ(path_is_invalid("WORK\\\\", bad, sizeof bad), 1);
    EXPECT_EQ(path_is_invalid("\\\\LONGER\\NAME", bad, sizeof bad), 1);
    EXPECT_STREQ(bad, "\\\\LONGE") << "cut to its buffer";
}

/* C:\VORLA\KRYX current, a second drive D: with D:\DATA current there. */
class SameDirectory : public StageTest {
  protected:
    std::string extra_toml() override { return DRIVE_D_TOML; }
    void prepare(TestMachine& m) override { m.put("D:\\DATA\\X", "x"); }
};

TEST_F(SameDirectory, SpellingsOfOneDirectory) {
    enter("VORLA\\KRYX", default_envs("C:\\VORLA\\KRYX"));
    // DosChDir without a drive letter acts on the selected drive, so D: is selected for the change
    // and C: again afterwards. The spellings without a drive below would otherwise resolve on D:.
    ASSERT_EQ(DosSelectDisk(4), 0);
    ASSERT_EQ(DosChDir("\\DATA", 0), 0);
    ASSERT_EQ(DosSelectDisk(3), 0);
    const char* same[] = {".",
                          "..\\KRYX",
                          "C:\\VORLA\\KRYX\\",
                          "c:\\vorla\\kryx",
                          "\\VORLA\\KRYX",
                          "C:\\VORLA\\KRYX\\.",
                          "C:\\VORLA\\.\\KRYX",
                          "C:",
                          "C:\\VORLA\\KRYX."};
    for (const char* s : same)
        EXPECT_TRUE(same_directory(s, "C:\\VORLA\\KRYX")) << s;
    // "D:" stands for D:\DATA here, and KRY is a mere prefix of KRYX. A name with an invalid
    // character or a drive that cannot be resolved gives false, not an error.
    const char* other[] = {"C:\\VORLA",       "C:\\VORLA\\KRYX\\TEMPLATE",
                           "D:\\VORLA\\KRYX", "D:",
                           "TEMPLATE",        "C:\\VORLA\\KRY",
                           "C:\\A<B",         "Q:\\VORLA\\KRYX"};
    for (const char* s : other)
        EXPECT_FALSE(same_directory(s, "C:\\VORLA\\KRYX")) << s;
    EXPECT_TRUE(same_directory("D:", "D:\\DATA")) << "a drive's own current directory";
}

TEST_F(SameDirectory, ValuesMadeIndependentOfTheCurrentDirectory) {
    enter("VORLA\\KRYX", default_envs("C:\\VORLA\\KRYX"));
    // Moving away from the program directory shows that the results come from cb.TargetDrive and
    // cb.ProgramDir. "\TPL" gets the drive alone, "..\KRYX" is joined without being resolved, and
    // a value with its own drive stays as it is, even the relative D:TPL.
    ASSERT_EQ(DosChDir("\\OS2", 0), 0);
    struct Case {
        const char *value, *want;
    } cases[] = {
        {"TEMPLATE", "C:\\VORLA\\KRYX\\TEMPLATE"},
        {".", "C:\\VORLA\\KRYX\\."},
        {"..\\KRYX", "C:\\VORLA\\KRYX\\..\\KRYX"},
        {"\\TPL", "C:\\TPL"},
        {"D:\\TPL", "D:\\TPL"},
        {"D:TPL", "D:TPL"},
    };
    for (const Case& c : cases) {
        char out[CCHMAXPATH];
        EXPECT_TRUE(program_relative_path(out, sizeof out, c.value));
        EXPECT_STREQ(out, c.want) << c.value;
    }
    // An empty ProgramDir leaves the drive and the value to be joined, with a single backslash
    // between them.
    snprintf(cb.ProgramDir, sizeof cb.ProgramDir, "%s", "");
    char out[CCHMAXPATH];
    EXPECT_TRUE(program_relative_path(out, sizeof out, "WORK"));
    EXPECT_STREQ(out, "C:\\WORK") << "a program directory in the root";
}

} // namespace
