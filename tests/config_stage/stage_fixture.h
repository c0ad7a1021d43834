/*
 * In-process tests of the configuration steps: a machine made for the
 * test as the machine of this process, the catalogues loaded, the scratch
 * buffers allocated and a headless screen fed from a key script.
 *
 * Each test starts the layer over on a machine of its own.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "install_state.h"
#include "fault/fault_rules.h"
#include "machine.h"
#include "memory.h"
#include "os2.h"
#include "run_util.h"
#include "screen/catalogue.h"
#include "screen/frame.h"
#include "startup.h"
#include "state.h"
#include "vio/vio_headless.h"
#include "testing/vio_testing.h"

class ConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        machine_ = std::make_unique<TestMachine>(machine_args());
        prepare(*machine_);
        setenv("OS2_MACHINE", machine_->dir().c_str(), 1);
        setenv("OS2_PROGRAM", "C:\\INSTALL.EXE", 1);
        setenv("OS2_CWD", "C:\\", 1);
        unsetenv("OS2_FAULTS");
        ASSERT_TRUE(test_install_state());
    }
    void TearDown() override { machine_.reset(); }

    virtual std::string machine_args() { return ""; }
    virtual void prepare(TestMachine&) {}

    /* Takes over a headless screen of rows x 80 with the keys of script. */
    void start_screen(const std::string& script, int rows = 25) {
        vio_test_start(rows, 80);
        std::string err;
        ASSERT_TRUE(vio_test_keys(script, &err)) << err;
        ASSERT_TRUE(test_take_screen());
    }

    /* Fault rules for the calls that follow. */
    static void faults(const char* rules) {
        setenv("OS2_FAULTS", rules, 1);
        os2::fault_reload();
    }

    /* The user profile as os2vm profile --json shows it. */
    std::string profile_json() {
        RunResult r =
            run_program({OS2VM_BIN, "profile", machine_->dir(), "--json"}, {}, "", machine_->dir());
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out;
    }

    std::unique_ptr<TestMachine> machine_;
};
