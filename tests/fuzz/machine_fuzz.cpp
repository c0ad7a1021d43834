/*
 * libFuzzer target for the machine folder reader: each input becomes
 * machine.toml of a scratch machine (with drives/C and disks/d1 folders to
 * name). Reading it must either succeed or give one "FILE:LINE: KEY: what"
 * message; a file that reads is written back (as os2vm insert and eject
 * do) and read again, which must give the same settings.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "host_files.h"
#include "machine.h"

namespace {

std::string fuzz_dir; /* the machine folder */

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_dir = make_temp_dir("machine-fuzz");
    for (const char* sub : {"/drives", "/drives/C", "/disks", "/disks/d1"})
        if (mkdir((fuzz_dir + sub).c_str(), 0755) != 0)
            abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192)
        return 0;
    std::string file = fuzz_dir + "/machine.toml";
    FILE* f = fopen(file.c_str(), "wb");
    if (f == nullptr)
        abort();
    if (size > 0 && fwrite(data, 1, size, f) != size)
        abort();
    fclose(f);

    os2::MachineConfig cfg;
    std::string err;
    if (!os2::machine_load(fuzz_dir, cfg, err)) {
        /* A failure names the file, a line and a key. */
        if (err.compare(0, file.size() + 1, file + ":") != 0 ||
            err.find(": ", file.size()) == std::string::npos)
            abort();
        return 0;
    }
    if (!os2::machine_save(cfg, err))
        abort();
    std::string first = read_file(file);
    os2::MachineConfig again;
    if (!os2::machine_load(fuzz_dir, again, err)) {
        fprintf(stderr, "machine_fuzz: the file written back does not read: %s\n", err.c_str());
        abort();
    }
    if (!os2::machine_save(again, err) || read_file(file) != first) {
        fprintf(stderr, "machine_fuzz: the settings changed on the way through the file\n");
        abort();
    }
    return 0;
}
