/*
 * Runs of the configuration steps in the child process config_step on a
 * machine made for the test, and the files of its boot drive's root.
 */
#pragma once

#include <string>
#include <vector>

#include "run_util.h"

/* One run of config_step with args, the key script keys and the fault rules faults. */
RunResult run_step(const TestMachine& machine, const std::vector<std::string>& args,
                   const std::string& keys, const std::string& faults = "");

/* The names (upper case) and bytes of every file in the root of drive C:. */
std::vector<std::pair<std::string, std::string>> root_files(const TestMachine& machine);
