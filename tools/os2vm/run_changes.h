/*
 * What a run changed on a machine: a snapshot of every drive's files
 * before the run and after it, and the report of the entries created,
 * changed and removed in between, sorted by OS/2 path.
 *
 * Drives in host folders (fixed, remote, and disk folders in a changer)
 * are read by name, size, times and attributes only: the kernel's change
 * time moves at every write, so a file rewritten within the modification
 * time's resolution, or one whose size and time were put back, is still
 * seen without reading any content. Disk images carry only FAT times of
 * two seconds and no change time, so their files are also compared by
 * content (an image holds little).
 */
#pragma once

#include "machine.h"

#include <cstdint>
#include <map>
#include <string>

/* One file or directory as a snapshot saw it. */
struct ChangeEntry {
    std::string path; /* C:\KRYX\KRYX.EXE; a changer disk adds " (disk N)" */
    bool dir = false;
    uint64_t size = 0;
    int64_t mtime_ns = 0;   /* last write, nanoseconds since 1970 (host local on images) */
    int64_t ctime_ns = 0;   /* host change time; 0 on images */
    uint64_t inode = 0;     /* host inode; 0 on images */
    uint32_t attrs = 0;     /* OS/2 attribute bits */
    uint64_t ea_hash = 0;   /* the extended attributes, names and values */
    uint64_t data_hash = 0; /* content, images only */
};

/* The entries of every drive, keyed by their path in upper case (names match without case). */
using ChangeSnapshot = std::map<std::string, ChangeEntry>;

/*
 * Reads every drive and disk of the machine; false with err when a drive
 * cannot be read. A changer's disk that cannot be read is left out, said
 * so on standard error. With before (the snapshot taken before the run),
 * an entry whose change time and inode did not move keeps before's
 * attributes instead of having them read again.
 */
bool changes_snapshot(const os2::MachineConfig& cfg, ChangeSnapshot& out, std::string& err,
                      const ChangeSnapshot* before = nullptr);

/* Writes the difference of two snapshots to standard output, as lines or as one JSON line. */
void changes_report(const ChangeSnapshot& before, const ChangeSnapshot& after, bool json);
