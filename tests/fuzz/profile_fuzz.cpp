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

#include "host_files.h"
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

/* A whole host file. */
std::string fuzz_read(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        out.append(buf, n);
    std::fclose(f);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string m = make_temp_dir("profile-fuzz");
    if (mkdir((m + "/drives").c_str(), 0755) != 0 || mkdir((m + "/drives/C").c_str(), 0755) != 0 ||
        mkdir((m + "/drives/C/OS2").c_str(), 0755) != 0)
        std::abort();
    const char toml[] = "[system]\nboot = \"C\"\n\n[drive.C]\nkind = \"fixed\"\nroot = "
                        "\"drives/C\"\ncapacity = 4194304\ncluster = 512\n";
    fuzz_write(m + "/machine.toml", toml, sizeof toml - 1);
    fuzz_ini = m + "/drives/C/OS2/OS2.INI";
    setenv("OS2_MACHINE", m.c_str(), 1);
    setenv("OS2_CWD", "C:\\", 1);
    setenv("OS2_KEYS", "/dev/null", 1);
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
    if (!whole && (group != 0 || fuzz_read(fuzz_ini) != std::string((const char*)data, size)))
        std::abort();
    WinTerminate(hab);
    return 0;
}
