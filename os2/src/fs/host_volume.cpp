/*
 * A host folder as a volume: the drive roots of fixed and remote drives and
 * the disk folders of floppy drives. Names are found without regard to
 * ASCII case through a per-folder index when the exact name is not there
 * (host_dir_index.h).
 * Host names beginning with "." belong to the layer (.label and such) and
 * are neither listed nor reachable. A symbolic link is followed only when
 * its target lies inside the root; any other link is treated as missing,
 * so no path can lead outside the folder.
 *
 * Attributes beyond read-only live in the xattr user.os2.attr; read-only
 * is the owner's write bit; extended attributes are user.os2.ea.NAME. A
 * folder whose own write bit is clear is write protected, like a diskette
 * with its tab open.
 */
#include "fs/volume.h"

#include "fs/host_dir_index.h"
#include "fs/host_dir_read.h"
#include "fs/host_names.h"
#include "undo/undo_journal.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>

namespace os2 {

namespace {

const char ATTR_XATTR[] = "user.os2.attr";
/* The most bytes of .label read: 11 characters of up to 3 UTF-8 bytes, CR LF. */
const size_t LABEL_BYTES = 11 * 3 + 2;
const char EA_PREFIX[] = "user.os2.ea.";

/* The OS/2 code for a host error. */
uint16_t errno_code(int e) {
    switch (e) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EEXIST:
    case ENOTEMPTY:
    case EISDIR:
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL:
    case EILSEQ:
        return ERROR_INVALID_NAME;
    default:
        return ERROR_GEN_FAILURE;
    }
}

/* Host status and the creation time (the modification time where the
 * host keeps none), from one call. */
struct HostStat {
    struct stat st;
    int64_t born = 0;
};

struct timespec timespec_of(const struct statx_timestamp& t) {
    struct timespec r;
    r.tv_sec = t.tv_sec;
    r.tv_nsec = t.tv_nsec;
    return r;
}

/* statx of path relative to dirfd (flags as for statx); -1 with errno set. */
int host_stat(int dirfd, const char* path, int flags, HostStat& out) {
    struct statx sx;
    if (statx(dirfd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        return -1;
    }
    out.st = {};
    out.st.st_mode = sx.stx_mode;
    out.st.st_size = static_cast<off_t>(sx.stx_size);
    out.st.st_ino = sx.stx_ino;
    out.st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    out.st.st_nlink = sx.stx_nlink;
    out.st.st_atim = timespec_of(sx.stx_atime);
    out.st.st_mtim = timespec_of(sx.stx_mtime);
    out.st.st_ctim = timespec_of(sx.stx_ctime);
    out.born = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
    return 0;
}

/* The access and modification times as utimensat takes them; -1 keeps one. */
void host_times(int64_t accessed, int64_t written, struct timespec ts[2]) {
    ts[0].tv_sec = accessed;
    ts[0].tv_nsec = accessed < 0 ? UTIME_OMIT : 0;
    ts[1].tv_sec = written;
    ts[1].tv_nsec = written < 0 ? UTIME_OMIT : 0;
}

int host_lstat(const std::string& path, HostStat& out) {
    return host_stat(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, out);
}

int host_follow(const std::string& path, HostStat& out) {
    return host_stat(AT_FDCWD, path.c_str(), 0, out);
}

/*
 * The hidden, system and archive bits kept in the host xattr, remembered
 * per file while its change time stands still (setting an xattr moves
 * it), so a file looked at again and again is asked once.
 */
class AttrCache {
  public:
    uint8_t get(const std::string& p, const struct stat& st) {
        Key k{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
        int64_t ctime = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        auto it = known_.find(k);
        if (it != known_.end() && it->second.ctime == ctime) {
            return it->second.attr;
        }
        unsigned char b = 0;
        uint8_t attr = getxattr(p.c_str(), ATTR_XATTR, &b, 1) == 1 ? b & 0x26 : 0;
        if (known_.size() >= LIMIT) {
            known_.clear();
        }
        known_[k] = {ctime, attr};
        return attr;
    }

  private:
    static const size_t LIMIT = 65536;
    struct Key {
        uint64_t dev, ino;
        bool operator==(const Key& o) const { return dev == o.dev && ino == o.ino; }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const { return std::hash<uint64_t>()(k.ino * 31 + k.dev); }
    };
    struct Known {
        int64_t ctime;
        uint8_t attr;
    };
    std::unordered_map<Key, Known, KeyHash> known_;
};

/* A directory entry from host status; without attrs, the bits kept in the
 * xattr are left out. */
void fill_entry(AttrCache* attrs, const std::string& host_path, const std::string& name,
                const HostStat& hs, VolEntry& out) {
    const struct stat& st = hs.st;
    out.name = name;
    out.attr = attrs ? attrs->get(host_path, st) : 0;
    if (S_ISDIR(st.st_mode)) {
        out.attr |= 0x10;
        out.size = 0;
    } else {
        out.size = static_cast<uint64_t>(st.st_size);
    }
    if ((st.st_mode & S_IWUSR) == 0) {
        out.attr |= 0x01;
    }
    out.written = st.st_mtime;
    out.accessed = st.st_atime;
    out.created = hs.born;
}

class HostVolume;
struct MeasureWork;

class HostFile : public VolFile {
  public:
    HostFile(HostVolume* vol, int fd, std::string path, uint64_t size, bool read_only)
        : vol_(vol), fd_(fd), path_(path), size_(size), read_only_(read_only) {}
    ~HostFile() override;
    uint16_t read(uint64_t off, void* buf, uint32_t len, uint32_t* got) override;
    uint16_t write(uint64_t off, const void* buf, uint32_t len, uint32_t* done) override;
    uint16_t truncate(uint64_t size) override;
    uint16_t flush() override;
    bool holds_data() const override { return held_len_ > 0; }
    uint64_t size() override {
        hand_over();
        struct stat st;
        if (fstat(fd_, &st) == 0) {
            size_ = static_cast<uint64_t>(st.st_size);
        }
        return size_;
    }
    uint16_t set_times(int64_t created, int64_t accessed, int64_t written) override;
    uint16_t stat(VolEntry& out) override {
        if (uint16_t rc = hand_over()) {
            return rc;
        }
        HostStat hs;
        if (host_stat(fd_, "", AT_EMPTY_PATH, hs) != 0) {
            return errno_code(errno);
        }
        const struct stat& st = hs.st;
        size_t slash = path_.rfind('/');
        std::string host = path_.substr(slash + 1), name;
        fs_name_from_host(host, name);
        fill_entry(&vol_attrs(), path_, name, hs, out);
        size_ = static_cast<uint64_t>(st.st_size);
        return NO_ERROR;
    }

  private:
    AttrCache& vol_attrs();
    uint16_t write_through(uint64_t off, const char* p, uint32_t len, uint32_t* done);
    /* Before a call that looks at the file: the data held goes to the
     * host; 0, or the failure when handing it over fails now. */
    uint16_t hand_over() { return held_len_ > 0 ? flush() : NO_ERROR; }

    HostVolume* vol_;
    int fd_;
    std::string path_;
    /* The size as this handle last made or saw it, and the volume's write
     * protection when it was opened: a write needs no status call. */
    uint64_t size_;
    bool read_only_;
    /* Data of consecutive writes not yet handed to the host: the bytes at
     * [held_off_, held_off_ + held_len_), one host write per HOLD_BYTES
     * instead of one per write. A host failure met handing them over is
     * the answer of every write, truncation and flush from then on: data
     * the program was told was written is lost. */
    static constexpr uint32_t HOLD_BYTES = 65536;
    std::unique_ptr<char[]> held_;
    uint32_t held_len_ = 0;
    uint64_t held_off_ = 0;
    uint16_t failed_ = NO_ERROR;
};

class HostVolume : public Volume {
  public:
    HostVolume(std::string root, uint64_t capacity, uint32_t cluster)
        : root_(std::move(root)), capacity_(capacity), cluster_(cluster) {}

    uint16_t list(const std::string& dir, std::vector<VolEntry>& out) override;
    uint16_t stat(const std::string& path, VolEntry& out) override {
        return entry(path, out, true);
    }
    uint16_t look(const std::string& path, VolEntry& out) override {
        return entry(path, out, false);
    }
    uint16_t open(const std::string& path, bool write, std::unique_ptr<VolFile>& out) override;
    uint16_t create(const std::string& path, uint8_t attr, std::unique_ptr<VolFile>& out) override;
    uint16_t mkdir(const std::string& path) override;
    uint16_t rmdir(const std::string& path) override;
    uint16_t remove(const std::string& path) override;
    uint16_t rename(const std::string& from, const std::string& to) override;
    uint16_t set_times(const std::string& path, int64_t created, int64_t accessed,
                       int64_t written) override;
    uint16_t set_attr(const std::string& path, uint8_t attr) override;
    uint16_t ea_list(const std::string& path, std::vector<VolEa>& out) override;
    uint16_t ea_set(const std::string& path, const VolEa& ea) override;
    std::string dir_id(const std::string& dir) override;
    std::string label() override;
    uint32_t serial() override { return 0; }
    uint64_t capacity() override { return capacity_; }
    uint32_t cluster() override { return cluster_; }
    uint64_t used() override;
    std::string host_root() const override { return root_; }
    /* The root's write bit, looked at once per call (a look at the root
     * this call made for another reason serves). */
    bool read_only() override {
        if (read_only_now_ < 0) {
            auto it = statuses_now_.find(root_);
            if (it == statuses_now_.end()) {
                look_at_root();
            } else {
                read_only_now_ = (it->second.st.st_mode & S_IWUSR) == 0;
            }
        }
        return read_only_now_ != 0;
    }
    void begin_call() override {
        read_only_now_ = -1;
        forget_walks();
        names_.begin_call();
    }
    /* Looks at the root every time: a disk folder that went is seen at once. */
    bool present() override {
        const DirStatus* st = look_at_root();
        return st != nullptr && S_ISDIR(st->st.st_mode);
    }
    /* A change of this volume's: what this call found of the host may no
     * longer be so. */
    void note_change() {
        if (!statuses_now_.empty()) {
            statuses_now_.clear();
        }
        if (!found_now_.empty()) {
            found_now_.clear();
        }
    }

    /* Bytes that may still be added to a file of `size` bytes; measures the
     * drive again before it answers less than `want`. */
    uint64_t room_after(uint64_t size, uint64_t want);
    void account(uint64_t old_size, uint64_t new_size);
    /* The files of this volume that hold written data back: a measure of
     * the drive hands it to the host first, so that it counts. */
    void holds(HostFile* f) { holding_.push_back(f); }
    void released(HostFile* f) {
        holding_.erase(std::remove(holding_.begin(), holding_.end(), f), holding_.end());
    }
    /* A file's contents or size changed: its status found this call no longer stands. */
    void note_file_change() {
        if (!found_now_.empty()) {
            found_now_.clear();
        }
    }

  private:
    /* What a call needs to know of an existing entry. */
    struct Found {
        std::string host;   /* its host path (for a link: the target, inside the root) */
        std::string parent; /* the host folder that holds the entry */
        std::string leaf;   /* the entry's own host name in that folder */
        struct stat st;     /* the status of host */
        int64_t born = 0;   /* its creation time */
    };
    /* Which entries a call takes; another answers 5 (access denied). */
    enum class Want { Any, File, Dir, DeletableFile };

    uint16_t entry(const std::string& path, VolEntry& out, bool attrs);
    uint16_t resolve(const std::string& path, std::string& host, bool* leaf_missing = nullptr,
                     std::string* parent = nullptr, std::string* leaf_host = nullptr,
                     HostStat* status = nullptr);
    std::string find_name(const std::string& dir, const std::string& os2_name, HostStat& st,
                          bool& have_st);
    const DirStatus* look_at_root();
    /* True when the root is there: the look the lookup just took at it
     * (checking its index) serves, else it is looked at now. */
    bool root_seen() {
        auto it = statuses_now_.find(root_);
        if (it != statuses_now_.end()) {
            return S_ISDIR(it->second.st.st_mode);
        }
        return present();
    }
    /* After a change of ours in host folder dir: the index follows it and
     * the folder's new status serves the rest of the call. */
    void changed_in(const std::string& dir, bool indexed, const std::string& added,
                    const std::string& removed) {
        note_change();
        DirStatus ds;
        names_.changed(dir, indexed, added, removed, &ds);
        keep_status(dir, ds);
    }
    void keep_status(const std::string& dir, const DirStatus& st) {
        if (st.have) {
            statuses_now_[dir] = st;
        }
    }
    uint64_t room_now(uint64_t size) const;
    uint16_t find(const std::string& path, Want want, bool change, Found& out);
    uint16_t place_new(const std::string& path, uint16_t if_exists, std::string& host,
                       std::string& parent, std::string& leaf);
    bool inside(const std::string& real) const {
        return real == root_ || real.compare(0, root_.size() + 1, root_ + "/") == 0;
    }
    uint64_t round_up(uint64_t n) const { return (n + cluster_ - 1) / cluster_ * cluster_; }
    /* A measure with this many folders below the root or more is shared
     * by up to MEASURE_HELPERS threads besides the caller's. */
    static constexpr size_t MEASURE_SPLIT = 8;
    static constexpr unsigned MEASURE_HELPERS = 3;
    uint64_t measure_folder(const std::string& path, int depth,
                            std::vector<std::pair<std::string, int>>& subs) const;
    void measure_worker(MeasureWork& w) const;

    std::string root_;
    std::vector<HostFile*> holding_;
    uint64_t capacity_;
    uint32_t cluster_;
    /* The space the files occupy: measured at every DosQFSInfo, kept up to
     * date from this volume's own changes in between. */
    uint64_t used_cache_ = 0;
    bool used_valid_ = false;
    HostDirIndex names_;
    /* What this call found already: the write protection (-1: not looked
     * at), and the host folders of the directory paths it walked. */
    int read_only_now_ = -1;
    std::unordered_map<std::string, std::string> folders_now_;
    /* The paths this call found missing (their folders walked). */
    std::unordered_set<std::string> missing_now_;
    /* The entries this call found, by volume path, while it changed nothing. */
    struct Resolved {
        std::string host, parent, leaf;
        HostStat status;
    };
    std::unordered_map<std::string, Resolved> found_now_;
    /* The status of host folders as this call saw them while it changed
     * nothing: a folder's index is checked against it, the root's write
     * bit read from it. */
    std::unordered_map<std::string, DirStatus> statuses_now_;
    void forget_walks() {
        folders_now_.clear();
        missing_now_.clear();
        note_change();
    }

  public:
    AttrCache attrs_;
};

AttrCache& HostFile::vol_attrs() {
    return vol_->attrs_;
}

/* Finds the host entry of one OS/2 name in host folder dir: the exact name
 * first (its status in st), else through the folder's index. Returns the
 * host name, or "". */
std::string HostVolume::find_name(const std::string& dir, const std::string& os2_name, HostStat& st,
                                  bool& have_st) {
    have_st = false;
    std::string host;
    if (!fs_name_to_host(os2_name, host) || host.empty() || host[0] == '.') {
        return "";
    }
    DirStatus ds;
    auto known = statuses_now_.find(dir);
    if (known != statuses_now_.end()) {
        ds = known->second;
        /* The folder was looked at in this call and its index is current:
         * the index answers, and only a name it holds is looked at. */
        bool answered = false;
        std::string indexed = names_.find_indexed(dir, os2_name, ds, &answered);
        if (answered && indexed.empty()) {
            return "";
        }
        if (answered && host_lstat(dir + "/" + indexed, st) == 0) {
            have_st = true;
            return indexed;
        }
    }
    if (host_lstat(dir + "/" + host, st) == 0) {
        have_st = true;
        return host;
    }
    if (errno == ENOTDIR) {
        return "";
    }
    std::string found = names_.find(dir, os2_name, &ds);
    keep_status(dir, ds);
    return found;
}

/* The root's status now, kept for the rest of the call; null when it is gone. */
const DirStatus* HostVolume::look_at_root() {
    DirStatus ds;
    ds.clock = HostDirIndex::clock();
    ds.have = ::stat(root_.c_str(), &ds.st) == 0;
    if (!ds.have) {
        statuses_now_.erase(root_);
        read_only_now_ = 1;
        return nullptr;
    }
    read_only_now_ = (ds.st.st_mode & S_IWUSR) == 0;
    return &(statuses_now_[root_] = ds);
}

/*
 * Walks path from the root. On success host is the host path of the entry
 * and *status its status (links followed). With leaf_missing, a missing
 * last name is not an error: *leaf_missing is set and host names where it
 * would be created.
 */
uint16_t HostVolume::resolve(const std::string& path, std::string& host, bool* leaf_missing,
                             std::string* parent, std::string* leaf_host, HostStat* status) {
    host = root_;
    if (leaf_missing) {
        *leaf_missing = false;
    }
    if (path.empty()) {
        if (parent) {
            *parent = root_;
        }
        if (status && host_follow(root_, *status) != 0) {
            return present() ? ERROR_PATH_NOT_FOUND : ERROR_NOT_READY;
        }
        return NO_ERROR;
    }
    auto seen = found_now_.find(path);
    if (seen != found_now_.end()) {
        /* Found a moment ago in this call, and no change of ours since. */
        host = seen->second.host;
        if (parent) {
            *parent = seen->second.parent;
        }
        if (leaf_host) {
            *leaf_host = seen->second.leaf;
        }
        if (status) {
            *status = seen->second.status;
        }
        return NO_ERROR;
    }
    size_t start = 0;
    size_t last_sep = path.rfind('\\');
    if (last_sep != std::string::npos) {
        /* The folders on the way, when this call walked them already. */
        auto known = folders_now_.find(path.substr(0, last_sep));
        if (known != folders_now_.end()) {
            host = known->second;
            start = last_sep + 1;
        }
    }
    if ((start > 0 || last_sep == std::string::npos) && missing_now_.count(path) != 0) {
        /* Missing when this call looked a moment ago, and no change of ours since. */
        if (parent) {
            *parent = host;
        }
        std::string h;
        if (leaf_missing && fs_name_to_host(path.substr(start), h) && !h.empty() && h[0] != '.') {
            *leaf_missing = true;
            host += "/" + h;
            if (leaf_host) {
                *leaf_host = h;
            }
            return NO_ERROR;
        }
        return ERROR_FILE_NOT_FOUND;
    }
    while (true) {
        size_t sep = path.find('\\', start);
        bool last = sep == std::string::npos;
        std::string name = path.substr(start, last ? std::string::npos : sep - start);
        HostStat hs;
        bool have_st = false;
        int64_t clock = HostDirIndex::clock();
        std::string found = find_name(host, name, hs, have_st);
        const struct stat& st = hs.st;
        if (parent) {
            *parent = host;
        }
        if (found.empty() && host == root_ && !root_seen()) {
            return ERROR_NOT_READY; /* the drive's root itself went */
        }
        if (found.empty()) {
            if (!last) {
                return ERROR_PATH_NOT_FOUND;
            }
            missing_now_.insert(path);
            std::string h;
            if (leaf_missing && fs_name_to_host(name, h) && !h.empty() && h[0] != '.') {
                *leaf_missing = true;
                host += "/" + h;
                if (leaf_host) {
                    *leaf_host = h;
                }
                return NO_ERROR;
            }
            return ERROR_FILE_NOT_FOUND;
        }
        std::string next = host + "/" + found;
        if (!have_st && host_lstat(next, hs) != 0) {
            return last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
        }
        if (S_ISLNK(st.st_mode)) {
            char* real = realpath(next.c_str(), nullptr);
            std::string r = real ? real : "";
            std::free(real);
            if (r.empty() || !inside(r) || host_follow(r, hs) != 0) {
                /* A link out of the drive, or a dangling one: nothing there.
                 * A name to be created there cannot be: it is taken. */
                if (last && leaf_missing) {
                    return ERROR_ACCESS_DENIED;
                }
                return last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
            }
            next = r;
        }
        if (!last && !S_ISDIR(st.st_mode)) {
            return ERROR_PATH_NOT_FOUND;
        }
        std::string folder = host;
        host = next;
        if (S_ISDIR(st.st_mode)) {
            /* A folder's status serves the lookups in it during this call,
             * and a walk into it later in the call starts here. */
            folders_now_[last ? path : path.substr(0, sep)] = host;
            DirStatus ds;
            ds.st = st;
            ds.clock = clock;
            ds.have = true;
            keep_status(host, ds);
        }
        if (leaf_host) {
            *leaf_host = found;
        }
        if (last) {
            if (status) {
                *status = hs;
            }
            found_now_[path] = Resolved{host, folder, found, hs};
            return NO_ERROR;
        }
        start = sep + 1;
    }
}

/*
 * An existing entry for a call: resolves the path, reads its status and
 * checks its kind, then, for a call that changes it, that the volume is
 * not write protected. Answers 2 or 3 (not there), 5 (the wrong kind) or
 * 19, in that order.
 */
uint16_t HostVolume::find(const std::string& path, Want want, bool change, Found& out) {
    HostStat hs;
    uint16_t rc = resolve(path, out.host, nullptr, &out.parent, &out.leaf, &hs);
    if (rc != NO_ERROR) {
        return rc;
    }
    out.st = hs.st;
    out.born = hs.born;
    bool dir = S_ISDIR(out.st.st_mode);
    bool wrong = (want == Want::File && !S_ISREG(out.st.st_mode)) || (want == Want::Dir && !dir) ||
                 (want == Want::DeletableFile && (dir || (out.st.st_mode & S_IWUSR) == 0));
    if (wrong) {
        return ERROR_ACCESS_DENIED;
    }
    if (change && read_only()) {
        return ERROR_WRITE_PROTECT;
    }
    return NO_ERROR;
}

/*
 * The host path where a new entry goes: every folder on the way must
 * exist, an existing entry answers if_exists, and a write-protected volume
 * answers 19. A leaf that cannot be a host name answers 123.
 */
uint16_t HostVolume::place_new(const std::string& path, uint16_t if_exists, std::string& host,
                               std::string& parent, std::string& leaf) {
    bool missing = false;
    uint16_t rc = resolve(path, host, &missing, &parent, &leaf);
    if (rc != NO_ERROR) {
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_INVALID_NAME : rc;
    }
    if (!missing) {
        return if_exists;
    }
    if (read_only()) {
        return ERROR_WRITE_PROTECT;
    }
    return NO_ERROR;
}

/* The entries of a host folder that OS/2 may see. */
uint16_t HostVolume::list(const std::string& dir, std::vector<VolEntry>& out) {
    out.clear();
    std::string host;
    uint16_t rc = resolve(dir, host);
    if (rc != NO_ERROR) {
        return rc == ERROR_NOT_READY ? rc : ERROR_PATH_NOT_FOUND;
    }
    int dirfd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0) {
        return present() ? ERROR_PATH_NOT_FOUND : ERROR_NOT_READY;
    }
    HostDirReader r(dirfd);
    const char* entry;
    unsigned char type;
    while (r.next(entry, type)) {
        if (entry[0] == '.') {
            continue;
        }
        std::string name;
        if (!fs_name_from_host(entry, name)) {
            continue;
        }
        std::string p = host + "/" + entry;
        HostStat hs;
        /* Looked at relative to the open folder: a short lookup each. */
        if (host_stat(dirfd, entry, AT_SYMLINK_NOFOLLOW, hs) != 0) {
            continue;
        }
        if (S_ISLNK(hs.st.st_mode)) {
            char* real = realpath(p.c_str(), nullptr);
            std::string r = real ? real : "";
            std::free(real);
            if (r.empty() || !inside(r) || host_follow(r, hs) != 0) {
                continue;
            }
            p = r;
        }
        if (!S_ISDIR(hs.st.st_mode) && !S_ISREG(hs.st.st_mode)) {
            continue;
        }
        VolEntry ve;
        fill_entry(&attrs_, p, name, hs, ve);
        out.push_back(std::move(ve));
    }
    close(dirfd);
    return NO_ERROR;
}

/* One entry, named as stored; with attrs, all its attribute bits. */
uint16_t HostVolume::entry(const std::string& path, VolEntry& out, bool attrs) {
    Found f;
    uint16_t rc = find(path, Want::Any, false, f);
    if (rc != NO_ERROR) {
        return rc;
    }
    std::string name;
    size_t sep = path.rfind('\\');
    name = path.empty() ? "" : path.substr(sep == std::string::npos ? 0 : sep + 1);
    /* The stored name, with its case (a link's own name, not its target's). */
    std::string stored;
    if (!path.empty() && fs_name_from_host(f.leaf, stored)) {
        name = stored;
    }
    HostStat hs;
    hs.st = f.st;
    hs.born = f.born;
    fill_entry(attrs ? &attrs_ : nullptr, f.host, name, hs, out);
    return NO_ERROR;
}

/* Opens an existing regular file. */
uint16_t HostVolume::open(const std::string& path, bool write, std::unique_ptr<VolFile>& out) {
    Found f;
    uint16_t rc = find(path, Want::File, write, f);
    if (rc != NO_ERROR) {
        return rc;
    }
    if (write && (f.st.st_mode & S_IWUSR) == 0) {
        return ERROR_ACCESS_DENIED;
    }
    if (write)
        undo_before_change(f.host);
    int fd = ::open(f.host.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return errno_code(errno);
    }
    /* find() checked the write protection for a handle that writes. */
    out = std::make_unique<HostFile>(this, fd, f.host, static_cast<uint64_t>(f.st.st_size), !write);
    return NO_ERROR;
}

/* Creates a new file with its attribute bits. */
uint16_t HostVolume::create(const std::string& path, uint8_t attr, std::unique_ptr<VolFile>& out) {
    std::string host, parent, leaf;
    uint16_t rc = place_new(path, ERROR_FILE_EXISTS, host, parent, leaf);
    if (rc != NO_ERROR) {
        return rc;
    }
    undo_before_change(host);
    bool indexed = names_.current(parent);
    int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        return errno_code(errno);
    }
    changed_in(parent, indexed, leaf, "");
    missing_now_.clear();
    unsigned char b = attr & 0x26;
    fsetxattr(fd, ATTR_XATTR, &b, 1, 0);
    if (attr & 0x01) {
        fchmod(fd, 0444);
    }
    out = std::make_unique<HostFile>(this, fd, host, 0, false);
    return NO_ERROR;
}

/* Makes a folder. */
uint16_t HostVolume::mkdir(const std::string& path) {
    std::string host, parent, leaf;
    uint16_t rc = place_new(path, ERROR_ACCESS_DENIED, host, parent, leaf);
    if (rc != NO_ERROR) {
        return rc;
    }
    undo_before_change(host);
    bool indexed = names_.current(parent);
    if (::mkdir(host.c_str(), 0755) != 0) {
        return errno_code(errno);
    }
    changed_in(parent, indexed, leaf, "");
    missing_now_.clear();
    return NO_ERROR;
}

/* Removes an empty folder. */
uint16_t HostVolume::rmdir(const std::string& path) {
    if (path.empty()) {
        return ERROR_CURRENT_DIRECTORY;
    }
    Found f;
    uint16_t rc = find(path, Want::Dir, true, f);
    if (rc != NO_ERROR) {
        return rc;
    }
    const std::string& host = f.host;
    /* The layer's own files (.label) do not keep a folder alive, but a
     * folder holding other hidden host files is left alone. */
    DIR* d = opendir(host.c_str());
    if (d == nullptr) {
        return ERROR_ACCESS_DENIED;
    }
    bool empty = true, has_label = false;
    while (struct dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".label") == 0) {
            has_label = true;
        } else if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
            empty = false;
        }
    }
    closedir(d);
    if (!empty) {
        return ERROR_ACCESS_DENIED;
    }
    undo_before_change(host);
    if (has_label)
        undo_before_change(host + "/.label");
    if (has_label && ::unlink((host + "/.label").c_str()) != 0) {
        return ERROR_ACCESS_DENIED;
    }
    bool indexed = names_.current(f.parent);
    if (::rmdir(host.c_str()) != 0) {
        return ERROR_ACCESS_DENIED;
    }
    note_change();
    names_.changed(f.parent, indexed, "", f.leaf);
    names_.forget_below(host);
    forget_walks();
    return NO_ERROR;
}

/* Deletes a file. */
uint16_t HostVolume::remove(const std::string& path) {
    Found f;
    uint16_t rc = find(path, Want::DeletableFile, true, f);
    if (rc != NO_ERROR) {
        return rc;
    }
    /* The entry itself goes: for a link, the link, not what it points to. */
    undo_before_change(f.parent + "/" + f.leaf);
    bool indexed = names_.current(f.parent);
    if (::unlink((f.parent + "/" + f.leaf).c_str()) != 0) {
        return errno_code(errno);
    }
    changed_in(f.parent, indexed, "", f.leaf);
    if (f.host == f.parent + "/" + f.leaf) { /* a link takes no space of its own */
        account(static_cast<uint64_t>(f.st.st_size), 0);
    }
    return NO_ERROR;
}

/* Renames or moves an entry within the root. */
uint16_t HostVolume::rename(const std::string& from, const std::string& to) {
    std::string src_real, dst_real, src_dir, src_leaf, dst_dir, dst_leaf;
    uint16_t rc = resolve(from, src_real, nullptr, &src_dir, &src_leaf);
    if (rc != NO_ERROR) {
        return rc;
    }
    bool missing = false;
    rc = resolve(to, dst_real, &missing, &dst_dir, &dst_leaf);
    if (rc != NO_ERROR) {
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_INVALID_NAME : rc;
    }
    /* Entries as named in their folders: a link moves as a link. */
    std::string src = src_dir + "/" + src_leaf, dst = dst_dir + "/" + dst_leaf;
    if (!missing) {
        /* The same entry under another case is a rename of the case. */
        if (dst != src) {
            return ERROR_ACCESS_DENIED;
        }
        size_t slash = dst.rfind('/');
        std::string leaf_host;
        size_t sep = to.rfind('\\');
        if (!fs_name_to_host(to.substr(sep == std::string::npos ? 0 : sep + 1), leaf_host)) {
            return ERROR_INVALID_NAME;
        }
        dst = dst.substr(0, slash + 1) + leaf_host;
    }
    if (read_only()) {
        return ERROR_WRITE_PROTECT;
    }
    /* A directory cannot move into itself. */
    if (dst_real.compare(0, src_real.size() + 1, src_real + "/") == 0 ||
        dst.compare(0, src_real.size() + 1, src_real + "/") == 0) {
        return ERROR_ACCESS_DENIED;
    }
    undo_before_move(src, dst);
    std::string dst_leaf_now = dst.substr(dst.rfind('/') + 1);
    bool src_indexed = names_.current(src_dir);
    bool dst_indexed = dst_dir == src_dir ? src_indexed : names_.current(dst_dir);
    if (::rename(src.c_str(), dst.c_str()) != 0) {
        return errno_code(errno);
    }
    note_change();
    if (dst_dir == src_dir) {
        names_.changed(src_dir, src_indexed, dst_leaf_now, src_leaf);
    } else {
        names_.changed(src_dir, src_indexed, "", src_leaf);
        names_.changed(dst_dir, dst_indexed, dst_leaf_now, "");
    }
    names_.forget_below(src);
    forget_walks();
    return NO_ERROR;
}

/* Sets access and modification times. */
uint16_t HostVolume::set_times(const std::string& path, int64_t created, int64_t accessed,
                               int64_t written) {
    (void)created; /* a host file's birth time cannot be set */
    Found f;
    uint16_t rc = find(path, Want::Any, true, f);
    if (rc != NO_ERROR) {
        return rc;
    }
    struct timespec ts[2];
    host_times(accessed, written, ts);
    undo_before_change(f.host);
    note_change();
    if (utimensat(AT_FDCWD, f.host.c_str(), ts, 0) != 0) {
        return errno_code(errno);
    }
    return NO_ERROR;
}

/* Sets the attribute bits: the xattr and the write bit. */
uint16_t HostVolume::set_attr(const std::string& path, uint8_t attr) {
    Found f;
    uint16_t rc = find(path, Want::Any, true, f);
    if (rc != NO_ERROR) {
        return rc;
    }
    const std::string& host = f.host;
    const struct stat& st = f.st;
    undo_before_change(host);
    note_change();
    unsigned char b = attr & 0x26;
    if (b == 0) {
        removexattr(host.c_str(), ATTR_XATTR);
    } else if (setxattr(host.c_str(), ATTR_XATTR, &b, 1, 0) != 0) {
        return errno == ENOTSUP ? ERROR_EAS_NOT_SUPPORTED : errno_code(errno);
    }
    mode_t mode = st.st_mode & 07777;
    mode = (attr & 0x01) ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
    if (!S_ISDIR(st.st_mode) && chmod(host.c_str(), mode) != 0) {
        return errno_code(errno);
    }
    return NO_ERROR;
}

/*
 * The value of one xattr of a host file (with name null: the list of its
 * xattr names) into out; false when there is none or it cannot be read.
 * Values are small as a rule: one call into a buffer on the stack does,
 * and only a longer one is asked for its size first.
 */
bool read_xattr(const std::string& host, const char* name, std::string& out) {
    char small[1024];
    ssize_t n = name ? getxattr(host.c_str(), name, small, sizeof small)
                     : listxattr(host.c_str(), small, sizeof small);
    if (n >= 0) {
        out.assign(small, static_cast<size_t>(n));
        return name != nullptr || n > 0;
    }
    /* Longer than the buffer (it may grow again before the second call). */
    for (int tries = 0; errno == ERANGE && tries < 3; tries++) {
        n = name ? getxattr(host.c_str(), name, nullptr, 0) : listxattr(host.c_str(), nullptr, 0);
        if (n < 0) {
            return false;
        }
        out.assign(static_cast<size_t>(n), '\0');
        n = name ? getxattr(host.c_str(), name, out.data(), out.size())
                 : listxattr(host.c_str(), out.data(), out.size());
        if (n >= 0) {
            out.resize(static_cast<size_t>(n));
            return name != nullptr || n > 0;
        }
    }
    return false;
}

/* The extended attributes kept as user.os2.ea.NAME. */
uint16_t HostVolume::ea_list(const std::string& path, std::vector<VolEa>& out) {
    out.clear();
    Found f;
    uint16_t rc = find(path, Want::Any, false, f);
    if (rc != NO_ERROR) {
        return rc;
    }
    const std::string& host = f.host;
    std::string names;
    if (!read_xattr(host, nullptr, names)) {
        return NO_ERROR;
    }
    std::vector<std::string> found;
    for (size_t i = 0; i < names.size();) {
        std::string name = names.c_str() + i;
        i += name.size() + 1;
        if (name.compare(0, sizeof EA_PREFIX - 1, EA_PREFIX) == 0) {
            found.push_back(name);
        }
    }
    std::sort(found.begin(), found.end());
    for (const std::string& x : found) {
        VolEa ea;
        if (!read_xattr(host, x.c_str(), ea.value)) {
            continue;
        }
        ea.name = x.substr(sizeof EA_PREFIX - 1);
        out.push_back(std::move(ea));
    }
    return NO_ERROR;
}

/* Sets or removes one extended attribute. */
uint16_t HostVolume::ea_set(const std::string& path, const VolEa& ea) {
    Found f;
    uint16_t rc = find(path, Want::Any, true, f);
    if (rc != NO_ERROR) {
        return rc;
    }
    const std::string& host = f.host;
    undo_before_change(host);
    note_change();
    std::string key = EA_PREFIX + fs_upper(ea.name);
    if (ea.value.empty()) {
        if (removexattr(host.c_str(), key.c_str()) != 0 && errno != ENODATA) {
            return errno == ENOTSUP ? ERROR_EAS_NOT_SUPPORTED : errno_code(errno);
        }
        return NO_ERROR;
    }
    if (setxattr(host.c_str(), key.c_str(), ea.value.data(), ea.value.size(), 0) != 0) {
        return errno == ENOTSUP ? ERROR_EAS_NOT_SUPPORTED
               : errno == E2BIG ? ERROR_DISK_FULL
                                : errno_code(errno);
    }
    return NO_ERROR;
}

/* A host folder is its device and inode, links resolved. */
std::string HostVolume::dir_id(const std::string& dir) {
    std::string host;
    struct stat st;
    if (resolve(dir, host) != 0 || ::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return "";
    }
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

/*
 * The first line of .label. Only a regular file in the root itself is read
 * (no link is followed, a FIFO does not block) and only the bytes a label
 * line can have: 11 characters of up to 3 UTF-8 bytes and its line end.
 */
std::string HostVolume::label() {
    int fd = ::open((root_ + "/.label").c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return "";
    }
    struct stat st;
    char buf[LABEL_BYTES];
    ssize_t n = 0;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        n = pread(fd, buf, sizeof buf, 0);
    }
    close(fd);
    if (n <= 0) {
        return "";
    }
    std::string line(buf, static_cast<size_t>(n));
    size_t end = line.find('\n');
    if (end != std::string::npos) {
        line.resize(end);
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
        line.pop_back();
    }
    std::string os2;
    if (!fs_name_from_host(line, os2)) {
        return "";
    }
    return os2;
}

/* The folders still to be measured, shared by the threads of one measure. */
struct MeasureWork {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<std::string, int>> folders; /* host path, depth */
    int busy = 0;                                     /* threads inside a folder */
    uint64_t total = 0;
};

/* Bytes the files of one host folder occupy in whole clusters; its
 * folders go to subs. Entries are looked at relative to the open folder,
 * so a drive of many files costs one short lookup each. */
uint64_t HostVolume::measure_folder(const std::string& path, int depth,
                                    std::vector<std::pair<std::string, int>>& subs) const {
    int dirfd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirfd < 0) {
        return 0;
    }
    uint64_t total = 0;
    HostDirReader r(dirfd);
    const char* name;
    unsigned char type;
    while (r.next(name, type)) {
        if (name[0] == '.') {
            continue;
        }
        bool dir = type == DT_DIR;
        if (!dir && type != DT_REG && type != DT_UNKNOWN) {
            continue; /* links and devices take no space of the drive */
        }
        struct stat st;
        if (!dir && fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (!dir && S_ISREG(st.st_mode)) {
            total += round_up(static_cast<uint64_t>(st.st_size));
        } else if ((dir || S_ISDIR(st.st_mode)) && depth < 64) {
            subs.emplace_back(path + "/" + name, depth + 1);
        }
    }
    close(dirfd);
    return total;
}

/* Takes folders from the shared list until none is left and no thread
 * can add more. */
void HostVolume::measure_worker(MeasureWork& w) const {
    uint64_t mine = 0;
    std::vector<std::pair<std::string, int>> subs;
    std::unique_lock<std::mutex> held(w.lock);
    while (true) {
        w.changed.wait(held, [&w] { return !w.folders.empty() || w.busy == 0; });
        if (w.folders.empty()) {
            break;
        }
        std::pair<std::string, int> folder = std::move(w.folders.back());
        w.folders.pop_back();
        w.busy++;
        held.unlock();
        subs.clear();
        mine += measure_folder(folder.first, folder.second, subs);
        held.lock();
        for (auto& sub : subs) {
            w.folders.push_back(std::move(sub));
        }
        w.busy--;
        w.changed.notify_all();
    }
    w.total += mine;
}

/* Measures the space the files occupy now. A drive of many folders is
 * walked by a few threads, which are gone when this returns. */
uint64_t HostVolume::used() {
    std::vector<HostFile*> files = holding_;
    for (HostFile* f : files) {
        f->flush(); /* a failure stays with the file */
    }
    MeasureWork w;
    w.folders.emplace_back(root_, 0);
    /* Alone until there are folders enough to share. */
    std::vector<std::pair<std::string, int>> subs;
    while (!w.folders.empty() && w.folders.size() < MEASURE_SPLIT) {
        std::pair<std::string, int> folder = std::move(w.folders.back());
        w.folders.pop_back();
        subs.clear();
        w.total += measure_folder(folder.first, folder.second, subs);
        for (auto& sub : subs) {
            w.folders.push_back(std::move(sub));
        }
    }
    unsigned helpers = 0;
    if (w.folders.size() >= MEASURE_SPLIT) {
        unsigned cores = std::thread::hardware_concurrency();
        helpers = std::min(MEASURE_HELPERS, cores > 1 ? cores - 1 : 0u);
    }
    /* While the threads run no signal is taken, here neither: a handler
     * that ends the program must not find them still at work. Signals
     * that came meanwhile are taken once they are joined. */
    std::vector<std::thread> threads;
    sigset_t all, old;
    sigemptyset(&old);
    if (helpers > 0) {
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        for (unsigned i = 0; i < helpers; i++) {
            try {
                threads.emplace_back([this, &w] { measure_worker(w); });
            } catch (const std::system_error&) {
                break; /* no thread to be had: the others do the work */
            }
        }
    }
    measure_worker(w);
    for (std::thread& t : threads) {
        t.join();
    }
    if (helpers > 0) {
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    used_cache_ = w.total;
    used_valid_ = true;
    return used_cache_;
}

/* Bytes a file of `size` bytes may grow by, by the figure held now. */
uint64_t HostVolume::room_now(uint64_t size) const {
    uint64_t free = used_cache_ >= capacity_ ? 0 : (capacity_ - used_cache_) / cluster_ * cluster_;
    return round_up(size) - size + free;
}

/* Bytes a file of `size` bytes may still grow by. Space another process
 * freed since the last measure is found before a write is cut short. */
uint64_t HostVolume::room_after(uint64_t size, uint64_t want) {
    if (!used_valid_) {
        used();
    }
    uint64_t room = room_now(size);
    if (room < want) {
        used();
        room = room_now(size);
    }
    return room;
}

/* Keeps the measured figure up to date after a change of a file's size. */
void HostVolume::account(uint64_t old_size, uint64_t new_size) {
    if (!used_valid_) {
        return;
    }
    uint64_t before = round_up(old_size), after = round_up(new_size);
    used_cache_ = used_cache_ - std::min(used_cache_, before) + after;
}

/* Reads at an offset, as much as there is. */
uint16_t HostFile::read(uint64_t off, void* buf, uint32_t len, uint32_t* got) {
    *got = 0;
    if (uint16_t rc = hand_over()) {
        return rc;
    }
    char* p = static_cast<char*>(buf);
    while (*got < len) {
        ssize_t n = pread(fd_, p + *got, len - *got, static_cast<off_t>(off + *got));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ERROR_READ_FAULT;
        }
        if (n == 0) {
            break;
        }
        *got += static_cast<uint32_t>(n);
    }
    return NO_ERROR;
}

/* Writes at an offset, only as much as the volume has room for. What
 * continues the data held is held too, up to HOLD_BYTES; the room on the
 * drive is checked and counted at once all the same. */
uint16_t HostFile::write(uint64_t off, const void* buf, uint32_t len, uint32_t* done) {
    *done = 0;
    if (read_only_) {
        return ERROR_WRITE_PROTECT;
    }
    if (failed_ != NO_ERROR) {
        return failed_;
    }
    uint64_t cur = size_;
    uint64_t end = off + len;
    if (end > cur) {
        /* Room left for this file: its last cluster's slack and the free clusters. */
        uint64_t room = vol_->room_after(cur, end - cur);
        uint64_t limit = cur + room;
        if (end > limit) {
            len = off >= limit ? 0 : static_cast<uint32_t>(limit - off);
        }
    }
    const char* p = static_cast<const char*>(buf);
    if (held_len_ > 0 && (off != held_off_ + held_len_ || held_len_ + len > HOLD_BYTES)) {
        if (uint16_t rc = flush()) {
            return rc;
        }
    }
    if (len >= HOLD_BYTES || len == 0) {
        uint16_t rc = write_through(off, p, len, done);
        if (rc != NO_ERROR) {
            return rc;
        }
    } else {
        if (!held_) {
            held_.reset(new char[HOLD_BYTES]);
        }
        if (held_len_ == 0) {
            held_off_ = off;
            vol_->holds(this);
        }
        std::memcpy(held_.get() + held_len_, p, len);
        held_len_ += len;
        *done = len;
    }
    uint64_t now = std::max(cur, off + *done);
    size_ = now;
    vol_->account(cur, now);
    vol_->note_file_change();
    return NO_ERROR;
}

/* Hands len bytes at off to the host now; short when the host's disk fills. */
uint16_t HostFile::write_through(uint64_t off, const char* p, uint32_t len, uint32_t* done) {
    *done = 0;
    while (*done < len) {
        ssize_t n = pwrite(fd_, p + *done, len - *done, static_cast<off_t>(off + *done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == ENOSPC || errno == EDQUOT) {
                break;
            }
            return ERROR_WRITE_FAULT;
        }
        *done += static_cast<uint32_t>(n);
    }
    return NO_ERROR;
}

/* Hands the data held to the host. Writes had answered for it already, so
 * any shortfall is a failure, and it stays the file's answer. */
uint16_t HostFile::flush() {
    if (held_len_ == 0) {
        return failed_;
    }
    uint32_t len = held_len_, done = 0;
    held_len_ = 0;
    vol_->released(this);
    uint16_t rc = write_through(held_off_, held_.get(), len, &done);
    if (rc == NO_ERROR && done < len) {
        rc = ERROR_DISK_FULL;
    }
    if (rc != NO_ERROR) {
        failed_ = rc;
        struct stat st;
        if (fstat(fd_, &st) == 0) {
            vol_->account(size_, static_cast<uint64_t>(st.st_size));
            size_ = static_cast<uint64_t>(st.st_size);
        }
        vol_->note_file_change();
    }
    return failed_;
}

HostFile::~HostFile() {
    flush();
    close(fd_);
}

/* Sets the size; growing needs the room. */
uint16_t HostFile::truncate(uint64_t size) {
    if (read_only_) {
        return ERROR_WRITE_PROTECT;
    }
    if (uint16_t rc = flush()) {
        return rc; /* also a failure met before */
    }
    /* The size as this handle knows it, as for a write. */
    uint64_t cur = size_;
    if (size > cur && size - cur > vol_->room_after(cur, size - cur)) {
        return ERROR_DISK_FULL;
    }
    if (ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        return errno_code(errno);
    }
    size_ = size;
    vol_->account(cur, size);
    vol_->note_file_change();
    return NO_ERROR;
}

/* Sets the times of the open file: no lookup of its path. */
uint16_t HostFile::set_times(int64_t created, int64_t accessed, int64_t written) {
    (void)created; /* a host file's birth time cannot be set */
    if (read_only_) {
        return ERROR_WRITE_PROTECT;
    }
    /* The data held goes first: its write would move the time again. */
    if (uint16_t rc = hand_over()) {
        return rc;
    }
    struct timespec ts[2];
    host_times(accessed, written, ts);
    undo_before_change(path_);
    vol_->note_file_change();
    if (futimens(fd_, ts) != 0) {
        return errno_code(errno);
    }
    return NO_ERROR;
}

} // namespace

/* Opens a host folder as a volume. */
std::unique_ptr<Volume> open_host_volume(const std::string& root, uint64_t capacity,
                                         uint32_t cluster, std::string& err) {
    char* real = realpath(root.c_str(), nullptr);
    if (real == nullptr) {
        err = root + ": " + std::strerror(errno);
        return nullptr;
    }
    std::string r = real;
    std::free(real);
    struct stat st;
    if (::stat(r.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        err = root + ": not a folder";
        return nullptr;
    }
    return std::make_unique<HostVolume>(r, capacity, cluster ? cluster : 512);
}

} // namespace os2
