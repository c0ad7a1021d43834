/* Running a test program with its own environment and reading what it left. */
#pragma once

#include "host_files.h"
#include "vio/keys_ended.h" /* EXIT_KEYS_ENDED */

#include <string>
#include <utility>
#include <vector>

struct RunResult {
    int exit_code = -1; /* -1 when killed by a signal */
    int signal = 0;
    std::string out;
    std::string err;
};

/* A fresh temporary folder that is a machine of the default settings and no
 * drives (machine.toml holds only [system]), for the probe programs. */
struct ProbeMachine : TempDir {
    ProbeMachine() { write_file(path + "/machine.toml", "[system]\n"); }
};

/* In a child process: sets env (NAME, VALUE) and becomes argv; exit code
 * 127 when argv cannot be run. */
[[noreturn]] void exec_with_env(const std::vector<std::string>& argv,
                                const std::vector<std::pair<std::string, std::string>>& env);

/* Runs argv with the environment plus env (NAME, VALUE), stdin from /dev/null. */
RunResult run_program(const std::vector<std::string>& argv,
                      const std::vector<std::pair<std::string, std::string>>& env,
                      const std::string& workdir);
