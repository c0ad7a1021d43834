/*
 * The file system's process state (see fs_state.h): path resolution
 * against the current drive and directories, the volumes in the drives
 * with floppy disk changes, the handle table and the common tail of every
 * call (the trace line).
 */
#include "fs/fs_state.h"

#include "proc/program_name.h"

#include "fs/fs_find.h"
#include "fs/host_names.h"
#include "machine.h"
#include "os2.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <sys/stat.h>

namespace os2 {

namespace {

struct DriveState {
    std::string cwd;
    std::shared_ptr<Volume> vol; /* the volume now in the drive */
    int disk = -1;               /* its changer index */
    unsigned changes = 0;        /* machine_disk_changes when vol was chosen */
    bool have = false;
    uint16_t error = NO_ERROR; /* not ready or not a DOS disk while the drive cannot be used */
    std::map<int, std::shared_ptr<Volume>> disks; /* volumes of changer disks seen */
};

struct FsState {
    unsigned generation = ~0u;
    int current = 2;
    DriveState drives[MACHINE_DRIVES];
    std::vector<FsHandle> handles;
    uint16_t max_handles = 20;
    uint64_t write_stamp = 1;
    bool hard_errors = true;
};

FsState g;

/* Characters no OS/2 name may hold. */
bool bad_name_char(unsigned char c) {
    return c < 0x20 || c == '"' || c == '<' || c == '>' || c == '|' || c == ':' || c == 0x7f;
}

/* The stored names of an existing directory path, for the current directory. */
std::string stored_case(int drive, const std::string& path) {
    std::shared_ptr<Volume> vol;
    if (path.empty() || fs_volume(drive, vol) != 0) {
        return path;
    }
    std::string out, sofar;
    size_t start = 0;
    while (start <= path.size()) {
        size_t sep = path.find('\\', start);
        std::string name = path.substr(start, sep == std::string::npos ? sep : sep - start);
        sofar += (sofar.empty() ? "" : "\\") + name;
        VolEntry e;
        std::string stored = vol->look(sofar, e) == 0 && !e.name.empty() ? e.name : name;
        out += (out.empty() ? "" : "\\") + stored;
        if (sep == std::string::npos) {
            break;
        }
        start = sep + 1;
    }
    return out;
}

/* Where the process starts: OS2_CWD, else the program's directory, else
 * the boot drive's root. */
void initial_directory() {
    MachineConfig& m = machine();
    g.current = m.boot - 'A';
    for (auto& d : g.drives) {
        d.cwd.clear();
    }
    const char* cwd = std::getenv("OS2_CWD");
    std::string start;
    if (cwd != nullptr && *cwd) {
        start = cwd;
    } else if (const char* prog = std::getenv("OS2_PROGRAM"); prog != nullptr && *prog) {
        std::string p = prog;
        size_t sep = p.find_last_of("\\/");
        if (sep != std::string::npos) {
            start = p.substr(0, sep + 1);
        }
    }
    bool asked = cwd != nullptr && *cwd;
    if (!asked && (start.size() < 2 || start[1] != ':')) {
        return;
    }
    FsPath fp;
    bool resolved = start.size() >= 2 && start[1] == ':' &&
                    fs_resolve(start.c_str(), fp) == NO_ERROR && fs_drive_exists(fp.drive);
    std::shared_ptr<Volume> vol;
    VolEntry e;
    bool is_dir = resolved && fs_volume(fp.drive, vol) == NO_ERROR &&
                  vol->look(fp.path, e) == NO_ERROR && e.is_dir();
    if (!is_dir && asked) {
        /* A start directory asked for and not there: starting anywhere else
         * would run the program in a place nobody chose. */
        std::fprintf(stderr, "%s: OS2_CWD=%s: %s\n", program_name().c_str(), cwd,
                     resolved ? "no such directory on the machine"
                              : "not a directory of the machine's drives");
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (!resolved) {
        return;
    }
    g.current = fp.drive;
    if (is_dir) {
        g.drives[fp.drive].cwd = stored_case(fp.drive, fp.path);
    }
}

} // namespace

/* The last name of the path. */
std::string FsPath::leaf() const {
    size_t sep = path.rfind('\\');
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

/* The path of the parent directory. */
std::string FsPath::parent() const {
    size_t sep = path.rfind('\\');
    return sep == std::string::npos ? "" : path.substr(0, sep);
}

/* Sets the state up for a new machine. */
void fs_begin() {
    MachineConfig& m = machine();
    if (g.generation == machine_generation()) {
        return;
    }
    g.generation = machine_generation();
    g.handles.clear();
    g.handles.resize(3);
    for (int i = 0; i < 3; i++) {
        g.handles[i].used = true;
        g.handles[i].std_fd = i;
        g.handles[i].access = i == 0 ? 0 : 1;
        g.handles[i].share = 4;
    }
    g.max_handles = 20;
    g.hard_errors = true;
    for (auto& d : g.drives) {
        d = DriveState{};
    }
    fs_reset_searches();
    (void)m;
    initial_directory();
}

/* True when the drive is configured. */
bool fs_drive_exists(int drive) {
    return drive >= 0 && drive < MACHINE_DRIVES && machine().drives[drive].kind != DriveKind::None;
}

/* Resolves a path against the current drive and directory (see fs_state.h). */
uint16_t fs_resolve(const char* os2_path, FsPath& out, bool wild_leaf) {
    fs_begin();
    out = FsPath{};
    if (os2_path == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    std::string s = os2_path;
    if (s.empty()) {
        return ERROR_PATH_NOT_FOUND;
    }
    if (s.size() >= CCHMAXPATH) {
        return ERROR_FILENAME_EXCED_RANGE;
    }
    int drive = g.current;
    size_t i = 0;
    if (s.size() >= 2 && s[1] == ':') {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
        if (c < 'A' || c > 'Z') {
            return ERROR_INVALID_DRIVE;
        }
        drive = c - 'A';
        i = 2;
    }
    if (!fs_drive_exists(drive)) {
        return ERROR_INVALID_DRIVE;
    }
    std::vector<std::string> parts;
    bool absolute = i < s.size() && (s[i] == '\\' || s[i] == '/');
    if (!absolute) {
        const std::string& cwd = g.drives[drive].cwd;
        size_t start = 0;
        while (!cwd.empty() && start <= cwd.size()) {
            size_t sep = cwd.find('\\', start);
            parts.push_back(cwd.substr(start, sep == std::string::npos ? sep : sep - start));
            if (sep == std::string::npos) {
                break;
            }
            start = sep + 1;
        }
    }
    /* Split the rest; the last name may carry wildcards. */
    std::vector<std::string> names;
    std::string cur;
    for (; i <= s.size(); i++) {
        if (i == s.size() || s[i] == '\\' || s[i] == '/') {
            names.push_back(cur);
            cur.clear();
        } else {
            cur += s[i];
        }
    }
    for (size_t k = 0; k < names.size(); k++) {
        const std::string& n = names[k];
        bool last = k + 1 == names.size();
        if (n.empty() || n == ".") {
            continue;
        }
        if (n == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
            continue;
        }
        if (n.size() > 255) {
            return ERROR_FILENAME_EXCED_RANGE;
        }
        /* Names of the layer's own (".label") and names of dots alone. */
        if (n[0] == '.') {
            return ERROR_INVALID_NAME;
        }
        for (unsigned char c : n) {
            if (bad_name_char(c)) {
                return ERROR_INVALID_NAME;
            }
            if ((c == '*' || c == '?') && !(wild_leaf && last)) {
                return ERROR_INVALID_NAME;
            }
        }
        /* OS/2 drops trailing blanks and dots of a name. */
        std::string t = n;
        bool wild = t.find_first_of("*?") != std::string::npos;
        while (!wild && !t.empty() && (t.back() == ' ' || t.back() == '.')) {
            t.pop_back();
        }
        if (t.empty()) {
            return ERROR_INVALID_NAME;
        }
        parts.push_back(t);
    }
    out.drive = drive;
    for (size_t k = 0; k < parts.size(); k++) {
        out.path += (k ? "\\" : "") + parts[k];
    }
    out.full = std::string(1, static_cast<char>('A' + drive)) + ":\\" + out.path;
    if (out.full.size() >= CCHMAXPATH) {
        return ERROR_FILENAME_EXCED_RANGE;
    }
    return NO_ERROR;
}

/* A path as a trace shows it. */
std::string fs_quote(const char* s) {
    if (s == nullptr) {
        return "(null)";
    }
    return std::string("\"") + s + "\"";
}

/* The volume now in a drive (see fs_state.h). */
uint16_t fs_volume(int drive, std::shared_ptr<Volume>& vol, int* disk) {
    fs_begin();
    /* A call that names a path, or a program it starts, may look at a file
     * whose written data a handle still holds: that goes to the host first. */
    fs_flush_writes();
    if (!fs_drive_exists(drive)) {
        return ERROR_INVALID_DRIVE;
    }
    const DriveConfig& cfg = machine().drives[drive];
    DriveState& d = g.drives[drive];
    if (disk) {
        *disk = -1;
    }
    if (cfg.kind != DriveKind::Floppy) {
        if (!d.have || !d.vol) {
            std::string err;
            d.vol = open_host_volume(cfg.root, cfg.capacity, cfg.cluster, err);
            d.have = true;
            d.error = d.vol ? NO_ERROR : ERROR_NOT_READY;
        }
        /* A fixed drive's root that went is found by the call that misses
         * it (the volume answers 21 then): no look at it per call. */
        if (d.vol) {
            d.vol->begin_call();
        }
        vol = d.vol;
        return d.error;
    }
    /* A disk that could not be used is looked at again at every call, so a
     * disk folder that appears late is seen. */
    if (!d.have || d.changes != machine_disk_changes(drive) || !d.vol) {
        /* A disk change: the drive's directory goes back to the root. */
        if (d.have && d.disk != cfg.inserted) {
            d.cwd.clear();
        }
        d.have = true;
        d.changes = machine_disk_changes(drive);
        d.disk = cfg.inserted;
        d.vol.reset();
        d.error = ERROR_NOT_READY;
        if (cfg.inserted >= 0 && cfg.inserted < static_cast<int>(cfg.disks.size())) {
            auto it = d.disks.find(cfg.inserted);
            if (it != d.disks.end() && it->second->present()) {
                d.vol = it->second;
                d.error = NO_ERROR;
            } else {
                const std::string& path = cfg.disks[cfg.inserted];
                struct stat st;
                std::string err;
                if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                    d.vol = open_host_volume(path, cfg.capacity, cfg.cluster, err);
                    d.error = d.vol ? NO_ERROR : ERROR_NOT_READY;
                } else if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                    d.vol = open_image_volume(path, err, drive_disk_writable(cfg, cfg.inserted));
                    d.error = d.vol ? NO_ERROR : ERROR_NOT_DOS_DISK;
                }
                if (d.vol) {
                    d.disks[cfg.inserted] = d.vol;
                }
            }
        }
    }
    if (disk) {
        *disk = d.disk;
    }
    /* The call begins before the look at the disk, which it may then reuse. */
    if (d.vol) {
        d.vol->begin_call();
    }
    if (d.vol && !d.vol->present()) {
        return ERROR_NOT_READY;
    }
    vol = d.vol;
    return d.error;
}

/* Whether a handle's disk is still in its drive (see fs_state.h). */
uint16_t fs_handle_ready(const FsHandle& h, bool touch) {
    if (h.std_fd >= 0) {
        return NO_ERROR;
    }
    /* Another handle of the same file may hold data written through it. */
    fs_flush_writes(&h);
    if (h.vol) {
        h.vol->begin_call();
    }
    /* A disk change shows in the machine at once; no host call needed. */
    const DriveConfig& cfg = machine().drives[h.drive];
    if (cfg.kind == DriveKind::Floppy) {
        if (cfg.inserted < 0) {
            return ERROR_NOT_READY;
        }
        if (cfg.inserted != h.disk) {
            return ERROR_WRONG_DISK;
        }
    }
    /* Only a disk can go while its file is open: a fixed or remote drive's
     * file needs no look at the drive. */
    if (touch && cfg.kind == DriveKind::Floppy && h.vol && !h.vol->present()) {
        return ERROR_NOT_READY;
    }
    return NO_ERROR;
}

/* The current drive, 0 = A:. */
int fs_current_drive() {
    fs_begin();
    return g.current;
}

/* Sets the current drive. */
void fs_set_current_drive(int drive) {
    fs_begin();
    g.current = drive;
}

/* A drive's current directory. */
std::string& fs_current_dir(int drive) {
    fs_begin();
    return g.drives[drive].cwd;
}

/* The open handle hf, or null. */
FsHandle* fs_handle(uint16_t hf) {
    fs_begin();
    if (hf >= g.handles.size() || !g.handles[hf].used) {
        return nullptr;
    }
    return &g.handles[hf];
}

/* The lowest free handle number from 3, or 0xFFFF. */
uint16_t fs_new_handle() {
    fs_begin();
    for (size_t i = 3; i < g.max_handles; i++) {
        if (i >= g.handles.size()) {
            g.handles.resize(i + 1);
        }
        if (!g.handles[i].used) {
            g.handles[i] = FsHandle{};
            g.handles[i].used = true;
            return static_cast<uint16_t>(i);
        }
    }
    return 0xFFFF;
}

/* Closes a handle's file. */
void fs_free_handle(uint16_t hf) {
    if (hf < g.handles.size()) {
        /* The file before its volume: a file's end may need the volume. */
        g.handles[hf].file.reset();
        g.handles[hf] = FsHandle{};
    }
}

/* Raises the handle limit. */
uint16_t fs_set_max_handles(uint16_t n) {
    fs_begin();
    if (n < g.max_handles || n > 255) {
        return ERROR_INVALID_PARAMETER;
    }
    g.max_handles = n;
    return NO_ERROR;
}

/* The open file handles. */
std::vector<FsHandle*> fs_open_handles() {
    fs_begin();
    std::vector<FsHandle*> out;
    for (FsHandle& h : g.handles) {
        if (h.used && h.std_fd < 0) {
            out.push_back(&h);
        }
    }
    return out;
}

/* The counter of writes. */
uint64_t& fs_write_stamp() {
    return g.write_stamp;
}

/* True when host path p is dir or lies below it. */
static bool at_or_below(const std::string& p, const std::string& dir) {
    if (dir.empty() || p.compare(0, dir.size(), dir) != 0) {
        return false;
    }
    return p.size() == dir.size() || dir.back() == '/' || p[dir.size()] == '/';
}

/* True when handles a and b may reach the same file: the same volume,
 * host folders one inside the other, an image file inside the other's
 * folder or the same image twice. A volume whose place on the host is not
 * known may meet anything. */
static bool may_share_files(const FsHandle& a, const FsHandle& b) {
    if (a.vol == b.vol || !a.vol || !b.vol) {
        return true;
    }
    std::string x = a.vol->host_root(), y = b.vol->host_root();
    if (x.empty()) {
        x = a.vol->host_image();
    }
    if (y.empty()) {
        y = b.vol->host_image();
    }
    return x.empty() || y.empty() || at_or_below(x, y) || at_or_below(y, x);
}

/* A write through a handle (see fs_state.h): another handle's buffer may
 * hold the same file when it may reach the same files. */
void fs_wrote_through(FsHandle& h) {
    h.buf_len = 0;
    for (FsHandle& o : g.handles) {
        if (&o == &h || !o.used || o.std_fd >= 0 || o.buf_len == 0) {
            continue;
        }
        if (may_share_files(o, h)) {
            g.write_stamp++;
            return;
        }
    }
}

/* Hands held write data to the host (see fs_state.h). */
void fs_flush_writes(const FsHandle* near) {
    for (FsHandle& o : g.handles) {
        if (&o == near || !o.used || !o.file || !o.file->holds_data()) {
            continue;
        }
        if (near == nullptr || may_share_files(o, *near)) {
            o.file->flush();
        }
    }
}

/* The hard-error setting. */
bool& fs_hard_errors() {
    return g.hard_errors;
}

/* Traces a call and returns its code. */
uint16_t fs_done(const char* call, const std::string& args, uint16_t rc) {
    call_trace(call, args, rc);
    return rc;
}

/* FAT date and time of a host time. */
void fs_time_to_fat(int64_t t, uint16_t* date, uint16_t* time) {
    time_t tt = static_cast<time_t>(t);
    struct tm tm;
    if (localtime_r(&tt, &tm) == nullptr || tm.tm_year < 80) {
        *date = (0 << 9) | (1 << 5) | 1; /* 1980-01-01 */
        *time = 0;
        return;
    }
    if (tm.tm_year > 80 + 127) {
        tm.tm_year = 80 + 127;
    }
    *date = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    *time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

/* The zone's offset from UTC at host time t, in seconds east. */
static long zone_offset(time_t t) {
    struct tm tm;
    return localtime_r(&t, &tm) != nullptr ? tm.tm_gmtoff : 0;
}

/* Host time of a FAT date and time, read as local time. As mktime, but
 * without it looking at the zone file again at every call. */
int64_t fs_time_from_fat(uint16_t date, uint16_t time) {
    struct tm tm {};
    tm.tm_year = ((date >> 9) & 0x7f) + 80;
    tm.tm_mon = ((date >> 5) & 0x0f) - 1;
    tm.tm_mday = date & 0x1f;
    tm.tm_hour = (time >> 11) & 0x1f;
    tm.tm_min = (time >> 5) & 0x3f;
    tm.tm_sec = (time & 0x1f) * 2;
    time_t as_utc = timegm(&tm);
    time_t t = as_utc - zone_offset(as_utc);
    return static_cast<int64_t>(as_utc - zone_offset(t));
}

} // namespace os2
