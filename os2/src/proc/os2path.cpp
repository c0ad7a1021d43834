/*
 * OS/2 paths for the process area's own lookups, answered by the file
 * system's resolver and volumes (fs/fs_state.h) without the call hooks.
 */
#include "proc/os2path.h"

#include "fs/fs_state.h"

#include <memory>

/* dir and name joined by one backslash. */
std::string os2path_join(const std::string& dir, const std::string& name) {
    if (dir.empty())
        return name;
    char last = dir.back();
    if (last == '\\' || last == '/' || (dir.size() == 2 && last == ':'))
        return dir + name;
    return dir + "\\" + name;
}

/* The full form "X:\A\B" of path; "" for a path that is not valid. */
std::string os2path_full(const std::string& path) {
    os2::FsPath p;
    if (os2::fs_resolve(path.c_str(), p) != 0)
        return std::string();
    return p.full;
}

/* True when path names an existing file (not a directory). */
bool os2path_is_file(const std::string& path) {
    os2::FsPath p;
    std::shared_ptr<os2::Volume> vol;
    os2::VolEntry e;
    if (os2::fs_resolve(path.c_str(), p) != 0 || p.path.empty() ||
        os2::fs_volume(p.drive, vol) != 0 || vol->look(p.path, e) != 0)
        return false;
    return !e.is_dir();
}

/* The whole content of a file (at most max bytes); false when it cannot be read. */
bool os2path_read(const std::string& path, std::string& out, size_t max) {
    os2::FsPath p;
    std::shared_ptr<os2::Volume> vol;
    std::unique_ptr<os2::VolFile> file;
    if (os2::fs_resolve(path.c_str(), p) != 0 || p.path.empty() ||
        os2::fs_volume(p.drive, vol) != 0 || vol->open(p.path, false, file) != 0)
        return false;
    char buf[8192];
    uint64_t off = 0;
    while (out.size() < max) {
        uint32_t got = 0;
        if (file->read(off, buf, sizeof buf, &got) != 0)
            return false;
        if (got == 0)
            break;
        out.append(buf, got);
        off += got;
    }
    return true;
}
