/*
 * The settings stage after an earlier run, and answers that name a drive:
 * work-directory answers with a colon out of place, kept directories that
 * cannot be made again (the screen then proposes the kept values), and
 * the template step's closing line after a template it could not transfer.
 */
#include <gtest/gtest.h>

#include <string>

#include "insscr7.h"
#include "memory.h"
#include "stage_fixture.h"
#include "transfer/templates.h"

namespace {

const char* const NAMES[] = {"vorlaworkdir", "vorlatemplate", "vorlabackup", "vorlatemp"};

class Answers : public StageTest {
  protected:
    std::string extra_toml() override { return DRIVE_D_TOML; }
    void prepare(TestMachine& m) override { m.put("D:\\README", "drive D: is there"); }
    void SetUp() override {
        StageTest::SetUp();
        if (IsSkipped())
            return;
        cb.InstallType = 1;
    }
};

/*
 * A drive may begin an answer (the work directory on another drive works);
 * a colon anywhere else would make the target drive's root doubled
 * ("C:\C:\X"): INSERROR 12, the field is asked again with its proposal, and
 * nothing is made.
 */
TEST_F(Answers, ColonOnlyAfterALeadingDriveLetter) {
    struct Case {
        const char* typed;
        bool refused;
        const char* stored; /* the work directory's value */
        const char* made;   /* a directory the answer makes */
    } cases[] = {
        {"C:\\VORLA\\KRYX\\DATA", false, "C:\\VORLA\\KRYX\\DATA", "C:\\VORLA\\KRYX\\DATA"},
        {"D:\\DATA", false, "D:\\DATA", "D:\\DATA"},
        {"\\DATA", false, "\\DATA", "C:\\DATA"},
        {"\\C:\\X", true, "C:\\VORLA\\KRYX\\WORK", "C:\\VORLA\\KRYX\\WORK"},
        {"WORK\\D:", true, "C:\\VORLA\\KRYX\\WORK", "C:\\VORLA\\KRYX\\WORK"},
        {"1:\\X", true, "C:\\VORLA\\KRYX\\WORK", "C:\\VORLA\\KRYX\\WORK"},
        {"C:\\A:B", true, "C:\\VORLA\\KRYX\\WORK", "C:\\VORLA\\KRYX\\WORK"},
    };
    enter("VORLA\\KRYX", default_envs("C:\\OLD"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        size_t before = transcript().size();
        keys(typed(c.typed) + "<Enter> " + (c.refused ? "<Enter> <Enter> " : "") + enters(3));
        EXPECT_EQ(work_directories_screen(0), ENTER);
        std::string seen = transcript().substr(before);
        EXPECT_EQ(env(NAMES[0]), c.stored);
        EXPECT_TRUE(is_dir(c.made));
        EXPECT_EQ(seen.find("Path is invalid") != std::string::npos, c.refused);
        EXPECT_FALSE(exists("C:\\C:")) << "no directory named after a drive";
        EXPECT_FALSE(exists("C:\\VORLA\\KRYX\\WORK\\D:"));
        EXPECT_FALSE(exists("C:\\VORLA\\KRYX\\1:"));
        EXPECT_EQ(vio_test_keys_left(), 0u);
    }
}

/* The earlier file's entries, as the program directory screen's scan leaves them. */
void previous_envs(const EnvList& envs) {
    Bytes lists;
    put_env(lists, envs);
    USHORT nlen = (USHORT)(lists[2] | lists[3] << 8);
    const uint8_t* names = lists.data() + 4;
    const uint8_t* values = names + nlen + 4;
    USHORT vlen = (USHORT)(names[nlen + 2] | names[nlen + 3] << 8);
    ASSERT_EQ(parse_environment(names, nlen, values, vlen, &cb.PrevEnvCount, &cb.PrevEnvs), 0);
}

/* Kept directories, one of which is refused once (OS2_FAULTS). */
class KeptRefused : public Answers {
  protected:
    std::string faults() override { return "DosMkDir@C:\\KEPT\\BACKUP:1=5"; }
};

/*
 * A kept directory that cannot be made brings up the screen after its
 * error, with the kept values proposed: a drive that is gone (the system's
 * error) or access refused (INSERROR 49). Taking the proposals makes them.
 */
TEST_F(KeptRefused, ScreenProposesTheKeptValues) {
    struct Case {
        const char* name;
        EnvList kept;
        const char* error; /* on the screen before the work-directories screen */
        std::string keys;  /* the error, then the four fields */
        EnvList after;
    } cases[] = {
        {"access refused",
         {{"vorlaworkdir", "C:\\KEPT\\WORK"},
          {"vorlatemplate", "C:\\KEPT\\TEMPLATE"},
          {"vorlabackup", "C:\\KEPT\\BACKUP"},
          {"vorlatemp", "C:\\KEPT\\TEMP"}},
         "Cannot create directory",
         "<Enter> " + enters(4),
         {{"vorlaworkdir", "C:\\KEPT\\WORK"},
          {"vorlatemplate", "C:\\KEPT\\TEMPLATE"},
          {"vorlabackup", "C:\\KEPT\\BACKUP"},
          {"vorlatemp", "C:\\KEPT\\TEMP"}}},
        {"drive gone",
         {{"vorlaworkdir", "Q:\\WORK"},
          {"vorlatemplate", "C:\\KEPT\\TEMPLATE"},
          {"vorlabackup", "C:\\KEPT\\BACKUP"},
          {"vorlatemp", "C:\\KEPT\\TEMP"}},
         "Q:\\WORK",
         "<Enter> " + typed("C:\\KEPT\\DATA") + "<Enter> " + enters(3),
         {{"vorlaworkdir", "C:\\KEPT\\DATA"},
          {"vorlatemplate", "C:\\KEPT\\TEMPLATE"},
          {"vorlabackup", "C:\\KEPT\\BACKUP"},
          {"vorlatemp", "C:\\KEPT\\TEMP"}}},
    };
    enter("VORLA\\KRYX", default_envs("C:\\OLD"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        previous_envs(c.kept);
        size_t before = transcript().size();
        keys(c.keys);
        EXPECT_EQ(work_directories_screen(1), ENTER);
        std::string seen = transcript().substr(before);
        size_t error = seen.find(c.error);
        size_t screen = seen.find("Kryx Work Directory:");
        EXPECT_NE(error, std::string::npos) << seen;
        EXPECT_NE(screen, std::string::npos) << "the screen came up";
        EXPECT_LT(error, screen);
        /* The kept values are the proposals. */
        EXPECT_NE(seen.find(c.kept[0].second, screen), std::string::npos);
        for (const auto& [name, value] : c.after) {
            EXPECT_EQ(env(name), value) << name;
            EXPECT_TRUE(is_dir(value)) << value;
        }
        EXPECT_FALSE(is_dir("C:\\VORLA\\KRYX\\WORK")) << "the default is not made";
        EXPECT_EQ(vio_test_keys_left(), 0u);
    }
}

/*
 * The template step's closing line: INSTEXT 21 when every template was
 * transferred, INSTEXT 243 after any template it could not transfer.
 */
class TemplateClosing : public StageTest {
  protected:
    void place(const std::string& os2_path) { machine_->put(os2_path, pattern_bytes(200)); }
};

TEST_F(TemplateClosing, SaysWhetherEveryTemplateWasTransferred) {
    const std::string done = "All files have been transferred successfully.";
    const std::string partly = "Not all of the template files could be transferred;";
    struct Case {
        const char* name;
        USHORT type;
        std::vector<const char*> files; /* in the program directory, noted as installed */
        int errors;                     /* boxes before the closing line */
        bool complete;
    } cases[] = {
        {"spreadsheet, both defaults", 1, {"DEFAULT.QB2", "DEFAULT.GPH"}, 0, true},
        {"spreadsheet, no graph", 1, {"DEFAULT.QB2"}, 1, false},
        {"spreadsheet, neither", 1, {}, 2, false},
        {"graphics, every kind",
         15,
         {"A.MAS", "A.PAL", "DEFAULT.GPH", "A.SYM", "DEFAULT.PRS"},
         0,
         true},
        {"graphics, no symbols", 15, {"A.MAS", "A.PAL", "DEFAULT.GPH", "DEFAULT.PRS"}, 1, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = "P" + std::to_string(n++);
        cb.InstallType = c.type;
        cb.InstalledTemplateCount = 0;
        for (const char* f : c.files) {
            place("C:\\" + dir + "\\" + f);
            note_installed_file(f);
        }
        enter(dir, default_envs("C:\\" + dir));
        ASSERT_EQ(DosMkDir(("C:\\" + dir + "\\TEMPLATE").c_str(), 0), 0);
        keys(enters(c.errors + 1));
        EXPECT_EQ(transfer_templates(), ENTER);
        std::string last = screen_text();
        EXPECT_EQ(last.find(done) != std::string::npos, c.complete) << last;
        EXPECT_EQ(last.find(partly) != std::string::npos, !c.complete) << last;
        if (!c.complete) {
            const char* runs = c.type == 1 ? "Kryx will" : "Vistrel will";
            EXPECT_NE(last.find(runs), std::string::npos) << last;
        }
        EXPECT_EQ(vio_test_keys_left(), 0u);
    }
}

} // namespace
