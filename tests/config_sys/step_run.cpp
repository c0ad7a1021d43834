/* Runs of config_step; see step_run.h. */
#include "step_run.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

RunResult run_step(const TestMachine& machine, const std::vector<std::string>& args,
                   const std::string& keys, const std::string& faults) {
    std::vector<std::string> argv = {CONFIG_STEP};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = {"OS2_MACHINE=" + machine.dir()};
    // With no rules the child gets no OS2_FAULTS entry from here, rather than an empty one.
    if (!faults.empty())
        env.push_back("OS2_FAULTS=" + faults);
    /* A script with no keys still keeps the run headless. */
    return run_program(argv, env, keys.empty() ? "# no keys\n" : keys,
                       fs::path(machine.dir()).parent_path().string());
}

std::vector<std::pair<std::string, std::string>> root_files(const TestMachine& machine) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& e : fs::directory_iterator(machine.host("C:\\"))) {
        std::string name = e.path().filename().string();
        // Directories are skipped, and so are host files whose names begin with a dot.
        if (!e.is_regular_file() || name[0] == '.')
            continue;
        // Callers compare with upper-case literals such as "CONFIG.000", so the case of the host
        // name must not matter.
        std::transform(name.begin(), name.end(), name.begin(), ::toupper);
        files.emplace_back(name, read_file(e.path().string()));
    }
    // Directory iteration has no fixed order; sorting the pairs after the upper-casing orders them
    // by the names the callers see.
    std::sort(files.begin(), files.end());
    return files;
}
