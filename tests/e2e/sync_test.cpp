/* The dist key scripts' sync points with the real installer: the script
 * installs as it stands, and replayed over the installation it made it
 * stops at the box it did not expect, naming its line and the screen. */
#include "e2e_fixture.h"

#include "host_files.h"

namespace {

class SyncPoints : public Road {};

TEST_F(SyncPoints, ReplayOverAnInstallationStopsAtTheUnexpectedBox) {
    load_set("kryx");
    std::string script = read_file(std::string(DIST_KEYS_DIR) + "/kryx-standard.keys");
    RunResult first = run_keys(script);
    ASSERT_EQ(first.code, 0) << first.err;

    load_set("kryx"); /* the INSTALL disk back in the drive */
    RunResult again = run_keys(script);
    EXPECT_EQ(again.code, EXIT_KEYS_ENDED) << again.err;
    EXPECT_NE(again.err.find("expects \"labeled System Disk 1 \" on line 13, but the screen "
                             "shows:\n"),
              std::string::npos)
        << again.err;
    EXPECT_NE(again.err.find("The directory you specified, C:\\KRYX, has files in it."),
              std::string::npos)
        << again.err;
    /* The screen it met is the last of the transcript. */
    size_t last = again.transcript.rfind("=== screen ");
    ASSERT_NE(last, std::string::npos);
    EXPECT_NE(again.transcript.find("has files in it", last), std::string::npos);
}

} // namespace
