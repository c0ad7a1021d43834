/* The host file behind an OS/2 path of a machine (os2vm run). */
#include "host_path.h"

/* The OS/2 path in its usual form. */
std::string host_os2_form(const std::string& os2path) {
    std::string p = os2path;
    for (char& c : p)
        if (c == '/')
            c = '\\';
    // Only the drive letter is folded; the names keep their case, so "c:/os2/Cmd.exe" becomes
    // "C:\os2\Cmd.exe".
    if (!p.empty() && p[0] >= 'a' && p[0] <= 'z')
        p[0] = static_cast<char>(p[0] - 32);
    return p;
}

/* The host path of an OS/2 path "X:\DIR\NAME". */
bool host_path_of(const os2::MachineConfig& cfg, const std::string& os2path, std::string& host,
                  bool* on_image, std::string& err) {
    return os2::machine_host_path(cfg, host_os2_form(os2path), host, on_image, err);
}
