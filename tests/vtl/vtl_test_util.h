/*
 * Helpers of the launcher tests: a fresh temporary folder per test, whole
 * file reads and writes, and running a program with a chosen argument
 * vector, environment and current folder.
 */
#pragma once

#include "host_files.h"

#include <string>
#include <utility>
#include <vector>

/* What a finished program left. */
struct RunResult {
    int exit_code = -1; /* -1 when it did not end normally */
    std::string out;
    std::string err;
};

/*
 * Run file with argv (argv[0] included) in folder cwd; the environment is
 * ours without KV2CORE_LOG and the OS2_ variables (a machine of the caller's),
 * plus the given NAME=VALUE pairs.
 */
RunResult run_program(const std::string& file, const std::vector<std::string>& argv,
                      const std::vector<std::pair<std::string, std::string>>& env,
                      const std::string& cwd);

bool file_exists(const std::string& path);

/* Copy a file, keeping its permission bits. */
void copy_file(const std::string& from, const std::string& to);
