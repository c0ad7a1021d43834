/*
 * The Workplace Shell folder screen: the entries each install type
 * registers (checked through os2vm profile), a new folder, a group that
 * cannot be created, titles that cannot be queried, an entry that cannot
 * be added, and the answer N.
 */
#include "stage_fixture.h"

#include <filesystem>

#include "config/folders.h"
#include "insttype.h"

namespace {

/* A JSON program entry as os2vm profile writes it; paths with single backslashes. */
std::string entry(const std::string& title, const std::string& exe, const std::string& params,
                  const std::string& dir) {
    auto esc = [](std::string s) {
        std::string out;
        for (char c : s) {
            if (c == '\\')
                out += '\\';
            out += c;
        }
        return out;
    };
    // The result is looked for as a plain substring of the profile's JSON, so the order of the
    // keys and the lack of spaces must match the output of os2vm exactly. The title goes in
    // unescaped.
    return "{\"title\":\"" + title + "\",\"executable\":\"" + esc(exe) + "\",\"parameters\":\"" +
           esc(params) + "\",\"directory\":\"" + esc(dir) + "\",\"category\":3}";
}

/* The JSON of one group with these entries. */
std::string group(const std::string& title, const std::string& entries) {
    // The closing bracket follows the entries directly, so a match also shows that the group holds
    // no other program. Several entries are passed as one string, joined with commas.
    return "{\"title\":\"" + title + "\",\"programs\":[" + entries + "]}";
}

const char SHEET[] = "Kryx for OS/2";
const char GRAPHICS[] = "Vistrel Graphics";

// One row: the installer's state before the screen runs, and the JSON it must lead to. The name
// becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct EntryCase {
    const char* name;
    USHORT type;
    const char* source_drive;
    const char* source_dir;
    const char* target_drive;
    const char* program_dir;
    std::string expect; /* the entries added to the Games group (empty before) */
};

// The node rows expect the program to start from the source drive, with the target passed behind
// -p; the other rows expect it to start from the target. An empty directory stands for a root: D:
// and "" give D:\KRYX.EXE and the directory D:\, with one backslash.
const EntryCase ENTRY_CASES[] = {
    {"SheetStandard", INST_SHEET, "A:", "", "C:", "VORLA\\KRYX",
     entry(SHEET, "C:\\VORLA\\KRYX\\KRYX.EXE", "", "C:\\VORLA\\KRYX")},
    {"SheetInARoot", INST_SHEET, "A:", "", "D:", "", entry(SHEET, "D:\\KRYX.EXE", "", "D:\\")},
    {"SheetBesideGraphics", INST_SHEET_BESIDE_GRAPHICS, "A:", "", "C:", "VTL",
     entry(SHEET, "C:\\VTL\\KRYX.EXE", "", "C:\\VTL")},
    {"SheetNode", INST_SHEET_NODE, "S:", "VORLA\\KRYX", "C:", "KRYX",
     entry(SHEET, "S:\\VORLA\\KRYX\\KRYX.EXE", "-pC:\\KRYX", "S:\\VORLA\\KRYX")},
    {"SheetNodeFromAServerRoot", INST_SHEET_NODE_BESIDE_GRAPHICS, "S:", "", "C:", "HOME",
     entry(SHEET, "S:\\KRYX.EXE", "-pC:\\HOME", "S:\\")},
    {"GraphicsStandard", INST_GRAPHICS, "A:", "", "C:", "VORLA\\VTL",
     entry(GRAPHICS, "C:\\VORLA\\VTL\\VTL.EXE", "Presentation", "C:\\VORLA\\VTL")},
    {"GraphicsNodeInARoot", INST_GRAPHICS_NODE, "S:", "VORLA\\VTL", "C:", "",
     entry(GRAPHICS, "S:\\VORLA\\VTL\\VTL.EXE", "-pC:\\ Presentation", "S:\\VORLA\\VTL")},
    {"GraphicsNodeBesideSheet", INST_GRAPHICS_NODE_BESIDE_SHEET, "S:", "APPS", "C:", "ME",
     entry(GRAPHICS, "S:\\APPS\\VTL.EXE", "-pC:\\ME Presentation", "S:\\APPS")},
    {"BothNode", INST_BOTH_NODE, "S:", "VORLA", "C:", "ME",
     entry(GRAPHICS, "S:\\VORLA\\VTL.EXE", "-pC:\\ME Presentation", "S:\\VORLA") + "," +
         entry(SHEET, "S:\\VORLA\\KRYX.EXE", "-pC:\\ME", "S:\\VORLA")},
};

class FolderEntries : public ConfigTest, public ::testing::WithParamInterface<EntryCase> {};

class Folder : public ConfigTest {
  protected:
    /* A standard spreadsheet installation into C:\KRYX. */
    void standard() {
        cb.InstallType = INST_SHEET;
        strcpy(cb.TargetDrive, "C:");
        strcpy(cb.ProgramDir, "KRYX");
    }
};

// What the state set by standard() leads to: drive C: and directory KRYX joined, with no
// parameters.
const std::string KRYX_ENTRY = entry(SHEET, "C:\\KRYX\\KRYX.EXE", "", "C:\\KRYX");

} // namespace

TEST_P(FolderEntries, EachInstallTypeRegistersItsPrograms) {
    const EntryCase& c = GetParam();
    // folder_screen() takes no arguments and works from cb, so the row must be copied in before
    // the call.
    cb.InstallType = c.type;
    strcpy(cb.SourceDrive, c.source_drive);
    strcpy(cb.SourceDir, c.source_dir);
    strcpy(cb.TargetDrive, c.target_drive);
    strcpy(cb.ProgramDir, c.program_dir);
    /* Y, the third folder (Games), then one information box per program. */
    start_screen("<Enter> <Down> <Down> <Enter> <Enter> <Enter>");
    // Counted after start_screen(), so that blocks the screen itself holds belong to the starting
    // figure and the comparison at the end covers folder_screen() alone.
    size_t live = memory_live_blocks();
    folder_screen();
    std::string json = profile_json();
    EXPECT_NE(json.find(group("Games", c.expect)), std::string::npos) << json;
    std::string screens = vio_test_transcript();
    // Counts the information boxes in the transcript; at++ steps past the start of a match so that
    // the same one is not found again.
    size_t added = 0;
    for (size_t at = 0;
         (at = screens.find("has been added to the folder", at)) != std::string::npos; at++)
        added++;
    EXPECT_GE(added, c.type == INST_BOTH_NODE ? 2u : 1u);
    // The script has six keys: Y, two Downs, the choice of Games and two box Enters. One program
    // uses five of them and leaves one; both programs use all six.
    EXPECT_EQ(vio_test_keys_left(), c.type == INST_BOTH_NODE ? 0u : 1u);
    EXPECT_EQ(memory_live_blocks(), live) << "the list, the items and the name are freed";
}

// The row's name ends the test's name, as in
// Types/FolderEntries.EachInstallTypeRegistersItsPrograms/SheetStandard, so a single install type
// can be run with a filter.
INSTANTIATE_TEST_SUITE_P(Types, FolderEntries, ::testing::ValuesIn(ENTRY_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Folder, AnswerNChangesNothing) {
    standard();
    std::string before = read_file(machine_->host("C:\\OS2\\OS2.INI"));
    start_screen("\"n\" <Enter>");
    folder_screen();
    // Compares the whole file, so a change to any part of the profile would show, not just an
    // added program.
    EXPECT_EQ(read_file(machine_->host("C:\\OS2\\OS2.INI")), before);
    EXPECT_EQ(vio_test_keys_left(), 0u);
}

TEST_F(Folder, ANewFolderGetsTheProgram) {
    standard();
    /* Y, the last item (CREATE NEW FOLDER), the proposed name, the information box. */
    start_screen("<Enter> <End> <Enter> <Enter> <Enter>");
    folder_screen();
    std::string json = profile_json();
    EXPECT_NE(json.find(group("Vorla Applications", KRYX_ENTRY)), std::string::npos) << json;
    EXPECT_NE(vio_test_transcript().find("Enter the new folder name."), std::string::npos);
}

TEST_F(Folder, EscInTheNameGoesBackToTheList) {
    standard();
    /* The name field emptied by Esc, Esc again back to the list, then Main Group. */
    start_screen("<Enter> <End> <Enter> <Esc> <Esc> <Home> <Enter> <Enter>");
    folder_screen();
    std::string json = profile_json();
    EXPECT_EQ(json.find("Vorla Applications"), std::string::npos);
    // Looks for the bare entry without its group, so this proves that the program was added but
    // not to which folder.
    EXPECT_NE(json.find(KRYX_ENTRY), std::string::npos) << json;
    EXPECT_EQ(vio_test_keys_left(), 0u);
}

TEST_F(Folder, AGroupThatCannotBeCreatedIsReportedAndTheListComesBack) {
    standard();
    // Makes the first WinCreateGroup call fail with 4101; the rule must be set before
    // folder_screen() runs.
    faults("WinCreateGroup:1=4101");
    /* New folder fails: the error box, then Main Group from the list again. */
    start_screen("<Enter> <End> <Enter> \"My Tools\" <Enter> <Enter> <Home> <Enter> <Enter>");
    folder_screen();
    std::string screens = vio_test_transcript();
    EXPECT_NE(screens.find("Cannot create the"), std::string::npos);
    std::string json = profile_json();
    EXPECT_EQ(json.find("My Tools"), std::string::npos);
    size_t at = json.find(KRYX_ENTRY);
    // Stops the test here when the entry is absent, because the comparisons below need a real
    // position.
    ASSERT_NE(at, std::string::npos) << json;
    // The groups follow one another in the JSON, so an entry placed after the title Main Group and
    // before Utilities belongs to Main Group.
    EXPECT_LT(json.find("Main Group"), at);
    EXPECT_GT(json.find("Utilities"), at) << "added to Main Group";
    EXPECT_EQ(vio_test_keys_left(), 0u);
}

TEST_F(Folder, WithoutTheTitlesOnlyANewFolderIsOffered) {
    standard();
    // With 1+ the rule covers the first call and those after it, so asking for the titles again
    // does not help.
    faults("WinQueryProgramTitles:1+=4103");
    // No <End> is needed, as the new folder is the sole item: Y, that item, the proposed name, the
    // information box.
    start_screen("<Enter> <Enter> <Enter> <Enter>");
    folder_screen();
    std::string screens = vio_test_transcript();
    EXPECT_NE(screens.find("CREATE NEW FOLDER"), std::string::npos);
    EXPECT_EQ(screens.find("Main Group"), std::string::npos);
    EXPECT_NE(profile_json().find(group("Vorla Applications", KRYX_ENTRY)), std::string::npos);
}

TEST_F(Folder, AFailedFirstEntryOfBothStillAddsTheSecond) {
    cb.InstallType = INST_BOTH_NODE;
    strcpy(cb.SourceDrive, "S:");
    strcpy(cb.SourceDir, "VORLA");
    strcpy(cb.TargetDrive, "C:");
    strcpy(cb.ProgramDir, "ME");
    // Graphics is registered first, so the failing first call is its own and the spreadsheet's
    // call succeeds.
    faults("PrfAddProgram:1=4102");
    // The same six keys as for two successes: the fifth closes the error box, the sixth the
    // spreadsheet's information box.
    start_screen("<Enter> <Down> <Down> <Enter> <Enter> <Enter>");
    folder_screen();
    std::string screens = vio_test_transcript();
    EXPECT_NE(screens.find("Cannot add Vistrel Graphics to Games"), std::string::npos);
    EXPECT_NE(screens.find("Kryx for OS/2 has been added to the folder Games"), std::string::npos);
    std::string json = profile_json();
    // The group must hold the spreadsheet alone, which also shows that the failed graphics entry
    // left nothing behind.
    EXPECT_NE(
        json.find(group("Games", entry(SHEET, "S:\\VORLA\\KRYX.EXE", "-pC:\\ME", "S:\\VORLA"))),
        std::string::npos)
        << json;
}

/* A profile the shell cannot read: one box, the profile untouched, the step passed over. */
TEST_F(Folder, ADamagedProfileIsToldOnceAndTheStepPassedOver) {
    standard();
    std::string path = machine_->host("C:\\OS2\\OS2.INI");
    std::string ini = read_file(path);
    // Half the bytes are kept; ini still holds the full text, from which the last check works out
    // the same half again.
    write_file(path, ini.substr(0, ini.size() / 2));
    start_screen("<Enter>");
    folder_screen();
    std::string screens = vio_test_transcript();
    EXPECT_NE(screens.find("Install cannot read your OS/2 user profile OS2.INI"), std::string::npos)
        << screens;
    // Neither the folder list nor the question may appear: the profile is found unreadable before
    // the user is asked anything.
    EXPECT_EQ(screens.find("CREATE NEW FOLDER"), std::string::npos);
    EXPECT_EQ(screens.find("[Y/N]"), std::string::npos) << "no question is asked";
    EXPECT_EQ(vio_test_keys_left(), 0u) << "one box, one Enter";
    EXPECT_EQ(read_file(path), ini.substr(0, ini.size() / 2));
}

/* A missing profile is one that cannot be read too; nothing is created in its place. */
TEST_F(Folder, AMissingProfileIsPassedOverToo) {
    standard();
    std::filesystem::remove(machine_->host("C:\\OS2\\OS2.INI"));
    start_screen("<Enter>");
    folder_screen();
    EXPECT_NE(vio_test_transcript().find("Install cannot read your OS/2 user profile OS2.INI"),
              std::string::npos)
        << vio_test_transcript();
    // The single Enter went to the message box, and no later screen waited for a key.
    EXPECT_EQ(vio_test_keys_left(), 0u);
    EXPECT_FALSE(std::filesystem::exists(machine_->host("C:\\OS2\\OS2.INI")));
}
