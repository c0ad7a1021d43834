/*
 * The test machine and the helpers of sys_fixture.h, and the test main:
 * the machine is made before any test so the layer loads it at its first
 * call.
 */
#include "sys_fixture.h"
#include "host_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Empty until main fills it in, before any test runs. Used earlier, sys_put_file would write
// relative to the current directory.
std::string machine_dir;

// Tests depend on these values: country 49, code pages 850 and 437, and one floppy drive. In the
// raw string the doubled backslashes reach the file as they are, and TOML reads each pair as one.
const char* SYS_MACHINE_TOML = R"(
[system]
version = "20.00"
boot = "C"
country = 49
codepages = [850, 437]
display = "VGA"
rows = 25
cols = 80
modules = ["KV2CORE", "pmshapi.dll"]

[env]
PATH = "C:\\OS2;C:\\BIN;C:\\TOOLS"
DPATH = "C:\\OS2\\SYSTEM;C:\\OS2"
Mixed = "yes"
EMPTY = ""

[drive.C]
kind = "fixed"
root = "drives/C"
capacity = 209715200
cluster = 2048

[drive.D]
kind = "fixed"
root = "drives/D"
capacity = 10485760
cluster = 2048

[drive.A]
kind = "floppy"
capacity = 1457664
disks = []
inserted = -1
)";

/* Reads all of a file descriptor. */
std::string slurp(int fd) {
    std::string out;
    char buf[4096];
    ssize_t n;
    // Ends at 0, once every write end of the pipe is closed, or at an error, keeping what has
    // arrived so far.
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    close(fd);
    return out;
}

} // namespace

const std::string& sys_machine_dir() {
    return machine_dir;
}

void sys_put_file(const std::string& rel, const std::string& data) {
    // rel must not begin with "/": joining an absolute path would drop the machine folder.
    fs::path p = fs::path(machine_dir) / rel;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << data;
}

std::string sys_temp_dir(const char* tag) {
    return make_temp_dir((std::string("os2sys-") + tag).c_str());
}

std::string sys_read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

RunResult sys_run(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
        std::abort();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        for (const std::string& e : env) {
            // Split at the first "=" only, so OS2_FAULTS=DosAllocSeg:2=8 sets OS2_FAULTS to
            // DosAllocSeg:2=8.
            size_t eq = e.find('=');
            if (eq == std::string::npos)
                unsetenv(e.c_str());
            else
                setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when execv fails. _exit leaves out the exit handlers and the buffered
        // output inherited from the test process.
        _exit(127);
    }
    // The parent must drop its write ends, or slurp would wait for an end of file that never
    // comes.
    close(out_pipe[1]);
    close(err_pipe[1]);
    RunResult r;
    /* Small outputs: read stderr after stdout is closed. */
    r.out = slurp(out_pipe[0]);
    r.err = slurp(err_pipe[0]);
    int status = 0;
    // Waits only after both pipes are drained, since a child blocked on a full pipe would never
    // exit.
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    machine_dir = sys_temp_dir("machine");
    fs::create_directories(fs::path(machine_dir) / "drives/C");
    fs::create_directories(fs::path(machine_dir) / "drives/D");
    sys_put_file("machine.toml", SYS_MACHINE_TOML);
    setenv("OS2_MACHINE", machine_dir.c_str(), 1);
    setenv("OS2_PROGRAM", "C:\\APPS\\TEST.EXE", 1);
    setenv("OS2_CWD", "C:\\", 1);
    // Faults or a trace set in the caller's shell would otherwise reach the tests and, by
    // inheritance, each probe.
    unsetenv("OS2_FAULTS");
    unsetenv("OS2_TRACE");
    int rc = RUN_ALL_TESTS();
    std::error_code ec;
    // The error_code form does not throw, so a failed cleanup leaves the test result as it is.
    fs::remove_all(machine_dir, ec);
    return rc;
}
