/*
 * New FAT images: the layouts of the 1.44 MB and 1.2 MB diskettes and of
 * small FAT16 hard-disk images, and the formatter that writes an empty
 * image (boot sector with an extended BPB, cleared FATs with their media
 * entries, an empty root directory holding the volume label). The image
 * is written to a temporary file beside the target and renamed over it,
 * so a failed format never leaves half an image under the target's name.
 */
#include "fat/fat_image.h"
#include "le_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace fat {

/* 1.44 MB diskette. */
FatLayout fat_layout_144() {
    return FatLayout();
}

/* 1.2 MB diskette. */
FatLayout fat_layout_12() {
    FatLayout l;
    l.total_sectors = 2400;
    l.sectors_per_fat = 7;
    l.media = 0xF9;
    l.sectors_per_track = 15;
    return l;
}

/* A FAT16 hard-disk image of `megabytes` MB. */
FatLayout fat_layout_fat16(uint32_t megabytes) {
    if (megabytes < 4)
        megabytes = 4;
    if (megabytes > 127)
        megabytes = 127;
    FatLayout l;
    l.total_sectors = megabytes * 2048;
    l.sectors_per_cluster = 1;
    while (l.total_sectors / l.sectors_per_cluster > 65000)
        l.sectors_per_cluster = (uint8_t)(l.sectors_per_cluster * 2);
    l.root_entries = 512;
    l.media = 0xF8;
    l.sectors_per_track = 63;
    l.heads = 16;
    uint32_t clusters = l.total_sectors / l.sectors_per_cluster;
    l.sectors_per_fat = (uint16_t)(((clusters + 2) * 2 + 511) / 512);
    return l;
}

/* Writes all of buf at offset of fd. */
static bool write_at(int fd, uint64_t offset, const void* buf, size_t len) {
    const uint8_t* p = (const uint8_t*)buf;
    while (len > 0) {
        ssize_t n = pwrite(fd, p, len, (off_t)offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        len -= (size_t)n;
        offset += (uint64_t)n;
    }
    return true;
}

/* Writes a new, empty image to host_path. */
uint16_t fat_format(const std::string& host_path, const FatLayout& l, const std::string& label,
                    uint32_t serial, std::string* err) {
    uint8_t name[11];
    if (uint16_t rc = fat_label_to_raw(label, name); rc != NO_ERROR)
        return rc;
    uint32_t bps = l.bytes_per_sector;
    uint32_t root_sectors = l.root_entries * 32u / (bps ? bps : 1);
    uint64_t data_start =
        (uint64_t)l.reserved_sectors + (uint64_t)l.fat_count * l.sectors_per_fat + root_sectors;
    if (bps < 512 || (bps & (bps - 1)) != 0 || l.sectors_per_cluster == 0 || l.fat_count == 0 ||
        l.reserved_sectors == 0 || l.root_entries == 0 || (l.root_entries * 32u) % bps != 0 ||
        l.total_sectors <= data_start)
        return ERROR_INVALID_PARAMETER;
    uint32_t clusters = (uint32_t)((l.total_sectors - data_start) / l.sectors_per_cluster);
    bool fat16 = clusters >= 4085;
    uint64_t fat_entries =
        fat16 ? (uint64_t)l.sectors_per_fat * bps / 2 : (uint64_t)l.sectors_per_fat * bps * 2 / 3;
    if (clusters >= 65525 || fat_entries < clusters + 2u)
        return ERROR_INVALID_PARAMETER;

    std::vector<uint8_t> bs(bps, 0);
    bs[0] = 0xEB;
    bs[1] = 0x3C;
    bs[2] = 0x90;
    std::memcpy(bs.data() + 3, "MKDISKS ", 8);
    le_put16(bs.data() + 11, bps);
    bs[13] = l.sectors_per_cluster;
    le_put16(bs.data() + 14, l.reserved_sectors);
    bs[16] = l.fat_count;
    le_put16(bs.data() + 17, l.root_entries);
    if (l.total_sectors < 65536)
        le_put16(bs.data() + 19, l.total_sectors);
    else
        le_put32(bs.data() + 32, l.total_sectors);
    bs[21] = l.media;
    le_put16(bs.data() + 22, l.sectors_per_fat);
    le_put16(bs.data() + 24, l.sectors_per_track);
    le_put16(bs.data() + 26, l.heads);
    bs[36] = l.media == 0xF8 ? 0x80 : 0x00;
    bs[38] = 0x29;
    le_put32(bs.data() + 39, serial);
    std::memcpy(bs.data() + 43, label.empty() ? (const uint8_t*)"NO NAME    " : name, 11);
    std::memcpy(bs.data() + 54, fat16 ? "FAT16   " : "FAT12   ", 8);
    /* Boot code: print nothing, wait for a key, reboot (int 16h, int 19h). */
    static const uint8_t code[] = {0x31, 0xC0, 0xCD, 0x16, 0xCD, 0x19};
    std::memcpy(bs.data() + 62, code, sizeof code);
    bs[510] = 0x55;
    bs[511] = 0xAA;

    std::string tmp = host_path + ".new";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (err)
            *err = tmp + ": " + std::strerror(errno);
        return ERROR_CANNOT_MAKE;
    }
    bool ok = ftruncate(fd, (off_t)l.total_sectors * bps) == 0 && write_at(fd, 0, bs.data(), bps);
    uint8_t head[4] = {l.media, 0xFF, 0xFF, 0xFF};
    for (uint32_t i = 0; ok && i < l.fat_count; i++)
        ok = write_at(fd, ((uint64_t)l.reserved_sectors + (uint64_t)i * l.sectors_per_fat) * bps,
                      head, fat16 ? 4 : 3);
    if (ok && !label.empty()) {
        uint8_t raw[32];
        std::memset(raw, 0, sizeof raw);
        std::memcpy(raw, name, 11);
        raw[11] = FAT_ATTR_VOLUME;
        ok = write_at(
            fd, ((uint64_t)l.reserved_sectors + (uint64_t)l.fat_count * l.sectors_per_fat) * bps,
            raw, sizeof raw);
    }
    if (close(fd) != 0)
        ok = false;
    if (!ok || std::rename(tmp.c_str(), host_path.c_str()) != 0) {
        if (err)
            *err = host_path + ": " + std::strerror(errno);
        unlink(tmp.c_str());
        return ERROR_CANNOT_MAKE;
    }
    return NO_ERROR;
}

} // namespace fat
