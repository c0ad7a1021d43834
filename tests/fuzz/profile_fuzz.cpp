/*
 * libFuzzer target for the profile reader: each input is decoded as a
 * user profile; one that decodes is written again and must read back the
 * same, one that does not must say why. The input is then the OS2.INI of
 * a scratch machine: the shell calls read it, and a damaged one is never
 * rewritten by a call that would change it.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "fuzz_machine.h"
#include "os2.h"
#include "pm/profile_file.h"

namespace {

std::string fuzz_ini; /* host path of C:\OS2\OS2.INI */

/* Writes a host file or ends the run. */
void fuzz_write(const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string m = make_temp_dir("profile-fuzz");
    fuzz_machine(m, 4194304);
    if (mkdir((m + "/drives/C/OS2").c_str(), 0755) != 0)
        std::abort();
    fuzz_ini = m + "/drives/C/OS2/OS2.INI";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    os2::Profile p;
    std::string err;
    bool whole = os2::profile_decode(data, size, p, err);
    if (whole) {
        std::string again = os2::profile_encode(p);
        os2::Profile q;
        if (!os2::profile_decode((const uint8_t*)again.data(), again.size(), q, err) ||
            os2::profile_encode(q) != again)
            std::abort();
    } else if (err.empty()) {
        std::abort();
    }

    fuzz_write(fuzz_ini, data, size);
    HAB hab = WinInitialize(0);
    USHORT total = 0;
    PROGRAMENTRY entries[4];
    BOOL16 listed = WinQueryProgramTitles(hab, SGH_ROOT, entries, sizeof entries, &total);
    if ((listed != 0) != whole)
        std::abort();
    HPROGRAM group = WinCreateGroup(hab, "Fuzz", SHE_VISIBLE, 0, 0);
    if (!whole && (group != 0 || read_file(fuzz_ini) != std::string((const char*)data, size)))
        std::abort();
    WinTerminate(hab);
    return 0;
}
