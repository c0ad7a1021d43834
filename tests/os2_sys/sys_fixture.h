/*
 * The machine the in-process tests run on: made in a fresh temporary
 * folder before the first test (the layer loads it once per process),
 * with helpers to put files on its drives and to run a program and
 * collect what it prints.
 */
#pragma once

#include <string>
#include <vector>

/* The machine folder of this test process. */
const std::string& sys_machine_dir();

/* Writes a file below the machine folder (relative path, "/" separated). */
void sys_put_file(const std::string& rel, const std::string& data);

/* A fresh empty temporary folder (removed by the caller or left in /tmp). */
std::string sys_temp_dir(const char* tag);

/* Result of a child program. */
struct RunResult {
    int status = -1; /* exit code, or 128 + signal */
    std::string out;
    std::string err;
};

/* Runs argv (no shell) with extra environment entries NAME=VALUE (an entry
 * "NAME" alone removes the variable). */
RunResult sys_run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

/* The whole content of a host file ("" when missing). */
std::string sys_read_file(const std::string& path);
