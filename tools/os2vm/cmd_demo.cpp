/*
 * os2vm demo DIR: the demo machine, ready for the installer. DIR/machine is
 * an OS/2 2.1 machine whose boot drive C: holds CONFIG.SYS, a STARTUP.CMD
 * and a user profile; DIR/disks holds both products' 1.44 MB disk sets,
 * made by the mkdisks beside this os2vm; the Kryx set is in drive A:'s
 * changer with its first disk in the drive. DIR must not exist yet (or be
 * empty); when a step fails, nothing of the demo is left. Made in a
 * terminal of 24 rows (the default of many terminal windows), the machine
 * has 24 rows, which the installer's screens fit, so that it runs there.
 */
#include "commands.h"
#include "new_machine.h"
#include "tool_home.h"

#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const int KRYX_DISKS = 5;

/* The commands the machine runs at every start, as the demo shows them. */
const char STARTUP_CMD[] = "@ECHO OFF\r\nREM Commands run at every start of OS/2\r\n"
                           "START /MIN /N \"Clock\" PMCLOCK.EXE\r\n";

bool demo_fail(const std::string& what) {
    std::fprintf(stderr, "os2vm demo: %s\n", what.c_str());
    return false;
}

/* Writes a file under a temporary name and renames it into place. */
bool demo_write(const fs::path& path, const std::string& text) {
    fs::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            std::error_code ec;
            fs::remove(tmp, ec);
            return demo_fail("cannot write " + path.string());
        }
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return demo_fail("cannot write " + path.string() + ": " + ec.message());
    }
    return true;
}

/* Runs the mkdisks beside this os2vm for one product's set. */
bool demo_mkdisks(const std::string& product, const fs::path& disks) {
    std::string home = tool_program_dir();
    if (home.empty())
        return demo_fail("cannot tell the folder of os2vm, where mkdisks must be");
    std::string mkdisks = home + "/mkdisks";
    std::string out = disks.string();
    std::vector<std::string> words = {mkdisks, "--product", product, "--format",
                                      "1.44",  "--out",     out};
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, mkdisks.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0)
        return demo_fail("cannot start " + mkdisks + ": " + std::strerror(rc));
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return demo_fail("lost " + mkdisks + ": " + std::strerror(errno));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return demo_fail("mkdisks could not make the " + product + " set");
    return true;
}

/* os2vm insert MACHINE A: DISK, as a user would type it. */
bool demo_insert(const fs::path& machine, const fs::path& disk) {
    std::string m = machine.string(), drive = "A:", d = disk.string();
    char* argv[] = {m.data(), drive.data(), d.data(), nullptr};
    return cmd_insert(3, argv) == 0;
}

/* The rows of the terminal on standard output or input (0 when neither is one). */
int demo_terminal_rows() {
    for (int fd : {STDOUT_FILENO, STDIN_FILENO}) {
        struct winsize ws = {};
        if (isatty(fd) && ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0)
            return ws.ws_row;
    }
    return 0;
}

bool demo_make(const fs::path& dir) {
    fs::path machine = dir / "machine", disks = dir / "disks";
    NewMachine m;
    m.version_minor = 10; /* OS/2 2.1 */
    if (demo_terminal_rows() == 24)
        m.rows = 24;
    std::string err;
    if (!new_machine_write(machine.string(), m, err))
        return demo_fail(err);
    if (!demo_write(machine / "drives" / "C" / "STARTUP.CMD", STARTUP_CMD))
        return false;
    if (!demo_mkdisks("kryx", disks) || !demo_mkdisks("vtl", disks))
        return false;
    /* Every Kryx disk into the changer in order, then the first into the drive. */
    for (int i = 1; i <= KRYX_DISKS; i++)
        if (!demo_insert(machine, disks / ("kryx-" + std::to_string(i))))
            return false;
    return demo_insert(machine, disks / "kryx-1");
}

} // namespace

/* os2vm demo DIR */
int cmd_demo(int argc, char** argv) {
    if (argc != 1 || argv[0][0] == '-') {
        std::fprintf(stderr, "os2vm demo: %s\nusage: os2vm demo DIR\n",
                     argc == 0 ? "the folder DIR is missing" : "give one folder DIR");
        return 2;
    }
    std::error_code ec;
    fs::path dir = fs::path(tool_clean_path(argv[0]));
    if (fs::exists(dir, ec) && !(fs::is_directory(dir, ec) && fs::is_empty(dir, ec))) {
        std::fprintf(stderr, "os2vm demo: %s already exists and is not an empty folder\n",
                     dir.c_str());
        return 1;
    }
    bool made_dir = !fs::exists(dir, ec);
    if (!demo_make(dir)) {
        /* Nothing of a half-made demo stays: the folder goes, or is empty again. */
        if (made_dir) {
            fs::remove_all(dir, ec);
        } else {
            for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
                fs::remove_all(e.path(), ec);
        }
        return 1;
    }
    std::printf("demo: machine %s, disk sets in %s\n", (dir / "machine").c_str(),
                (dir / "disks").c_str());
    std::printf("demo: start the installer with\n"
                "  os2vm run %s --changes --cwd 'A:\\' 'A:\\INSTALL.EXE'\n"
                "demo: Ctrl+F4 puts the next disk of the set into drive A:\n",
                (dir / "machine").c_str());
    return 0;
}
