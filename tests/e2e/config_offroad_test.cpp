/*
 * Standard installations of Kryx over system files in odd states: a
 * damaged user profile (told once, the folder step passed over, the good
 * OS2.BAK kept) and read-only backups with a read-only hidden system
 * CONFIG.SYS (the backups replaced, the attributes kept).
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e_fixture.h"
#include "host_files.h"

namespace {

/* The standard road's keys with the folder step's three answers replaced by folder_keys. */
std::string standard_keys(const std::string& folder_keys) {
    return "\"S\" <Enter>\n<Enter>\n<Enter>\n<Enter>\n"
           "<insert A: 1> <Enter>\n<insert A: 2> <Enter>\n<insert A: 3> <Enter>\n"
           "<insert A: 4> <Enter>\n<Enter>\n"
           "<Enter> <Enter> <Enter> <Enter>\n<Enter>\n<Enter>\n"
           "<Enter> <Enter>\n<Enter> <Enter>\n" +
           folder_keys + "\n<F3>\n";
}

class ConfigOffRoad : public Road {};

} // namespace

TEST_F(ConfigOffRoad, ADamagedProfileIsPassedOverAndTheRunCompletes) {
    load_set("kryx");
    std::string ini = bytes("C:\\OS2\\OS2.INI");
    machine_.put("C:\\OS2\\OS2.BAK", ini);
    std::string damaged = ini.substr(0, ini.size() / 2);
    machine_.put("C:\\OS2\\OS2.INI", damaged);
    RunResult r = run_keys(standard_keys("<Enter>         # the profile box"));
    ASSERT_EQ(r.code, 0) << r.err;
    expect_screens_in_order(r.transcript, {"Modifying Your OS/2 CONFIG File", "renamed CONFIG.000",
                                           "Adding Kryx to a Workplace Shell Folder",
                                           "cannot read your OS/2", "Installation Completed"});
    EXPECT_EQ(r.transcript.find("CREATE NEW FOLDER"), std::string::npos);
    EXPECT_EQ(bytes("C:\\OS2\\OS2.INI"), damaged);
    EXPECT_EQ(bytes("C:\\OS2\\OS2.BAK"), ini) << "the good backup stays";
    EXPECT_EQ(bytes("C:\\OS2\\OS2SYS.BAK"), bytes("C:\\OS2\\OS2SYS.INI"));
    EXPECT_FALSE(exists("C:\\OS2\\OS2.$$$"));
}

TEST_F(ConfigOffRoad, ReadOnlyBackupsAreReplacedAndTheConfigAttributesKept) {
    load_set("kryx");
    for (const char* bak : {"C:\\OS2\\OS2.BAK", "C:\\OS2\\OS2SYS.BAK"}) {
        machine_.put(bak, "backup of an earlier run");
        ASSERT_TRUE(set_os2_attributes(machine_.host(bak), 0x21));
    }
    ASSERT_TRUE(set_os2_attributes(machine_.host("C:\\CONFIG.SYS"), 0x07));
    std::string ini = bytes("C:\\OS2\\OS2.INI");
    RunResult r = run_keys(standard_keys("<Enter> <Enter> <Enter>"));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(bytes("C:\\OS2\\OS2SYS.BAK"), bytes("C:\\OS2\\OS2SYS.INI"));
    EXPECT_EQ(bytes("C:\\OS2\\OS2.BAK"), ini);
    for (const char* left :
         {"C:\\OS2\\OS2.BK$", "C:\\OS2\\OS2.$$$", "C:\\OS2\\OS2SYS.BK$", "C:\\OS2\\OS2SYS.$$$"})
        EXPECT_FALSE(exists(left)) << left;
    EXPECT_EQ(os2_attributes(machine_.host("C:\\CONFIG.SYS")), 0x27u);
    EXPECT_EQ(os2_attributes(machine_.host("C:\\CONFIG.000")), 0x07u);
    EXPECT_NE(bytes("C:\\CONFIG.SYS").find("LIBPATH=.;C:\\KRYX;"), std::string::npos);
}
