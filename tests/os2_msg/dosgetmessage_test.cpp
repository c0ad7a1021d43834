/* DosGetMessage over the catalogues bound into the program and a test
 * catalogue bound here: stored form, insertions, missing numbers and
 * files, short buffers. */
#include "os2.h"
#include "host_files.h"

#include "fault/fault_rules.h"
#include "msg/msg_bound.h"
#include "msg/msgfile.h"
#include "msg/sysmsg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

/* A machine folder for the process (DosGetMessage reads DPATH from it). */
class DosGetMessageTest : public ::testing::Test {
  protected:
    // One folder serves the whole suite, and files a test puts there stay until TearDownTestSuite.
    // Within one process MissingNumbersAndFiles therefore has to run before
    // BoundCataloguesComeBeforeDiskFiles, which puts an INSWAIT.MSG holding number 1 on the DPATH.
    static std::string dir;
    static void SetUpTestSuite() {
        dir = make_temp_dir("os2msg");
        std::filesystem::create_directories(dir + "/drives/C/OS2/SYSTEM");
        std::ofstream(dir + "/machine.toml")
            << "[system]\nversion = \"20.00\"\nboot = \"C\"\n\n[env]\n"
               "DPATH = \"C:\\\\OS2;C:\\\\OS2\\\\SYSTEM\"\n\n"
               "[drive.C]\nkind = \"fixed\"\nroot = \"drives/C\"\n"
               "capacity = 209715200\ncluster = 2048\n";
        setenv("OS2_MACHINE", dir.c_str(), 1);
        // Static, so that the bytes behind the pointer given to msg_bind stay in place after this
        // function returns. Numbers count from 0: the nullopt makes number 1 a gap between the
        // texts 0 and 2.
        static const std::string test_file =
            msgfile_build({"Disk %1 in drive %2:, %3 left.\r\n", std::nullopt, "%9 and 100%\r\n"});
        msg_bind("TESTCAT.MSG", reinterpret_cast<const uint8_t*>(test_file.data()),
                 test_file.size());
    }

    static void TearDownTestSuite() {
        std::error_code ec;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the suite.
        std::filesystem::remove_all(dir, ec);
    }

    // The parent folders are made first because ofstream creates none. The stream is a temporary
    // that closes at the end of the statement, so the data is in the file before the next call
    // looks for it. An existing file is replaced.
    static void put(const std::string& host_path, const std::string& data) {
        std::filesystem::create_directories(std::filesystem::path(host_path).parent_path());
        std::ofstream(host_path, std::ios::binary) << data;
    }

    // Returns the code of the call and puts the text into out. cb is the length the call is told,
    // not the size of buf, so it must not exceed 3000.
    USHORT get(const char* file, USHORT n, std::string& out, USHORT cb = 3000,
               std::vector<const char*> ins = {}) {
        char buf[3000];
        USHORT len = 0xFFFF;
        USHORT rc = DosGetMessage(const_cast<PCHAR*>(ins.data()), static_cast<USHORT>(ins.size()),
                                  buf, cb, n, file, &len);
        // The text is taken by its length, not up to a null. A text cut short is kept too, so that
        // a test can see which part arrived; any other error empties out, and nothing from an
        // earlier call remains in it.
        out.assign(buf, rc == NO_ERROR || rc == ERROR_MR_MSG_TOO_LONG ? len : 0);
        return rc;
    }
};

std::string DosGetMessageTest::dir;

TEST_F(DosGetMessageTest, BoundCataloguesGiveTheStoredForm) {
    std::string t;
    ASSERT_EQ(get("INSWAIT.MSG", 0, t), NO_ERROR);
    EXPECT_EQ(t, "Please wait.... \r\n");
    ASSERT_EQ(get("inswait.msg", 0, t), NO_ERROR); /* names without regard to case */
    EXPECT_EQ(t, "Please wait.... \r\n");
    /* Converted to code page 850; a text ending in two line breaks keeps both. */
    ASSERT_EQ(get("INSINT.MSG", 29, t), NO_ERROR);
    // In code page 850 the byte 0xC4 is the horizontal box line, a character that takes three
    // bytes in UTF-8.
    EXPECT_EQ(t, "\xC4\r\n");
    ASSERT_EQ(get("INSINT.MSG", 184, t), NO_ERROR);
    EXPECT_EQ(t, "40000\r\n\r\n");
}

TEST_F(DosGetMessageTest, MissingNumbersAndFiles) {
    std::string t;
    EXPECT_EQ(get("INSWAIT.MSG", 1, t), ERROR_MR_MID_NOT_FOUND);
    // The gap left by nullopt is reported like a number past the end, not as an empty text.
    EXPECT_EQ(get("TESTCAT.MSG", 1, t), ERROR_MR_MID_NOT_FOUND);
    EXPECT_EQ(get("NOSUCH.MSG", 0, t), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(get("", 0, t), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(get("C:\\OS2\\SYSTEM\\NOSUCH.MSG", 0, t), ERROR_FILE_NOT_FOUND);
}

TEST_F(DosGetMessageTest, InsertionsAndShortBuffers) {
    std::string t;
    ASSERT_EQ(get("TESTCAT.MSG", 0, t, 3000, {"2", "A", "5 MB"}), NO_ERROR);
    EXPECT_EQ(t, "Disk 2 in drive A:, 5 MB left.\r\n");
    /* Placeholders without an insertion string stay as they are. */
    ASSERT_EQ(get("TESTCAT.MSG", 0, t, 3000, {"2"}), NO_ERROR);
    EXPECT_EQ(t, "Disk 2 in drive %2:, %3 left.\r\n");
    // With no insertions at all, "%9" stays, and so does the "%" that no digit follows.
    ASSERT_EQ(get("TESTCAT.MSG", 2, t), NO_ERROR);
    EXPECT_EQ(t, "%9 and 100%\r\n");
    // The full text would have 29 characters; the first 8 are "Disk 2 i". The "2" shows that
    // insertions are made before the text is cut, and all 8 places hold text, with none kept for a
    // closing null.
    EXPECT_EQ(get("TESTCAT.MSG", 0, t, 8, {"2", "A", "x"}), ERROR_MR_MSG_TOO_LONG);
    EXPECT_EQ(t, "Disk 2 i");
    // One more than the placeholders %1 to %9 can name: the count itself is refused, although the
    // text uses only three.
    std::vector<const char*> ten(10, "x");
    EXPECT_EQ(get("TESTCAT.MSG", 0, t, 3000, ten), ERROR_MR_INV_IVCOUNT);
}

TEST_F(DosGetMessageTest, DiskFilesAlongDpathAndTheProgramDirectory) {
    std::string err, t;
    ASSERT_TRUE(write_system_message_files(dir + "/drives/C/OS2/SYSTEM", err)) << err;
    // SYSTEM is the second folder of DPATH, so finding the file by its bare name takes a search
    // that goes on past C:\OS2.
    ASSERT_EQ(get("OSO001.MSG", 2, t), NO_ERROR);
    EXPECT_EQ(t, "SYS0002: The system cannot find the file named.\r\n");
    ASSERT_EQ(get("C:\\OS2\\SYSTEM\\OSO001H.MSG", 112, t), NO_ERROR);
    EXPECT_EQ(t.rfind("SYS0112: ", 0), 0u);
    EXPECT_EQ(get("OSO001.MSG", 0, t), ERROR_MR_MID_NOT_FOUND);

    put(dir + "/drives/C/PROG/PROGCAT.MSG", msgfile_build({"beside the program\r\n"}));
    // C:\PROG is not on DPATH, so the file is out of reach until OS2_PROGRAM names a program in
    // that folder. No X.EXE is put there: only the directory part of the name matters.
    EXPECT_EQ(get("PROGCAT.MSG", 0, t), ERROR_FILE_NOT_FOUND);
    setenv("OS2_PROGRAM", "C:\\PROG\\X.EXE", 1);
    ASSERT_EQ(get("PROGCAT.MSG", 0, t), NO_ERROR);
    EXPECT_EQ(t, "beside the program\r\n");
    /* The program's directory comes before DPATH. */
    put(dir + "/drives/C/OS2/PROGCAT.MSG", msgfile_build({"on DPATH\r\n"}));
    ASSERT_EQ(get("PROGCAT.MSG", 0, t), NO_ERROR);
    EXPECT_EQ(t, "beside the program\r\n");
    unsetenv("OS2_PROGRAM");
    // The copy on DPATH was there all along; it is found once no program directory comes before
    // it.
    ASSERT_EQ(get("PROGCAT.MSG", 0, t), NO_ERROR);
    EXPECT_EQ(t, "on DPATH\r\n");
}

TEST_F(DosGetMessageTest, BoundCataloguesComeBeforeDiskFiles) {
    std::string t;
    put(dir + "/drives/C/OS2/INSWAIT.MSG",
        msgfile_build({"from the disk\r\n", "only on the disk\r\n"}));
    ASSERT_EQ(get("INSWAIT.MSG", 0, t), NO_ERROR);
    EXPECT_EQ(t, "Please wait.... \r\n");
    /* A number the bound catalogue lacks is looked for on disk. */
    ASSERT_EQ(get("INSWAIT.MSG", 1, t), NO_ERROR);
    EXPECT_EQ(t, "only on the disk\r\n");
    EXPECT_EQ(get("INSWAIT.MSG", 2, t), ERROR_MR_MID_NOT_FOUND);
}

TEST_F(DosGetMessageTest, DamagedFileOnDiskIsABadFormat) {
    std::string t;
    put(dir + "/drives/C/OS2/BROKEN.MSG", "this is not a message file at all");
    // A file that is found but cannot be understood gives its own error, by bare name as well as
    // by full path, and not ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(get("BROKEN.MSG", 0, t), ERROR_MR_INV_MSGF_FORMAT);
    EXPECT_EQ(get("C:\\OS2\\BROKEN.MSG", 0, t), ERROR_MR_INV_MSGF_FORMAT);
}

/* The call's own file reads are not the program's: they meet no fault rule
 * and leave no trace line; a DosGetMessage rule matches the file found. */
TEST_F(DosGetMessageTest, InnerLookupsNeitherCountNorTrace) {
    std::string err, t;
    ASSERT_TRUE(write_system_message_files(dir + "/drives/C/OS2/SYSTEM", err)) << err;
    std::string trace = dir + "/trace.txt";
    setenv("OS2_TRACE", trace.c_str(), 1);
    os2::trace_reload();
    struct Case {
        const char* rules;
        USHORT rc;
    } cases[] = {
        {"DosOpen:1+=5,DosRead:1+=30,DosClose:1+=6", NO_ERROR},
        {"DosGetMessage@C:\\OS2\\SYSTEM\\OSO001.MSG:1=318", ERROR_MR_UN_ACC_MSGF},
        {"DosGetMessage@*\\OSO001.MSG:1=318", ERROR_MR_UN_ACC_MSGF},
        {"DosGetMessage@C:\\OS2\\OSO001.MSG:1=318", NO_ERROR},
    };
    for (const Case& c : cases) {
        setenv("OS2_FAULTS", c.rules, 1);
        os2::fault_reload();
        EXPECT_EQ(get("OSO001.MSG", 2, t), c.rc) << c.rules;
    }
    unsetenv("OS2_FAULTS");
    os2::fault_reload();
    unsetenv("OS2_TRACE");
    os2::trace_reload();
    std::ifstream in(trace);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        lines++;
        EXPECT_EQ(line.rfind("DosGetMessage ", 0), 0u) << line;
    }
    // One line for each of the four calls, those failed by a rule included.
    EXPECT_EQ(lines, 4);
}

} // namespace
