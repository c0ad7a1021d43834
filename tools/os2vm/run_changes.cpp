/*
 * Snapshots of a machine's drives and the report of their difference
 * (run_changes.h). Host folders are walked without following links, each
 * entry looked at relative to its open folder, and the layer's own names
 * (beginning with ".") are left out as programs never see them; disk
 * images are read through the layer's file calls.
 *
 * Extended attributes and the attribute byte are read only where they can
 * tell something: a change of either moves the host change time, which a
 * file's comparison already looks at, so the first snapshot reads them for
 * directories only and the second only where the change time or inode
 * moved. A disk of a changer that cannot be read is left out of both
 * snapshots, with a line on standard error, and the run goes on.
 */
#include "run_changes.h"

#include "os2.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

// The attribute byte lies under one exact host name, an extended attribute under any name that
// begins with the prefix. changes_host_xattrs reads only these two kinds, so other host attributes
// never make a file look changed.
const char ATTR_XATTR[] = "user.os2.attr";
const char EA_PREFIX[] = "user.os2.ea.";

/* FNV-1a over bytes, continuing from h. */
uint64_t changes_hash(uint64_t h, const void* data, size_t len) {
    // h comes from the caller so that pieces chain: hashing "ab" at once or "a" and then "b" gives
    // the same value. changes_os2_content relies on this to hash a file buffer by buffer.
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < len; i++) {
        h ^= p[i];
        h *= 0x100000001b3ULL;
    }
    return h;
}

// The usual 64-bit FNV start value. An empty file on an image hashes to this and not to 0.
const uint64_t HASH_START = 0xcbf29ce484222325ULL;

std::string changes_key(const std::string& path) {
    std::string k = path;
    // toupper is undefined for negative values, so a byte of 0x80 or above has to pass through
    // unsigned char first.
    for (char& c : k)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return k;
}

/* One attribute value, its size asked for first; false when it went meanwhile. */
bool changes_xattr_value(const std::string& host, const std::string& name, std::string& value) {
    for (int tries = 0; tries < 4; tries++) {
        ssize_t len = lgetxattr(host.c_str(), name.c_str(), nullptr, 0);
        if (len < 0)
            return false;
        value.resize(static_cast<size_t>(len));
        if (len == 0)
            return true;
        ssize_t got = lgetxattr(host.c_str(), name.c_str(), value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<size_t>(got));
            return true;
        }
        if (errno != ERANGE)
            return false; /* ERANGE: it grew between the two calls; ask again */
    }
    return false;
}

/* The OS/2 attribute byte and a hash of the extended attributes of a host file. */
void changes_host_xattrs(const std::string& host, ChangeEntry& e) {
    ssize_t len = llistxattr(host.c_str(), nullptr, 0);
    if (len <= 0)
        return;
    std::string names(static_cast<size_t>(len), '\0');
    len = llistxattr(host.c_str(), names.data(), names.size());
    if (len <= 0)
        return;
    names.resize(static_cast<size_t>(len));
    std::vector<std::string> list;
    for (size_t at = 0; at < names.size();) {
        std::string n = names.c_str() + at;
        at += n.size() + 1;
        if (n == ATTR_XATTR || n.rfind(EA_PREFIX, 0) == 0)
            list.push_back(n);
    }
    std::sort(list.begin(), list.end());
    uint64_t h = HASH_START;
    std::string value;
    for (const std::string& n : list) {
        if (!changes_xattr_value(host, n, value))
            value.clear();
        if (n == ATTR_XATTR) {
            if (!value.empty())
                e.attrs |= static_cast<unsigned char>(value[0]);
            continue;
        }
        h = changes_hash(h, n.data(), n.size() + 1);
        h = changes_hash(h, value.data(), value.size());
    }
    e.ea_hash = list.empty() ? 0 : h;
}

/* What one walk of host folders needs besides its folder. */
struct HostWalk {
    std::string suffix;          /* " (disk N)" for a changer's disk folder */
    const ChangeSnapshot* prior; /* the snapshot before the run, or null */
    ChangeSnapshot* out;
};

/* Reads an entry's extended attributes unless the prior snapshot saw it unchanged. */
void changes_attrs(const HostWalk& w, const std::string& host, const std::string& key,
                   ChangeEntry& e) {
    if (w.prior == nullptr) {
        if (e.dir)
            changes_host_xattrs(host, e);
        return;
    }
    auto was = w.prior->find(key);
    if (was != w.prior->end() && was->second.inode == e.inode &&
        was->second.ctime_ns == e.ctime_ns && was->second.dir == e.dir) {
        e.attrs |= was->second.attrs & ~static_cast<uint32_t>(FILE_READONLY | FILE_DIRECTORY);
        e.ea_hash = was->second.ea_hash;
        return;
    }
    changes_host_xattrs(host, e);
}

/* Walks the open host folder dirfd (closed here); paths are reported as
 * prefix + "\" + names. */
bool changes_walk_fd(int dirfd, const std::string& host_dir, const std::string& prefix,
                     const HostWalk& w, std::string& err, int depth) {
    DIR* d = fdopendir(dirfd);
    if (!d) {
        close(dirfd);
        err = "cannot read " + host_dir;
        return false;
    }
    std::vector<std::string> names;
    while (dirent* de = readdir(d)) {
        if (de->d_name[0] != '.')
            names.push_back(de->d_name);
    }
    bool ok = true;
    for (const std::string& name : names) {
        std::string host = host_dir + "/" + name;
        struct stat st;
        if (fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; /* gone while we read */
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
            continue; /* links and devices are no OS/2 files */
        ChangeEntry e;
        e.path = prefix + "\\" + name;
        e.dir = S_ISDIR(st.st_mode);
        e.size = e.dir ? 0 : static_cast<uint64_t>(st.st_size);
        e.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        e.ctime_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        e.inode = static_cast<uint64_t>(st.st_ino);
        if (!(st.st_mode & S_IWUSR))
            e.attrs |= FILE_READONLY;
        std::string shown = e.path + w.suffix;
        std::string key = changes_key(shown);
        changes_attrs(w, host, key, e);
        if (e.dir)
            e.attrs |= FILE_DIRECTORY;
        ChangeEntry& kept = (*w.out)[key];
        kept = e;
        kept.path = shown;
        if (e.dir && depth < 64) {
            int sub = openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0 || !changes_walk_fd(sub, host, e.path, w, err, depth + 1)) {
                if (sub < 0)
                    err = "cannot read " + host;
                ok = false;
                break;
            }
        }
    }
    closedir(d);
    return ok;
}

/* Walks a host folder; paths are reported as prefix + "\" + names. */
bool changes_walk_host(const std::string& host_dir, const std::string& prefix, const HostWalk& w,
                       std::string& err) {
    int fd = open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        err = "cannot read " + host_dir;
        return false;
    }
    return changes_walk_fd(fd, host_dir, prefix, w, err, 0);
}

/* Nanoseconds since 1970 of a FAT date and time, read as host local time. */
int64_t changes_fat_time(FDATE d, FTIME t) {
    struct tm tm = {};
    // FAT counts years from 1980 and struct tm from 1900: a stored 10 is 1990 and becomes 90.
    // Months count from 1 in FAT but from 0 in struct tm.
    tm.tm_year = d.year + 80;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_hour = t.hours;
    tm.tm_min = t.minutes;
    // FAT keeps seconds in steps of two, so a stored 29 means 58.
    tm.tm_sec = t.twosecs * 2;
    // A negative value lets mktime work out whether daylight saving time applied on that date.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&tm)) * 1000000000;
}

/* Hashes an OS/2 file's content through the layer; false when it cannot be read. */
bool changes_os2_content(const std::string& path, uint64_t& hash) {
    HFILE hf = 0;
    USHORT action = 0;
    if (DosOpen(path.c_str(), &hf, &action, 0, FILE_NORMAL, FILE_OPEN,
                OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0) != NO_ERROR)
        return false;
    uint64_t h = HASH_START;
    char buf[32768];
    USHORT got = 0;
    USHORT rc;
    // The loop ends at a successful read of 0 bytes, the end of the file, or at an error. Only the
    // first leaves rc at NO_ERROR, which is what the return value tests.
    while ((rc = DosRead(hf, buf, sizeof buf, &got)) == NO_ERROR && got > 0)
        h = changes_hash(h, buf, got);
    DosClose(hf);
    hash = h;
    return rc == NO_ERROR;
}

/* Walks an OS/2 directory of the disk now in a drive through the layer. */
bool changes_walk_os2(const std::string& dir, const std::string& suffix, ChangeSnapshot& out,
                      std::string& err) {
    std::string pattern = dir + "\\*.*";
    HDIR hdir = HDIR_CREATE;
    FILEFINDBUF fb;
    // One entry is asked for per call, as fb has room for one. The call writes the number found
    // back into count, so it is set to 1 again before each DosFindNext.
    USHORT count = 1;
    USHORT rc =
        DosFindFirst(pattern.c_str(), &hdir,
                     FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM | FILE_READONLY | FILE_ARCHIVED,
                     &fb, sizeof fb, &count, 0);
    // A directory without entries is a valid result and adds nothing to the snapshot.
    if (rc == ERROR_NO_MORE_FILES || rc == ERROR_FILE_NOT_FOUND)
        return true;
    if (rc != NO_ERROR) {
        err = "cannot read " + dir + " (OS/2 error " + std::to_string(rc) + ")";
        return false;
    }
    // Entries are collected and the search closed before files are opened or subdirectories
    // entered, so searches do not pile up with depth.
    std::vector<ChangeEntry> found;
    while (rc == NO_ERROR && count == 1) {
        std::string name = fb.achName;
        if (name != "." && name != "..") {
            ChangeEntry e;
            e.path = dir + "\\" + name;
            e.dir = (fb.attrFile & FILE_DIRECTORY) != 0;
            e.size = e.dir ? 0 : fb.cbFile;
            e.mtime_ns = changes_fat_time(fb.fdateLastWrite, fb.ftimeLastWrite);
            // The ctime_ns and inode fields stay 0 here, so changes_differ always finds them equal
            // for image files and depends on data_hash instead.
            e.attrs = fb.attrFile;
            found.push_back(e);
        }
        count = 1;
        rc = DosFindNext(hdir, &fb, sizeof fb, &count);
    }
    DosFindClose(hdir);
    for (ChangeEntry& e : found) {
        if (!e.dir && !changes_os2_content(e.path, e.data_hash)) {
            err = "cannot read " + e.path;
            return false;
        }
        std::string shown = e.path + suffix;
        std::string key = changes_key(shown);
        out[key] = e;
        out[key].path = shown;
        if (e.dir && !changes_walk_os2(e.path, suffix, out, err))
            return false;
    }
    return true;
}

/* True when an entry's content or description differs between the snapshots. */
bool changes_differ(const ChangeEntry& a, const ChangeEntry& b) {
    // These three are compared for files and directories alike, so a directory whose attributes
    // were changed is still reported.
    if (a.dir != b.dir || a.attrs != b.attrs || a.ea_hash != b.ea_hash)
        return true;
    if (a.dir)
        return false; /* a directory's own times move with every entry made in it */
    // The inode catches a file that was replaced by another one under the same name, even if size
    // and last-write time agree.
    return a.size != b.size || a.mtime_ns != b.mtime_ns || a.ctime_ns != b.ctime_ns ||
           a.inode != b.inode || a.data_hash != b.data_hash;
}

/* The last-write time as local "YYYY-MM-DDTHH:MM:SS". */
std::string changes_time_text(int64_t ns) {
    time_t t = static_cast<time_t>(ns / 1000000000);
    struct tm tm;
    // Local time is the counterpart of the mktime in changes_fat_time, so an image file's time is
    // printed as the clock time its FAT entry holds.
    localtime_r(&t, &tm);
    char buf[32];
    strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return buf;
}

/* A JSON string: quotes, backslashes and control bytes escaped. */
std::string changes_json_string(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

/* A path for a terminal: control bytes shown as \xHH. */
std::string changes_plain_path(const std::string& s) {
    // A host file name may contain a line feed; written as \x0a it cannot split an entry of the
    // report over two lines.
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7f) {
            char buf[8];
            snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string changes_json_entry(const ChangeEntry& e) {
    return "{\"path\":" + changes_json_string(e.path) + ",\"dir\":" + (e.dir ? "true" : "false") +
           ",\"size\":" + std::to_string(e.size) + ",\"time\":\"" + changes_time_text(e.mtime_ns) +
           "\"}";
}

} // namespace

namespace {

/* Keeps the program's start directory (OS2_CWD) from the layer while the
 * snapshot reads images through it: the layer would check it on a disk
 * the program never starts on, and end this process when it is missing. */
struct NoStartDirectory {
    std::string saved;
    bool had = false;
    NoStartDirectory() {
        if (const char* v = std::getenv("OS2_CWD")) {
            saved = v;
            had = true;
            unsetenv("OS2_CWD");
        }
    }
    ~NoStartDirectory() {
        if (had)
            setenv("OS2_CWD", saved.c_str(), 1);
    }
};

/* Drops the entries of one changer disk (those whose path ends in suffix). */
void changes_drop_disk(ChangeSnapshot& out, const std::string& suffix) {
    std::string key = changes_key(suffix);
    for (auto it = out.begin(); it != out.end();) {
        const std::string& k = it->first;
        bool ours =
            k.size() >= key.size() && k.compare(k.size() - key.size(), key.size(), key) == 0;
        it = ours ? out.erase(it) : std::next(it);
    }
}

} // namespace

bool changes_snapshot(const os2::MachineConfig& cfg, ChangeSnapshot& out, std::string& err,
                      const ChangeSnapshot* before) {
    out.clear();
    NoStartDirectory no_start_directory;
    bool images = false;
    for (int d = 0; d < 26; d++) {
        const os2::DriveConfig& drive = cfg.drives[d];
        std::string letter(1, static_cast<char>('A' + d));
        letter += ":";
        if (drive.kind == os2::DriveKind::Fixed || drive.kind == os2::DriveKind::Remote) {
            HostWalk w{"", before, &out};
            if (!changes_walk_host(drive.root, letter, w, err))
                return false;
            continue;
        }
        if (drive.kind != os2::DriveKind::Floppy)
            continue;
        for (size_t i = 0; i < drive.disks.size(); i++) {
            std::string suffix = " (disk " + std::to_string(i) + ")";
            std::string why;
            struct stat st;
            bool ok;
            if (stat(drive.disks[i].c_str(), &st) != 0) {
                why = "cannot read " + drive.disks[i];
                ok = false;
            } else if (S_ISDIR(st.st_mode)) {
                HostWalk w{suffix, before, &out};
                ok = changes_walk_host(drive.disks[i], letter, w, why);
            } else {
                if (!images) {
                    /* Images are read through the layer, on this machine and without faults. */
                    os2::machine_use(cfg.dir);
                    images = true;
                }
                os2::machine_insert_disk(d, static_cast<int>(i));
                ok = changes_walk_os2(letter, suffix, out, why);
            }
            if (!ok) {
                /* A disk that cannot be read keeps no one from running: its changes go unseen. */
                changes_drop_disk(out, suffix);
                std::fprintf(stderr,
                             "os2vm run: --changes: %s disk %zu (%s): %s; its changes are "
                             "not shown\n",
                             letter.c_str(), i, drive.disks[i].c_str(), why.c_str());
            }
        }
        if (images)
            os2::machine_insert_disk(d, drive.inserted);
    }
    return true;
}

void changes_report(const ChangeSnapshot& before, const ChangeSnapshot& after, bool json) {
    // The lists hold pointers into the two maps, which stay unchanged during the call. Created and
    // changed entries come from after and show the new size and time; removed ones come from
    // before, the last state known.
    std::vector<const ChangeEntry*> created, changed, removed;
    for (const auto& [key, e] : after) {
        auto was = before.find(key);
        if (was == before.end())
            created.push_back(&e);
        else if (changes_differ(was->second, e))
            changed.push_back(&e);
    }
    for (const auto& [key, e] : before)
        if (after.find(key) == after.end())
            removed.push_back(&e);
    if (json) {
        // No sorting is needed for JSON, as walking a std::map already gives each list in key
        // order.
        auto list = [](const std::vector<const ChangeEntry*>& v) {
            std::string s = "[";
            for (size_t i = 0; i < v.size(); i++)
                s += (i ? "," : "") + changes_json_entry(*v[i]);
            return s + "]";
        };
        std::printf("{\"created\":%s,\"changed\":%s,\"removed\":%s}\n", list(created).c_str(),
                    list(changed).c_str(), list(removed).c_str());
        return;
    }
    // A directory ends in a backslash, and only a created file shows its size: "+ C:\DATA\", "+
    // C:\DATA\A.TXT 120", "- C:\OLD.TXT".
    auto line = [](char mark, const ChangeEntry& e, bool size) {
        std::string p = changes_plain_path(e.path);
        if (e.dir)
            std::printf("%c %s\\\n", mark, p.c_str());
        else if (size)
            std::printf("%c %s %llu\n", mark, p.c_str(), static_cast<unsigned long long>(e.size));
        else
            std::printf("%c %s\n", mark, p.c_str());
    };
    /* One list sorted by path, each entry marked with its kind. */
    std::vector<std::pair<std::string, std::pair<char, const ChangeEntry*>>> all;
    for (const ChangeEntry* e : created)
        all.push_back({changes_key(e->path), {'+', e}});
    for (const ChangeEntry* e : changed)
        all.push_back({changes_key(e->path), {'~', e}});
    for (const ChangeEntry* e : removed)
        all.push_back({changes_key(e->path), {'-', e}});
    // Comparing the key alone gives a fixed order, because a key falls into only one of the three
    // lists and so occurs once.
    std::sort(all.begin(), all.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, what] : all)
        line(what.first, *what.second, what.first == '+');
    std::printf("%zu created, %zu changed, %zu removed\n", created.size(), changed.size(),
                removed.size());
}
