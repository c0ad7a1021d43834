/*
 * The layout of the resources bound into a module. All numbers are little
 * endian. The resources live in the ELF section ".os2res":
 *
 *   offset 0   4 bytes  magic "RSRC"
 *          4   u16      layout version (1)
 *          6   u16      number of entries N
 *          8   N x 12   entries, sorted by type, then identifier:
 *                         u16 type, u16 identifier,
 *                         u32 offset of the data from the section start,
 *                         u32 size of the data in bytes
 *          ... the data of each entry, starting at a multiple of 4
 *
 * Pictures (pointers and bitmaps) are stored in the system's bitmap file
 * format (version 1 headers, rows bottom-up, each row padded to 4 bytes,
 * colour tables of 3-byte blue, green, red entries):
 *
 *   bitmap file header, 14 bytes: u16 kind ("BM", "IC", "CI", "PT", "CP"),
 *     u32 size, s16 hotspot x, s16 hotspot y, u32 offset of the bits from
 *     the start of the resource
 *   bitmap info header, 12 bytes: u32 header size (12), u16 width,
 *     u16 height, u16 planes (1), u16 bits per pixel (1, 4, 8 or 24)
 *   colour table: 2^bits entries of 3 bytes (none for 24 bits)
 *
 * An icon ("IC") is one 1-bit mask bitmap of twice the icon's height: the
 * lower half (stored first) is the XOR mask, the upper half the AND mask.
 * A colour icon ("CI") is that mask bitmap's headers and colour table
 * followed by a second header pair and table for the colour bitmap of the
 * icon's own height. Where the AND mask is 1 and the XOR mask 0 the icon
 * is transparent; where both are 0 the colour bitmap shows.
 *
 * A picture in several device versions is a bitmap array: a chain of array
 * headers, each 14 bytes (u16 "BA", u32 size of the header (40), u32 offset
 * of the next array header from the start of the resource or 0 for the
 * last, u16 display width, u16 display height; 0 x 0 means any display)
 * directly followed by one picture's headers and tables as above.
 */
#pragma once

#include <cstdint>

/* The ELF section that holds the resources. */
#define RES_SECTION ".os2res"

/* The directory header. */
#define RES_MAGIC "RSRC"
#define RES_VERSION 1
#define RES_HEADER_SIZE 8
#define RES_ENTRY_SIZE 12

/* Resource types, numbered as the system numbers them. */
#define RES_POINTER 1
#define RES_BITMAP 2
#define RES_RCDATA 9

/* Picture kinds: the two letters as a little-endian 16-bit value. */
#define RES_KIND(a, b) static_cast<uint16_t>((a) | (b) << 8)
#define RES_KIND_BITMAP RES_KIND('B', 'M')
#define RES_KIND_ICON RES_KIND('I', 'C')
#define RES_KIND_COLOUR_ICON RES_KIND('C', 'I')
#define RES_KIND_POINTER RES_KIND('P', 'T')
#define RES_KIND_COLOUR_POINTER RES_KIND('C', 'P')
#define RES_KIND_ARRAY RES_KIND('B', 'A')

/* Sizes of the picture headers. */
#define RES_FILE_HEADER_SIZE 14
#define RES_INFO_HEADER_SIZE 12
#define RES_ARRAY_PREFIX_SIZE 14
#define RES_ARRAY_HEADER_SIZE 40 /* prefix + file header + info header */
#define RES_RGB_SIZE 3

/* Bytes of one row of a picture, padded to a multiple of 4. */
inline uint32_t res_row_bytes(uint32_t width, uint32_t bits) {
    return static_cast<uint32_t>((static_cast<uint64_t>(width) * bits + 31) / 32 * 4);
}
