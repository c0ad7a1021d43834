/* The host file behind an OS/2 path of a machine (os2vm run). */
#include "host_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <vector>

namespace {

/* The entry of a host folder whose name equals name without regard to ASCII case. */
bool host_find_entry(const std::string& dir, const std::string& name, std::string& found) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return false;
    bool ok = false;
    // Folder order decides when two host names differ only in case: the first one listed wins.
    while (struct dirent* e = readdir(d)) {
        std::string n = e->d_name;
        // Equal lengths let the loop below index name with the positions of n. The dot test also
        // drops the "." and ".." entries.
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
            // The caller gets the host's own spelling, which a case-sensitive file system needs to
            // open the file.
            found = n;
            ok = true;
            break;
        }
    }
    closedir(d);
    return ok;
}

} // namespace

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
    *on_image = false;
    std::string p = host_os2_form(os2path);
    // Four characters are the least that name something below the root, so "C:\" alone is refused.
    // The letter check also keeps the index into cfg.drives between 0 and 25.
    if (p.size() < 4 || p[0] < 'A' || p[0] > 'Z' || p[1] != ':' || p[2] != '\\') {
        err = "'" + os2path + "' is not a full OS/2 path such as C:\\DIR\\PROGRAM.EXE";
        return false;
    }
    const os2::DriveConfig& drive = cfg.drives[p[0] - 'A'];
    std::string root;
    switch (drive.kind) {
    case os2::DriveKind::None:
        err = std::string("the machine has no drive ") + p[0] + ":";
        return false;
    case os2::DriveKind::Floppy: {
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
        // Anything but a folder counts as a disk image. The answer is given before the names are
        // looked at, so true does not mean the file exists on the image.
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
        // ".." is resolved on the text alone, before any host lookup: "C:\A\..\B" leaves just B,
        // even if A does not exist, and at the root it does nothing.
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
        // Each name is looked up in the folder found so far; a plain file in the middle of the
        // path cannot be opened as a folder and ends here too.
        if (!host_find_entry(path, part, found)) {
            err = "'" + p + "' does not exist on the machine";
            return false;
        }
        path += "/" + found;
    }
    /* A link must not lead the program out of its drive. */
    char* real_root = realpath(root.c_str(), nullptr);
    char* real_path = realpath(path.c_str(), nullptr);
    // Both sides are resolved because the root may itself be reached through a link. The added "/"
    // keeps a sibling such as "/m/C2" from passing as part of "/m/C"; a path that reduces to the
    // root itself is refused as well.
    bool inside = real_root != nullptr && real_path != nullptr &&
                  std::string(real_path).rfind(std::string(real_root) + "/", 0) == 0;
    std::free(real_root);
    std::free(real_path);
    if (!inside) {
        err = "'" + p + "' leads out of its drive";
        return false;
    }
    host = path;
    return true;
}
