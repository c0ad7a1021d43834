/*
 * libFuzzer target for the country-driver reader: each input is written
 * as a .BDL file on a scratch machine and its description read. Whatever
 * the bytes, the reader returns 0 and leaves a terminated description of
 * fewer than DRIVER_DESC_SIZE bytes: either the file's own or its name.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "fuzz_machine.h"
#include "config/country.h"
#include "os2.h"
#include "state.h"

namespace {

std::string fuzz_file; /* host path of C:\T.BDL */

/* Writes a host file or ends the run. */
void fuzz_write(const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string m = make_temp_dir("country-fuzz");
    fuzz_machine(m, 1048576);
    fuzz_file = m + "/drives/C/T.BDL";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_write(fuzz_file, data, size);
    char description[DRIVER_DESC_SIZE];
    std::memset(description, 0x55, sizeof description);
    USHORT country = 0;
    if (read_driver_description("C:\\T.BDL", description, &country) != 0)
        std::abort();
    if (std::memchr(description, 0, sizeof description) == nullptr)
        std::abort();
    return 0;
}
