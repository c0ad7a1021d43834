/*
 * A process ended in the middle of a profile change: the change runs in a
 * child that the layer kills right before its Nth call of one kind, for
 * every N and every kind of call the change makes, and with its write torn
 * in half. Each time the profile a program reads next is the old one or
 * the new one, whole.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <memory>
#include <string>

#include "run_util.h"

namespace {

class ProfileKill : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override { machine_ = std::make_unique<TestMachine>(); }

    /* The profile as os2vm shows it; the test fails when it cannot be read. */
    std::string json() {
        RunResult r =
            run_program({OS2VM_BIN, "profile", machine_->dir(), "--json"}, {}, "", machine_->dir());
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out;
    }
    /* Runs the change with fault rules; its exit code, -1 when it was killed. */
    int step(const std::string& faults) {
        RunResult r = run_program({PROFILE_STEP, GetParam()},
                                  {"OS2_MACHINE=" + machine_->dir(), "OS2_FAULTS=" + faults}, "",
                                  machine_->dir());
        return r.code;
    }

    std::unique_ptr<TestMachine> machine_;
};

} // namespace

TEST_P(ProfileKill, AnEndAtAnyCallLeavesTheOldOrTheNewProfile) {
    std::string ini = machine_->host("C:\\OS2\\OS2.INI");
    std::string old_bytes = read_file(ini);
    std::string old_json = json();
    ASSERT_EQ(step(""), 0);
    std::string new_json = json();
    ASSERT_NE(new_json, old_json);

    const char* calls[] = {"DosOpen",   "DosRead", "DosWrite",    "DosClose",
                           "DosDelete", "DosMove", "DosQPathInfo"};
    int kills = 0;
    for (const char* call : calls) {
        for (const char* how : {"kill", "torn"}) {
            if (std::string(how) == "torn" && std::string(call) != "DosWrite")
                continue;
            for (int n = 1; n < 40; n++) {
                SCOPED_TRACE(std::string(call) + ":" + std::to_string(n) + "=" + how);
                write_file(ini, old_bytes);
                int code = step(std::string(call) + ":" + std::to_string(n) + "=" + how);
                std::string seen = json();
                EXPECT_TRUE(seen == old_json || seen == new_json) << seen;
                if (code == 0)
                    break;
                kills++;
                /* The next change starts from what is left and completes. */
                EXPECT_EQ(step(""), 0);
                std::string after = json();
                EXPECT_NE(after.find("Kill"), std::string::npos);
            }
        }
    }
    EXPECT_GT(kills, 10);
}

INSTANTIATE_TEST_SUITE_P(Changes, ProfileKill, ::testing::Values("group", "program"));
