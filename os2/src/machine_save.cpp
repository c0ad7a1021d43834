/*
 * Writing machine.toml: the settings go through the TOML library's own
 * writer, which quotes and escapes every string, and a new file replaces
 * the old one only after it has been read back by the loader as the same
 * settings. So a setting the file cannot hold (text that is not UTF-8, a
 * size past the limits) fails the write instead of leaving a machine that
 * does not load.
 */
#include "machine.h"

#include "nls/codepage.h"

#include <toml++/toml.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os2 {

namespace {

/* The path to write into machine.toml: relative when it lies inside the
 * folder or beside it (in the folder that holds it), so that a machine
 * folder moved or copied with its disks runs the same. */
std::string relative_path(const std::string& dir, const std::string& p) {
    std::string prefix = dir + "/";
    if (p.compare(0, prefix.size(), prefix) == 0) {
        return p.substr(prefix.size());
    }
    if (p.empty() || p[0] != '/') {
        return p;
    }
    std::filesystem::path norm = std::filesystem::path(p).lexically_normal();
    std::filesystem::path folder(dir);
    std::filesystem::path inside = norm.lexically_relative(folder);
    if (!inside.empty() && *inside.begin() != "..") {
        return inside.string();
    }
    std::filesystem::path parent = folder.parent_path();
    if (parent.empty() || parent == folder.root_path()) {
        return p;
    }
    std::filesystem::path beside = norm.lexically_relative(parent);
    if (!beside.empty() && *beside.begin() != ".." && *beside.begin() != ".") {
        return "../" + beside.string();
    }
    return p;
}

const char* drive_kind_name(DriveKind k) {
    switch (k) {
    case DriveKind::Fixed:
        return "fixed";
    case DriveKind::Remote:
        return "remote";
    default:
        return "floppy";
    }
}

/* The [system] table. */
toml::table system_table(const MachineConfig& cfg) {
    char version[16];
    std::snprintf(version, sizeof version, "%02d.%02d", cfg.version_major, cfg.version_minor);
    toml::array codepages;
    for (int cp : cfg.codepages) {
        codepages.push_back(cp);
    }
    toml::array modules;
    for (const std::string& m : cfg.modules) {
        modules.push_back(m);
    }
    return toml::table{
        {"version", std::string(version)},
        {"boot", std::string(1, cfg.boot)},
        {"country", cfg.country},
        {"codepages", codepages},
        {"display", cfg.display},
        {"rows", cfg.rows},
        {"cols", cfg.cols},
        {"modules", modules},
    };
}

/* One [drive.X] table. */
toml::table drive_table(const MachineConfig& cfg, const DriveConfig& d) {
    toml::table t{
        {"kind", std::string(drive_kind_name(d.kind))},
        {"capacity", static_cast<int64_t>(d.capacity)},
        {"cluster", static_cast<int64_t>(d.cluster)},
    };
    if (!d.root.empty()) {
        t.insert("root", relative_path(cfg.dir, d.root));
    }
    if (d.kind == DriveKind::Floppy) {
        toml::array disks;
        for (const std::string& p : d.disks) {
            disks.push_back(relative_path(cfg.dir, p));
        }
        t.insert("disks", disks);
        t.insert("inserted", d.inserted);
        if (!d.writable.empty()) {
            toml::array writable;
            for (const std::string& p : d.writable) {
                writable.push_back(relative_path(cfg.dir, p));
            }
            t.insert("writable", writable);
        }
    }
    return t;
}

/* The first setting that is not UTF-8 text, "" when all are. A TOML file
 * holds only UTF-8, and the library would write other bytes as different
 * characters. */
std::string first_non_utf8(const MachineConfig& cfg) {
    if (!utf8_valid(cfg.display)) {
        return "system.display";
    }
    for (const std::string& m : cfg.modules) {
        if (!utf8_valid(m)) {
            return "system.modules";
        }
    }
    for (const auto& [k, v] : cfg.env) {
        if (!utf8_valid(k) || !utf8_valid(v)) {
            return "env";
        }
    }
    for (int i = 0; i < MACHINE_DRIVES; i++) {
        std::string key = std::string("drive.") + static_cast<char>('A' + i);
        const DriveConfig& d = cfg.drives[i];
        if (!utf8_valid(relative_path(cfg.dir, d.root))) {
            return key + ".root";
        }
        for (const std::string& p : d.disks) {
            if (!utf8_valid(relative_path(cfg.dir, p))) {
                return key + ".disks";
            }
        }
    }
    return "";
}

/* Writes text to a new file of a unique name beside path (two writers
 * never share one) and flushes it to the disk; its name in tmp, or false
 * with err and nothing left. The file gets machine.toml's permissions. */
bool write_temporary(const std::string& path, const std::string& text, std::string& tmp,
                     std::string& err) {
    std::string slash = path.substr(0, path.rfind('/') + 1);
    std::vector<char> name(slash.begin(), slash.end());
    const char tail[] = ".machine.toml.XXXXXX";
    name.insert(name.end(), tail, tail + sizeof tail);
    int fd = mkstemp(name.data());
    if (fd < 0) {
        err = slash + ".machine.toml.XXXXXX: " + std::strerror(errno);
        return false;
    }
    tmp = name.data();
    struct stat st;
    mode_t mode = 0644;
    if (::stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(022);
        umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = fchmod(fd, mode) == 0;
    size_t done = 0;
    while (ok && done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    ok = ok && fsync(fd) == 0;
    int e = errno;
    ok = (close(fd) == 0) && ok;
    if (!ok) {
        err = tmp + ": " + std::strerror(e != 0 ? e : errno);
        std::remove(tmp.c_str());
    }
    return ok;
}

/* Holds an exclusive lock of the machine folder while it lives. */
class FolderLock {
  public:
    FolderLock(const std::string& dir, std::string& err) {
        fd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) {
            err = dir + ": " + std::strerror(errno);
            return;
        }
        int rc;
        while ((rc = flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            err = dir + ": cannot be locked (" + std::strerror(errno) + ")";
            close(fd_);
            fd_ = -1;
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

/* Basic strings in double quotes, characters past ASCII as they are. */
constexpr toml::format_flags WRITE_FLAGS = toml::format_flags::allow_unicode_strings;

} // namespace

/* machine.toml's text: [system], [env], then the drives, each part made
 * by the TOML library. A TOML table keeps its keys sorted, but the
 * environment is in the order the file gives, so [env] is written one
 * variable at a time. */
std::string machine_toml_text(const MachineConfig& cfg) {
    std::ostringstream out;
    out << toml::toml_formatter(toml::table{{"system", system_table(cfg)}}, WRITE_FLAGS)
        << "\n\n[env]\n";
    for (const auto& [k, v] : cfg.env) {
        out << toml::toml_formatter(toml::table{{k, v}}, WRITE_FLAGS) << "\n";
    }
    toml::table drives;
    for (int i = 0; i < MACHINE_DRIVES; i++) {
        if (cfg.drives[i].kind != DriveKind::None) {
            drives.insert(std::string(1, static_cast<char>('A' + i)),
                          drive_table(cfg, cfg.drives[i]));
        }
    }
    if (!drives.empty()) {
        out << "\n" << toml::toml_formatter(toml::table{{"drive", drives}}, WRITE_FLAGS) << "\n";
    }
    return out.str();
}

namespace {

/* machine_save with the folder's lock already held. */
bool save_locked(const MachineConfig& cfg, std::string& err) {
    std::string bad = first_non_utf8(cfg);
    if (!bad.empty()) {
        err = "machine.toml: " + bad + ": not UTF-8 text, which machine.toml cannot hold";
        return false;
    }
    std::string text = machine_toml_text(cfg);
    std::string path = cfg.dir + "/machine.toml";
    std::string tmp;
    if (!write_temporary(path, text, tmp, err)) {
        return false;
    }
    MachineConfig back;
    std::string why;
    if (!machine_load_file(cfg.dir, tmp, back, why)) {
        err = path + ": the new settings do not read back (" + why + "); the old file is kept";
        std::remove(tmp.c_str());
        return false;
    }
    if (machine_toml_text(back) != text) {
        err = path + ": the new settings read back different; the old file is kept";
        std::remove(tmp.c_str());
        return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        err = path + ": " + std::strerror(errno);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace

/* Writes cfg.dir/machine.toml through a temporary file that must read back. */
bool machine_save(const MachineConfig& cfg, std::string& err) {
    FolderLock lock(cfg.dir, err);
    return lock.held() && save_locked(cfg, err);
}

/* Read, change and write machine.toml under the folder's lock. */
bool machine_update(const std::string& dir,
                    const std::function<bool(MachineConfig&, std::string&)>& change,
                    std::string& err) {
    MachineConfig cfg;
    /* The folder as the loader names it, so that the lock is on the same one. */
    if (!machine_load(dir, cfg, err)) {
        return false;
    }
    FolderLock lock(cfg.dir, err);
    if (!lock.held()) {
        return false;
    }
    /* Read again under the lock: another writer may have finished meanwhile. */
    if (!machine_load(dir, cfg, err) || !change(cfg, err)) {
        return false;
    }
    return save_locked(cfg, err);
}

} // namespace os2
