/*
 * The file allocation table: 12- or 16-bit entries of the in-memory copy of
 * the first FAT, cluster chains, allocation and release. Changed entries
 * widen a dirty byte range; fat_flush() writes that range to every FAT
 * copy of the image, so all copies always agree.
 */
#include "fat/fat_image.h"

#include <cstring>

namespace fat {

/* The FAT entry of a cluster. */
uint32_t FatImage::fat_get(uint32_t cluster) const {
    if (fat16_) {
        size_t off = (size_t)cluster * 2;
        if (off + 1 >= fat_.size())
            return eoc();
        return (uint32_t)(fat_[off] | (fat_[off + 1] << 8));
    }
    size_t off = (size_t)cluster + cluster / 2;
    if (off + 1 >= fat_.size())
        return eoc();
    uint32_t v = (uint32_t)(fat_[off] | (fat_[off + 1] << 8));
    return (cluster & 1) ? v >> 4 : v & 0xFFF;
}

/* Sets the FAT entry of a cluster in memory and marks its bytes dirty. */
void FatImage::fat_set(uint32_t cluster, uint32_t value) {
    size_t off;
    if (fat16_) {
        off = (size_t)cluster * 2;
        if (off + 1 >= fat_.size())
            return;
        fat_[off] = (uint8_t)value;
        fat_[off + 1] = (uint8_t)(value >> 8);
    } else {
        off = (size_t)cluster + cluster / 2;
        if (off + 1 >= fat_.size())
            return;
        value &= 0xFFF;
        if (cluster & 1) {
            fat_[off] = (uint8_t)((fat_[off] & 0x0F) | ((value << 4) & 0xF0));
            fat_[off + 1] = (uint8_t)(value >> 4);
        } else {
            fat_[off] = (uint8_t)value;
            fat_[off + 1] = (uint8_t)((fat_[off + 1] & 0xF0) | (value >> 8));
        }
    }
    if (off < dirty_lo_)
        dirty_lo_ = (uint32_t)off;
    if (off + 2 > dirty_hi_)
        dirty_hi_ = (uint32_t)(off + 2);
}

/* Writes the changed part of the FAT to every copy in the image. */
uint16_t FatImage::fat_flush() {
    if (dirty_lo_ >= dirty_hi_)
        return NO_ERROR;
    for (uint32_t i = 0; i < fat_count_; i++) {
        uint16_t rc = pwrite_all(fat_offset_ + (uint64_t)i * fat_bytes_ + dirty_lo_,
                                 fat_.data() + dirty_lo_, dirty_hi_ - dirty_lo_);
        if (rc != NO_ERROR)
            return rc;
    }
    dirty_lo_ = UINT32_MAX;
    dirty_hi_ = 0;
    return NO_ERROR;
}

/* True for an end-of-chain mark. */
bool FatImage::is_eoc(uint32_t value) const {
    return fat16_ ? value >= 0xFFF8 : value >= 0xFF8;
}

/* The clusters of the chain starting at first. A cluster outside the
 * data area (a bad-cluster mark included) is a sector the disk does not
 * have: 27; a free entry inside the chain or a loop make the chain
 * unreadable: 30. */
uint16_t FatImage::chain(uint32_t first, std::vector<uint32_t>& out) const {
    out.clear();
    uint32_t c = first;
    while (c != 0) {
        if (c < 2 || c >= cluster_count_ + 2)
            return ERROR_SECTOR_NOT_FOUND;
        if (out.size() > cluster_count_)
            return ERROR_READ_FAULT;
        out.push_back(c);
        uint32_t next = fat_get(c);
        if (is_eoc(next))
            break;
        if (next == 0)
            return ERROR_READ_FAULT;
        c = next;
    }
    return NO_ERROR;
}

/* Allocates count free clusters as a chain, linked after cluster `after`
 * when it is not 0. 112 (nothing changed) when fewer are free. */
uint16_t FatImage::alloc_chain(uint32_t count, uint32_t after, std::vector<uint32_t>& out) {
    out.clear();
    if (count == 0)
        return NO_ERROR;
    uint32_t end = cluster_count_ + 2;
    uint32_t c = next_free_ >= 2 && next_free_ < end ? next_free_ : 2;
    for (uint32_t seen = 0; seen < cluster_count_ && out.size() < count; seen++) {
        if (fat_get(c) == 0)
            out.push_back(c);
        if (++c >= end)
            c = 2;
    }
    if (out.size() < count) {
        out.clear();
        return ERROR_DISK_FULL;
    }
    for (size_t i = 0; i < out.size(); i++)
        fat_set(out[i], i + 1 < out.size() ? out[i + 1] : eoc());
    if (after != 0)
        fat_set(after, out[0]);
    next_free_ = out.back() + 1;
    return NO_ERROR;
}

/* Marks every cluster of a chain free (stops quietly at a broken link). */
void FatImage::free_chain(uint32_t first) {
    uint32_t c = first;
    for (uint32_t n = 0; c >= 2 && c < cluster_count_ + 2 && n <= cluster_count_; n++) {
        uint32_t next = fat_get(c);
        fat_set(c, 0);
        if (c < next_free_)
            next_free_ = c;
        if (is_eoc(next) || next == 0)
            break;
        c = next;
    }
}

/* Byte offset of a data cluster in the image. */
uint64_t FatImage::cluster_offset(uint32_t cluster) const {
    return data_offset_ + (uint64_t)(cluster - 2) * cluster_bytes_;
}

/* Fills a data cluster with zeros. */
uint16_t FatImage::zero_cluster(uint32_t cluster) {
    std::vector<uint8_t> zeros(cluster_bytes_, 0);
    return pwrite_all(cluster_offset(cluster), zeros.data(), zeros.size());
}

} // namespace fat
