/*
 * The configuration stage: CONFIG.SYS first, then the profile backups,
 * then the folder screen, as the trace of the layer's calls shows them;
 * the stage returns ENTER whatever the user answered.
 */
#include "stage_fixture.h"

#include <filesystem>
#include <sstream>
#include <vector>

#include "config/configsys.h"
#include "config/folders.h"
#include "config/speed.h"
#include "config/stage.h"
#include "insttype.h"

namespace {

class Stage : public ConfigTest {
  protected:
    void prepare(TestMachine& m) override { m.put("C:\\KRYX\\KRYX.EXE", "x"); }
    void SetUp() override {
        ConfigTest::SetUp();
        if (IsSkipped())
            return;
        trace_ = machine_->dir() + "/trace";
        setenv("OS2_TRACE", trace_.c_str(), 1);
        os2::trace_reload();
        cb.InstallType = INST_SHEET;
        strcpy(cb.TargetDrive, "C:");
        cb.TargetDriveNum = 3;
        strcpy(cb.ProgramDir, "KRYX");
    }
    void TearDown() override {
        unsetenv("OS2_TRACE");
        os2::trace_reload();
        ConfigTest::TearDown();
    }
    /* The trace's lines. */
    std::vector<std::string> trace() {
        std::vector<std::string> lines;
        std::istringstream in(read_file(trace_));
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }
    /* Index of the first trace line starting with prefix at or after from; -1 when none. */
    static long first(const std::vector<std::string>& lines, const std::string& prefix,
                      long from = 0) {
        for (size_t i = (size_t)from; i < lines.size(); i++)
            if (lines[i].rfind(prefix, 0) == 0)
                return (long)i;
        return -1;
    }
    std::string trace_;
};

} // namespace

TEST_F(Stage, ConfigSysThenTheBackupsThenTheFolder) {
    /* CONFIG.SYS: Y and its information box; the folder: Y, Main Group, the box. */
    start_screen("<Enter> <Enter> <Enter> <Enter> <Enter>");
    EXPECT_EQ(configuration_stage(), ENTER);
    EXPECT_EQ(vio_test_keys_left(), 0u);
    std::vector<std::string> lines = trace();
    long config = first(lines, "DosMove \"VORLATMP.XXX\" \"CONFIG.SYS\"");
    long backup = first(lines, "DosOpen \"C:\\OS2\\OS2.INI\"");
    long backup_done = first(lines, "DosMove \"C:\\OS2\\OS2SYS.$$$\"");
    /* The backup asks the shell first whether the profile can be read; the folder list follows. */
    long titles = first(lines, "WinQueryProgramTitles", backup_done);
    long added = first(lines, "PrfAddProgram");
    ASSERT_GE(config, 0);
    EXPECT_LT(config, backup);
    EXPECT_LT(backup, backup_done);
    EXPECT_LT(backup_done, titles);
    EXPECT_LT(titles, added);
    EXPECT_TRUE(std::filesystem::exists(machine_->host("C:\\OS2\\OS2.BAK")));
    EXPECT_NE(profile_json().find("C:\\\\KRYX\\\\KRYX.EXE"), std::string::npos);
}

TEST_F(Stage, AnsweringNoEverywhereStillBacksUpAndReturnsEnter) {
    std::string ini = read_file(machine_->host("C:\\OS2\\OS2.INI"));
    std::string config = read_file(machine_->host("C:\\CONFIG.SYS"));
    start_screen("\"n\" <Enter> <Enter> \"n\" <Enter>");
    EXPECT_EQ(configuration_stage(), ENTER);
    EXPECT_EQ(read_file(machine_->host("C:\\OS2\\OS2.BAK")), ini);
    EXPECT_EQ(read_file(machine_->host("C:\\OS2\\OS2.INI")), ini);
    EXPECT_EQ(read_file(machine_->host("C:\\CONFIG.SYS")), config);
    EXPECT_EQ(first(trace(), "PrfAddProgram"), -1);
}

/*
 * A damaged OS2.INI: CONFIG.SYS is still changed, the good OS2.BAK stays,
 * the user is told once and the stage returns ENTER without a dead end.
 */
TEST_F(Stage, ADamagedProfileIsToldOnceAndTheStageGoesOn) {
    std::string path = machine_->host("C:\\OS2\\OS2.INI");
    std::string ini = read_file(path);
    machine_->put("C:\\OS2\\OS2.BAK", ini);
    write_file(path, ini.substr(0, ini.size() / 2));
    /* CONFIG.SYS: Y and its box; the profile's box. */
    start_screen("<Enter> <Enter> <Enter>");
    EXPECT_EQ(configuration_stage(), ENTER);
    EXPECT_EQ(vio_test_keys_left(), 0u);
    EXPECT_EQ(read_file(path), ini.substr(0, ini.size() / 2));
    EXPECT_EQ(read_file(machine_->host("C:\\OS2\\OS2.BAK")), ini);
    EXPECT_TRUE(std::filesystem::exists(machine_->host("C:\\CONFIG.000")));
    std::vector<std::string> lines = trace();
    EXPECT_EQ(first(lines, "WinCreateGroup"), -1);
    EXPECT_EQ(first(lines, "PrfAddProgram"), -1);
}

/* The wait marker is up before the boot drive is searched for the two code-page tables. */
TEST_F(Stage, TheWaitMarkerComesBeforeTheTableSearches) {
    start_screen("\"n\" <Enter> <Enter> \"n\" <Enter>");
    EXPECT_EQ(configuration_stage(), ENTER);
    std::vector<std::string> lines = trace();
    long marker = first(lines, "VioWrtCharStrAtt 13,24,31,");
    long search = first(lines, "DosFindFirst \"C:\\KEYBOARD.DCP\"");
    ASSERT_GE(search, 0);
    ASSERT_GE(marker, 0);
    EXPECT_LT(marker, search);
    EXPECT_LT(marker, first(lines, "DosFindFirst \"C:\\VIOTBL.DCP\""));
}

namespace {

/* The characters of a UTF-8 transcript row, one string each. */
std::vector<std::string> row_cells(const std::string& row) {
    std::vector<std::string> out;
    for (size_t i = 0; i < row.size(); i++) {
        if (((unsigned char)row[i] & 0xC0) == 0x80 && !out.empty())
            out.back() += row[i];
        else
            out.push_back(std::string(1, row[i]));
    }
    return out;
}

/* True when the text area (columns 12 to 77) of a row holds something. */
bool text_on(const std::string& row) {
    std::vector<std::string> cells = row_cells(row);
    for (size_t c = 12; c < cells.size() && c < 78; c++)
        if (cells[c] != " ")
            return true;
    return false;
}

} // namespace

/* The three questions of the configuration sit on the row right below their body texts. */
TEST_F(Stage, EachQuestionSitsOnTheRowBelowItsBodyText) {
    struct Case {
        const char* question;
        void (*run)();
    } cases[] = {
        {"Do you want Install to modify the file", [] { config_screen(); }},
        {"Do you want to set the keyboard speed to Fast?", [] { keyboard_speed_screen(); }},
        {"Add Kryx to a Workplace Shell Folder?", [] { folder_screen(); }},
    };
    /* N to each, and Enter on the box the CONFIG.SYS answer brings. */
    start_screen("\"n\" <Enter> <Enter> \"n\" <Enter> \"n\" <Enter>");
    for (const Case& c : cases)
        c.run();
    EXPECT_EQ(vio_test_keys_left(), 0u);
    std::vector<Screen> screens = parse_screens(vio_test_transcript());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        bool seen = false;
        for (const Screen& screen : screens) {
            for (size_t r = 1; r < screen.rows.size() && !seen; r++) {
                if (screen.rows[r].find(c.question) == std::string::npos)
                    continue;
                seen = true;
                EXPECT_TRUE(text_on(screen.rows[r - 1])) << "no blank row between\n"
                                                         << screen.text();
            }
        }
        EXPECT_TRUE(seen);
    }
}
