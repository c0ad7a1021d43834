/*
 * The bytes of a 1.44 MB FAT12 image as fat_format and mkdisks lay them
 * out (boot sector, two FATs of 9 sectors, a root directory of 224
 * entries at sector 19), for tests that damage an image on purpose.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/* Sets the FAT entry of a cluster in both FAT copies. */
inline void fat12_set_entry(std::string& image, uint32_t cluster, uint32_t value) {
    for (size_t base : {size_t(512), size_t(512 + 9 * 512)}) {
        size_t o = base + cluster * 3 / 2;
        uint32_t w = (uint8_t)image[o] | (uint32_t)(uint8_t)image[o + 1] << 8;
        w = (cluster & 1) ? (w & 0x000F) | (value << 4) : (w & 0xF000) | value;
        image[o] = (char)(w & 0xFF);
        image[o + 1] = (char)(w >> 8);
    }
}

/* Byte offset of root directory entry i. */
inline size_t fat12_root_entry(size_t i) {
    return 19 * 512 + i * 32;
}

/* The first cluster of the directory entry at byte offset at, and setting it. */
inline uint32_t fat12_first_cluster(const std::string& image, size_t at) {
    return (uint8_t)image[at + 26] | (uint32_t)(uint8_t)image[at + 27] << 8;
}
inline void fat12_set_first_cluster(std::string& image, size_t at, uint32_t cluster) {
    image[at + 26] = (char)(cluster & 0xFF);
    image[at + 27] = (char)(cluster >> 8);
}
