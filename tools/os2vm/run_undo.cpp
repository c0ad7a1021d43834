/*
 * Undo files of runs: starting and ending one around a run, and putting a
 * machine back from one. The layer of the running program notes every
 * host path before it first changes it (os2/src/undo); this file adds the
 * machine's own settings, the state the run left, and the undo itself.
 */
#include "run_undo.h"

#include "shown_text.h"

#include "machine.h"
#include "undo/undo_format.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

using os2::UndoRecord;
using os2::UndoStamp;
using os2::UndoState;

/* Reads a whole regular file; false with err. */
bool read_whole(const std::string& path, std::string& out, std::string& err) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path turns out to be a FIFO;
    // the type check below then turns it away.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        err = path + ": cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    struct stat st;
    // The type is checked on the open descriptor, so what is checked is also what is read, even if
    // the name moves to another file meanwhile.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        err = path + ": not a regular file";
        close(fd);
        return false;
    }
    out.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            err = path + ": cannot be read (" + std::strerror(errno) + ")";
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

/* The canonical form of a path that exists, else its absolute normal form. */
std::string canonical_or_absolute(const std::string& path) {
    // A path that does not exist yet still gets the symbolic links in its existing leading part
    // resolved, so a new undo file's path can be compared with a drive's folder by path_inside.
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(path, ec).lexically_normal();
    std::filesystem::path p = std::filesystem::weakly_canonical(abs, ec);
    return ec ? abs.string() : p.string();
}

// Compares text only, so both paths must come in the same canonical form. The slash added to the
// folder keeps siblings apart: for the folder /m/c, the first five characters of /m/c2/x are
// "/m/c2", not "/m/c/", so it lies outside.
bool path_inside(const std::string& path, const std::string& folder) {
    return path == folder || path.compare(0, folder.size() + 1, folder + "/") == 0;
}

/* Appends records to FILE; false with err. */
bool append_records(const std::string& file, const std::string& bytes, std::string& err) {
    // Without O_CREAT a missing undo file is an error, not a new file that lacks its header.
    // O_APPEND places the records behind those already there.
    int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        err = file + ": cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    bool ok = os2::undo_append(fd, bytes);
    // close may overwrite errno, so the reason of a failed write is kept before it; an error of
    // close itself counts only when the write went well.
    int e = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (!ok)
        err = file + ": cannot be written (" + std::strerror(e) + ")";
    return ok;
}

/* What FILE says of one host path. */
struct PathRecord {
    std::string path;
    UndoState before; /* from its first note: later notes see the run's own changes */
    // Set by an UNDO_END record. While it is false, end holds nothing and matches_end cannot vouch
    // for the path.
    bool ended = false;
    UndoStamp end;
    // An earlier undo put this path back and noted so; later_changes then does not take that
    // undo's own work for a change made since the run.
    bool restored = false;
};

/* The undo file read back, its paths in the order the run first noted them. */
struct Journal {
    std::string machine; /* the machine folder */
    std::string toml;    /* machine.toml before the run */
    std::vector<PathRecord> paths;
    // From host path to position in paths. The positions stay valid because read_journal only adds
    // at the end of paths.
    std::map<std::string, size_t> index;
    bool finished = false;
    bool cut = false;
};

// Folds the records into one PathRecord for each noted path, taking them in file order: the first
// BEFORE of a path counts, while a later END replaces an earlier one.
bool read_journal(const std::string& file, Journal& j, std::string& err) {
    std::string bytes;
    if (!read_whole(file, bytes, err))
        return false;
    std::vector<UndoRecord> records;
    if (!os2::undo_decode(bytes, records, &j.cut, err)) {
        err = file + ": " + err;
        return false;
    }
    for (UndoRecord& r : records) {
        switch (r.kind) {
        case os2::UNDO_HEADER:
            j.machine = r.path;
            j.toml = r.toml;
            break;
        case os2::UNDO_BEFORE:
            // The index is taken before the push, so it is the place the new record will get.
            // Notes for /a, /b and /a again give /a place 0 and /b place 1, and the third note is
            // dropped.
            if (j.index.find(r.path) == j.index.end()) {
                j.index[r.path] = j.paths.size();
                j.paths.push_back({r.path, std::move(r.state), false, {}, false});
            }
            break;
        case os2::UNDO_END: {
            auto it = j.index.find(r.path);
            // A stamp for a path without a first note is passed over. This happens with
            // machine.toml, which undo_finish stamps whether or not the run noted it.
            if (it != j.index.end()) {
                j.paths[it->second].ended = true;
                j.paths[it->second].end = r.stamp;
            }
            break;
        }
        case os2::UNDO_FINISHED:
            j.finished = true;
            break;
        case os2::UNDO_RESTORED: {
            auto it = j.index.find(r.path);
            if (it != j.index.end())
                j.paths[it->second].restored = true;
            break;
        }
        case os2::UNDO_DONE:
            break;
        }
    }
    return true;
}

/* True when two lists hold the same attributes, whatever their order. */
bool same_xattrs(std::vector<os2::UndoXattr> a, std::vector<os2::UndoXattr> b) {
    // Both lists are copies, so the callers' order stays as it was. The sizes must be compared
    // before std::equal, which would otherwise read past the end of a shorter second list.
    auto by_name = [](const os2::UndoXattr& x, const os2::UndoXattr& y) { return x.name < y.name; };
    std::sort(a.begin(), a.end(), by_name);
    std::sort(b.begin(), b.end(), by_name);
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
               return x.name == y.name && x.value == y.value;
           });
}

/* True when the path is now as the run found it (an undo put it back already). */
bool matches_before(const PathRecord& p) {
    UndoState now;
    std::string err;
    // A path whose state cannot be read counts as not matching, so the caller treats it as still
    // to be put back.
    if (!os2::undo_read_state(p.path, now, err) || now.type != p.before.type)
        return false;
    // Only the type is compared for a directory. Its mode and attributes are looked at when
    // undo_apply builds its report, and set in its last pass over the directories.
    if (now.type == os2::UNDO_DIR)
        return true; /* its own times move with the entries put back into it */
    return now.data == p.before.data && now.mode == p.before.mode &&
           same_xattrs(now.xattrs, p.before.xattrs);
}

/* True when nothing changed the path since the run left it. */
bool matches_end(const PathRecord& p) {
    // With no stamp from the end of the run there is nothing to compare with, and the path has to
    // pass by matches_before instead.
    if (!p.ended)
        return false;
    UndoStamp now = os2::undo_read_stamp(p.path);
    if (p.end.type == os2::UNDO_DIR)
        return now.type == os2::UNDO_DIR; /* entries of its own are checked apart */
    return now == p.end;
}

/* The entries of a host folder, "." and ".." left out. */
std::vector<std::string> entries_of(const std::string& dir) {
    std::vector<std::string> out;
    DIR* d = opendir(dir.c_str());
    // A folder that cannot be opened looks like an empty one here; remove_tree still notices,
    // because rmdir refuses a folder that holds entries.
    if (d == nullptr)
        return out;
    while (struct dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            out.push_back(dir + "/" + e->d_name);
    closedir(d);
    return out;
}

/* The paths changed since the run: each would lose that change to the undo. */
std::vector<std::string> later_changes(const Journal& j, const std::string& toml_path) {
    std::vector<std::string> changed;
    for (const PathRecord& p : j.paths) {
        // machine.toml does not hold up an undo: undo_apply compares its text with the header's
        // copy and writes it back apart from the other paths.
        if (p.path == toml_path)
            continue;
        // One of three things clears a path: an earlier undo restored it, it is as the run left
        // it, or it is as the run found it. The continue keeps a changed path from being looked at
        // again as a directory.
        if (!p.restored && !matches_end(p) && !matches_before(p)) {
            changed.push_back(p.path);
            continue;
        }
        /* A directory the run made holds only what the run made. */
        if (p.before.type == os2::UNDO_ABSENT && os2::undo_read_stamp(p.path).type == os2::UNDO_DIR)
            for (const std::string& e : entries_of(p.path))
                if (j.index.find(e) == j.index.end())
                    changed.push_back(e);
    }
    return changed;
}

/* A report line's sort key: names match without regard to case. */
std::string upper_key(std::string s) {
    // Only the letters a to z are folded, so the bytes of other characters in UTF-8 names stay
    // whole.
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Counts slashes: /m/c has two and /m/c/A.TXT three. An entry always has more than the folder
// holding it, which is all that the sorting in undo_apply relies on.
size_t depth_of(const std::string& path) {
    return static_cast<size_t>(std::count(path.begin(), path.end(), '/'));
}

/* Removes a host path and everything below it; false with err. */
bool remove_tree(const std::string& path, std::string& err) {
    // lstat sees a symbolic link as itself, so the link is unlinked and the folder it points to is
    // left alone.
    struct stat st;
    // A path that is already gone counts as removed, which lets an undo that stopped part way be
    // run again.
    if (lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) {
        /* A folder without its write bit cannot lose its entries. */
        chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR | S_IXUSR);
        // The first entry that cannot be removed ends the walk; what was removed before it stays
        // removed.
        for (const std::string& e : entries_of(path))
            if (!remove_tree(e, err))
                return false;
        if (rmdir(path.c_str()) != 0) {
            err = path + ": cannot be removed (" + std::strerror(errno) + ")";
            return false;
        }
        return true;
    }
    if (unlink(path.c_str()) != 0) {
        err = path + ": cannot be removed (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

// Sets the access time first and the modification time second, each split into seconds and a rest:
// 1500000000 ns becomes 1 s and 500000000 ns. The flag makes a link get the times itself, not its
// target.
bool set_times(const std::string& path, const UndoState& s, std::string& err) {
    struct timespec ts[2];
    ts[0].tv_sec = s.atime_ns / 1000000000;
    ts[0].tv_nsec = s.atime_ns % 1000000000;
    ts[1].tv_sec = s.mtime_ns / 1000000000;
    ts[1].tv_nsec = s.mtime_ns % 1000000000;
    if (utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW) != 0) {
        err = path + ": cannot set its times (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

/* Gives a path exactly the user.* attributes of s. */
bool set_xattrs(const std::string& path, const UndoState& s, std::string& err) {
    UndoState now;
    if (!os2::undo_read_state(path, now, err))
        return false;
    // Attributes that s does not name are taken away first; the loop after this one then creates
    // or replaces those it does name.
    for (const os2::UndoXattr& x : now.xattrs) {
        bool kept = std::any_of(s.xattrs.begin(), s.xattrs.end(),
                                [&](const os2::UndoXattr& y) { return y.name == x.name; });
        if (!kept && lremovexattr(path.c_str(), x.name.c_str()) != 0) {
            err = path + ": cannot remove " + x.name + " (" + std::strerror(errno) + ")";
            return false;
        }
    }
    for (const os2::UndoXattr& x : s.xattrs)
        if (lsetxattr(path.c_str(), x.name.c_str(), x.value.data(), x.value.size(), 0) != 0) {
            err = path + ": cannot set " + x.name + " (" + std::strerror(errno) + ")";
            return false;
        }
    return true;
}

/* The temporary name a file is written back under: the same for every
 * undo of that file, so that an undo killed halfway leaves nothing that
 * the next one does not take away. */
std::string restore_temp_name(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string leaf = path.substr(slash + 1);
    // A file name may hold 255 bytes on the usual Linux file systems. A leaf of up to 200 bytes
    // still fits with the eight of the prefix; a longer one is replaced by its hash in hex.
    if (leaf.size() > 200) {
        char hex[32];
        std::snprintf(hex, sizeof hex, "%016zx", std::hash<std::string>()(leaf));
        leaf = hex;
    }
    // The name stays in the same folder, so the later rename does not cross file systems:
    // /m/c/A.TXT gives /m/c/.kxundo.A.TXT. The leading dot also makes Namer leave it out of
    // reports.
    return path.substr(0, slash + 1) + ".kxundo." + leaf;
}

/*
 * Puts a file or link back: its bytes go to a temporary name beside it,
 * which takes its name once whole, so the file is never seen half written.
 */
bool restore_file(const std::string& path, const UndoState& s, std::string& err) {
    struct stat st;
    // rename cannot put a file over a directory, so a directory that took the file's place is
    // removed first.
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && !remove_tree(path, err))
        return false;
    std::string tmp = restore_temp_name(path);
    // Takes away what a killed undo left behind; the O_EXCL below and symlink would both fail on
    // an existing name.
    unlink(tmp.c_str());
    // For a link the saved data is its target. Links get no attributes or mode here, only their
    // times.
    if (s.type == os2::UNDO_LINK) {
        if (symlink(s.data.c_str(), tmp.c_str()) != 0) {
            err = path + ": cannot be made again (" + std::strerror(errno) + ")";
            return false;
        }
    } else {
        // The file stays closed to other users until its own mode is set below.
        int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 || !os2::undo_append(fd, s.data)) {
            err = path + ": cannot be written back (" + std::strerror(errno) + ")";
            if (fd >= 0)
                close(fd);
            unlink(tmp.c_str());
            return false;
        }
        close(fd);
        // Attributes go before the mode, because a mode without the write bit could forbid setting
        // user attributes.
        if (!set_xattrs(tmp, s, err) || chmod(tmp.c_str(), s.mode) != 0) {
            if (err.empty())
                err = path + ": cannot set its mode (" + std::strerror(errno) + ")";
            unlink(tmp.c_str());
            return false;
        }
    }
    // The times come after the content, since writing moves the modification time; the rename that
    // follows leaves it as set.
    if (!set_times(tmp, s, err)) {
        unlink(tmp.c_str());
        return false;
    }
    // rename replaces an old file in one step, so the path holds either the old content or the
    // restored one.
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        err = path + ": cannot be put back (" + std::strerror(errno) + ")";
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

/* How a host path is named in the report: its OS/2 path where a drive or disk holds it. */
struct Namer {
    // The prefix is "C:" for a drive, or "A:| (disk 1)" for a disk folder, where the bar separates
    // the letter from what goes behind the path.
    std::vector<std::pair<std::string, std::string>> roots; /* host folder, prefix */
    // Host path of each disk that is not a folder, with the finished name to show for it, such as
    // "A: (disk 0)".
    std::vector<std::pair<std::string, std::string>> images;

    explicit Namer(const std::string& machine_dir) {
        os2::MachineConfig cfg;
        std::string err;
        // When the machine's settings cannot be loaded both lists stay empty and name shows host
        // paths, so the undo itself can still go on.
        if (!os2::machine_load(machine_dir, cfg, err))
            return;
        for (int d = 0; d < 26; d++) {
            const os2::DriveConfig& drive = cfg.drives[d];
            std::string letter = std::string(1, static_cast<char>('A' + d)) + ":";
            if (drive.kind == os2::DriveKind::Fixed || drive.kind == os2::DriveKind::Remote)
                roots.push_back({canonical_or_absolute(drive.root), letter});
            for (size_t i = 0; i < drive.disks.size(); i++) {
                std::string suffix = " (disk " + std::to_string(i) + ")";
                struct stat st;
                if (stat(drive.disks[i].c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                    roots.push_back({canonical_or_absolute(drive.disks[i]), letter + "|" + suffix});
                else
                    images.push_back({canonical_or_absolute(drive.disks[i]), letter + suffix});
            }
        }
    }

    /* "" for the layer's own files (a name beginning with "."), which the report leaves out. */
    std::string name(const std::string& path, bool dir) const {
        for (const auto& [image, shown] : images)
            if (path == image)
                return shown;
        for (const auto& [root, prefix] : roots) {
            if (!path_inside(path, root))
                continue;
            // The extra one skips the slash after the root. With the root /m/c and the prefix
            // "C:", /m/c/KRYX/A.TXT leaves "KRYX/A.TXT" and is shown as C:\KRYX\A.TXT.
            std::string rel = path.size() > root.size() ? path.substr(root.size() + 1) : "";
            // The root folder of a drive or disk has no name of its own below the letter and gets
            // no report line either.
            if (rel.empty())
                return "";
            std::string shown;
            for (const std::string& part : split(rel)) {
                if (part[0] == '.')
                    return "";
                shown += "\\" + part;
            }
            size_t bar = prefix.find('|');
            std::string letter = bar == std::string::npos ? prefix : prefix.substr(0, bar);
            std::string suffix = bar == std::string::npos ? "" : prefix.substr(bar + 1);
            return shown_controls(letter + shown + (dir ? "\\" : "") + suffix);
        }
        // A path outside every known drive and disk is shown as its host path.
        return shown_controls(path);
    }

    // "a/b" gives "a" and "b". The last part ends at the end of the string, which moves at past
    // the size and stops the loop.
    static std::vector<std::string> split(const std::string& rel) {
        std::vector<std::string> parts;
        size_t at = 0;
        while (at <= rel.size()) {
            size_t slash = rel.find('/', at);
            if (slash == std::string::npos)
                slash = rel.size();
            parts.push_back(rel.substr(at, slash - at));
            at = slash + 1;
        }
        return parts;
    }
};

} // namespace

// Does all its checks before it creates anything, then writes the magic and the header, so the
// file is ready for the notes of the run. abs is set only on success.
bool undo_begin(const std::string& file, const std::string& machine_dir, std::string* abs,
                std::string& err) {
    std::string path = canonical_or_absolute(file);
    struct stat st;
    // lstat also finds a link whose target is missing, so such a name counts as taken.
    if (lstat(path.c_str(), &st) == 0) {
        err = "--undo: " + file + " exists already (an undo file is never written over)";
        return false;
    }
    os2::MachineConfig cfg;
    if (!os2::machine_load(machine_dir, cfg, err))
        return false;
    /* A program could change a file on its own drives: the undo file lies elsewhere. */
    for (const os2::DriveConfig& d : cfg.drives) {
        // A drive may have disks, a root folder or both; an empty root names no place to check.
        std::vector<std::string> places = d.disks;
        if (!d.root.empty())
            places.push_back(d.root);
        for (const std::string& place : places)
            if (path_inside(path, canonical_or_absolute(place))) {
                err = "--undo: " + file + " lies on a drive or disk of the machine";
                return false;
            }
    }
    // The whole text is kept in the header, as undo_apply compares and writes it back byte for
    // byte.
    std::string toml;
    if (!read_whole(machine_dir + "/machine.toml", toml, err))
        return false;
    UndoRecord header{};
    header.kind = os2::UNDO_HEADER;
    header.path = canonical_or_absolute(machine_dir);
    header.toml = toml;
    std::string bytes =
        std::string(os2::UNDO_MAGIC, os2::UNDO_MAGIC_SIZE) + os2::undo_encode(header);
    // O_EXCL covers the time since the check above: a file made meanwhile makes this fail and is
    // not overwritten.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        err = "--undo: " + file + ": cannot be made (" + std::strerror(errno) + ")";
        return false;
    }
    bool ok = os2::undo_append(fd, bytes);
    // A file that may lack part of its header is removed, so the same name can be used again.
    if (close(fd) != 0 || !ok) {
        err = "--undo: " + file + ": cannot be written (" + std::strerror(errno) + ")";
        unlink(path.c_str());
        return false;
    }
    *abs = path;
    return true;
}

// Reads back the paths noted during the run, stamps each as it is now, and appends the stamps. It
// has to run once the program has stopped changing files, or later_changes would take the last
// writes for changes made since.
bool undo_finish(const std::string& file, int exit_code, std::string& err) {
    Journal j;
    if (!read_journal(file, j, err))
        return false;
    std::string bytes;
    auto end_of = [&](const std::string& path) {
        UndoRecord r{};
        r.kind = os2::UNDO_END;
        r.path = path;
        r.stamp = os2::undo_read_stamp(path);
        bytes += os2::undo_encode(r);
    };
    for (const PathRecord& p : j.paths)
        end_of(p.path);
    end_of(j.machine + "/machine.toml");
    // The finishing record goes behind the stamps, so a file that holds it also holds the stamps
    // before it.
    UndoRecord fin{};
    fin.kind = os2::UNDO_FINISHED;
    fin.code = exit_code;
    bytes += os2::undo_encode(fin);
    return append_records(file, bytes, err);
}

// Works in three stages: checks that refuse the undo without touching the machine, a report worked
// out from the present state, and then the changes. Each restored path is noted in the undo file,
// so a run that stopped part way can be repeated.
int undo_apply(const std::string& machine_dir, const std::string& file, bool force) {
    std::string err;
    Journal j;
    if (!read_journal(file, j, err)) {
        std::fprintf(stderr, "os2vm undo: %s\n", err.c_str());
        return 1;
    }
    std::string machine = canonical_or_absolute(machine_dir);
    // Both sides are brought to canonical form, so a relative path or a link to the machine's
    // folder still matches.
    if (canonical_or_absolute(j.machine) != machine) {
        std::fprintf(stderr, "os2vm undo: %s: the run was on the machine %s, not %s\n",
                     file.c_str(), j.machine.c_str(), machine.c_str());
        return 1;
    }
    std::string toml_path = machine + "/machine.toml";
    // With force neither the missing end of the run nor later changes hold the undo back; the
    // check of the machine above still applies.
    if (!force) {
        if (!j.finished) {
            std::fprintf(stderr,
                         "os2vm undo: %s: the end of the run is not recorded (os2vm itself was "
                         "ended), so later changes cannot be told; give --force to undo anyway\n",
                         file.c_str());
            return 1;
        }
        std::vector<std::string> changed = later_changes(j, toml_path);
        if (!changed.empty()) {
            Namer names(machine);
            for (const std::string& p : changed) {
                std::string shown = names.name(p, false);
                // name gives an empty string for names with a leading dot; the host path is shown
                // then, so that each path holding up the undo can be found.
                std::fprintf(stderr, "os2vm undo: changed since the run: %s\n",
                             (shown.empty() ? p : shown).c_str());
            }
            std::fprintf(
                stderr, "os2vm undo: nothing was undone; give --force to undo those changes too\n");
            return 1;
        }
    }

    /* Which paths are as the run found them already (read once: each read takes the bytes). */
    std::vector<char> as_before(j.paths.size());
    for (size_t i = 0; i < j.paths.size(); i++)
        as_before[i] = j.paths[i].path != toml_path && matches_before(j.paths[i]);
    // Finds the place in as_before from the record's address, so p must be an element of j.paths
    // itself; a copy would give a meaningless index.
    auto put_back = [&](const PathRecord& p) { return as_before[&p - j.paths.data()] != 0; };

    /* What the report says, worked out before anything moves. */
    Namer names(machine);
    struct Line {
        std::string shown;
        char mark;
        uint64_t size;
    };
    std::vector<Line> lines;
    for (const PathRecord& p : j.paths) {
        if (p.path == toml_path)
            continue;
        UndoStamp now = os2::undo_read_stamp(p.path);
        // A directory on either side gets the closing backslash, even when a file has taken its
        // place.
        bool dir = p.before.type == os2::UNDO_DIR || now.type == os2::UNDO_DIR;
        std::string shown = names.name(p.path, dir);
        // A path that is already as before needs no line, except a directory: matches_before
        // looked only at its type, so its mode and attributes are compared further down.
        if (shown.empty() || put_back(p)) {
            if (p.before.type != os2::UNDO_DIR || shown.empty())
                continue;
        }
        // The run made this path, so the undo removes it; if it is gone already there is nothing
        // to report.
        if (p.before.type == os2::UNDO_ABSENT) {
            if (now.type != os2::UNDO_ABSENT)
                lines.push_back({shown, '-', 0});
        } else if (now.type == os2::UNDO_ABSENT) {
            lines.push_back({shown, '+', p.before.data.size()});
        } else if (p.before.type != os2::UNDO_DIR) {
            lines.push_back({shown, '~', 0});
        } else {
            UndoState cur;
            if (os2::undo_read_state(p.path, cur, err) && cur.type == os2::UNDO_DIR) {
                bool same =
                    cur.mode == p.before.mode && cur.xattrs.size() == p.before.xattrs.size() &&
                    std::equal(cur.xattrs.begin(), cur.xattrs.end(), p.before.xattrs.begin(),
                               [](const os2::UndoXattr& a, const os2::UndoXattr& b) {
                                   return a.name == b.name && a.value == b.value;
                               });
                if (!same)
                    lines.push_back({shown, '~', 0});
            } else {
                lines.push_back({shown, '~', 0});
            }
        }
    }

    std::string progress;
    // Appended after the path is back, not before: if the undo is killed between the two, the path
    // is simply handled again next time.
    auto restored = [&](const std::string& path) {
        UndoRecord r{};
        r.kind = os2::UNDO_RESTORED;
        r.path = path;
        return append_records(file, os2::undo_encode(r), err);
    };
    auto fail = [&]() {
        std::fprintf(stderr, "os2vm undo: %s\n", err.c_str());
        std::fprintf(stderr, "os2vm undo: stopped part way; run it again to finish\n");
        return 1;
    };

    // The pointers lead into j.paths, which must not grow or move from here on.
    std::vector<const PathRecord*> order;
    for (const PathRecord& p : j.paths)
        if (p.path != toml_path)
            order.push_back(&p);
    // Makes the comparison for either direction. The sorts are stable, so paths of the same depth
    // keep the order they had.
    auto by_depth = [](bool deepest_first) {
        return [deepest_first](const PathRecord* a, const PathRecord* b) {
            size_t da = depth_of(a->path), db = depth_of(b->path);
            return deepest_first ? da > db : da < db;
        };
    };
    /* What the run made goes, the deepest first. */
    std::stable_sort(order.begin(), order.end(), by_depth(true));
    for (const PathRecord* p : order)
        if (p->before.type == os2::UNDO_ABSENT) {
            if (!remove_tree(p->path, err) || !restored(p->path))
                return fail();
        }
    /* Directories come back before what they hold. */
    std::stable_sort(order.begin(), order.end(), by_depth(false));
    for (const PathRecord* p : order)
        if (p->before.type == os2::UNDO_DIR) {
            struct stat st;
            // Something other than a directory now stands under this name and has to go before
            // mkdir can succeed.
            if (lstat(p->path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) &&
                !remove_tree(p->path, err))
                return fail();
            // The folder starts open to its owner so that its entries can be written; the mode
            // from before the run is set in the last pass.
            if (lstat(p->path.c_str(), &st) != 0 && mkdir(p->path.c_str(), 0700) != 0) {
                err = p->path + ": cannot be made again (" + std::strerror(errno) + ")";
                return fail();
            }
        }
    // Runs once the removals are done and the folders exist, as restore_file makes its temporary
    // file in the folder of the path.
    for (const PathRecord* p : order)
        if ((p->before.type == os2::UNDO_FILE || p->before.type == os2::UNDO_LINK) &&
            !put_back(*p)) {
            if (!restore_file(p->path, p->before, err) || !restored(p->path))
                return fail();
        }
    /* A directory's own attributes and times last, the deepest first, as entries move them. */
    std::stable_sort(order.begin(), order.end(), by_depth(true));
    // Directories are noted as restored only here, since until now they have neither their
    // attributes nor their times.
    for (const PathRecord* p : order)
        if (p->before.type == os2::UNDO_DIR) {
            if (!set_xattrs(p->path, p->before, err))
                return fail();
            if (chmod(p->path.c_str(), p->before.mode) != 0) {
                err = p->path + ": cannot set its mode (" + std::strerror(errno) + ")";
                return fail();
            }
            if (!set_times(p->path, p->before, err) || !restored(p->path))
                return fail();
        }
    /* The machine's settings as the run found them (a disk changed during the run). */
    std::string toml;
    // Settings that cannot be read are treated like changed ones and written anew.
    if (!read_whole(toml_path, toml, err) || toml != j.toml) {
        UndoState s;
        struct stat st;
        s.type = os2::UNDO_FILE;
        // The header keeps only the text of the settings, so the mode is that of the present file,
        // or 0644 if there is none, and the times below are the current ones.
        s.mode = stat(toml_path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
        s.data = j.toml;
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        s.atime_ns = s.mtime_ns = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
        // read_whole may have left a message in err, and restore_file tells a failed chmod by an
        // empty err.
        err.clear();
        if (!restore_file(toml_path, s, err))
            return fail();
        lines.push_back({"machine.toml", '~', 0});
    }
    // Written only after every step has succeeded.
    UndoRecord done{};
    done.kind = os2::UNDO_DONE;
    if (!append_records(file, os2::undo_encode(done), err))
        return fail();

    std::sort(lines.begin(), lines.end(),
              [](const Line& a, const Line& b) { return upper_key(a.shown) < upper_key(b.shown); });
    // The counts tell what the undo did, not the run: a file the run created is counted as
    // removed.
    size_t made = 0, changed = 0, removed = 0;
    for (const Line& l : lines) {
        if (l.mark == '+') {
            made++;
            if (l.shown.back() == '\\' || l.shown.find("\\ (disk") != std::string::npos)
                std::printf("+ %s\n", l.shown.c_str());
            else
                std::printf("+ %s %llu\n", l.shown.c_str(),
                            static_cast<unsigned long long>(l.size));
        } else {
            (l.mark == '~' ? changed : removed)++;
            std::printf("%c %s\n", l.mark, l.shown.c_str());
        }
    }
    std::printf("%zu created, %zu changed, %zu removed\n", made, changed, removed);
    return 0;
}
