/*
 * The machine folder: reads machine.toml, keeps the machine of
 * this process (loaded from $OS2_MACHINE at the first call) and the disk
 * changers of its floppy drives. Every setting is checked when the file is
 * read; a bad one is reported as "FILE:LINE: KEY: what is wrong" before any
 * other file is touched.
 *
 * Paths in machine.toml are relative to the machine folder. A fixed or
 * remote drive's root must exist. A changer disk that does not exist is
 * not an error here: the drive answers "not ready" while it is inserted,
 * as a drive with an unreadable diskette does.
 */
#include "machine.h"

#include "proc/read_whole.h"
#include "proc/start_paths.h"
#include "toml_ascii.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os2 {

namespace {

MachineConfig g_machine;
bool g_loaded = false;
unsigned g_generation = 0;
unsigned g_disk_changes[MACHINE_DRIVES] = {};

/* Collects the first error with the file name and line of the node. */
struct LoadContext {
    std::string file;
    std::string err;
    bool fail(const toml::source_region& where, const std::string& key, const std::string& what) {
        if (err.empty()) {
            err = file + ":" + std::to_string(where.begin.line) + ": " + key + ": " + what;
        }
        return false;
    }
};

/* The absolute host path of a machine.toml path (relative to the folder). */
std::string resolve_path(const std::string& dir, const std::string& p) {
    if (!p.empty() && p[0] == '/') {
        return p;
    }
    /* Written relative to the folder: "../disks/x" for disks beside it. */
    return normal_host_path(dir + "/" + p);
}

/* The machine folder as the settings name it: without trailing "/", and
 * with links resolved when it exists. */
std::string machine_folder(const std::string& dir_in) {
    std::string dir = dir_in;
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    char* real = realpath(dir.c_str(), nullptr);
    if (real != nullptr) {
        dir = real;
        std::free(real);
    }
    return dir;
}

/* True when p is a host folder. */
bool is_dir(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

/* An integer setting within [lo, hi]. */
bool get_int(LoadContext& ctx, const toml::table& t, const char* key, const std::string& full,
             int64_t lo, int64_t hi, int64_t& out) {
    const toml::node* n = t.get(key);
    if (n == nullptr) {
        return true;
    }
    auto v = n->value_exact<int64_t>();
    if (!v) {
        return ctx.fail(n->source(), full, "not a number");
    }
    if (*v < lo || *v > hi) {
        return ctx.fail(n->source(), full,
                        "out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
    }
    out = *v;
    return true;
}

/* A string setting, left as it is when the key is absent. */
bool get_string(LoadContext& ctx, const toml::table& t, const char* key, const std::string& full,
                std::string& out) {
    const toml::node* n = t.get(key);
    if (n == nullptr) {
        return true;
    }
    auto v = n->value_exact<std::string>();
    if (!v) {
        return ctx.fail(n->source(), full, "not a string");
    }
    out = *v;
    return true;
}

/* The [system] table. */
bool parse_system(LoadContext& ctx, const toml::table& sys, MachineConfig& out) {
    if (const toml::node* n = sys.get("version")) {
        auto v = n->value_exact<std::string>();
        int major = 0, minor = 0;
        char tail = 0;
        /* Exactly two digits, a point, two digits: sscanf alone would take
         * "20.-1" or "20. 9". */
        bool digits = v && v->size() == 5 && std::isdigit(static_cast<unsigned char>((*v)[0])) &&
                      std::isdigit(static_cast<unsigned char>((*v)[1])) &&
                      std::isdigit(static_cast<unsigned char>((*v)[3])) &&
                      std::isdigit(static_cast<unsigned char>((*v)[4]));
        if (!digits || (*v)[2] != '.' ||
            std::sscanf(v->c_str(), "%2d.%2d%c", &major, &minor, &tail) != 2 ||
            major < MACHINE_VERSION_MAJOR_MIN) {
            return ctx.fail(n->source(), "system.version", "not a version such as \"20.00\"");
        }
        out.version_major = major;
        out.version_minor = minor;
    }
    std::string boot;
    if (!get_string(ctx, sys, "boot", "system.boot", boot)) {
        return false;
    }
    if (const toml::node* n = sys.get("boot")) {
        if (boot.size() != 1 || !std::isalpha(static_cast<unsigned char>(boot[0]))) {
            return ctx.fail(n->source(), "system.boot", "not a drive letter");
        }
        out.boot = static_cast<char>(std::toupper(static_cast<unsigned char>(boot[0])));
    }
    int64_t v = out.country;
    if (!get_int(ctx, sys, "country", "system.country", MACHINE_COUNTRY_MIN, MACHINE_COUNTRY_MAX,
                 v)) {
        return false;
    }
    out.country = static_cast<int>(v);
    if (const toml::node* n = sys.get("codepages")) {
        const toml::array* a = n->as_array();
        if (a == nullptr || a->empty()) {
            return ctx.fail(n->source(), "system.codepages", "not a list of code pages");
        }
        out.codepages.clear();
        for (const toml::node& e : *a) {
            auto cp = e.value_exact<int64_t>();
            if (!cp || *cp <= 0 || *cp > MACHINE_CODEPAGE_MAX) {
                return ctx.fail(e.source(), "system.codepages", "not a code page number");
            }
            out.codepages.push_back(static_cast<int>(*cp));
        }
    }
    std::string display = out.display;
    if (!get_string(ctx, sys, "display", "system.display", display)) {
        return false;
    }
    if (display != "MONO" && display != "CGA" && display != "EGA" && display != "VGA" &&
        display != "8514") {
        return ctx.fail(sys.get("display")->source(), "system.display",
                        "not one of MONO, CGA, EGA, VGA, 8514");
    }
    out.display = display;
    v = out.rows;
    if (!get_int(ctx, sys, "rows", "system.rows", MACHINE_ROWS_MIN, MACHINE_ROWS_MAX, v)) {
        return false;
    }
    out.rows = static_cast<int>(v);
    v = out.cols;
    if (!get_int(ctx, sys, "cols", "system.cols", MACHINE_COLS_MIN, MACHINE_COLS_MAX, v)) {
        return false;
    }
    out.cols = static_cast<int>(v);
    if (const toml::node* n = sys.get("modules")) {
        const toml::array* a = n->as_array();
        if (a == nullptr) {
            return ctx.fail(n->source(), "system.modules", "not a list of module names");
        }
        for (const toml::node& e : *a) {
            auto m = e.value_exact<std::string>();
            if (!m || m->empty()) {
                return ctx.fail(e.source(), "system.modules", "not a module name");
            }
            out.modules.push_back(*m);
        }
    }
    return true;
}

/* The [env] table, in the order of the file. */
bool parse_env(LoadContext& ctx, const toml::table& env, MachineConfig& out) {
    /* The table is sorted by name; the environment keeps the file's order. */
    std::vector<std::pair<toml::source_position, std::pair<std::string, std::string>>> vars;
    for (const auto& [k, n] : env) {
        auto v = n.value_exact<std::string>();
        if (!v) {
            return ctx.fail(n.source(), "env." + std::string(k.str()), "not a string");
        }
        vars.push_back({n.source().begin, {std::string(k.str()), *v}});
    }
    std::stable_sort(vars.begin(), vars.end(), [](const auto& a, const auto& b) {
        return a.first.line != b.first.line ? a.first.line < b.first.line
                                            : a.first.column < b.first.column;
    });
    for (auto& e : vars) {
        out.env.push_back(std::move(e.second));
    }
    return true;
}

/* One [drive.X] table. */
bool parse_drive(LoadContext& ctx, const std::string& letter, const toml::node& node,
                 MachineConfig& out) {
    std::string key = "drive." + letter;
    if (letter.size() != 1 || !std::isalpha(static_cast<unsigned char>(letter[0]))) {
        return ctx.fail(node.source(), key, "not a drive letter A to Z");
    }
    const toml::table* t = node.as_table();
    if (t == nullptr) {
        return ctx.fail(node.source(), key, "not a table");
    }
    int index = std::toupper(static_cast<unsigned char>(letter[0])) - 'A';
    DriveConfig& d = out.drives[index];
    if (d.kind != DriveKind::None) {
        return ctx.fail(node.source(), key, "defined twice");
    }
    std::string kind;
    if (!get_string(ctx, *t, "kind", key + ".kind", kind)) {
        return false;
    }
    if (kind == "fixed") {
        d.kind = DriveKind::Fixed;
    } else if (kind == "remote") {
        d.kind = DriveKind::Remote;
    } else if (kind == "floppy") {
        d.kind = DriveKind::Floppy;
    } else {
        const toml::node* k = t->get("kind");
        return ctx.fail(k ? k->source() : node.source(), key + ".kind",
                        kind.empty() ? "missing (fixed, remote or floppy)"
                                     : "unknown kind \"" + kind + "\" (fixed, remote or floppy)");
    }
    bool floppy = d.kind == DriveKind::Floppy;
    int64_t capacity = floppy ? FLOPPY_DRIVE_CAPACITY : FIXED_DRIVE_CAPACITY;
    if (!get_int(ctx, *t, "capacity", key + ".capacity", 1, INT64_MAX, capacity)) {
        return false;
    }
    d.capacity = static_cast<uint64_t>(capacity);
    int64_t cluster = floppy ? FLOPPY_DRIVE_CLUSTER : FIXED_DRIVE_CLUSTER;
    if (!get_int(ctx, *t, "cluster", key + ".cluster", MACHINE_CLUSTER_MIN, MACHINE_CLUSTER_MAX,
                 cluster)) {
        return false;
    }
    if ((cluster & (cluster - 1)) != 0) {
        return ctx.fail(t->get("cluster")->source(), key + ".cluster", "not a power of two");
    }
    d.cluster = static_cast<uint32_t>(cluster);
    std::string root;
    if (!get_string(ctx, *t, "root", key + ".root", root)) {
        return false;
    }
    if (!floppy) {
        if (root.empty()) {
            return ctx.fail(node.source(), key + ".root", "missing");
        }
        d.root = resolve_path(out.dir, root);
        if (!is_dir(d.root)) {
            return ctx.fail(t->get("root")->source(), key + ".root", "no such folder: " + d.root);
        }
    } else if (!root.empty()) {
        d.root = resolve_path(out.dir, root);
    }
    if (const toml::node* n = t->get("disks")) {
        const toml::array* a = n->as_array();
        if (a == nullptr) {
            return ctx.fail(n->source(), key + ".disks", "not a list of disk paths");
        }
        for (const toml::node& e : *a) {
            auto p = e.value_exact<std::string>();
            if (!p || p->empty()) {
                return ctx.fail(e.source(), key + ".disks", "not a disk path");
            }
            d.disks.push_back(resolve_path(out.dir, *p));
        }
    }
    if (const toml::node* n = t->get("writable")) {
        const toml::array* a = n->as_array();
        if (a == nullptr) {
            return ctx.fail(n->source(), key + ".writable", "not a list of disk paths");
        }
        for (const toml::node& e : *a) {
            auto p = e.value_exact<std::string>();
            std::string full = p ? resolve_path(out.dir, *p) : "";
            if (!p || std::find(d.disks.begin(), d.disks.end(), full) == d.disks.end()) {
                return ctx.fail(e.source(), key + ".writable", "not one of the drive's disks");
            }
            d.writable.push_back(full);
        }
    }
    int64_t inserted = d.disks.empty() ? -1 : 0;
    if (!get_int(ctx, *t, "inserted", key + ".inserted", -1,
                 static_cast<int64_t>(d.disks.size()) - 1, inserted)) {
        return false;
    }
    d.inserted = static_cast<int>(inserted);
    return true;
}

/* A host folder with its links resolved ("" when it does not exist). */
std::string real_folder(const std::string& p) {
    char* real = realpath(p.c_str(), nullptr);
    std::string r = real ? real : "";
    std::free(real);
    return r;
}

/* True when folder a is folder b or lies inside it (both resolved). */
bool folder_within(const std::string& a, const std::string& b) {
    return a == b || b == "/" || a.compare(0, b.size() + 1, b + "/") == 0;
}

/*
 * The drives as a whole: a program may change everything below a drive's
 * root, so no root may hold the machine folder (machine.toml would be
 * open to it), and no two roots may overlap. The boot drive must be one
 * of the machine's drives.
 */
bool check_drives(LoadContext& ctx, const toml::table& file, MachineConfig& out) {
    /* Where the file sets a drive's key (drive letters in either case). */
    auto where = [&](int i, const char* key) -> toml::source_region {
        const toml::table* drives = file["drive"].as_table();
        for (char c : {static_cast<char>('A' + i), static_cast<char>('a' + i)}) {
            const toml::table* t = drives ? (*drives)[std::string(1, c)].as_table() : nullptr;
            if (t != nullptr) {
                const toml::node* n = t->get(key);
                return n ? n->source() : t->source();
            }
        }
        return toml::source_region{};
    };
    std::string machine_dir = real_folder(out.dir);
    std::string roots[MACHINE_DRIVES];
    for (int i = 0; i < MACHINE_DRIVES; i++) {
        const DriveConfig& d = out.drives[i];
        if (d.kind == DriveKind::None || d.kind == DriveKind::Floppy) {
            continue;
        }
        std::string key = std::string("drive.") + static_cast<char>('A' + i) + ".root";
        roots[i] = real_folder(d.root);
        if (!machine_dir.empty() && folder_within(machine_dir, roots[i])) {
            return ctx.fail(where(i, "root"), key,
                            "holds the machine folder, which no drive may contain");
        }
        for (int j = 0; j < i; j++) {
            if (roots[j].empty()) {
                continue;
            }
            if (folder_within(roots[i], roots[j]) || folder_within(roots[j], roots[i])) {
                return ctx.fail(where(i, "root"), key,
                                std::string("overlaps the root of drive ") +
                                    static_cast<char>('A' + j) + ":");
            }
        }
    }
    /* A machine without drives (only a screen, for programs that touch no
     * file) has no boot drive to name. */
    bool any_drive = false;
    for (const DriveConfig& d : out.drives) {
        any_drive = any_drive || d.kind != DriveKind::None;
    }
    bool letter = out.boot >= 'A' && out.boot <= 'Z';
    if (any_drive && (!letter || out.drives[out.boot - 'A'].kind == DriveKind::None)) {
        const toml::node* n = file.at_path("system.boot").node();
        return ctx.fail(n ? n->source() : toml::source_region{}, "system.boot",
                        std::string("names drive ") + out.boot +
                            ":, which the machine does not have");
    }
    return true;
}

/* What a machine.toml was when it was read: a change of any of these
 * (a rename gives a new inode) means it has been written since. */
struct FileStamp {
    bool valid = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime = {}, ctime = {};
    bool same(const FileStamp& o) const {
        return valid == o.valid && dev == o.dev && ino == o.ino && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
               ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

FileStamp stamp_of(const struct stat& st) {
    FileStamp s;
    s.valid = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    s.ctime = st.st_ctim;
    return s;
}

/* The stamp of the file machine() was loaded from, and of the last look. */
FileStamp g_stamp;

/*
 * Reads a settings file whole. It must be a regular file of at most
 * MACHINE_TOML_MAX bytes: it is opened without waiting (a FIFO nobody
 * writes would hang the program) and read no further than the limit (a
 * link to /dev/zero never ends).
 */
bool read_settings_file(const std::string& file, std::string& text, FileStamp& stamp,
                        std::string& err) {
    std::string where = file + ":0: machine.toml: ";
    int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        err = where + "cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    struct stat st;
    const char* wrong = nullptr;
    if (fstat(fd, &st) != 0) {
        wrong = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        wrong = "is a folder, not a file";
    } else if (!S_ISREG(st.st_mode)) {
        wrong = "is not a regular file";
    } else if (st.st_size > MACHINE_TOML_MAX) {
        wrong = "is larger than 1 MB";
    }
    if (wrong != nullptr) {
        close(fd);
        err = where + wrong;
        return false;
    }
    stamp = stamp_of(st);
    text.clear();
    bool too_long = false;
    if (!read_whole_fd(fd, static_cast<size_t>(MACHINE_TOML_MAX), text, &too_long)) {
        err = where + "cannot be read (" + std::strerror(errno) + ")";
        close(fd);
        return false;
    }
    if (too_long) {
        close(fd);
        err = where + "is larger than 1 MB";
        return false;
    }
    close(fd);
    return true;
}

/* machine_load_file, also giving the stamp of the file it read. */
bool load_settings(const std::string& dir, const std::string& file, MachineConfig& out,
                   FileStamp& stamp, std::string& err) {
    out = MachineConfig{};
    out.dir = machine_folder(dir);
    LoadContext ctx;
    ctx.file = file;
    std::string text;
    if (!read_settings_file(file, text, stamp, err)) {
        return false;
    }
    std::string ascii;
    size_t bad = 0;
    if (const char* wrong = toml_ascii(text, ascii, &bad)) {
        err = ctx.file + ":" + std::to_string(bad) + ": syntax: " + wrong;
        return false;
    }
    toml::table root;
    try {
        root = toml::parse(ascii, ctx.file);
    } catch (const toml::parse_error& e) {
        err = ctx.file + ":" + std::to_string(e.source().begin.line) +
              ": syntax: " + std::string(e.description());
        return false;
    }
    bool ok = true;
    if (const toml::node* n = root.get("system")) {
        if (!n->is_table()) {
            ok = ctx.fail(n->source(), "system", "not a table");
        } else {
            ok = parse_system(ctx, *n->as_table(), out);
        }
    }
    if (ok) {
        if (const toml::node* n = root.get("env")) {
            if (!n->is_table()) {
                ok = ctx.fail(n->source(), "env", "not a table");
            } else {
                ok = parse_env(ctx, *n->as_table(), out);
            }
        }
    }
    if (ok) {
        if (const toml::node* n = root.get("drive")) {
            if (!n->is_table()) {
                ok = ctx.fail(n->source(), "drive", "not a table of drives");
            } else {
                for (const auto& [k, d] : *n->as_table()) {
                    if (!parse_drive(ctx, std::string(k.str()), d, out)) {
                        ok = false;
                        break;
                    }
                }
            }
        }
    }
    if (ok) {
        ok = check_drives(ctx, root, out);
    }
    if (!ok) {
        err = ctx.err;
        return false;
    }
    return true;
}

} // namespace

std::string normal_host_path(const std::string& path) {
    bool absolute = !path.empty() && path[0] == '/';
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= path.size()) {
        size_t end = path.find('/', i);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(i, end - i);
        i = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
                continue;
            }
            if (absolute)
                continue;
        }
        parts.push_back(part);
    }
    std::string out = absolute ? "/" : "";
    for (size_t k = 0; k < parts.size(); k++) {
        if (k > 0)
            out += '/';
        out += parts[k];
    }
    return out.empty() ? "." : out;
}

/* Reads and checks DIR/machine.toml (see machine.h). */
bool machine_load(const std::string& dir, MachineConfig& out, std::string& err) {
    return machine_load_file(dir, machine_folder(dir) + "/machine.toml", out, err);
}

/* Reads and checks FILE as the settings of the folder DIR. */
bool machine_load_file(const std::string& dir, const std::string& file, MachineConfig& out,
                       std::string& err) {
    FileStamp stamp;
    return load_settings(dir, file, out, stamp, err);
}

/* The process's machine, loaded from $OS2_MACHINE at the first call. */
MachineConfig& machine() {
    (void)os2_start_paths_checked();
    if (!g_loaded) {
        const char* dir = std::getenv("OS2_MACHINE");
        if (dir == nullptr || *dir == 0) {
            std::fprintf(stderr, "OS2_MACHINE is not set: it must name the machine folder\n");
            std::_Exit(1);
        }
        machine_use(dir);
    }
    return g_machine;
}

/* Whether programs may change the image of a changer disk. */
bool drive_disk_writable(const DriveConfig& d, int index) {
    if (index < 0 || index >= static_cast<int>(d.disks.size())) {
        return false;
    }
    return std::find(d.writable.begin(), d.writable.end(), d.disks[index]) != d.writable.end();
}

/* True once a machine is loaded. */
bool machine_loaded() {
    return g_loaded;
}

/* Loads DIR as the machine; a bad one ends the process with exit code 1. */
void machine_use(const std::string& dir) {
    std::string err;
    MachineConfig cfg;
    FileStamp stamp;
    std::string folder = machine_folder(dir);
    if (!load_settings(folder, folder + "/machine.toml", cfg, stamp, err)) {
        std::fprintf(stderr, "%s\n", err.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    g_machine = std::move(cfg);
    g_stamp = stamp;
    g_loaded = true;
    g_generation++;
    for (unsigned& c : g_disk_changes) {
        c++;
    }
}

/* Counts the machines loaded so far. */
unsigned machine_generation() {
    return g_generation;
}

namespace {

/* Takes the changer of one floppy drive from settings read again. Disks
 * new to the changer are added after the ones it has, so that the disk
 * numbers this process knows (key scripts, open handles) stay the same. */
void take_changer(int i, const DriveConfig& now) {
    DriveConfig& d = g_machine.drives[i];
    bool changed = false;
    for (const std::string& p : now.disks) {
        if (std::find(d.disks.begin(), d.disks.end(), p) == d.disks.end()) {
            d.disks.push_back(p);
            changed = true;
        }
    }
    int inserted = -1;
    if (now.inserted >= 0 && now.inserted < static_cast<int>(now.disks.size())) {
        const std::string& p = now.disks[now.inserted];
        inserted = static_cast<int>(std::find(d.disks.begin(), d.disks.end(), p) - d.disks.begin());
    }
    if (d.writable != now.writable) {
        d.writable = now.writable;
        changed = true;
    }
    if (inserted != d.inserted || changed) {
        d.inserted = inserted;
        g_disk_changes[i]++;
    }
}

/*
 * os2vm insert and eject write machine.toml while a program may run: when
 * the file is no longer the one last read (its inode, size or times
 * moved), the changers of the floppy drives are taken from it again. The
 * other settings stay as the program started with them. A file that no
 * longer loads leaves the disks as they were, said once on standard error.
 */
void refresh_changers() {
    std::string file = g_machine.dir + "/machine.toml";
    struct stat st;
    FileStamp now;
    if (::stat(file.c_str(), &st) == 0) {
        now = stamp_of(st);
    }
    if (now.same(g_stamp)) {
        return;
    }
    g_stamp = now;
    if (!now.valid) {
        return;
    }
    MachineConfig cfg;
    std::string err;
    if (!load_settings(g_machine.dir, file, cfg, g_stamp, err)) {
        std::fprintf(stderr, "%s (the disks in the drives stay as they were)\n", err.c_str());
        std::fflush(stderr);
        return;
    }
    for (int i = 0; i < MACHINE_DRIVES; i++) {
        if (g_machine.drives[i].kind == DriveKind::Floppy &&
            cfg.drives[i].kind == DriveKind::Floppy) {
            take_changer(i, cfg.drives[i]);
        }
    }
}

} // namespace

/* Counts the disk changes of a drive; a floppy drive first looks whether
 * machine.toml was written since it was read. */
unsigned machine_disk_changes(int drive_index) {
    if (drive_index < 0 || drive_index >= MACHINE_DRIVES) {
        return 0;
    }
    if (g_loaded && g_machine.drives[drive_index].kind == DriveKind::Floppy) {
        refresh_changers();
    }
    return g_disk_changes[drive_index];
}

/* Puts a changer disk in (or -1: none), seen at the next call on the drive. */
void machine_insert_disk(int drive_index, int index) {
    if (drive_index < 0 || drive_index >= MACHINE_DRIVES) {
        return;
    }
    DriveConfig& d = machine().drives[drive_index];
    if (index < -1 || index >= static_cast<int>(d.disks.size())) {
        index = -1;
    }
    d.inserted = index;
    g_disk_changes[drive_index]++;
}

/* Ctrl+F4: the next disk of the first floppy drive's changer. */
int machine_next_disk() {
    MachineConfig& m = machine();
    for (int i = 0; i < MACHINE_DRIVES; i++) {
        DriveConfig& d = m.drives[i];
        if (d.kind != DriveKind::Floppy) {
            continue;
        }
        if (d.disks.empty()) {
            return -1;
        }
        int next = d.inserted + 1 >= static_cast<int>(d.disks.size()) ? 0 : d.inserted + 1;
        machine_insert_disk(i, next);
        return next;
    }
    return -1;
}

} // namespace os2
