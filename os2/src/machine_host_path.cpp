/*
 * The host file or folder behind an OS/2 path of a machine: the drive's
 * folder (a fixed or remote drive's root, or the disk folder in a floppy
 * drive), then each name matched without regard to ASCII case. Names
 * beginning with "." are the layer's own and never match, and ".." never
 * leaves the drive's root, as for programs on the machine. Used by os2vm
 * run and by DosStartSession, which start a program in a host folder of
 * the machine.
 */
#include "machine.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace os2 {

namespace {

/* The entry of a host folder whose name equals name without regard to ASCII case. */
bool host_find_entry(const std::string& dir, const std::string& name, std::string& found) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return false;
    bool ok = false;
    while (struct dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.empty() || n[0] == '.' || n.size() != name.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < n.size() && same; i++) {
            char a = n[i], b = name[i];
            if (a >= 'a' && a <= 'z')
                a = static_cast<char>(a - 32);
            if (b >= 'a' && b <= 'z')
                b = static_cast<char>(b - 32);
            same = a == b;
        }
        if (same) {
            found = n;
            ok = true;
            break;
        }
    }
    closedir(d);
    return ok;
}

} // namespace

/* The host path of an OS/2 path "X:\DIR\NAME" (drive letter in capitals, "\" only). */
bool machine_host_path(const MachineConfig& cfg, const std::string& os2path, std::string& host,
                       bool* on_image, std::string& err) {
    *on_image = false;
    const std::string& p = os2path;
    if (p.size() < 3 || p[0] < 'A' || p[0] > 'Z' || p[1] != ':' || p[2] != '\\') {
        err = "'" + os2path + "' is not a full OS/2 path such as C:\\DIR\\PROGRAM.EXE";
        return false;
    }
    const DriveConfig& drive = cfg.drives[p[0] - 'A'];
    std::string root;
    switch (drive.kind) {
    case DriveKind::None:
        err = std::string("the machine has no drive ") + p[0] + ":";
        return false;
    case DriveKind::Floppy: {
        if (drive.inserted < 0 || drive.inserted >= static_cast<int>(drive.disks.size())) {
            err = std::string("drive ") + p[0] + ": has no disk in it";
            return false;
        }
        root = drive.disks[drive.inserted];
        struct stat st;
        if (stat(root.c_str(), &st) != 0) {
            err = std::string("the disk in drive ") + p[0] + ": (" + root + ") is missing";
            return false;
        }
        if (!S_ISDIR(st.st_mode)) {
            *on_image = true;
            host.clear();
            return true;
        }
        break;
    }
    default:
        root = drive.root;
        break;
    }
    std::vector<std::string> parts;
    size_t start = 3;
    while (start <= p.size()) {
        size_t end = p.find('\\', start);
        if (end == std::string::npos)
            end = p.size();
        std::string part = p.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string path = root;
    for (const std::string& part : parts) {
        std::string found;
        if (!host_find_entry(path, part, found)) {
            err = "'" + p + "' does not exist on the machine";
            return false;
        }
        path += "/" + found;
    }
    /* A link must not lead the program out of its drive. */
    char* real_root = realpath(root.c_str(), nullptr);
    char* real_path = realpath(path.c_str(), nullptr);
    bool inside = real_root != nullptr && real_path != nullptr &&
                  (std::strcmp(real_path, real_root) == 0 ||
                   std::string(real_path).rfind(std::string(real_root) + "/", 0) == 0);
    std::free(real_root);
    std::free(real_path);
    if (!inside) {
        err = "'" + p + "' leads out of its drive";
        return false;
    }
    host = path;
    return true;
}

/* The host folder to start a program in (see machine.h). */
std::string machine_host_workdir(const MachineConfig& cfg, const std::string& dir) {
    std::string host, err;
    bool on_image = false;
    struct stat st;
    if (machine_host_path(cfg, dir, host, &on_image, err) && !on_image &&
        stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return host;
    }
    if (cfg.boot >= 'A' && cfg.boot <= 'Z') {
        const DriveConfig& boot = cfg.drives[cfg.boot - 'A'];
        if ((boot.kind == DriveKind::Fixed || boot.kind == DriveKind::Remote) &&
            stat(boot.root.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            return boot.root;
        }
    }
    return cfg.dir;
}

} // namespace os2
