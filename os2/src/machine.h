/*
 * The machine the layer runs on: machine.toml as loaded at the first OS/2
 * call, plus the state that changes while the process runs (which disk is
 * in which floppy drive). Every area of the layer reads its settings from
 * here; nothing outside os2/ includes this header except the layer's own
 * tools and tests.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace os2 {

/* Drives A: to Z:. */
constexpr int MACHINE_DRIVES = 26;

/* The limits of machine.toml's settings, checked when it is read and so
 * also when it is written (every write is read back before it counts). */
constexpr int MACHINE_VERSION_MAJOR_MIN = 10;
constexpr int64_t MACHINE_COUNTRY_MIN = 1, MACHINE_COUNTRY_MAX = 999;
constexpr int64_t MACHINE_CODEPAGE_MAX = 65535;
constexpr int64_t MACHINE_ROWS_MIN = 12, MACHINE_ROWS_MAX = 124;
constexpr int64_t MACHINE_COLS_MIN = 40, MACHINE_COLS_MAX = 200;
constexpr int64_t MACHINE_CLUSTER_MIN = 512, MACHINE_CLUSTER_MAX = 65536;
/* machine.toml is a regular file of at most 1 MB. */
constexpr long MACHINE_TOML_MAX = 1L << 20;

/* The sizes a drive has when machine.toml gives none, which are also the
 * sizes of the drives of a new machine: a 200 MB fixed drive in clusters
 * of 2 KB, and a 1.44 MB diskette's 2,847 clusters of 512 bytes. */
constexpr uint64_t FIXED_DRIVE_CAPACITY = 209715200;
constexpr uint32_t FIXED_DRIVE_CLUSTER = 2048;
constexpr uint64_t FLOPPY_DRIVE_CAPACITY = 1457664;
constexpr uint32_t FLOPPY_DRIVE_CLUSTER = 512;

enum class DriveKind { None, Fixed, Remote, Floppy };

struct DriveConfig {
    DriveKind kind = DriveKind::None;
    std::string root;               /* fixed and remote: absolute host folder */
    uint64_t capacity = 0;          /* bytes of allocation space */
    uint32_t cluster = 0;           /* allocation unit in bytes */
    std::vector<std::string> disks; /* floppy: absolute host paths (folders or images) */
    int inserted = -1;              /* floppy: index into disks, -1 = empty */
    /* floppy: the images of disks that programs may change; every other
     * image is write protected (two processes must not write one image) */
    std::vector<std::string> writable;
};

/* True when programs may change the image of disk `index` of the drive. */
bool drive_disk_writable(const DriveConfig& d, int index);

struct MachineConfig {
    std::string dir;        /* absolute host path of the machine folder */
    int version_major = 20; /* 20 for "20.00" */
    int version_minor = 0;  /* 0 for "20.00", 10 for "20.10" */
    char boot = 'C';
    int country = 1;
    std::vector<int> codepages{850, 437};
    std::string display = "VGA"; /* MONO, CGA, EGA, VGA, 8514 */
    int rows = 25;
    int cols = 80;
    std::vector<std::string> modules;                     /* loaded system modules */
    std::vector<std::pair<std::string, std::string>> env; /* in file order */
    DriveConfig drives[MACHINE_DRIVES];                   /* index 0 = A: */
};

/* A path's lexical normal form, as machine.toml's relative paths are
 * read: "." and empty parts dropped, "NAME/.." taken out, ".." at the root
 * of an absolute path dropped; no trailing "/" but for "/" itself, "." for
 * nothing left of a relative path. */
std::string normal_host_path(const std::string& path);

/*
 * Reads DIR/machine.toml into out. On failure returns false with a message
 * "FILE:LINE: KEY: what is wrong" in err and touches no file.
 */
bool machine_load(const std::string& dir, MachineConfig& out, std::string& err);

/* As machine_load, but reads the settings from FILE; paths in it are
 * relative to DIR as in DIR/machine.toml. */
bool machine_load_file(const std::string& dir, const std::string& file, MachineConfig& out,
                       std::string& err);

/* The text of machine.toml for cfg, made by the TOML library's own
 * writer; paths inside cfg.dir are written relative to it. */
std::string machine_toml_text(const MachineConfig& cfg);

/*
 * Writes cfg to cfg.dir/machine.toml (os2vm new, insert and eject). The
 * new text goes to a temporary file first and replaces the old file only
 * when it reads back with machine_load_file as the same settings; false
 * with a message in err otherwise, the old file untouched.
 */
bool machine_save(const MachineConfig& cfg, std::string& err);

/*
 * Reads DIR/machine.toml, lets change alter the settings (false with err:
 * nothing is written) and writes them back with machine_save, all under
 * an exclusive lock (flock) of the machine folder, which machine_save
 * also takes: two os2vm insert or eject at once never lose a change.
 */
bool machine_update(const std::string& dir,
                    const std::function<bool(MachineConfig&, std::string&)>& change,
                    std::string& err);

/*
 * The host path of an OS/2 path "X:\DIR\NAME" (or a drive's root "X:\") of
 * the machine, given with its drive letter in capitals and "\" only: the drive's folder, then each
 * name matched without regard to ASCII case; ".." never leaves the drive and a link that leads out
 * of it is refused. A path on the disk image in a floppy drive has no host file of its own: then
 * *on_image is set, host is left empty and the answer is true. False with a message in err.
 */
bool machine_host_path(const MachineConfig& cfg, const std::string& os2path, std::string& host,
                       bool* on_image, std::string& err);

/* The host folder a program of the machine starting in the OS/2 directory
 * dir works in, so that what it does by relative host path stays on the
 * machine: dir's own folder, else (a disk image, a missing directory) the
 * boot drive's root folder, else the machine folder. */
std::string machine_host_workdir(const MachineConfig& cfg, const std::string& dir);

/*
 * The machine of this process, loaded from $OS2_MACHINE on first use. A
 * missing variable or a bad machine.toml writes the message to standard
 * error and ends the process with exit code 1.
 */
MachineConfig& machine();

/* True once machine() has loaded (for code that must not force a load). */
bool machine_loaded();

/*
 * Loads DIR as the machine of this process in place of $OS2_MACHINE (a bad
 * machine.toml ends the process as machine() does). The file system forgets
 * its handles, searches and current directories. For the layer's tools and
 * tests.
 */
void machine_use(const std::string& dir);

/* Grows by one at every machine_use: areas that keep state derived from the
 * machine compare it to notice a new machine. */
unsigned machine_generation();

/* Grows at every disk change of the drive (and at machine_use). For a
 * floppy drive it first looks whether machine.toml has been written since
 * it was read (os2vm insert or eject from another shell) and then takes
 * the changer's disks and the disk in the drive from it. */
unsigned machine_disk_changes(int drive_index);

/* Puts disk `index` of the drive's changer in (-1 empties the drive), as a
 * disk swap does; the next call on that drive sees the new disk. */
void machine_insert_disk(int drive_index, int index);

/* Ctrl+F4: the next disk of the first floppy drive's changer, the last
 * wrapping to the first. Returns the index now inserted, -1 without a changer. */
int machine_next_disk();

/*
 * Hooks every OS/2 call of the layer goes through.
 *
 * call_fault: the fault rules of $OS2_FAULTS. `name` is the call's file,
 * directory or drive name ("A:"), or null. Returns true with *code set
 * when a rule makes this call fail; a rule with code `kill` ends the
 * process at once, before the call does anything.
 *
 * call_trace: one line to $OS2_TRACE: the call's name, its arguments as
 * the caller formatted them, and the return code.
 */
bool call_fault(const char* call, const char* name, uint16_t* code);
void call_trace(const char* call, const std::string& args, uint16_t rc);

/* call_fault for DosWrite: a rule with code `torn` answers true with
 * *torn set; the write then puts down the first half of its bytes and
 * calls fault_kill(). */
bool call_fault_write(const char* name, uint16_t* code, bool* torn);

/* Ends the process at once as a `kill` rule does (the trace notes `how`),
 * after the hook of fault_before_kill has given the terminal back. */
[[noreturn]] void fault_kill(const char* call, const char* name, const char* how);
void fault_before_kill(void (*give_back)());

/* True when $OS2_TRACE names a trace file: calls made very often may skip
 * formatting their arguments when it is false. */
bool call_trace_enabled();

} // namespace os2
