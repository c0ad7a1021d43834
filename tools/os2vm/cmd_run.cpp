/*
 * os2vm run: starts a program of the machine on the host. The OS/2 path
 * is resolved on the machine's drives, the interface variables
 * (OS2_MACHINE, OS2_PROGRAM, OS2_CWD) are set and the host file is
 * executed directly, never through a shell, with the words as its
 * arguments.
 */
#include "commands.h"
#include "host_path.h"

#include "machine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

/* True for "X:\..." (an OS/2 drive and directory). */
bool run_is_os2_dir(const std::string& p) {
    return p.size() >= 3 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) &&
           p[1] == ':' && (p[2] == '\\' || p[2] == '/');
}

} // namespace

/* os2vm run DIR [--cwd X:\PATH] X:\PATH\PROGRAM.EXE [WORDS...] */
int cmd_run(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: os2vm run DIR [--cwd X:\\PATH] X:\\PATH\\PROGRAM.EXE [WORDS...]\n");
        return 1;
    }
    std::string dir = argv[0];
    int i = 1;
    std::string cwd;
    if (std::strcmp(argv[i], "--cwd") == 0) {
        if (i + 1 >= argc) {
            std::fprintf(stderr, "os2vm run: --cwd needs a directory such as A:\\\n");
            return 1;
        }
        cwd = host_os2_form(argv[i + 1]);
        if (!run_is_os2_dir(cwd)) {
            std::fprintf(stderr,
                         "os2vm run: --cwd: '%s' is not a drive and directory such as A:\\\n",
                         argv[i + 1]);
            return 1;
        }
        i += 2;
    }
    if (i >= argc) {
        std::fprintf(stderr, "os2vm run: no program given\n");
        return 1;
    }
    os2::MachineConfig cfg;
    std::string err;
    if (!os2::machine_load(dir, cfg, err)) {
        std::fprintf(stderr, "os2vm run: %s\n", err.c_str());
        return 1;
    }
    std::string program = host_os2_form(argv[i]);
    std::string host;
    if (!host_path_of(cfg, program, host, err)) {
        std::fprintf(stderr, "os2vm run: %s\n", err.c_str());
        return 1;
    }
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(host.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "os2vm run: %s (%s) is not a program this host can run\n",
                     program.c_str(), host.c_str());
        return 1;
    }
    std::error_code ec;
    std::string machine_dir = std::filesystem::absolute(dir, ec).lexically_normal().string();
    setenv("OS2_MACHINE", machine_dir.c_str(), 1);
    setenv("OS2_PROGRAM", program.c_str(), 1);
    if (cwd.empty())
        unsetenv("OS2_CWD"); /* the layer starts in the program's directory */
    else
        setenv("OS2_CWD", cwd.c_str(), 1);
    std::vector<char*> args;
    args.push_back(program.data());
    for (int k = i + 1; k < argc; k++)
        args.push_back(argv[k]);
    args.push_back(nullptr);
    std::fflush(nullptr);
    execv(host.c_str(), args.data());
    int e = errno;
    if (e == ENOEXEC || e == EACCES)
        std::fprintf(stderr, "os2vm run: %s (%s) is not a program this host can run\n",
                     program.c_str(), host.c_str());
    else
        std::fprintf(stderr, "os2vm run: cannot start %s: %s\n", host.c_str(), std::strerror(e));
    return 1;
}
