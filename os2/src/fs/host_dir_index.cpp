/*
 * The per-folder name index of host volumes (see host_dir_index.h).
 *
 * Why a tick matters: a file system stamps a change with a clock that may
 * advance only every few milliseconds, so two changes in one tick leave a
 * folder with the same times. File systems that stamp a change made after
 * its times were read with a finer, later time (the kernel does so for
 * ext4, XFS, Btrfs and tmpfs since 6.13) have no such tick; on any other
 * the tick is the coarse clock's, two seconds where times carry no
 * fraction. Once a change of the layer is seen to leave the times
 * unmoved, the coarse tick is used from then on.
 */
#include "fs/host_dir_index.h"

#include "fs/host_dir_read.h"
#include "fs/host_names.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <time.h>

namespace os2 {

namespace {

const int64_t NS = 1000000000;

int64_t ns_of(const struct timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * NS + t.tv_nsec;
}

/* The host clock now, as fine as it goes. */
int64_t clock_now() {
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return ns_of(t);
}

/* The step of the clock file systems stamp changes with, without fine stamps. */
int64_t coarse_tick() {
    struct timespec r;
    if (clock_getres(CLOCK_REALTIME_COARSE, &r) != 0 || ns_of(r) <= 0) {
        return 10000000;
    }
    return ns_of(r);
}

/* True when the kernel gives the file system of path fine, ordered change times. */
bool fine_stamps(const std::string& path) {
    struct utsname u;
    int major = 0, minor = 0;
    if (uname(&u) != 0 || std::sscanf(u.release, "%d.%d", &major, &minor) != 2) {
        return false;
    }
    if (major < 6 || (major == 6 && minor < 13)) {
        return false;
    }
    struct statfs f;
    if (statfs(path.c_str(), &f) != 0) {
        return false;
    }
    switch (static_cast<unsigned long>(f.f_type)) {
    case 0xEF53UL:     /* ext2/3/4 */
    case 0x58465342UL: /* XFS */
    case 0x9123683EUL: /* Btrfs */
    case 0x01021994UL: /* tmpfs */
        return true;
    default:
        return false;
    }
}

} // namespace

/* The tick of the folders' file system (see the top of the file). */
int64_t HostDirIndex::tick(const std::string& dir) {
    if (coarse_) {
        return coarse_tick();
    }
    if (tick_ < 0) {
        tick_ = fine_stamps(dir) ? 0 : coarse_tick();
    }
    return tick_;
}

/* True when the folder's last change lies in a tick before `now`. */
bool HostDirIndex::settled(const std::string& dir, int64_t mtime, int64_t ctime, int64_t now) {
    int64_t step = tick(dir);
    if (mtime % NS == 0 && ctime % NS == 0 && step < 2 * NS) {
        step = 2 * NS;
    }
    int64_t last = mtime > ctime ? mtime : ctime;
    return last + step < now;
}

int64_t HostDirIndex::clock() {
    return clock_now();
}

/* The folder's index when it is current; null otherwise (also for no
 * folder). The folder's status is looked at unless status has it. */
HostDirIndex::Dir* HostDirIndex::valid(const std::string& dir, DirStatus& status) {
    auto it = dirs_.find(dir);
    if (it == dirs_.end()) {
        return nullptr;
    }
    if (!status.have) {
        status.clock = clock_now();
        status.have = ::stat(dir.c_str(), &status.st) == 0;
    }
    const Dir& d = it->second;
    const struct stat& st = status.st;
    if (!status.have || !d.trusted || d.dev != st.st_dev || d.ino != st.st_ino ||
        d.mtime != ns_of(st.st_mtim) || d.ctime != ns_of(st.st_ctim)) {
        dirs_.erase(it);
        seen_now_.erase(dir);
        return nullptr;
    }
    return &it->second;
}

/* Lists the folder into a new index; null when it cannot be read. The
 * status in `status`, when it has one, was taken before the listing
 * (after its clock). */
HostDirIndex::Dir* HostDirIndex::read(const std::string& dir, DirStatus& status) {
    seen_now_.erase(dir);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        dirs_.erase(dir);
        return nullptr;
    }
    if (!status.have) {
        status.clock = clock_now();
        status.have = fstat(fd, &status.st) == 0;
    }
    const struct stat& st = status.st;
    if (!status.have || !S_ISDIR(st.st_mode)) {
        close(fd);
        dirs_.erase(dir);
        return nullptr;
    }
    Dir& x = dirs_[dir];
    x.names.clear();
    x.doubled = false;
    x.dev = st.st_dev;
    x.ino = st.st_ino;
    x.mtime = ns_of(st.st_mtim);
    x.ctime = ns_of(st.st_ctim);
    x.trusted = settled(dir, x.mtime, x.ctime, status.clock);
    HostDirReader r(fd);
    const char* host;
    unsigned char type;
    while (r.next(host, type)) {
        std::string name;
        if (host[0] != '.' && fs_name_from_host(host, name)) {
            /* The first of two host names of one OS/2 name wins, as a listing finds them. */
            x.doubled |= !x.names.emplace(fs_upper(name), host).second;
        }
    }
    close(fd);
    if (r.failed()) {
        dirs_.erase(dir);
        return nullptr;
    }
    return &x;
}

/* Looks a name up in the folder's index, read again when it is not current. */
std::string HostDirIndex::find(const std::string& dir, const std::string& os2_name,
                               DirStatus* status) {
    DirStatus own;
    DirStatus& st = status ? *status : own;
    Dir* x = valid(dir, st);
    if (x == nullptr) {
        x = read(dir, st);
    }
    if (x == nullptr) {
        return "";
    }
    if (x->trusted) {
        seen_now_.insert(dir);
    }
    auto it = x->names.find(fs_upper(os2_name));
    return it == x->names.end() ? "" : it->second;
}

/* The index's own answer while it is current (see host_dir_index.h). */
std::string HostDirIndex::find_indexed(const std::string& dir, const std::string& os2_name,
                                       const DirStatus& status, bool* answered) {
    *answered = false;
    auto it = dirs_.find(dir);
    if (it == dirs_.end() || !status.have) {
        return "";
    }
    const Dir& d = it->second;
    const struct stat& st = status.st;
    if (!d.trusted || d.doubled || d.dev != st.st_dev || d.ino != st.st_ino ||
        d.mtime != ns_of(st.st_mtim) || d.ctime != ns_of(st.st_ctim)) {
        return "";
    }
    *answered = true;
    seen_now_.insert(dir);
    auto n = d.names.find(fs_upper(os2_name));
    return n == d.names.end() ? "" : n->second;
}

/* Whether the folder's index is current before a change of ours. */
bool HostDirIndex::current(const std::string& dir) {
    if (seen_now_.count(dir) != 0 && dirs_.count(dir) != 0) {
        return true;
    }
    DirStatus st;
    return valid(dir, st) != nullptr;
}

/* Applies a change of ours to the folder's index. */
void HostDirIndex::changed(const std::string& dir, bool was_current, const std::string& added,
                           const std::string& removed, DirStatus* status) {
    seen_now_.erase(dir);
    auto it = dirs_.find(dir);
    if (it == dirs_.end()) {
        return;
    }
    DirStatus own;
    DirStatus& now = status ? *status : own;
    now.clock = clock_now();
    now.have = was_current && ::stat(dir.c_str(), &now.st) == 0;
    if (!now.have) {
        dirs_.erase(it);
        return;
    }
    Dir& x = it->second;
    int64_t mtime = ns_of(now.st.st_mtim), ctime = ns_of(now.st.st_ctim);
    if (mtime == x.mtime && ctime == x.ctime) {
        /* Our change did not move the times: this file system has a tick. */
        coarse_ = true;
        dirs_.erase(it);
        return;
    }
    std::string name;
    if (!removed.empty() && x.doubled) {
        /* Another host name may stand for the same OS/2 name: read again. */
        dirs_.erase(it);
        return;
    }
    if (!removed.empty() && fs_name_from_host(removed, name)) {
        auto r = x.names.find(fs_upper(name));
        if (r != x.names.end() && r->second == removed) {
            x.names.erase(r);
        }
    }
    if (!added.empty() && added[0] != '.' && fs_name_from_host(added, name)) {
        /* A name renamed over is there already: only another host name
         * for the same OS/2 name makes two. */
        auto [n, fresh] = x.names.emplace(fs_upper(name), added);
        x.doubled |= !fresh && n->second != added;
    }
    x.mtime = mtime;
    x.ctime = ctime;
    x.trusted = settled(dir, mtime, ctime, now.clock);
    if (x.trusted) {
        seen_now_.insert(dir);
    }
}

/* Drops the indexes of a folder and the folders below it. */
void HostDirIndex::forget_below(const std::string& dir) {
    std::string prefix = dir + "/";
    for (auto it = seen_now_.begin(); it != seen_now_.end();) {
        if (*it == dir || it->compare(0, prefix.size(), prefix) == 0) {
            it = seen_now_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = dirs_.begin(); it != dirs_.end();) {
        if (it->first == dir || it->first.compare(0, prefix.size(), prefix) == 0) {
            it = dirs_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace os2
