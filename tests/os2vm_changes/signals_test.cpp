/*
 * Signals sent to os2vm run --changes from outside (kill, timeout, a
 * closed terminal): they go on to the program, os2vm waits for it, reports
 * and exits with the program's status. No program is left running without
 * os2vm, and a program on the terminal gives the terminal back.
 */
#include "child_run.h"
#include "pty_util.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

/* Waits up to limit_s seconds for pid to end; kills it (and fails) after that. */
int wait_bounded(pid_t pid, int limit_s) {
    int status = 0;
    for (int waited = 0; waited < limit_s * 100; waited++) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "os2vm did not end";
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return status;
}

/* Waits until the file exists (the program has started); false after 10 s. */
bool wait_for_file(const std::string& path) {
    for (int i = 0; i < 1000; i++) {
        if (std::filesystem::exists(path) && std::filesystem::file_size(path) > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

/* True while a process of that number exists. */
bool alive(pid_t pid) {
    return kill(pid, 0) == 0 || errno != ESRCH;
}

TEST(RunSignals, ASignalToOs2vmGoesToTheProgramWhoseStatusIsKept) {
    struct Case {
        int sig;
        const char* traps; /* the script's trap line */
        int code;          /* os2vm's exit code */
    } cases[] = {
        {SIGTERM, "trap 'exit 41' TERM", 41},
        {SIGHUP, "trap 'exit 42' HUP", 42},
        {SIGINT, "trap 'exit 43' INT", 43},
        {SIGTERM, "", 128 + SIGTERM}, /* a program that does not catch it ends by it */
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(strsignal(c.sig));
        ProbeMachine t;
        std::string dir = (t / "machine");
        RunResult made = run_program({OS2VM_BIN, "new", dir}, {}, t.path);
        ASSERT_EQ(made.exit_code, 0) << made.err;
        std::string script = dir + "/drives/C/WAIT.SH";
        write_file(script, std::string("#!/bin/sh\n") + c.traps +
                               "\n: > \"$OS2_MACHINE/drives/C/STARTED\"\n"
                               "echo $$ > \"$OS2_MACHINE/pid\"\n"
                               "while :; do sleep 0.02; done\n");
        chmod(script.c_str(), 0755);
        std::string out = (t / "out");
        pid_t os2vm = fork();
        ASSERT_GE(os2vm, 0);
        if (os2vm == 0) {
            int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            execl(OS2VM_BIN, "os2vm", "run", dir.c_str(), "--changes", "C:\\WAIT.SH", nullptr);
            _exit(127);
        }
        bool started = wait_for_file(dir + "/pid");
        EXPECT_TRUE(started);
        pid_t program = started ? std::stoi(read_file(dir + "/pid")) : 0;
        kill(os2vm, c.sig);
        int st = wait_bounded(os2vm, 20);
        EXPECT_TRUE(WIFEXITED(st)) << st;
        EXPECT_EQ(WEXITSTATUS(st), c.code);
        if (program > 0) {
            EXPECT_FALSE(alive(program)) << "the program runs on without os2vm";
            if (alive(program))
                kill(program, SIGKILL);
        }
        EXPECT_EQ(read_file(out), "\n+ C:\\STARTED 0\n1 created, 0 changed, 0 removed\n");
    }
}

/* The installer on a terminal, run through os2vm run --changes, ended by
 * SIGTERM to os2vm: the terminal is given back (alternate screen left,
 * echo and lines), os2vm exits with the installer's status, and nothing
 * holds the terminal afterwards. */
TEST(RunSignals, TheInstallerOnATerminalGivesItBack) {
    ProbeMachine t;
    std::string stand_in = (t / "stand-in");
    write_file(stand_in, "stand-in for the installer\n");
    RunResult set = run_program({MKDISKS_BIN, "--product", "kryx", "--format", "1.44", "--out",
                                 (t / "set"), "--installer", stand_in},
                                {}, t.path);
    ASSERT_EQ(set.exit_code, 0) << set.err;
    std::string disk = (t / "set/kryx-1");
    std::filesystem::copy_file(INSTALL_BIN, disk + "/INSTALL.EXE",
                               std::filesystem::copy_options::overwrite_existing);
    chmod((disk + "/INSTALL.EXE").c_str(), 0755);
    std::string dir = (t / "machine");
    ASSERT_EQ(run_program({OS2VM_BIN, "new", dir}, {}, t.path).exit_code, 0);
    ASSERT_EQ(run_program({OS2VM_BIN, "insert", dir, "A:", disk}, {}, t.path).exit_code, 0);

    const char* alt_on = "\x1b[?1049h";
    const char* alt_off = "\x1b[?1049l";
    PtyChild c = pty_spawn({OS2VM_BIN, "run", dir, "--changes", "--cwd", "A:\\", "A:\\INSTALL.EXE"},
                           {{"TERM", "xterm-256color"}}, 25, 80);
    std::string shown = pty_read(c, alt_on, 500, 20000);
    ASSERT_NE(shown.find(alt_on), std::string::npos) << shown;
    kill(c.pid, SIGTERM);
    /* Read what it sends while it ends (a full pty would stop it). */
    std::string rest;
    std::thread reader([&] { rest = pty_read(c, "", 20000, 20000); });
    int st = wait_bounded(c.pid, 20);
    reader.join();
    shown += rest;
    EXPECT_TRUE(WIFEXITED(st)) << st;
    EXPECT_EQ(WEXITSTATUS(st), 128 + SIGTERM) << "status " << st;
    size_t on = shown.rfind(alt_on), off = shown.rfind(alt_off);
    EXPECT_TRUE(off != std::string::npos && off > on);
    EXPECT_NE(shown.find("0 created, 0 changed, 0 removed"), std::string::npos);
    struct termios term {};
    ASSERT_EQ(tcgetattr(c.fd, &term), 0);
    EXPECT_TRUE(term.c_lflag & ECHO);
    EXPECT_TRUE(term.c_lflag & ICANON);
    /* Every process on the terminal has closed it: the master reads its end. */
    struct pollfd p = {c.fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1) << "a process still holds the terminal";
    char byte;
    EXPECT_LE(read(c.fd, &byte, 1), 0);
    close(c.fd);
}

} // namespace
