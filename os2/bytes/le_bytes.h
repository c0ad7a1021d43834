/*
 * Little-endian 16- and 32-bit values in byte buffers: the byte order of
 * every file format the layer and the launcher read and write (FAT images,
 * message files, the user profile, the resource section).
 */
#pragma once

#include <cstdint>

/* The value at p, low byte first. */
inline uint16_t le_get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t le_get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

/* Stores the low 16 or all 32 bits of v at p, low byte first. */
inline void le_put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void le_put32(uint8_t* p, uint32_t v) {
    le_put16(p, v);
    le_put16(p + 2, v >> 16);
}

/* Appends the low 16 or all 32 bits of v to a byte container (std::string,
 * std::vector<uint8_t>), low byte first. */
template <typename Bytes>
void le_append16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<typename Bytes::value_type>(v & 0xFF));
    out.push_back(static_cast<typename Bytes::value_type>((v >> 8) & 0xFF));
}
template <typename Bytes>
void le_append32(Bytes& out, uint32_t v) {
    le_append16(out, v & 0xFFFF);
    le_append16(out, v >> 16);
}
