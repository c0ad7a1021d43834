/*
 * Opening a FAT image: the boot sector's BIOS parameter block is read and
 * checked, the geometry derived (FAT offset, root directory, data area,
 * cluster count and so FAT12 or FAT16), the first FAT loaded into memory.
 * Also the host file access every other unit goes through, the free-space
 * count and the volume label.
 */
#include "fat/fat_image.h"
#include "undo/undo_journal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fat {

/* Little-endian 16-bit value at p. */
static uint16_t le16(const uint8_t* p) {
    return (uint16_t)(p[0] | (p[1] << 8));
}
/* Little-endian 32-bit value at p. */
static uint32_t le32(const uint8_t* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

/* Sets *err when the caller asked for a message. */
static void set_err(std::string* err, const std::string& text) {
    if (err)
        *err = text;
}

FatImage::~FatImage() {
    if (fd_ >= 0)
        close(fd_);
}

/* Opens the image at host_path, write protected when the host file is or
 * when the caller wants it so. */
uint16_t FatImage::open(const std::string& host_path, std::unique_ptr<FatImage>& out,
                        std::string* err, bool writable) {
    std::unique_ptr<FatImage> img(new FatImage());
    uint16_t rc = img->load(host_path, writable, err);
    if (rc != NO_ERROR)
        return rc;
    out = std::move(img);
    return NO_ERROR;
}

/* Opens the host file and reads the layout from its boot sector. */
uint16_t FatImage::load(const std::string& host_path, bool writable, std::string* err) {
    host_path_ = host_path;
    struct stat st;
    if (::stat(host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        set_err(err, host_path + ": " + (errno ? std::strerror(errno) : "not a file"));
        return ERROR_OPEN_FAILED;
    }
    /* Root may write any file, so the permission bits decide, as they do for a
     * diskette's write-protect tab; a read-only mount refuses O_RDWR. */
    if (writable && (st.st_mode & 0222) != 0)
        fd_ = ::open(host_path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        fd_ = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
        read_only_ = true;
    }
    if (fd_ < 0) {
        set_err(err, host_path + ": " + std::strerror(errno));
        return ERROR_OPEN_FAILED;
    }

    uint8_t bs[512];
    if (pread_all(0, bs, sizeof bs) != 0) {
        set_err(err, host_path + ": cannot read the boot sector");
        return ERROR_NOT_DOS_DISK;
    }
    uint16_t bps = le16(bs + 11);
    uint8_t spc = bs[13];
    uint16_t reserved = le16(bs + 14);
    uint8_t nfats = bs[16];
    uint16_t root_entries = le16(bs + 17);
    uint32_t total = le16(bs + 19);
    uint16_t spf = le16(bs + 22);
    if (total == 0)
        total = le32(bs + 32);
    bool bps_ok = bps == 512 || bps == 1024 || bps == 2048 || bps == 4096;
    bool spc_ok = spc != 0 && (spc & (spc - 1)) == 0;
    if (!bps_ok || !spc_ok || reserved == 0 || nfats == 0 || spf == 0 || root_entries == 0 ||
        (root_entries * 32u) % bps != 0) {
        set_err(err, host_path + ": no FAT12 or FAT16 boot sector");
        return ERROR_NOT_DOS_DISK;
    }
    uint32_t root_sectors = root_entries * 32u / bps;
    uint64_t data_start = (uint64_t)reserved + (uint64_t)nfats * spf + root_sectors;
    if (total <= data_start) {
        set_err(err, host_path + ": the boot sector's sizes do not fit");
        return ERROR_NOT_DOS_DISK;
    }
    uint32_t clusters = (uint32_t)((total - data_start) / spc);
    fat16_ = clusters >= 4085;
    if (clusters == 0 || clusters >= 65525) {
        set_err(err, host_path + ": not a FAT12 or FAT16 volume");
        return ERROR_NOT_DOS_DISK;
    }
    uint64_t fat_entries = fat16_ ? (uint64_t)spf * bps / 2 : (uint64_t)spf * bps * 2 / 3;
    if (fat_entries < clusters + 2u) {
        set_err(err, host_path + ": the FAT is too small for the volume");
        return ERROR_NOT_DOS_DISK;
    }
    /* A FAT far larger than the clusters it describes, or a volume larger
     * than the host file, is no disk a formatter wrote: taking it would
     * read a huge FAT into memory or let one write grow the host file
     * without bound. Formatters size the FAT for all the volume's sectors
     * as clusters, rounded up to a whole sector and one spare. */
    uint64_t most_clusters = total / spc + 2u;
    uint64_t fat_needed = (most_clusters * (fat16_ ? 4 : 3) / 2 + bps - 1) / bps;
    if (spf > fat_needed + 1) {
        set_err(err, host_path + ": the FAT is larger than the volume needs");
        return ERROR_NOT_DOS_DISK;
    }
    if ((uint64_t)total * bps > (uint64_t)st.st_size) {
        set_err(err, host_path + ": the boot sector's sizes run past the end of the image");
        return ERROR_NOT_DOS_DISK;
    }

    bytes_per_sector_ = bps;
    sectors_per_cluster_ = spc;
    cluster_bytes_ = (uint32_t)bps * spc;
    cluster_count_ = clusters;
    fat_count_ = nfats;
    fat_bytes_ = (uint32_t)spf * bps;
    fat_offset_ = (uint64_t)reserved * bps;
    root_entries_ = root_entries;
    root_offset_ = fat_offset_ + (uint64_t)nfats * fat_bytes_;
    data_offset_ = data_start * bps;
    if (bs[38] == 0x29 || bs[38] == 0x28)
        serial_ = le32(bs + 39);
    if (bs[38] == 0x29)
        std::memcpy(boot_label_, bs + 43, 11);
    else
        std::memset(boot_label_, ' ', 11);

    fat_.resize(fat_bytes_);
    if (pread_all(fat_offset_, fat_.data(), fat_bytes_) != 0) {
        set_err(err, host_path + ": cannot read the FAT");
        return ERROR_NOT_DOS_DISK;
    }
    return NO_ERROR;
}

/* Reads len bytes at offset; bytes past the end of the host file read as zeros. */
uint16_t FatImage::pread_all(uint64_t offset, void* buf, size_t len) const {
    uint8_t* p = (uint8_t*)buf;
    while (len > 0) {
        ssize_t n = pread(fd_, p, len, (off_t)offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return ERROR_READ_FAULT;
        }
        if (n == 0) {
            std::memset(p, 0, len);
            return NO_ERROR;
        }
        p += n;
        len -= (size_t)n;
        offset += (uint64_t)n;
    }
    return NO_ERROR;
}

/* Writes len bytes at offset; 19 on a write-protected image, 29 on a host failure. */
uint16_t FatImage::pwrite_all(uint64_t offset, const void* buf, size_t len) {
    if (read_only_)
        return ERROR_WRITE_PROTECT;
    if (!noted_) {
        os2::undo_before_change(host_path_);
        noted_ = true;
    }
    const uint8_t* p = (const uint8_t*)buf;
    while (len > 0) {
        ssize_t n = pwrite(fd_, p, len, (off_t)offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
        }
        p += n;
        len -= (size_t)n;
        offset += (uint64_t)n;
    }
    return NO_ERROR;
}

/* Clusters marked free in the FAT. */
uint32_t FatImage::free_clusters() const {
    uint32_t n = 0;
    for (uint32_t c = 2; c < cluster_count_ + 2; c++)
        if (fat_get(c) == 0)
            n++;
    return n;
}

/* Trims trailing blanks and NULs off an 11-byte label field. */
static std::string label_text(const uint8_t* raw) {
    std::string s((const char*)raw, 11);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

/* The volume label: the root directory's label entry, else the boot sector's. */
std::string FatImage::label() const {
    for (uint32_t i = 0; i < root_entries_; i++) {
        uint8_t raw[32];
        if (read_raw(FatLoc{0, i}, raw) != 0 || raw[0] == 0)
            break;
        if (raw[0] == 0xE5 || raw[11] == 0x0F)
            continue;
        if (raw[11] & FAT_ATTR_VOLUME)
            return label_text(raw);
    }
    std::string boot = label_text(boot_label_);
    return boot == "NO NAME" ? "" : boot;
}

/* Validates a volume label into its 11-byte form (blanks allowed, upper case). */
static uint16_t label_to_raw(const std::string& label, uint8_t raw[11]) {
    std::memset(raw, ' ', 11);
    if (label.size() > 11)
        return ERROR_INVALID_NAME;
    for (size_t i = 0; i < label.size(); i++) {
        unsigned char c = (unsigned char)label[i];
        if (c < 0x20 || std::strchr("\"*+,./:;<=>?[\\]|", c) != nullptr)
            return ERROR_INVALID_NAME;
        raw[i] = (c >= 'a' && c <= 'z') ? (uint8_t)(c - 32) : c;
    }
    return NO_ERROR;
}

/* Sets or (with an empty label) removes the volume label. */
uint16_t FatImage::set_label(const std::string& label) {
    if (read_only_)
        return ERROR_WRITE_PROTECT;
    uint8_t name[11];
    uint16_t rc = label_to_raw(label, name);
    if (rc != NO_ERROR)
        return rc;
    bool found = false;
    FatLoc loc;
    for (uint32_t i = 0; i < root_entries_; i++) {
        uint8_t raw[32];
        if ((rc = read_raw(FatLoc{0, i}, raw)) != 0)
            return rc;
        if (raw[0] == 0)
            break;
        if (raw[0] != 0xE5 && raw[11] != 0x0F && (raw[11] & FAT_ATTR_VOLUME)) {
            found = true;
            loc = FatLoc{0, i};
            break;
        }
    }
    uint8_t raw[32];
    if (label.empty()) {
        if (found) {
            if ((rc = read_raw(loc, raw)) != 0)
                return rc;
            raw[0] = 0xE5;
            if ((rc = write_raw(loc, raw)) != 0)
                return rc;
        }
        std::memcpy(name, "NO NAME    ", 11);
    } else {
        std::memset(raw, 0, sizeof raw);
        if (found && (rc = read_raw(loc, raw)) != 0)
            return rc;
        std::memcpy(raw, name, 11);
        raw[11] = FAT_ATTR_VOLUME;
        if (found)
            rc = write_raw(loc, raw);
        else
            rc = add_entry(0, raw, loc);
        if (rc != NO_ERROR)
            return rc;
    }
    uint8_t sig;
    if ((rc = pread_all(38, &sig, 1)) != 0)
        return rc;
    if (sig == 0x29) {
        if ((rc = pwrite_all(43, name, 11)) != 0)
            return rc;
        std::memcpy(boot_label_, name, 11);
    }
    return NO_ERROR;
}

} // namespace fat
