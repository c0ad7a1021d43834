/*
 * os2vm list: prints a machine as its programs see it: the system
 * settings, then each drive with its kind, capacity, free space, label
 * and file tree, and each floppy changer's disks with the one in the
 * drive marked. With --long each file and directory also shows its date
 * and time of last writing and its attributes (R read-only, H hidden,
 * S system, A archive, as a DIR listing shows them). Drives are read through the layer's own calls,
 * so a disk image is listed like a disk folder.
 */
#include "commands.h"

#include "fs/fs_state.h"
#include "machine.h"
#include "os2.h"
#include "shown_text.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

/* The kind of a drive as machine.toml names it. */
const char* list_kind(os2::DriveKind k) {
    switch (k) {
    case os2::DriveKind::Fixed:
        return "fixed";
    case os2::DriveKind::Remote:
        return "remote";
    case os2::DriveKind::Floppy:
        return "floppy";
    default:
        return "none";
    }
}

/* One entry of a listed directory. */
struct ListEntry {
    std::string name;
    bool dir;
    unsigned long size;
    FDATE date;
    FTIME time;
    USHORT attr;
};

/* Whether the listing shows dates, times and attributes (--long). */
bool list_long = false;

/* " 1993-04-21 14:30:06 RHSA" for --long (a "-" for each attribute not set), else "". */
std::string list_details(const ListEntry& e) {
    if (!list_long)
        return "";
    char buf[40];
    std::snprintf(buf, sizeof buf, " %04u-%02u-%02u %02u:%02u:%02u %c%c%c%c", 1980u + e.date.year,
                  unsigned{e.date.month}, unsigned{e.date.day}, unsigned{e.time.hours},
                  unsigned{e.time.minutes}, 2u * e.time.twosecs,
                  (e.attr & FILE_READONLY) ? 'R' : '-', (e.attr & FILE_HIDDEN) ? 'H' : '-',
                  (e.attr & FILE_SYSTEM) ? 'S' : '-', (e.attr & FILE_ARCHIVED) ? 'A' : '-');
    return buf;
}

/* The entries of an OS/2 directory, files first, each group by name. */
std::vector<ListEntry> list_entries(const std::string& dir) {
    std::vector<ListEntry> out;
    std::string pattern = dir + "\\*.*";
    HDIR hdir = HDIR_CREATE;
    FILEFINDBUF fb;
    USHORT count = 1;
    USHORT rc =
        DosFindFirst(pattern.c_str(), &hdir,
                     FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM | FILE_READONLY | FILE_ARCHIVED,
                     &fb, sizeof fb, &count, 0);
    if (rc != NO_ERROR)
        return out;
    while (rc == NO_ERROR && count == 1) {
        std::string name = fb.achName;
        if (name != "." && name != "..")
            out.push_back({name, (fb.attrFile & FILE_DIRECTORY) != 0,
                           static_cast<unsigned long>(fb.cbFile), fb.fdateLastWrite,
                           fb.ftimeLastWrite, fb.attrFile});
        count = 1;
        rc = DosFindNext(hdir, &fb, sizeof fb, &count);
    }
    DosFindClose(hdir);
    std::sort(out.begin(), out.end(), [](const ListEntry& a, const ListEntry& b) {
        if (a.dir != b.dir)
            return !a.dir;
        return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    return out;
}

/* What an OS/2 directory is on its volume ("" when that cannot be told). */
std::string dir_identity(const std::string& dir) {
    os2::fs_begin();
    os2::FsPath p;
    std::shared_ptr<os2::Volume> vol;
    if (os2::fs_resolve(dir.c_str(), p) != NO_ERROR || os2::fs_volume(p.drive, vol) != NO_ERROR)
        return "";
    return vol->dir_id(p.path);
}

/*
 * Prints the entries of an OS/2 directory and, indented, its
 * subdirectories. A directory already listed on this walk (a link back to
 * a folder above, an image directory naming its own cluster) is named but
 * not entered again, so a cycle ends.
 */
void list_tree(const std::string& dir, int depth, std::set<std::string>& visited) {
    int indent = 4 + 2 * depth;
    int width = 40 - indent > 12 ? 40 - indent : 12;
    for (const ListEntry& e : list_entries(dir)) {
        std::string name = shown_text(e.name);
        if (e.dir) {
            std::string sub = dir + "\\" + e.name;
            std::string id = dir_identity(sub);
            if (!id.empty() && !visited.insert(id).second) {
                std::printf("%*s%s\\ (listed already)\n", indent, "", name.c_str());
                continue;
            }
            if (list_long)
                std::printf("%*s%-*s %10s%s\n", indent, "", width, (name + "\\").c_str(), "",
                            list_details(e).c_str());
            else
                std::printf("%*s%s\\\n", indent, "", name.c_str());
            list_tree(sub, depth + 1, visited);
        } else {
            std::printf("%*s%-*s %10lu%s\n", indent, "", width, name.c_str(), e.size,
                        list_details(e).c_str());
        }
    }
}

/* Prints the free space, label and files of the volume now in a drive. */
void list_volume(char letter) {
    USHORT num = static_cast<USHORT>(letter - 'A' + 1);
    FSALLOCATE fa;
    USHORT rc = DosQFSInfo(num, FSIL_ALLOC, reinterpret_cast<PBYTE>(&fa), sizeof fa);
    if (rc != NO_ERROR) {
        std::printf("    (not readable: OS/2 error %u)\n", rc);
        return;
    }
    unsigned long long unit = static_cast<unsigned long long>(fa.cSectorUnit) * fa.cbSector;
    std::printf("    free %llu of %llu bytes\n", unit * fa.cUnitAvail, unit * fa.cUnit);
    FSINFO fi;
    rc = DosQFSInfo(num, FSIL_VOLSER, reinterpret_cast<PBYTE>(&fi), sizeof fi);
    if (rc == NO_ERROR && fi.vol.cch > 0)
        std::printf("    label %s\n",
                    shown_text(std::string(fi.vol.szVolLabel, fi.vol.cch)).c_str());
    else
        std::printf("    no label\n");
    std::string root(1, letter);
    root += ":";
    std::set<std::string> visited{dir_identity(root + "\\")};
    list_tree(root, 0, visited);
}

} // namespace

/* os2vm list DIR [--long] */
int cmd_list(int argc, char** argv) {
    const char* dir = nullptr;
    list_long = false;
    for (int i = 0; i < argc; i++) {
        if (std::strcmp(argv[i], "--long") == 0) {
            list_long = true;
        } else if (dir == nullptr && argv[i][0] != '-') {
            dir = argv[i];
        } else {
            std::fprintf(stderr, "os2vm list: unexpected '%s'\nusage: os2vm list DIR [--long]\n",
                         argv[i]);
            return 2;
        }
    }
    if (dir == nullptr) {
        std::fprintf(stderr, "os2vm list: the machine folder DIR is missing\n"
                             "usage: os2vm list DIR [--long]\n");
        return 2;
    }
    os2::MachineConfig cfg;
    std::string err;
    if (!os2::machine_load(dir, cfg, err)) {
        std::fprintf(stderr, "os2vm list: %s\n", err.c_str());
        return 1;
    }
    /* The layer reads the same machine for the drive calls below. */
    setenv("OS2_MACHINE", cfg.dir.c_str(), 1);
    unsetenv("OS2_FAULTS");
    unsetenv("OS2_TRACE");
    std::printf("machine %s\n", shown_controls(cfg.dir).c_str());
    std::printf("system: version %02d.%02d, boot drive %c:, country %d, display %s %dx%d\n",
                cfg.version_major, cfg.version_minor, cfg.boot, cfg.country, cfg.display.c_str(),
                cfg.cols, cfg.rows);
    std::printf("code pages:");
    for (int cp : cfg.codepages)
        std::printf(" %d", cp);
    std::printf("\nloaded modules:");
    if (cfg.modules.empty())
        std::printf(" none");
    for (const std::string& m : cfg.modules)
        std::printf(" %s", shown_controls(m).c_str());
    std::printf("\nenvironment:\n");
    for (const auto& [name, value] : cfg.env)
        std::printf("  %s=%s\n", shown_controls(name).c_str(), shown_controls(value).c_str());
    for (int d = 0; d < os2::MACHINE_DRIVES; d++) {
        const os2::DriveConfig& drive = cfg.drives[d];
        if (drive.kind == os2::DriveKind::None)
            continue;
        char letter = static_cast<char>('A' + d);
        std::printf("drive %c: %s, capacity %llu, cluster %u\n", letter, list_kind(drive.kind),
                    static_cast<unsigned long long>(drive.capacity), drive.cluster);
        if (drive.kind != os2::DriveKind::Floppy) {
            list_volume(letter);
            continue;
        }
        if (drive.disks.empty()) {
            std::printf("  no disks in the changer\n");
            continue;
        }
        if (drive.inserted < 0)
            std::printf("  no disk in the drive\n");
        for (size_t i = 0; i < drive.disks.size(); i++) {
            std::error_code ec;
            const char* kind =
                std::filesystem::is_directory(drive.disks[i], ec) ? "folder" : "image";
            std::printf("  %s disk %zu: %s (%s)\n",
                        static_cast<int>(i) == drive.inserted ? "*" : " ", i,
                        shown_controls(drive.disks[i]).c_str(), kind);
            os2::machine_insert_disk(d, static_cast<int>(i));
            list_volume(letter);
        }
        os2::machine_insert_disk(d, drive.inserted);
    }
    return 0;
}
