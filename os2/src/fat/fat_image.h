/*
 * FAT12/FAT16 disk images: a host file that holds a whole diskette or a
 * small hard disk, laid out as a boot sector with its BIOS parameter block,
 * one or more copies of the file allocation table, a fixed root directory
 * and the data clusters. A FatImage reads the layout from the boot sector,
 * keeps the first FAT in memory and writes every change of it through to
 * all copies at once; directories and file data are read and written in
 * place with pread/pwrite, so the image on the host is always the image as
 * the last call left it.
 *
 * Paths are relative to the image's root, components separated by "\" or
 * "/", a leading separator allowed; names are 8.3 and matched without
 * regard to ASCII case. Every operation answers with an OS/2 return code
 * (0, 2, 3, 5, 19, 80, 112, 123, 206 ...). An image whose host file cannot
 * be written is write protected: every change answers 19.
 */
#pragma once

#include "os2/os2def.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fat {

/* Attribute bits of a directory entry, as OS/2 reports them. */
enum : uint8_t {
    FAT_ATTR_READONLY = 0x01,
    FAT_ATTR_HIDDEN = 0x02,
    FAT_ATTR_SYSTEM = 0x04,
    FAT_ATTR_VOLUME = 0x08,
    FAT_ATTR_DIRECTORY = 0x10,
    FAT_ATTR_ARCHIVE = 0x20,
};

/* Where a directory entry lives: its directory's first cluster (0 = the
 * fixed root directory) and its index in that directory. */
struct FatLoc {
    uint32_t dir_cluster = 0;
    uint32_t index = 0;
};

/* Date and time in FAT form: date = (year-1980)<<9 | month<<5 | day,
 * time = hours<<11 | minutes<<5 | seconds/2. */
struct FatStamp {
    uint16_t date = 0;
    uint16_t time = 0;
};

/* One directory entry as the library hands it out. */
struct FatEntry {
    std::string name;      /* "NAME.EXT" as stored (upper case), "." and ".." as such */
    uint8_t attr = 0;      /* FAT_ATTR_* bits */
    FatStamp created;      /* creation date and time */
    uint16_t accessed = 0; /* last-access date (no time on FAT) */
    FatStamp written;      /* last-write date and time */
    uint32_t cluster = 0;  /* first cluster, 0 for an empty file */
    uint32_t size = 0;     /* bytes; 0 for directories */
    FatLoc loc;            /* where it lives; the root directory itself has index UINT32_MAX */
    bool is_dir() const { return (attr & FAT_ATTR_DIRECTORY) != 0; }
};

/* The layout of a new image for fat_format(). */
struct FatLayout {
    uint32_t total_sectors = 2880;
    uint16_t bytes_per_sector = 512;
    uint8_t sectors_per_cluster = 1;
    uint16_t reserved_sectors = 1;
    uint8_t fat_count = 2;
    uint16_t root_entries = 224;
    uint16_t sectors_per_fat = 9;
    uint8_t media = 0xF0;
    uint16_t sectors_per_track = 18;
    uint16_t heads = 2;
};

/* 1.44 MB diskette: 1,474,560 bytes, 2,847 clusters of 512 bytes = 1,457,664. */
FatLayout fat_layout_144();
/* 1.2 MB diskette: 1,228,800 bytes, 2,371 clusters of 512 bytes = 1,213,952. */
FatLayout fat_layout_12();
/* A FAT16 hard-disk image of `megabytes` MB (4 to 127), 512-byte to 2 KB clusters. */
FatLayout fat_layout_fat16(uint32_t megabytes);

/*
 * Writes a new, empty image to host_path (replacing a file there): boot
 * sector with the layout and an extended BPB carrying `serial` and `label`
 * (no label when empty), cleared FATs and root directory, and a volume
 * label entry in the root when a label is given. Returns 0, 123 for a
 * label that is not a valid volume label, 87 for an impossible layout, or
 * 82 when the host file cannot be written (err says why).
 */
uint16_t fat_format(const std::string& host_path, const FatLayout& layout, const std::string& label,
                    uint32_t serial, std::string* err = nullptr);

/* Validates and upper-cases one 8.3 name into its 11-byte directory form.
 * Returns 0, 206 when a part is too long, 123 for a bad character or form. */
uint16_t fat_name_to_raw(const std::string& name, uint8_t raw[11]);
/* The display form "NAME.EXT" of an 11-byte directory name. */
std::string fat_raw_to_name(const uint8_t raw[11]);

/* FAT date and time of a host time (local time, seconds rounded down to even). */
FatStamp fat_stamp_from_time(int64_t unix_time);
/* Host time (local time) of a FAT date and time; 0 for a zero date. */
int64_t fat_stamp_to_time(FatStamp stamp);

class FatImage {
  public:
    ~FatImage();
    FatImage(const FatImage&) = delete;
    FatImage& operator=(const FatImage&) = delete;

    /*
     * Opens the image at host_path. Returns 0 and the image in out; 110 when
     * the host file cannot be opened, 26 when it holds no FAT12/FAT16 layout.
     * A host file without write permission (or on a read-only mount) opens
     * write protected, and so does every image opened with writable false.
     */
    static uint16_t open(const std::string& host_path, std::unique_ptr<FatImage>& out,
                         std::string* err = nullptr, bool writable = true);

    bool write_protected() const { return read_only_; }
    bool is_fat16() const { return fat16_; }
    uint32_t serial() const { return serial_; }
    uint32_t cluster_bytes() const { return cluster_bytes_; }
    uint32_t cluster_count() const { return cluster_count_; }
    uint16_t bytes_per_sector() const { return bytes_per_sector_; }
    uint32_t sectors_per_cluster() const { return sectors_per_cluster_; }
    /* Clusters marked free in the FAT. */
    uint32_t free_clusters() const;

    /* The volume label (root directory entry, else the boot sector's), trailing
     * blanks removed; empty when the volume has none. */
    std::string label() const;
    /* Sets the label (empty removes it). 0, 19, 123 for a bad label, 112 root full. */
    uint16_t set_label(const std::string& label);

    /* Looks up one path. The root ("" or "\") answers a directory entry. 0, 2, 3. */
    uint16_t stat(const std::string& path, FatEntry& out) const;
    /* The entries of a directory in stored order, "." and ".." included for
     * subdirectories, the volume label and long-name parts left out. 0, 3. */
    uint16_t list(const std::string& dir_path, std::vector<FatEntry>& out) const;

    /* Creates an empty file with the attributes given (archive added) and the
     * stamp as creation and write time. 0, 3, 5 (a directory of that name),
     * 19, 80 (a file of that name), 112 (directory full), 123, 206. */
    uint16_t create(const std::string& path, uint8_t attr, FatStamp stamp, FatEntry& out);
    /* Creates a directory with its "." and ".." entries. 0, 3, 5 (exists), 19, 112, 123, 206. */
    uint16_t mkdir(const std::string& path, FatStamp stamp);
    /* Removes an empty directory. 0, 2/3, 5 (not empty, not a directory, root), 19. */
    uint16_t rmdir(const std::string& path);
    /* Deletes a file and frees its clusters. 0, 2, 3, 5 (directory or read-only), 19. */
    uint16_t remove(const std::string& path);
    /* Renames or moves a file or directory within the image. 0, 2, 3, 5
     * (target exists, or a directory into itself), 19, 112, 123, 206. */
    uint16_t rename(const std::string& from, const std::string& to);

    /* Reads up to len bytes at offset of the file; *got = bytes read (0 at end). */
    uint16_t read(const FatEntry& file, uint32_t offset, void* buf, uint32_t len,
                  uint32_t* got) const;
    /* Writes len bytes at offset, extending the file (a gap reads as zeros).
     * When the disk fills, writes what fits and returns 0 with *done < len. */
    uint16_t write(FatEntry& file, uint32_t offset, const void* buf, uint32_t len, uint32_t* done);
    /* Sets the file's size: shrinking frees clusters, growing adds zeroed ones. 0, 19, 112. */
    uint16_t truncate(FatEntry& file, uint32_t size);
    /* Stores the entry's attributes (directory and volume bits kept as they
     * are) and its three stamps. 0, 19. */
    uint16_t update(const FatEntry& file);
    /* Reads the entry again from the image (after another handle changed it). */
    uint16_t refresh(FatEntry& file) const;

  private:
    FatImage() = default;
    uint16_t load(const std::string& host_path, bool writable, std::string* err);

    /* FAT table (fat_table.cpp). */
    uint32_t fat_get(uint32_t cluster) const;
    void fat_set(uint32_t cluster, uint32_t value);
    uint16_t fat_flush();
    bool is_eoc(uint32_t value) const;
    uint32_t eoc() const { return fat16_ ? 0xFFFF : 0xFFF; }
    uint16_t chain(uint32_t first, std::vector<uint32_t>& out) const;
    uint16_t alloc_chain(uint32_t count, uint32_t after, std::vector<uint32_t>& out);
    void free_chain(uint32_t first);
    uint64_t cluster_offset(uint32_t cluster) const;
    uint16_t zero_cluster(uint32_t cluster);
    uint16_t zero_bytes(const std::vector<uint32_t>& clusters, uint32_t from, uint32_t to);

    /* Directories (fat_dir.cpp). */
    uint16_t slot_offset(const FatLoc& loc, uint64_t* off) const;
    uint16_t read_dir(uint32_t dir_cluster, std::vector<uint8_t>& bytes) const;
    uint16_t read_raw(const FatLoc& loc, uint8_t raw[32]) const;
    uint16_t write_raw(const FatLoc& loc, const uint8_t raw[32]);
    uint16_t dir_slots(uint32_t dir_cluster, uint32_t* count) const;
    uint16_t find_in(uint32_t dir_cluster, const uint8_t name[11], FatEntry& out) const;
    uint16_t resolve(const std::vector<std::string>& parts, size_t count,
                     uint32_t* dir_cluster) const;
    uint16_t resolve_parent(const std::string& path, uint32_t* dir_cluster, std::string* leaf,
                            std::vector<std::string>* parts = nullptr) const;
    uint16_t new_entry_name(const std::string& path, uint32_t* dir_cluster, std::string* leaf,
                            uint8_t name[11]) const;
    uint16_t erase_entry(const FatLoc& loc);
    uint16_t store_alloc(const FatEntry& file);
    uint16_t free_slot(uint32_t dir_cluster, FatLoc& out);
    uint16_t add_entry(uint32_t dir_cluster, const uint8_t raw[32], FatLoc& out);
    static void decode(const uint8_t raw[32], const FatLoc& loc, FatEntry& out);
    bool dir_is_empty(uint32_t cluster) const;

    /* Host file access (fat_image.cpp). */
    uint16_t pread_all(uint64_t offset, void* buf, size_t len) const;
    uint16_t pwrite_all(uint64_t offset, const void* buf, size_t len);

    int fd_ = -1;
    bool read_only_ = false;
    std::string host_path_; /* the image file, noted for an undo before its first change */
    bool noted_ = false;
    bool fat16_ = false;
    uint32_t serial_ = 0;
    uint16_t bytes_per_sector_ = 512;
    uint32_t sectors_per_cluster_ = 1;
    uint32_t cluster_bytes_ = 512;
    uint32_t cluster_count_ = 0; /* data clusters, numbered 2 .. cluster_count_+1 */
    uint32_t fat_count_ = 2;
    uint32_t fat_bytes_ = 0; /* bytes of one FAT copy */
    uint64_t fat_offset_ = 0;
    uint64_t root_offset_ = 0;
    uint32_t root_entries_ = 0;
    uint64_t data_offset_ = 0;
    uint8_t boot_label_[11] = {};
    std::vector<uint8_t> fat_;                      /* the first FAT copy */
    uint32_t dirty_lo_ = UINT32_MAX, dirty_hi_ = 0; /* byte range of fat_ to write out */
    uint32_t next_free_ = 2;                        /* where the next allocation search starts */
};

} // namespace fat
