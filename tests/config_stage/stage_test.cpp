/*
 * The configuration stage: CONFIG.SYS first, then the profile backups,
 * then the folder screen, as the trace of the layer's calls shows them;
 * the stage returns ENTER whatever the user answered.
 */
#include "stage_fixture.h"

#include <filesystem>
#include <sstream>
#include <vector>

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
