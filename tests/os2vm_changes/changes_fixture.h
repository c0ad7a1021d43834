/*
 * What the os2vm run --changes tests share: host shell scripts that stand
 * in for programs changing a machine's drives, and the run itself.
 */
#pragma once

#include "run_util.h"

#include <sys/stat.h>

#include <string>
#include <vector>

/* Puts an executable shell script at C:\NAME of the machine; $d is its drive C:. */
inline void put_script(const TestMachine& m, const std::string& name, const std::string& body) {
    std::string host = m.host("C:\\" + name);
    write_file(host, "#!/bin/sh\nd=\"$OS2_MACHINE/drives/C\"\n" + body);
    chmod(host.c_str(), 0755);
}

/* os2vm run MACHINE OPTS... PROGRAM. */
inline RunResult run_changes(const TestMachine& m, const std::vector<std::string>& opts,
                             const std::string& program) {
    std::vector<std::string> argv = {OS2VM_BIN, "run", m.dir()};
    argv.insert(argv.end(), opts.begin(), opts.end());
    argv.push_back(program);
    return run_program(argv, {}, "", m.dir());
}
