/*
 * The installer started in a terminal from the wrong directory: its
 * message, written while its screen held the terminal, is there after the
 * run, below the wait line, and the shell's prompt comes on a new line.
 */
#include "child_run.h"
#include "pty_screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(FailedStart, MessageStaysOnTheTerminalAfterTheRun) {
    ProbeMachine work;
    write_file((work / "stand-in"), "stand-in for the installer\n");
    RunResult set = run_program({MKDISKS_BIN, "--product", "kryx", "--format", "1.44", "--out",
                                 (work / "set"), "--installer", (work / "stand-in")},
                                {}, work.path);
    ASSERT_EQ(set.exit_code, 0) << set.err;
    std::string m = (work / "machine");
    ASSERT_EQ(run_program({OS2VM_BIN, "new", m}, {}, work.path).exit_code, 0);
    ASSERT_EQ(
        run_program({OS2VM_BIN, "insert", m, "A:", (work / "set/kryx-1")}, {}, work.path).exit_code,
        0);
    PtyScreen s = pty_screen_spawn({INSTALL_BIN},
                                   {{"TERM", "xterm-256color"},
                                    {"OS2_MACHINE", m},
                                    {"OS2_PROGRAM", "A:\\INSTALL.EXE"},
                                    {"OS2_CWD", "C:\\"}},
                                   25, 80);
    ASSERT_GT(s.child.pid, 0);
    /* All it wrote: the pty closes when the program has ended. */
    bool ended =
        pty_screen_until_closed(s, std::chrono::steady_clock::now() + std::chrono::seconds(60));
    if (!ended)
        kill(s.child.pid, SIGKILL);
    int st = pty_wait(s.child);
    close(s.child.fd);
    ASSERT_TRUE(ended && WIFEXITED(st)) << s.output;
    const std::string& out = s.output;
    EXPECT_EQ(WEXITSTATUS(st), 1);
    size_t off = out.rfind("\x1b[?1049l");
    ASSERT_NE(off, std::string::npos) << out;
    std::string after = out.substr(off);
    size_t msg = after.find("You must run Install from the directory:\r\nA:\\");
    EXPECT_NE(msg, std::string::npos) << after;
    /* "A:\" has no line end: the spaces after it take the prompt to the next line. */
    EXPECT_EQ(after.substr(after.size() - 82), "\\" + std::string(80, ' ') + "\r");
}

} // namespace
