/*
 * The work directories screen and the creation of directory paths, on a
 * program directory C:\VORLA\KRYX (or the root) whose settings file was
 * read into the table, driven by key scripts.
 */
#include <gtest/gtest.h>

#include <string>

#include "insscr7.h"
#include "memory.h"
#include "stage_fixture.h"

namespace {

// The tests queue a key script, call work_directories_screen or make_directory_path, and then
// compare what was left in the settings table, on the disk and in the transcript. The order
// matters: enter must come first, because it writes KRYX.SET, makes the program directory current
// and reads the file into cb.Table, which the screen then changes. WorkDirRows and WorkDirsDenied
// reuse the WorkDirs helpers on other screen sizes and with an injected fault, while MakePath
// calls the path function without the screen. NAMES follows the order in which the fields are
// asked.
const char* const NAMES[] = {"vorlaworkdir", "vorlatemplate", "vorlabackup", "vorlatemp"};

class WorkDirs : public StageTest {
  protected:
    void SetUp() override {
        StageTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be tested here
        // before going on.
        if (IsSkipped())
            return;
        cb.InstallType = 1;
    }
    /* Runs the screen on C:\VORLA\KRYX with the keys; expects ENTER. */
    void run(const std::string& script, const EnvList& envs = default_envs("C:\\OLD")) {
        // The file's values lie under C:\OLD while the proposals lie under the program directory,
        // so a result below C:\VORLA\KRYX can only have come from the screen.
        enter("VORLA\\KRYX", envs);
        keys(script);
        EXPECT_EQ(work_directories_screen(0), ENTER);
        EXPECT_EQ(current_dir(), "C:\\VORLA\\KRYX") << "the program directory stays current";
    }
    void expect_values(const char* work, const char* tmpl, const char* backup, const char* temp) {
        EXPECT_EQ(env(NAMES[0]), work);
        EXPECT_EQ(env(NAMES[1]), tmpl);
        EXPECT_EQ(env(NAMES[2]), backup);
        EXPECT_EQ(env(NAMES[3]), temp);
    }
};

TEST_F(WorkDirs, DefaultsGiveTheFourSubdirectories) {
    run(enters(4));
    expect_values("C:\\VORLA\\KRYX\\WORK", "C:\\VORLA\\KRYX\\TEMPLATE", "C:\\VORLA\\KRYX\\BACKUP",
                  "C:\\VORLA\\KRYX\\TEMP");
    for (const char* d : {"WORK", "TEMPLATE", "BACKUP", "TEMP"})
        EXPECT_TRUE(is_dir(std::string("C:\\VORLA\\KRYX\\") + d)) << d;
    EXPECT_NE(transcript().find("Kryx Work Directory:"), std::string::npos);
    EXPECT_NE(transcript().find("C:\\VORLA\\KRYX\\TEMPLATE"), std::string::npos);
}

TEST_F(WorkDirs, ProgramDirectoryInTheRootProposesNoDoubledBackslash) {
    // An empty dir means the root. Joining "C:\" and "\WORK" blindly would give "C:\\WORK", and a
    // doubled backslash is refused as an invalid path.
    enter("", default_envs("C:\\OLD"));
    keys(enters(4));
    EXPECT_EQ(work_directories_screen(0), ENTER);
    expect_values("C:\\WORK", "C:\\TEMPLATE", "C:\\BACKUP", "C:\\TEMP");
    EXPECT_TRUE(is_dir("C:\\BACKUP"));
    EXPECT_EQ(transcript().find("Path is invalid"), std::string::npos);
}

TEST_F(WorkDirs, EmptyAnswerIsStoredAsDot) {
    // typed("") only sends the 80 backspaces, so the first Enter submits an empty field and the
    // other three accept the remaining proposals.
    run(typed("") + enters(4));
    expect_values(".", "C:\\VORLA\\KRYX\\TEMPLATE", "C:\\VORLA\\KRYX\\BACKUP",
                  "C:\\VORLA\\KRYX\\TEMP");
}

// The proposal has four parts (C:, VORLA, KRYX, WORK) and the script sends five Esc. The four
// Enters after them still store the default, so the first field is offered again with its
// proposal; left empty, it would be stored as ".".
TEST_F(WorkDirs, EscOnTheFirstFieldKeepsIt) {
    /* Esc takes the path apart level by level; on the empty field it goes back. */
    run("<Esc> <Esc> <Esc> <Esc> <Esc> " + enters(4));
    expect_values("C:\\VORLA\\KRYX\\WORK", "C:\\VORLA\\KRYX\\TEMPLATE", "C:\\VORLA\\KRYX\\BACKUP",
                  "C:\\VORLA\\KRYX\\TEMP");
}

TEST_F(WorkDirs, EscGoesBackOneField) {
    // The template field is emptied first because Esc on a filled field only shortens the path.
    // Esc then returns to the work field, MYWORK replaces its value, and the four Enters run
    // through all fields, with the template proposal back in place.
    run(enters(1) + typed("") + "<Esc> " + typed("MYWORK") + enters(4));
    expect_values("MYWORK", "C:\\VORLA\\KRYX\\TEMPLATE", "C:\\VORLA\\KRYX\\BACKUP",
                  "C:\\VORLA\\KRYX\\TEMP");
    EXPECT_TRUE(is_dir("C:\\VORLA\\KRYX\\MYWORK")) << "relative to the program directory";
}

TEST_F(WorkDirs, BackupEqualToWorkAsTypedIsRefused) {
    // The comparison ignores case. It happens as soon as the backup field is submitted: one Enter
    // submits, one closes the message, and the last two answer the backup field again and the
    // temporary field.
    run(enters(2) + typed("c:\\vorla\\kryx\\work") + enters(1) + enters(1) /* INSERROR 63 */ +
        enters(2));
    EXPECT_NE(transcript().find("may not be the same"), std::string::npos);
    EXPECT_EQ(env(NAMES[2]), "C:\\VORLA\\KRYX\\BACKUP") << "the backup field was asked again";
}

TEST_F(WorkDirs, SameDirectoryInTwoSpellingsIsAccepted) {
    // Only the texts are compared. "WORK" means C:\VORLA\KRYX\WORK here, but it is not resolved
    // before the check.
    run(typed("WORK") + enters(2) + typed("C:\\VORLA\\KRYX\\WORK") + enters(2));
    EXPECT_EQ(transcript().find("may not be the same"), std::string::npos);
    EXPECT_EQ(env(NAMES[0]), "WORK");
    EXPECT_EQ(env(NAMES[2]), "C:\\VORLA\\KRYX\\WORK");
}

TEST_F(WorkDirs, KeepDirsTakesTheEarlierValuesWithoutAScreen) {
    enter("VORLA\\KRYX", default_envs("C:\\OLD"));
    /* The earlier file's entries, as the program directory screen's scan leaves them. */
    Bytes lists;
    // The upper-case name must still match its entry. The template and backup names are absent, so
    // those two keep the C:\OLD values of the current file, and "other" belongs to no field.
    put_env(lists, {{"VORLAWORKDIR", "C:\\MINE"}, {"vorlatemp", "T"}, {"other", "x"}});
    // Each list has a four-byte header with its length, low byte first, in bytes 2 and 3. With a
    // names length of 30, the names fill bytes 4 to 33, the second length is in bytes 36 and 37,
    // and the values start at byte 38.
    USHORT nlen = (USHORT)(lists[2] | lists[3] << 8);
    const uint8_t* names = lists.data() + 4;
    const uint8_t* values = names + nlen + 4;
    USHORT vlen = (USHORT)(names[nlen + 2] | names[nlen + 3] << 8);
    ASSERT_EQ(parse_environment(names, nlen, values, vlen, &cb.PrevEnvCount, &cb.PrevEnvs), 0);
    keys("");
    EXPECT_EQ(work_directories_screen(1), ENTER);
    expect_values("C:\\MINE", "C:\\OLD\\TEMPLATE", "C:\\OLD\\BACKUP", "T");
    EXPECT_EQ(transcript(), "") << "nothing was drawn and no key read";
    EXPECT_FALSE(is_dir("C:\\VORLA\\KRYX\\WORK"));
    /* The kept directories that were missing are made. */
    for (const char* dir :
         {"C:\\MINE", "C:\\OLD\\TEMPLATE", "C:\\OLD\\BACKUP", "C:\\VORLA\\KRYX\\T"})
        EXPECT_TRUE(is_dir(dir)) << dir;
}

TEST_F(WorkDirs, MissingEntryIsProposedAndAdded) {
    EnvList envs = default_envs("C:\\OLD");
    envs.pop_back(); /* no vorlatemp */
    run(enters(4), envs);
    EXPECT_EQ(env("vorlatemp"), "C:\\VORLA\\KRYX\\TEMP");
    EXPECT_TRUE(is_dir("C:\\VORLA\\KRYX\\TEMP"));
    // The blank after TEMP is needed: without it the template proposal, C:\VORLA\KRYX\TEMPLATE,
    // would match too.
    EXPECT_NE(transcript().find("C:\\VORLA\\KRYX\\TEMP "), std::string::npos);

    /* Written back and read again, the new entry is in the file. */
    update_settings();
    ASSERT_EQ(read_settings(), 0);
    EXPECT_EQ(env("vorlatemp"), "C:\\VORLA\\KRYX\\TEMP");
    EXPECT_EQ(env("vorlaworkdir"), "C:\\VORLA\\KRYX\\WORK");
}

TEST_F(WorkDirs, FileWithoutEnvironmentListsGetsThem) {
    enter("VORLA\\KRYX", {});
    // This replaces the file enter wrote with the tag item alone: item 9, length 4, "KRYX". The
    // explicit count of 8 is needed because the string would otherwise end at its first zero byte.
    // The table still holds the former file until read_settings runs again.
    machine_->put("C:\\VORLA\\KRYX\\KRYX.SET", std::string("\x09\x00\x04\x00KRYX", 8));
    ASSERT_EQ(read_settings(), 0);
    keys(enters(4));
    EXPECT_EQ(work_directories_screen(0), ENTER);
    update_settings();
    ASSERT_EQ(read_settings(), 0);
    expect_values("C:\\VORLA\\KRYX\\WORK", "C:\\VORLA\\KRYX\\TEMPLATE", "C:\\VORLA\\KRYX\\BACKUP",
                  "C:\\VORLA\\KRYX\\TEMP");
}

/* Row spacing and field rows by screen size. */
class WorkDirRows : public WorkDirs, public ::testing::WithParamInterface<int> {};

TEST_P(WorkDirRows, FieldsBelowTheParagraph) {
    int rows = GetParam();
    // The screen has to be restarted before run, since this sets the layout, and with it
    // cb.BodyRow, that the fields are placed by.
    screen_rows(rows);
    run(enters(4));
    // With 25 rows the labels stand at BodyRow + 6, 8, 10 and 12; on the taller screens at + 6,
    // 10, 14 and 18. Each value is on the row below its label.
    int spacing = rows == 25 ? 2 : 4;
    const char* labels[] = {"Kryx Work Directory:", "Kryx Template Directory:",
                            "Kryx Backup Directory:", "Kryx Temporary Directory:"};
    const char* values[] = {"C:\\VORLA\\KRYX\\WORK", "C:\\VORLA\\KRYX\\TEMPLATE",
                            "C:\\VORLA\\KRYX\\BACKUP", "C:\\VORLA\\KRYX\\TEMP"};
    for (int i = 0; i < 4; i++) {
        int label_row = cb.BodyRow + 6 + i * spacing;
        EXPECT_EQ(cells(label_row, 12, strlen(labels[i])), labels[i])
            << rows << " rows, field " << i;
        EXPECT_EQ(cells(label_row + 1, 12, strlen(values[i])), values[i])
            << rows << " rows, field " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, WorkDirRows, ::testing::Values(25, 43, 50));

/* A long program directory: the proposals do not fit the usual 60 columns. */
TEST_F(WorkDirs, LongProposalIsNeverCut) {
    // The directory has 50 characters, so the template proposal has 3 + 50 + 9 = 62, just over the
    // 60 columns.
    std::string dir = "VORLA\\" + std::string(8, 'A') + "\\" + std::string(8, 'B') + "\\" +
                      std::string(8, 'C') + "\\" + std::string(8, 'D') + "\\KRYXPROG";
    enter(dir, default_envs("C:\\OLD"));
    std::string full = "C:\\" + dir + "\\TEMPLATE";
    ASSERT_GE(full.size(), 60u);
    keys(enters(4));
    EXPECT_EQ(work_directories_screen(0), ENTER);
    EXPECT_EQ(env("vorlatemplate"), full);
    EXPECT_TRUE(is_dir(full));

    /* Too long even for the widest field: the bare name, the same directory below it. */
    dir += "\\" + std::string(8, 'E') + "\\" + std::string(8, 'F');
    // Two more levels add 18 characters and the full proposal would have 80. The bare name still
    // leads to the right place because enter made the program directory current.
    enter(dir, default_envs("C:\\OLD"));
    keys(enters(4));
    EXPECT_EQ(work_directories_screen(0), ENTER);
    EXPECT_EQ(env("vorlatemplate"), "TEMPLATE");
    EXPECT_TRUE(is_dir("C:\\" + dir + "\\TEMPLATE"));
}

/* Bad answers: the error and the field again, then a good answer goes through. */
TEST_F(WorkDirs, BadAnswersAskTheFieldAgain) {
    machine_->put("C:\\VORLA\\KRYX\\AFILE", "x");
    struct Case {
        std::string answer, shown;
        bool at_once; /* refused before the other fields are asked */
    } cases[] = {
        {"C:\\VORLA\\\\WORK", "Path is invalid", true},
        {"C:\\VORLA\\KRYX\\AFILE\\WORK", "AFILE", false},
        {"Q:\\WORK", "Q:\\WORK", false},
        {"WO<RK", "WO<RK", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        std::string script = typed(c.answer) + enters(1);
        // A doubled backslash is refused when the field is submitted, so one Enter closes the
        // message. The other answers fail only when the directories are made: three Enters answer
        // the remaining fields first, and a fourth closes the message.
        script += c.at_once ? enters(1) : enters(3) + enters(1);
        script += typed("GOOD") + enters(4);
        // Searching from here keeps a message of an earlier case from satisfying this one.
        size_t from = transcript().size();
        // run enters the directory anew each time, so the table is read from the file again and
        // GOOD does not carry over from the case before.
        run(script);
        EXPECT_NE(transcript().find(c.shown, from), std::string::npos);
        EXPECT_EQ(env(NAMES[0]), "GOOD");
        EXPECT_TRUE(is_dir("C:\\VORLA\\KRYX\\GOOD"));
        EXPECT_EQ(vio_test_keys_left(), 0u);
    }
}

/* The first creation is refused (access denied): INSERROR 49, Enter asks again. */
class WorkDirsDenied : public WorkDirs {
  protected:
    std::string faults() override { return "DosMkDir:1=5"; }
};

TEST_F(WorkDirsDenied, EnterAsksTheFieldAgain) {
    // The directories are made after the fourth field, so the message follows the first four
    // Enters. One Enter closes it, and four more go through all the fields again; the fault is
    // used up by then.
    run(enters(4) + enters(1) + enters(4));
    EXPECT_NE(transcript().find("Cannot create directory"), std::string::npos);
    EXPECT_TRUE(is_dir("C:\\VORLA\\KRYX\\WORK"));
    EXPECT_EQ(env(NAMES[0]), "C:\\VORLA\\KRYX\\WORK");
}

TEST_F(WorkDirsDenied, F3EndsTheRun) {
    enter("VORLA\\KRYX", default_envs("C:\\OLD"));
    // EXPECT_EXIT runs the screen in a child process, so its exit does not end the test program.
    // The helper run would not do here, as it expects the screen to return.
    keys(enters(4) + "<F3>");
    EXPECT_EXIT(work_directories_screen(0), ::testing::ExitedWithCode(1), "");
}

/* make_directory_path on its own: drives and directories are put back on every return. */
class MakePath : public StageTest {
  protected:
    std::string extra_toml() override { return DRIVE_D_TOML; }
    void prepare(TestMachine& m) override {
        m.put("D:\\DATA\\X", "x");
        m.put("C:\\VORLA\\KRYX\\AFILE", "x");
    }
    void SetUp() override {
        StageTest::SetUp();
        if (IsSkipped())
            return;
        enter("VORLA\\KRYX", default_envs("C:\\OLD"));
        // Every drive has its own current directory, and a path without a letter applies to the
        // current drive. D: (4) is therefore selected before changing to \DATA, and C: (3) again
        // afterwards.
        ASSERT_EQ(DosSelectDisk(4), 0);
        ASSERT_EQ(DosChDir("\\DATA", 0), 0);
        ASSERT_EQ(DosSelectDisk(3), 0);
    }
    // Both drives are checked, because returning to C: alone would not show that the directory of
    // D: had been moved.
    void expect_put_back() {
        EXPECT_EQ(current_dir(), "C:\\VORLA\\KRYX");
        EXPECT_EQ(current_dir(4), "D:\\DATA");
    }
};

TEST_F(MakePath, EveryLevelMade) {
    // The cases cover a trailing and a doubled backslash, which are tolerated here though the
    // screen refuses the latter. "D:REL" starts from the current directory of D:, hence \DATA\REL,
    // and directories that already exist count as success.
    struct Case {
        const char *path, *made;
    } cases[] = {
        {"d:\\new\\deeper\\", "D:\\NEW\\DEEPER"},
        {"SUB\\\\INNER", "C:\\VORLA\\KRYX\\SUB\\INNER"},
        {"\\TOP", "C:\\TOP"},
        {"D:REL", "D:\\DATA\\REL"},
        {".", "C:\\VORLA\\KRYX"},
        {"C:\\VORLA\\KRYX\\WORK", "C:\\VORLA\\KRYX\\WORK"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(make_directory_path(c.path), 0) << c.path;
        EXPECT_TRUE(is_dir(c.made)) << c.path;
        expect_put_back();
    }
}

TEST_F(MakePath, FailuresPutTheDirectoriesBack) {
    keys(enters(4));
    // A plain file in the middle of the path gives -1, on the current drive as on another one. The
    // cases below return a system error code instead.
    EXPECT_EQ(make_directory_path("C:\\VORLA\\KRYX\\AFILE\\SUB"), -1);
    expect_put_back();
    EXPECT_EQ(make_directory_path("D:\\DATA\\X\\SUB"), -1);
    expect_put_back();
    EXPECT_EQ(make_directory_path("Q:\\SUB"), ERROR_INVALID_DRIVE);
    expect_put_back();
    // A digit is not a drive letter and gives the same code as the absent drive Q:.
    EXPECT_EQ(make_directory_path("1:\\SUB"), ERROR_INVALID_DRIVE);
    expect_put_back();
    // At 303 characters the path exceeds the system's limit of 260; it must be refused, not
    // shortened to some other directory.
    EXPECT_EQ(make_directory_path(("C:\\" + std::string(300, 'A')).c_str()),
              ERROR_FILENAME_EXCED_RANGE);
    expect_put_back();
}

} // namespace
