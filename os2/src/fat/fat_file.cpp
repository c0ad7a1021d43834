/*
 * File data in a FAT image: reading, writing and resizing a file through
 * its cluster chain. Every call first reads the file's directory entry
 * again, so several handles on one file see each other's changes; after a
 * change the new first cluster and size go back into the entry and the
 * FAT is written out.
 */
#include "fat/fat_image.h"

#include <algorithm>
#include <cstring>

namespace fat {

/* Reads up to len bytes at offset of the file. */
uint16_t FatImage::read(const FatEntry& file, uint32_t offset, void* buf, uint32_t len,
                        uint32_t* got) const {
    *got = 0;
    FatEntry e = file;
    uint16_t rc = refresh(e);
    if (rc != NO_ERROR)
        return rc;
    if (e.is_dir())
        return ERROR_ACCESS_DENIED;
    if (offset >= e.size || len == 0)
        return NO_ERROR;
    uint32_t n = std::min(len, e.size - offset);
    std::vector<uint32_t> clusters;
    if ((rc = chain(e.cluster, clusters)) != 0)
        return rc;
    uint8_t* p = (uint8_t*)buf;
    uint32_t pos = offset, end = offset + n;
    while (pos < end) {
        size_t ci = pos / cluster_bytes_;
        if (ci >= clusters.size())
            return ERROR_READ_FAULT; /* the chain ends before the size does */
        uint32_t in = pos % cluster_bytes_;
        /* Clusters that follow each other in the chain and in the image
         * are read in one piece: one host read, not one per cluster. */
        size_t last = ci;
        uint64_t span = cluster_bytes_ - in;
        while (span < end - pos && last + 1 < clusters.size() &&
               clusters[last + 1] == clusters[last] + 1) {
            last++;
            span += cluster_bytes_;
        }
        uint32_t piece = (uint32_t)std::min<uint64_t>(span, end - pos);
        if ((rc = pread_all(cluster_offset(clusters[ci]) + in, p, piece)) != 0)
            return rc;
        p += piece;
        pos += piece;
    }
    *got = n;
    return NO_ERROR;
}

/* Clusters needed for a number of bytes. */
static uint32_t clusters_for(uint64_t bytes, uint32_t cluster_bytes) {
    return (uint32_t)((bytes + cluster_bytes - 1) / cluster_bytes);
}

/* Writes zeros over bytes [from, to) of a file whose chain is `clusters`. */
uint16_t FatImage::zero_bytes(const std::vector<uint32_t>& clusters, uint32_t from, uint32_t to) {
    std::vector<uint8_t> zeros(cluster_bytes_, 0);
    while (from < to) {
        uint32_t ci = from / cluster_bytes_, in = from % cluster_bytes_;
        uint32_t piece = std::min(cluster_bytes_ - in, to - from);
        uint16_t rc = pwrite_all(cluster_offset(clusters[ci]) + in, zeros.data(), piece);
        if (rc != NO_ERROR)
            return rc;
        from += piece;
    }
    return NO_ERROR;
}

/* Writes len bytes at offset, extending the file; a full disk writes what fits. */
uint16_t FatImage::write(FatEntry& file, uint32_t offset, const void* buf, uint32_t len,
                         uint32_t* done) {
    *done = 0;
    if (read_only_)
        return ERROR_WRITE_PROTECT;
    uint16_t rc = refresh(file);
    if (rc != NO_ERROR)
        return rc;
    if (file.is_dir())
        return ERROR_ACCESS_DENIED;
    if (len == 0)
        return NO_ERROR;
    uint64_t end = (uint64_t)offset + len;
    if (end > UINT32_MAX)
        end = UINT32_MAX;
    std::vector<uint32_t> clusters;
    if ((rc = chain(file.cluster, clusters)) != 0)
        return rc;
    /* A full disk takes what fits; a write that fits not at all changes nothing. */
    uint64_t room = ((uint64_t)clusters.size() + free_clusters()) * cluster_bytes_;
    if (end > room)
        end = room;
    if (offset >= end)
        return NO_ERROR;
    uint32_t need = clusters_for(std::max<uint64_t>(end, file.size), cluster_bytes_);
    if (need > clusters.size()) {
        std::vector<uint32_t> added;
        rc = alloc_chain(need - (uint32_t)clusters.size(), clusters.empty() ? 0 : clusters.back(),
                         added);
        if (rc != NO_ERROR)
            return rc;
        if (clusters.empty())
            file.cluster = added[0];
        clusters.insert(clusters.end(), added.begin(), added.end());
    }
    /* Bytes between the old end and the write read as zeros. */
    uint32_t gap_end = (uint32_t)std::min<uint64_t>(offset, end);
    if (gap_end > file.size) {
        rc = zero_bytes(clusters, file.size, gap_end);
        if (rc != NO_ERROR)
            return rc;
    }
    const uint8_t* p = (const uint8_t*)buf;
    uint32_t pos = offset;
    while (pos < end) {
        uint32_t ci = pos / cluster_bytes_, in = pos % cluster_bytes_;
        uint32_t piece = (uint32_t)std::min<uint64_t>(cluster_bytes_ - in, end - pos);
        if ((rc = pwrite_all(cluster_offset(clusters[ci]) + in, p, piece)) != 0)
            break;
        p += piece;
        pos += piece;
        *done += piece;
    }
    if (pos > file.size)
        file.size = pos;
    uint16_t rc2 = store_alloc(file);
    uint16_t rc3 = fat_flush();
    if (rc != NO_ERROR)
        return rc;
    return rc2 != 0 ? rc2 : rc3;
}

/* Sets the file's size, freeing or adding (zeroed) clusters. */
uint16_t FatImage::truncate(FatEntry& file, uint32_t size) {
    if (read_only_)
        return ERROR_WRITE_PROTECT;
    uint16_t rc = refresh(file);
    if (rc != NO_ERROR)
        return rc;
    if (file.is_dir())
        return ERROR_ACCESS_DENIED;
    std::vector<uint32_t> clusters;
    if ((rc = chain(file.cluster, clusters)) != 0)
        return rc;
    uint32_t need = clusters_for(size, cluster_bytes_);
    if (need < clusters.size()) {
        if (need == 0) {
            free_chain(file.cluster);
            file.cluster = 0;
        } else {
            free_chain(clusters[need]);
            fat_set(clusters[need - 1], eoc());
        }
        clusters.resize(need);
    } else if (need > clusters.size()) {
        std::vector<uint32_t> added;
        rc = alloc_chain(need - (uint32_t)clusters.size(), clusters.empty() ? 0 : clusters.back(),
                         added);
        if (rc != NO_ERROR)
            return rc;
        if (clusters.empty())
            file.cluster = added[0];
        clusters.insert(clusters.end(), added.begin(), added.end());
    }
    if (size > file.size) {
        rc = zero_bytes(clusters, file.size, size);
        if (rc != NO_ERROR) {
            fat_flush();
            return rc;
        }
    }
    file.size = size;
    rc = store_alloc(file);
    uint16_t rc2 = fat_flush();
    return rc != NO_ERROR ? rc : rc2;
}

} // namespace fat
