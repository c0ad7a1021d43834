/*
 * A volume: what one drive holds at a moment, seen the way the file system
 * calls need it. A fixed or remote drive and a disk folder are host folders
 * (HostVolume); a FAT12/FAT16 image is an image volume (open_image_volume).
 * The file system calls resolve drive letters, the current directory, "."
 * and ".." and name validity themselves and hand the volume clean paths.
 *
 * Paths handed to a volume are relative to its root: names separated by
 * "\", no leading or trailing separator, no "." or ".." parts, "" meaning
 * the root itself. Names are OS/2 names (code page 850 bytes) and are
 * matched without regard to ASCII case; a name created keeps the case it
 * was given. Every operation answers an OS/2 return code: 0, 2 (file not
 * found), 3 (path not found), 5 (access denied: a directory where a file is
 * wanted, a read-only file, an existing target), 19 (write protected), 80
 * (exists), 112 (disk full), 123 (a name the volume cannot hold), 282 (no
 * extended attributes on this volume) ...
 *
 * Times are host times (seconds since 1970, UTC); the calls turn them into
 * FAT dates and times. Attributes are the OS/2 bits (read-only 0x01,
 * hidden 0x02, system 0x04, directory 0x10, archive 0x20).
 */
#pragma once

#include "os2/os2def.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace os2 {

/* One directory entry or the answer of stat. */
struct VolEntry {
    std::string name;    /* the name as stored (OS/2 bytes); "" for the root */
    uint8_t attr = 0;    /* OS/2 attribute bits, 0x10 for a directory */
    uint64_t size = 0;   /* bytes; 0 for directories */
    int64_t created = 0; /* host times */
    int64_t accessed = 0;
    int64_t written = 0;
    bool is_dir() const { return (attr & 0x10) != 0; }
};

/* An extended attribute: its name and its value as OS/2 stores it (the
 * leading 16-bit type and what follows). */
struct VolEa {
    std::string name;
    std::string value;
    uint8_t flags = 0; /* 0x80 = needed */
};

/* An open file of a volume. Offsets are absolute; the calls keep the file
 * pointer. */
class VolFile {
  public:
    virtual ~VolFile() = default;
    /* Reads up to len bytes at off; *got = bytes read, 0 at the end. */
    virtual uint16_t read(uint64_t off, void* buf, uint32_t len, uint32_t* got) = 0;
    /* Writes len bytes at off, extending the file. When the volume fills,
     * writes what fits and answers 0 with *done < len. */
    virtual uint16_t write(uint64_t off, const void* buf, uint32_t len, uint32_t* done) = 0;
    /* Sets the size: shrinking drops the tail, growing adds zeros. 0, 19, 112. */
    virtual uint16_t truncate(uint64_t size) = 0;
    /* The current size in bytes. */
    virtual uint64_t size() = 0;
    /* The file's entry as it is now (size, times, attributes). */
    virtual uint16_t stat(VolEntry& out) = 0;
    /* Sets the three times through the open file, as Volume::set_times
     * does by name; ERROR_NOT_SUPPORTED where only the name will do. */
    virtual uint16_t set_times(int64_t created, int64_t accessed, int64_t written) {
        (void)created;
        (void)accessed;
        (void)written;
        return ERROR_NOT_SUPPORTED;
    }
    /* A file may hold back the data of consecutive writes and hand it to
     * the host in larger pieces, as a disk cache does. This hands over
     * what it holds: 0, or the failure of the host (29, or 112 when the
     * host's own disk is full) for data a write had accepted, now or
     * before; the file's writes answer with that failure from then on. */
    virtual uint16_t flush() { return NO_ERROR; }
    /* True while the file holds written data that flush() would hand over. */
    virtual bool holds_data() const { return false; }
};

class Volume {
  public:
    virtual ~Volume() = default;

    /* The entries of a directory, without "." and ".." and without the
     * layer's own names. 0, 3. */
    virtual uint16_t list(const std::string& dir, std::vector<VolEntry>& out) = 0;
    /* One entry; the root answers a directory named "". 0, 2 (leaf missing),
     * 3 (a directory on the way missing). */
    virtual uint16_t stat(const std::string& path, VolEntry& out) = 0;
    /* As stat, for calls that need only what an entry is (its kind, size,
     * times, read-only bit and stored name): the hidden, system and archive
     * bits may be left out (0), which spares the host a look at them. */
    virtual uint16_t look(const std::string& path, VolEntry& out) { return stat(path, out); }

    /* Opens an existing file for reading, or reading and writing. 0, 2, 3,
     * 5 (a directory), 19 (write wanted on a write-protected volume). */
    virtual uint16_t open(const std::string& path, bool write, std::unique_ptr<VolFile>& out) = 0;
    /* Creates a new empty file, opened for reading and writing. 0, 3, 5,
     * 19, 80 (exists), 112, 123. */
    virtual uint16_t create(const std::string& path, uint8_t attr,
                            std::unique_ptr<VolFile>& out) = 0;
    /* 0, 3, 5 (exists), 19, 112, 123. */
    virtual uint16_t mkdir(const std::string& path) = 0;
    /* Removes an empty directory. 0, 2, 3, 5 (not empty, a file), 19. */
    virtual uint16_t rmdir(const std::string& path) = 0;
    /* Deletes a file. 0, 2, 3, 5 (a directory or read-only), 19. */
    virtual uint16_t remove(const std::string& path) = 0;
    /* Renames or moves within the volume. 0, 2, 3, 5 (target exists), 19, 123. */
    virtual uint16_t rename(const std::string& from, const std::string& to) = 0;

    /* Sets the three times; a value of -1 keeps that time. 0, 2, 3, 19. */
    virtual uint16_t set_times(const std::string& path, int64_t created, int64_t accessed,
                               int64_t written) = 0;
    /* Sets the attributes (read-only, hidden, system, archive; the
     * directory bit is kept as it is). 0, 2, 3, 19. */
    virtual uint16_t set_attr(const std::string& path, uint8_t attr) = 0;

    /* The extended attributes of a file or directory, in a stable order. 0, 2, 3. */
    virtual uint16_t ea_list(const std::string& path, std::vector<VolEa>& out) = 0;
    /* Sets one attribute; an empty value removes it. 0, 2, 3, 19, 112, 282. */
    virtual uint16_t ea_set(const std::string& path, const VolEa& ea) = 0;

    /* What a directory is, the same however it is reached (through a link,
     * or an entry that names the cluster of a directory above it), so that
     * a walk of the tree can tell when it comes round again. "" when the
     * path is no directory. */
    virtual std::string dir_id(const std::string& dir) = 0;

    /* The volume label, "" when there is none. */
    virtual std::string label() = 0;
    /* The volume serial number (0 when the volume has none). */
    virtual uint32_t serial() = 0;
    /* Bytes of allocation space in all, and the allocation unit. */
    virtual uint64_t capacity() = 0;
    virtual uint32_t cluster() = 0;
    /* Bytes the files occupy, each rounded up to whole clusters, measured now. */
    virtual uint64_t used() = 0;
    /* True when every change answers 19. */
    virtual bool read_only() = 0;
    /* The host folder a folder volume stands for; "" for an image, whose
     * files no other volume can reach. */
    virtual std::string host_root() const { return ""; }
    /* The host file an image volume stands for, links resolved; "" for a
     * folder volume, and for an image whose file has other names too. */
    virtual std::string host_image() const { return ""; }
    /* True when the volume still is what it was opened on (a disk folder
     * or image still present). */
    virtual bool present() = 0;
    /* A new call of a program begins: what the volume remembered of the
     * host during the last call (the folders on a path, the write
     * protection) is looked at again. */
    virtual void begin_call() {}
};

/*
 * A host folder as a volume: root is an absolute host path. Capacity and
 * cluster size come from the machine's drive settings; the label is the
 * first line of root/.label. Host names beginning with "." are never shown
 * nor reachable; symbolic links are followed only while they stay inside
 * the root. Returns null with err set when root is not a folder.
 */
std::unique_ptr<Volume> open_host_volume(const std::string& root, uint64_t capacity,
                                         uint32_t cluster, std::string& err);

/*
 * A FAT12/FAT16 image file as a volume (read and write; write protected
 * when the host file is read-only or writable is false). Capacity, cluster
 * size, label and serial come from the image. Returns null with err set
 * when the file holds no FAT layout (the drive then answers 26, not a DOS
 * disk).
 */
std::unique_ptr<Volume> open_image_volume(const std::string& host_path, std::string& err,
                                          bool writable = true);

} // namespace os2
