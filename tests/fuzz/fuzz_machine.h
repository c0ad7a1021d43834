/*
 * The machine the fuzz targets that call into the layer run on: one fixed
 * drive C: in a machine folder, made the process's machine with its keys
 * from an empty script. The folder goes when the target ends (host_files.h).
 */
#pragma once

#include "host_files.h"

#include <cstdlib>
#include <filesystem>
#include <string>

/* Makes machine folder `dir` with drive C: of `capacity` bytes (its host folder dir/drives/C)
 * and the current directory `cwd`; ends the run when it cannot. */
inline void fuzz_machine(const std::string& dir, unsigned long capacity, const char* cwd = "C:\\") {
    std::error_code ec;
    std::filesystem::create_directories(dir + "/drives/C", ec);
    if (ec)
        std::abort();
    write_file(dir + "/machine.toml",
               "[system]\nboot = \"C\"\n\n[drive.C]\nkind = \"fixed\"\nroot = \"drives/C\"\n"
               "capacity = " +
                   std::to_string(capacity) + "\ncluster = 512\n");
    if (read_file(dir + "/machine.toml").empty())
        std::abort();
    setenv("OS2_MACHINE", dir.c_str(), 1);
    setenv("OS2_CWD", cwd, 1);
    setenv("OS2_KEYS", "/dev/null", 1);
}
