/*
 * The resource format byte by byte: what the writers put out for small
 * pictures, and the readers (ELF sections, directory, pictures) refusing
 * damaged input without reading outside it.
 */
#include "res_directory.h"
#include "res_elf.h"
#include "res_format.h"
#include "res_picture.h"
#include "res_picture_write.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Bytes = std::vector<uint8_t>;

// Stores the low byte first and drops whatever v holds above bit 15. Nothing checks the range, so
// at + 1 has to lie inside b.
void put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Splits v into two put16 halves, low half first, so 0x7FFFFFFF at 6 lands as FF FF FF 7F. put64
// builds on this in the same way.
void put32(Bytes& b, size_t at, uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}
void put64(Bytes& b, size_t at, uint64_t v) {
    put32(b, at, static_cast<uint32_t>(v));
    put32(b, at + 4, static_cast<uint32_t>(v >> 32));
}
uint32_t get32(const Bytes& b, size_t at) {
    // The top byte is widened before its shift: a uint8_t promotes to int, and a byte of 0x80 or
    // more shifted by 24 would not fit one.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

/* A 16-colour image whose palette entry i is 0x010203 * i. */
ResImage image(uint16_t cx, uint16_t cy, std::vector<uint8_t> pixels,
               std::vector<uint8_t> clear = {}) {
    // Takes one palette index per pixel, top row first. An empty clear map means the picture has
    // no see-through pixels; a filled one needs an entry for each pixel.
    ResImage img;
    img.cx = cx;
    img.cy = cy;
    img.bits = 4;
    for (uint32_t i = 0; i < 16; i++)
        img.palette.push_back(0x010203 * i);
    img.pixels = std::move(pixels);
    img.clear = std::move(clear);
    return img;
}

Bytes small_bitmap() {
    Bytes out;
    std::string err;
    // EXPECT rather than ASSERT, because ASSERT macros return without a value and so cannot stand
    // in a function that returns Bytes.
    EXPECT_TRUE(res_write_bitmap(image(3, 2, {1, 2, 3, 4, 5, 6}), out, err)) << err;
    return out;
}

Bytes small_icon_array() {
    // The two versions differ on purpose: the first has display size 0 x 0 and a see-through top
    // left pixel, the second a real display size and no clear map.
    std::vector<ResIconVersion> v = {{0, 0, image(2, 2, {1, 2, 3, 4}, {1, 0, 0, 0})},
                                     {640, 480, image(3, 3, std::vector<uint8_t>(9, 7))}};
    Bytes out;
    std::string err;
    EXPECT_TRUE(res_write_icon_array(v, out, err)) << err;
    return out;
}

/* A bitmap: headers, blue-green-red table, rows bottom-up, high nibble first, rows padded. */
TEST(PictureFormat, BitmapLayout) {
    Bytes b = small_bitmap();
    // File header, info header and 16 three-byte colours make 74. A row of three 4-bit pixels
    // needs 12 bits and is padded to 4 bytes, so the two rows bring the total to 82.
    const uint32_t off_bits = 14 + 12 + 16 * 3;
    ASSERT_EQ(b.size(), off_bits + 2 * 4);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(get32(b, 2), b.size());
    EXPECT_EQ(get32(b, 10), off_bits);
    EXPECT_EQ(Bytes(b.begin() + 14, b.begin() + 26), (Bytes{12, 0, 0, 0, 3, 0, 2, 0, 1, 0, 4, 0}));
    /* Entry 1 is 0x010203: stored blue, green, red. */
    EXPECT_EQ(Bytes(b.begin() + 29, b.begin() + 32), (Bytes{3, 2, 1}));
    // The bottom row 4, 5, 6 comes first as 45 60 plus two padding bytes; the odd last pixel fills
    // only the high nibble.
    EXPECT_EQ(Bytes(b.begin() + off_bits, b.end()), (Bytes{0x45, 0x60, 0, 0, 0x12, 0x30, 0, 0}));
}

/* An icon array: chained headers, then mask (XOR half zero, AND half marks see-through) and
 * colours. */
TEST(PictureFormat, IconArrayLayout) {
    Bytes b = small_icon_array();
    // Headers and tables of one version: array header 14, mask header 26, two-colour mask table 6,
    // colour header 26, 16-colour table 48, together 120. The second version starts there.
    const size_t head = 14 + 26 + 6 + 26 + 48;
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'A');
    EXPECT_EQ(get32(b, 2), 40u);
    EXPECT_EQ(get32(b, 6), head) << "first header links to the second";
    EXPECT_EQ(get32(b, head + 6), 0u) << "the last header ends the chain";
    EXPECT_EQ(b[head + 10] | b[head + 11] << 8, 640);
    EXPECT_EQ(b[14], 'C');
    EXPECT_EQ(b[15], 'I');
    EXPECT_EQ(b[14 + 20], 4) << "the mask is twice the icon's height";
    uint32_t mask = get32(b, 14 + 10);
    // Both versions have tables of the same length, so the headers end at 2 * 120 = 240.
    EXPECT_EQ(mask, 2 * head) << "bits follow all the headers";
    // Four rows of two 1-bit pixels, each padded to 4 bytes. The first two rows are the XOR half.
    // The AND half follows bottom row first, so the see-through top left pixel is the high bit of
    // the last row.
    EXPECT_EQ(Bytes(b.begin() + mask, b.begin() + mask + 16),
              (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0}));
    uint32_t colour = get32(b, 14 + 26 + 6 + 10);
    EXPECT_EQ(colour, mask + 16);
    EXPECT_EQ(Bytes(b.begin() + colour, b.begin() + colour + 8),
              (Bytes{0x34, 0, 0, 0, 0x12, 0, 0, 0}));

    ResPictureSet set;
    std::string err;
    ASSERT_TRUE(res_describe_picture(b.data(), b.size(), set, err)) << err;
    ASSERT_EQ(set.versions.size(), 2u);
    EXPECT_EQ(set.versions[1].display_cx, 640);
    EXPECT_EQ(set.versions[1].cx, 3);
    // The reader gives the visible height, not the doubled one stored in the mask header.
    EXPECT_EQ(set.versions[1].cy, 3);
}

/* Incomplete or inconsistent images are refused by the writers. */
TEST(PictureFormat, WritersRefuseBadImages) {
    struct Case {
        const char* what;
        std::function<void(ResImage&)> spoil;
    };
    const Case cases[] = {
        {"too few pixels", [](ResImage& i) { i.pixels.pop_back(); }},
        {"index beyond the palette", [](ResImage& i) { i.pixels[0] = 16; }},
        {"palette of the wrong length", [](ResImage& i) { i.palette.pop_back(); }},
        {"24 bits per pixel", [](ResImage& i) { i.bits = 24; }},
        {"see-through map of the wrong size", [](ResImage& i) { i.clear.assign(2, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResImage img = image(2, 2, {0, 1, 2, 3});
        c.spoil(img);
        Bytes out;
        std::string err;
        EXPECT_FALSE(res_write_bitmap(img, out, err));
        EXPECT_FALSE(res_write_icon_array({{0, 0, img}}, out, err));
        EXPECT_FALSE(err.empty());
    }
}

/* Damaged pictures are reported, never read beyond their end. */
TEST(PictureReader, RefusesDamagedPictures) {
    constexpr size_t head = 14 + 26 + 6 + 26 + 48;
    struct Case {
        const char* what;
        bool icon; /* spoil the icon array, else the bitmap */
        std::function<void(Bytes&)> spoil;
    };
    const Case cases[] = {
        {"header cut short", false, [](Bytes& b) { b.resize(20); }},
        {"colour table cut short", false, [](Bytes& b) { b.resize(40); }},
        {"last byte of the bits missing", false, [](Bytes& b) { b.pop_back(); }},
        {"bits offset near 4 GiB", false, [](Bytes& b) { put32(b, 10, 0xFFFFFFF8); }},
        {"newer info header", false, [](Bytes& b) { put32(b, 14, 40); }},
        {"two planes", false, [](Bytes& b) { put16(b, 22, 2); }},
        {"3 bits per pixel", false, [](Bytes& b) { put16(b, 24, 3); }},
        {"no width", false, [](Bytes& b) { put16(b, 18, 0); }},
        {"unknown kind", false, [](Bytes& b) { put16(b, 0, 'X' | 'Y' << 8); }},
        {"mask of odd height", true, [](Bytes& b) { put16(b, 14 + 20, 3); }},
        {"colour bitmap wider than its mask", true,
         [](Bytes& b) { put16(b, 14 + 26 + 6 + 18, 9); }},
        {"colour header cut off", true, [](Bytes& b) { b.resize(14 + 26 + 6 + 10); }},
        {"chain pointing outside", true, [](Bytes& b) { put32(b, 6, 0x7FFFFFFF); }},
        {"chain turning back", true, [](Bytes& b) { put32(b, head + 6, head); }},
        {"chain to a non-array header", true, [](Bytes& b) { put16(b, head, 'B' | 'M' << 8); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = c.icon ? small_icon_array() : small_bitmap();
        c.spoil(b);
        /* A copy of exactly the damaged size, so a read past it shows under ASan. */
        Bytes exact(b);
        ResPictureSet set;
        std::string err;
        EXPECT_FALSE(res_describe_picture(exact.data(), exact.size(), set, err));
        EXPECT_FALSE(err.empty());
    }
}

/* A directory of two resources, as written. */
Bytes small_directory() {
    std::vector<ResItem> items(2);
    // Added in the reverse of the expected order, so the sorting test fails if the writer merely
    // keeps the order it is given.
    items[0] = {RES_RCDATA, 13, {'a', 0}};
    items[1] = {RES_BITMAP, 7, small_bitmap()};
    Bytes out;
    std::string err;
    EXPECT_TRUE(res_build_directory(items, out, err)) << err;
    return out;
}

/* The writer sorts by type and identifier and aligns each resource. */
TEST(ResourceDirectory, WrittenSortedAndReadBack) {
    Bytes d = small_directory();
    std::vector<ResEntry> e;
    std::string err;
    ASSERT_TRUE(res_parse_directory(d.data(), d.size(), e, err)) << err;
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].type, RES_BITMAP);
    // The data starts right after the 8-byte header and two 12-byte entries, at 32. The bitmap's
    // 82 bytes end at 114, which is no multiple of 4, so the alignment check on the next resource
    // really depends on padding.
    EXPECT_EQ(e[0].offset, 8u + 2 * 12);
    EXPECT_EQ(e[1].type, RES_RCDATA);
    EXPECT_EQ(e[1].offset % 4, 0u);
    EXPECT_EQ(e[1].size, 2u);
    EXPECT_EQ(d[e[1].offset], 'a');

    // Same type and identifier but different data: the key alone makes a duplicate.
    std::vector<ResItem> twice = {{RES_BITMAP, 7, {1}}, {RES_BITMAP, 7, {2}}};
    EXPECT_FALSE(res_build_directory(twice, d, err));
}

/* Damaged directories are reported, never read beyond their end. */
TEST(ResourceDirectory, RefusesDamagedDirectories) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> spoil;
    };
    // An entry holds type and identifier in its first 4 bytes, then the offset at 4 and the size
    // at 8; the entries start at 8 and 20. Data at offset 8 would overlap the table, which ends at
    // 32. Raising the last size by one is enough to fail because the section ends with that
    // resource's last byte.
    const Case cases[] = {
        {"shorter than the header", [](Bytes& b) { b.resize(6); }},
        {"wrong magic", [](Bytes& b) { b[0] = 'X'; }},
        {"unknown version", [](Bytes& b) { put16(b, 4, 2); }},
        {"more entries than the section holds", [](Bytes& b) { put16(b, 6, 300); }},
        {"data inside the entries", [](Bytes& b) { put32(b, 8 + 4, 8); }},
        {"last data past the end",
         [](Bytes& b) { put32(b, 8 + 12 + 8, get32(b, 8 + 12 + 8) + 1); }},
        {"offset and size wrapping around",
         [](Bytes& b) {
             // 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, an end that looks well inside the section.
             put32(b, 8 + 4, 0xFFFFFFF0);
             put32(b, 8 + 8, 0x20);
         }},
        {"the same resource twice",
         [](Bytes& b) {
             // Copies the first entry's type and identifier over the second's, leaving its offset
             // and size valid.
             put16(b, 8 + 12, get32(b, 8) & 0xFFFF);
             put16(b, 8 + 14, get32(b, 8) >> 16);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = small_directory();
        c.spoil(b);
        Bytes exact(b);
        std::vector<ResEntry> e;
        std::string err;
        EXPECT_FALSE(res_parse_directory(exact.data(), exact.size(), e, err));
        EXPECT_FALSE(err.empty());
    }
}

/* Damaged ELF images are reported; one without a section table has no sections. */
TEST(ElfReader, RefusesDamagedModules) {
    Bytes vtl;
    std::string err;
    // ASSERT, since the cases below index straight into the header and need the file's bytes to be
    // there.
    ASSERT_TRUE(res_read_file(VTL_BIN, vtl, err)) << err;
    struct Case {
        const char* what;
        std::function<void(Bytes&)> spoil;
    };
    // Positions are those of the 64-bit ELF header: class at 4, byte order at 5, section table
    // offset at 0x28, entry size at 0x3A, name table index at 0x3E. Cutting to 40 bytes ends the
    // header just before the table offset. The huge offset wraps past zero once a few 64-byte
    // entries are added. The last case relies on the launcher's section table lying at the end of
    // the file.
    const Case cases[] = {
        {"not ELF", [](Bytes& b) { b[0] = 'M'; }},
        {"unknown class", [](Bytes& b) { b[4] = 3; }},
        {"big endian", [](Bytes& b) { b[5] = 2; }},
        {"header cut short", [](Bytes& b) { b.resize(40); }},
        {"section table past the end", [](Bytes& b) { put64(b, 0x28, 0xFFFFFFFFFFFFFF00ull); }},
        {"section entries too small", [](Bytes& b) { put16(b, 0x3A, 10); }},
        {"name table index out of range", [](Bytes& b) { put16(b, 0x3E, 0xFFF0); }},
        {"file cut inside the section table", [](Bytes& b) { b.resize(b.size() - 10); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = vtl;
        c.spoil(b);
        ResSpan span;
        // Starts as true so that the check below proves the reader clears it even when it fails.
        bool found = true;
        EXPECT_FALSE(res_elf_section(b, RES_SECTION, span, found, err));
        EXPECT_FALSE(found);
    }
    Bytes none = vtl;
    // A table offset of zero is how ELF says there is no section table, so the call succeeds and
    // reports the section as not found.
    put64(none, 0x28, 0);
    ResSpan span;
    bool found = true;
    EXPECT_TRUE(res_elf_section(none, RES_SECTION, span, found, err)) << err;
    EXPECT_FALSE(found);
}

} // namespace
