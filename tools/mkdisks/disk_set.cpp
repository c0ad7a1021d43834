/*
 * Building, checking and writing a distribution set. Sources are read in
 * full (installer and host programs optionally without their debugging
 * sections, through objcopy when it is there), compressed files get their
 * replaced character and the packer's stream. Disks are written with one
 * fixed date and time for every file, so two runs give the same set.
 */
#include "disk_set.h"

#include "distgen.h"
#include "fat/fat_image.h"
#include "lzw_pack.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

/* The date and time every file of the set carries: 15 Oct 1993, 12:00 local. */
static int64_t set_time() {
    struct tm tm;
    std::memset(&tm, 0, sizeof tm);
    tm.tm_year = 93;
    tm.tm_mon = 9;
    tm.tm_mday = 15;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    return (int64_t)mktime(&tm);
}

/* The largest source file a disk set takes: far more than any diskette. */
static const uintmax_t MAX_SOURCE_BYTES = 64u << 20;

/* Reads a whole host file; only a regular file of a sane size is read, so
 * a device or a FIFO named by mistake fails at once instead of never ending. */
static bool read_file(const std::string& path, std::vector<uint8_t>& out,
                      std::string* why = nullptr) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        if (why)
            *why = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode) || (uintmax_t)st.st_size > MAX_SOURCE_BYTES) {
        if (why)
            *why = S_ISREG(st.st_mode) ? "larger than 64 MB" : "not a regular file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (why)
            *why = std::strerror(errno);
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), {});
    if (in.bad() && why)
        *why = "read error";
    return !in.bad();
}

/* Copies a host binary without its debugging sections and symbol table (a
 * shared library keeps its dynamic symbols); false when objcopy is not there
 * or fails (the caller then takes the file as it is). */
static bool read_stripped(const std::string& path, std::vector<uint8_t>& out) {
    char tmpl[] = "/tmp/mkdisksXXXXXX";
    int fd = mkstemp(tmpl);
    if (fd < 0)
        return false;
    close(fd);
    std::string tmp = tmpl;
    const char* argv[] = {"objcopy", "--strip-all", path.c_str(), tmp.c_str(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    bool ok = posix_spawnp(&pid, "objcopy", &fa, nullptr, (char* const*)argv, environ) == 0;
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    if (ok)
        ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    ok = ok && read_file(tmp, out);
    unlink(tmp.c_str());
    return ok;
}

/* The installed bytes of one layout file. */
static bool read_source(const LayoutFile& f, const SourcePaths& p, std::vector<uint8_t>& out,
                        bool* exec, std::string& err) {
    std::string kind = f.source.substr(0, f.source.find(':'));
    std::string name = f.source.substr(f.source.find(':') + 1);
    std::string path;
    if (f.source == "installer") {
        path = p.installer.empty() ? p.bin + "/install" : p.installer;
        struct stat ist;
        if (access(path.c_str(), R_OK) != 0) {
            err = "the installer " + path +
                  " does not exist: build it (build/bin/install) or give --installer PATH";
            return false;
        }
        if (stat(path.c_str(), &ist) != 0 || !S_ISREG(ist.st_mode)) {
            err = "the installer " + path + " is not a regular file: give --installer PATH";
            return false;
        }
    } else if (kind == "gen") {
        if (!distgen_make(name, out)) {
            err = "line " + std::to_string(f.line) + ": the generator has no file " + name;
            return false;
        }
        return true;
    } else if (kind == "bin") {
        path = p.bin + "/" + name;
    } else if (kind == "lib") {
        path = p.lib + "/" + name;
    } else if (kind == "demo") {
        path = p.demo + "/" + name;
    } else if (kind == "dist") {
        path = p.dist + "/" + name;
    } else {
        err = "line " + std::to_string(f.line) + ": unknown source kind " + kind;
        return false;
    }
    struct stat st;
    *exec = stat(path.c_str(), &st) == 0 && (st.st_mode & S_IXUSR) != 0;
    std::string why;
    if (!read_file(path, out, &why)) {
        err =
            f.installed + ": its source " + path + " cannot be read (" + why + "); build it first";
        return false;
    }
    if (f.strip && read_stripped(path, out))
        return true;
    if (!read_file(path, out, &why)) {
        err =
            f.installed + ": its source " + path + " cannot be read (" + why + "); build it first";
        return false;
    }
    return true;
}

/* Reads every file of the layout and packs the compressed ones. */
bool disk_set_build(const Layout& layout, const SourcePaths& paths, std::vector<SetDisk>& out,
                    std::string& err) {
    out.clear();
    for (const LayoutDisk& d : layout.disks) {
        SetDisk disk{d.label, {}};
        for (const LayoutFile& f : d.files) {
            SetFile sf{&f, {}, {}, false};
            bool exec = false;
            if (!read_source(f, paths, sf.installed, &exec, err))
                return false;
            sf.exec = exec && !f.packed();
            if (f.packed() && sf.installed.empty()) {
                /* Its stream would be a clear code followed by the end code; the
                 * format wants a literal after every clear code. */
                err = "line " + std::to_string(f.line) + ": " + f.stored +
                      " is empty: an empty file is stored under its installed name, not compressed";
                return false;
            }
            if (f.packed()) {
                sf.stored.push_back((uint8_t)f.replaced());
                std::vector<unsigned char> packed =
                    lzw_pack_stream(sf.installed.data(), sf.installed.size());
                sf.stored.insert(sf.stored.end(), packed.begin(), packed.end());
            } else {
                sf.stored = sf.installed;
            }
            disk.files.push_back(std::move(sf));
        }
        out.push_back(std::move(disk));
    }
    return true;
}

/* Formats a byte count with thousands separators. */
static std::string grouped(uint64_t n) {
    std::string s = std::to_string(n);
    for (int i = (int)s.size() - 3; i > 0; i -= 3)
        s.insert((size_t)i, ",");
    return s;
}

/* Checks that every disk's files fit the format. */
bool disk_set_check(const std::vector<SetDisk>& set, const DiskFormat& fmt, std::string& err) {
    for (size_t i = 0; i < set.size(); i++) {
        uint64_t used = 0;
        for (const SetFile& f : set[i].files)
            used += (f.stored.size() + fmt.cluster - 1) / fmt.cluster * fmt.cluster;
        std::string which = "disk " + std::to_string(i + 1) + " \"" + set[i].label + "\"";
        if (used > fmt.capacity) {
            err = which + " is over capacity: its files take " + grouped(used) + " bytes, a " +
                  fmt.title + " diskette holds " + grouped(fmt.capacity);
            return false;
        }
        if (set[i].files.size() + 1 > fmt.root_entries) {
            err = which + " has " + std::to_string(set[i].files.size()) +
                  " files, more than its root directory holds";
            return false;
        }
    }
    return true;
}

/* Writes bytes to a new host file with the set's date. */
static bool write_host(const std::string& path, const std::vector<uint8_t>& data, std::string& err,
                       bool exec = false) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write((const char*)data.data(), (std::streamsize)data.size());
    out.close();
    if (!out) {
        err = path + ": cannot be written";
        return false;
    }
    if (exec)
        chmod(path.c_str(), 0755);
    struct timespec ts[2];
    ts[0].tv_sec = ts[1].tv_sec = (time_t)set_time();
    ts[0].tv_nsec = ts[1].tv_nsec = 0;
    utimensat(AT_FDCWD, path.c_str(), ts, 0);
    return true;
}

/* One extended attribute in the layer's host form: 16-bit type, then the value. */
static bool set_ea(const std::string& path, const std::string& name, const std::string& text,
                   std::string& err) {
    std::vector<uint8_t> v = {0xFD, 0xFF, (uint8_t)text.size(), (uint8_t)(text.size() >> 8)};
    v.insert(v.end(), text.begin(), text.end());
    std::string key = "user.os2.ea." + name;
    if (setxattr(path.c_str(), key.c_str(), v.data(), v.size(), 0) != 0) {
        err = path + ": cannot set the extended attribute " + name + " (" + std::strerror(errno) +
              ")";
        return false;
    }
    return true;
}

/* Writes one disk as a folder with .label. */
static bool write_folder(const SetDisk& disk, const std::string& dir, std::string& err) {
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (!fs::create_directories(dir, ec) && ec) {
        err = dir + ": " + ec.message();
        return false;
    }
    std::string label = disk.label + "\n";
    if (!write_host(dir + "/.label", std::vector<uint8_t>(label.begin(), label.end()), err))
        return false;
    for (const SetFile& f : disk.files) {
        std::string path = dir + "/" + f.layout->stored;
        if (!write_host(path, f.stored, err, f.exec))
            return false;
        if (f.layout->ea) {
            std::string product = f.layout->installed.substr(0, f.layout->installed.find('.'));
            if (!set_ea(path, ".LONGNAME", product == "KRYX" ? "Kryx for OS/2" : "Vistrel Graphics",
                        err) ||
                !set_ea(path, ".VERSION", "2.0", err))
                return false;
        }
    }
    return true;
}

/* Writes one disk as a FAT12 image. */
static bool write_image(const SetDisk& disk, const DiskFormat& fmt, const std::string& path,
                        uint32_t serial, std::string& err) {
    fat::FatLayout layout =
        std::strcmp(fmt.name, "1.2") == 0 ? fat::fat_layout_12() : fat::fat_layout_144();
    uint16_t rc = fat::fat_format(path, layout, disk.label, serial, &err);
    if (rc != 0) {
        err = path + ": cannot be formatted (" + std::to_string(rc) + ") " + err;
        return false;
    }
    std::unique_ptr<fat::FatImage> img;
    if ((rc = fat::FatImage::open(path, img, &err)) != 0)
        return false;
    fat::FatStamp stamp = fat::fat_stamp_from_time(set_time());
    for (const SetFile& f : disk.files) {
        fat::FatEntry e;
        uint32_t done = 0;
        rc = img->create(f.layout->stored, 0, stamp, e);
        if (rc == 0)
            rc = img->write(e, 0, f.stored.data(), (uint32_t)f.stored.size(), &done);
        if (rc == 0 && done < f.stored.size())
            rc = 112;
        if (rc == 0)
            rc = img->update(e);
        if (rc != 0) {
            err = path + ": " + f.layout->stored + " cannot be written (" +
                  (rc == 112 ? std::string("disk full") : std::to_string(rc)) + ")";
            return false;
        }
    }
    return true;
}

/*
 * Checks that writing the set replaces nothing but what mkdisks writes: an
 * existing disk folder may hold only .label and names the set stores; an
 * existing image path must be a regular file. Anything else (a user's file
 * left in kryx-1, a folder where an image goes) stops the run before a
 * file is touched.
 */
static bool check_targets(const std::vector<SetDisk>& set, const std::string& product,
                          const std::string& out_dir, bool images, std::string& err) {
    std::error_code ec;
    if (fs::exists(out_dir, ec) && !fs::is_directory(out_dir, ec)) {
        err = out_dir + ": not a folder";
        return false;
    }
    std::set<std::string> ours = {".label"};
    for (const SetDisk& d : set)
        for (const SetFile& f : d.files)
            ours.insert(f.layout->stored);
    for (size_t i = 0; i < set.size(); i++) {
        std::string base = out_dir + "/" + product + "-" + std::to_string(i + 1);
        std::string target = images ? base + ".img" : base;
        fs::file_status st = fs::symlink_status(target, ec);
        if (!fs::exists(st))
            continue;
        if (images) {
            if (!fs::is_regular_file(st)) {
                err = target + " exists and is not an image mkdisks wrote: remove it or give "
                               "another --out folder";
                return false;
            }
            continue;
        }
        if (!fs::is_directory(st)) {
            err = target + " exists and is not a disk folder: remove it or give another --out "
                           "folder";
            return false;
        }
        for (const fs::directory_entry& e : fs::directory_iterator(target, ec)) {
            std::string name = e.path().filename().string();
            if (!ours.count(name) || !e.is_regular_file(ec) || e.is_symlink(ec)) {
                err = target + " holds " + name +
                      ", which mkdisks did not write: remove it or give another --out folder";
                return false;
            }
        }
        if (ec) {
            err = target + ": " + ec.message();
            return false;
        }
    }
    return true;
}

/* Writes the set as folders or images. */
bool disk_set_write(const std::vector<SetDisk>& set, const std::string& product,
                    const DiskFormat& fmt, const std::string& out_dir, bool images,
                    std::string& err) {
    if (!check_targets(set, product, out_dir, images, err))
        return false;
    std::error_code ec;
    fs::create_directories(out_dir, ec);
    if (ec) {
        err = out_dir + ": " + ec.message();
        return false;
    }
    for (size_t i = 0; i < set.size(); i++) {
        std::string base = out_dir + "/" + product + "-" + std::to_string(i + 1);
        bool ok;
        if (images) {
            uint32_t serial = 0x19931015u ^ (uint32_t)((product[0] << 24) | (i + 1));
            ok = write_image(set[i], fmt, base + ".img", serial, err);
        } else {
            ok = write_folder(set[i], base, err);
        }
        if (!ok)
            return false;
    }
    return true;
}

/* Writes every file in its installed form into one folder. */
bool disk_set_write_installed(const std::vector<SetDisk>& set, const std::string& dir,
                              std::string& err) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    for (const SetDisk& d : set)
        for (const SetFile& f : d.files)
            if (!write_host(dir + "/" + f.layout->installed, f.installed, err, f.exec))
                return false;
    return true;
}

/* One line per disk on standard output. */
void disk_set_report(const std::vector<SetDisk>& set, const std::string& product) {
    for (size_t i = 0; i < set.size(); i++) {
        uint64_t bytes = 0;
        for (const SetFile& f : set[i].files)
            bytes += f.stored.size();
        std::printf("%s-%zu  %-10s %3zu files %12s bytes\n", product.c_str(), i + 1,
                    set[i].label.c_str(), set[i].files.size(), grouped(bytes).c_str());
    }
}
