/*
 * The paths a run starts with, checked before main: $OS2_PROGRAM (the
 * program's OS/2 path) and $OS2_CWD must fit an OS/2 path of CCHMAXPATH
 * bytes with its NUL. A path that would be cut would start the program
 * somewhere else than asked, so the run stops with one line and exit code
 * 1. That OS2_CWD names an existing directory of the machine is checked
 * when the file system starts (fs_state.cpp), as that needs the machine.
 */
#include "os2.h"

#include "proc/program_name.h"
#include "proc/start_paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void bad_start_path(const char* var, const char* value, const char* what) {
    std::fprintf(stderr, "%s: %s=%s: %s\n", program_name().c_str(), var, value, what);
    std::fflush(stderr);
    std::_Exit(1);
}

bool check_start_paths() {
    if (const char* prog = std::getenv("OS2_PROGRAM")) {
        if (std::strlen(prog) >= CCHMAXPATH) {
            bad_start_path("OS2_PROGRAM", prog, "longer than an OS/2 path may be (259 bytes)");
        }
    }
    if (const char* cwd = std::getenv("OS2_CWD"); cwd != nullptr && *cwd) {
        if (std::strlen(cwd) >= CCHMAXPATH) {
            bad_start_path("OS2_CWD", cwd, "longer than an OS/2 path may be (259 bytes)");
        }
    }
    return true;
}

const bool start_paths_checked = check_start_paths();

} // namespace

bool os2_start_paths_checked() {
    return start_paths_checked;
}
