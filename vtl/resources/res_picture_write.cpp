/*
 * The writer of picture resources. Headers come first (for an array the
 * whole chain of headers), then the bits of each picture, rows bottom-up.
 * An icon's mask has an all-zero XOR half and an AND half that is 1 where
 * the icon is see-through, so the colour bitmap shows everywhere else.
 */
#include "res_picture_write.h"

#include "res_format.h"

namespace {

void res_put16(std::vector<uint8_t>& o, uint32_t v) {
    o.push_back(static_cast<uint8_t>(v));
    o.push_back(static_cast<uint8_t>(v >> 8));
}
void res_put32(std::vector<uint8_t>& o, uint32_t v) {
    res_put16(o, v & 0xFFFF);
    res_put16(o, v >> 16);
}

/* Check that an image is complete and its indexes fit its palette. */
bool res_check_image(const ResImage& img, std::string& err) {
    if (img.bits != 1 && img.bits != 4 && img.bits != 8) {
        err = "pictures are written with 1, 4 or 8 bits per pixel";
        return false;
    }
    size_t n = size_t(img.cx) * img.cy;
    if (n == 0 || img.pixels.size() != n || (!img.clear.empty() && img.clear.size() != n)) {
        err = "picture pixels do not match its size";
        return false;
    }
    if (img.palette.size() != (size_t(1) << img.bits)) {
        err = "palette does not match the colour depth";
        return false;
    }
    for (uint8_t p : img.pixels)
        if (p >= img.palette.size()) {
            err = "pixel outside the palette";
            return false;
        }
    return true;
}

/* Append a file header and an info header. */
void res_put_headers(std::vector<uint8_t>& o, uint16_t kind, uint32_t size, uint32_t off_bits,
                     uint16_t cx, uint16_t cy, uint16_t bits) {
    res_put16(o, kind);
    res_put32(o, size);
    res_put16(o, 0); /* hotspot */
    res_put16(o, 0);
    res_put32(o, off_bits);
    res_put32(o, RES_INFO_HEADER_SIZE);
    res_put16(o, cx);
    res_put16(o, cy);
    res_put16(o, 1);
    res_put16(o, bits);
}

/* Append a colour table of 3-byte blue, green, red entries. */
void res_put_palette(std::vector<uint8_t>& o, const std::vector<uint32_t>& pal) {
    for (uint32_t c : pal) {
        o.push_back(static_cast<uint8_t>(c));
        o.push_back(static_cast<uint8_t>(c >> 8));
        o.push_back(static_cast<uint8_t>(c >> 16));
    }
}

/* Append rows of values (top row first in vals) bottom-up, padded to 4 bytes. */
void res_put_rows(std::vector<uint8_t>& o, const std::vector<uint8_t>& vals, uint16_t cx,
                  uint16_t cy, uint16_t bits) {
    uint32_t row = res_row_bytes(cx, bits);
    for (int y = cy - 1; y >= 0; y--) {
        size_t start = o.size();
        o.resize(start + row, 0);
        for (uint32_t x = 0; x < cx; x++) {
            uint32_t bit = x * bits;
            uint8_t v = vals[size_t(y) * cx + x];
            o[start + bit / 8] |= static_cast<uint8_t>(v << (8 - bits - bit % 8));
        }
    }
}

/* Bytes of the headers and colour tables of one colour icon version. */
size_t res_icon_header_bytes(const ResImage& img) {
    return RES_ARRAY_PREFIX_SIZE + 2 * (RES_FILE_HEADER_SIZE + RES_INFO_HEADER_SIZE) +
           2 * RES_RGB_SIZE + img.palette.size() * RES_RGB_SIZE;
}

} // namespace

/* Write a bitmap. */
bool res_write_bitmap(const ResImage& img, std::vector<uint8_t>& out, std::string& err) {
    out.clear();
    if (!res_check_image(img, err))
        return false;
    uint32_t off_bits = static_cast<uint32_t>(RES_FILE_HEADER_SIZE + RES_INFO_HEADER_SIZE +
                                              img.palette.size() * RES_RGB_SIZE);
    uint32_t size = off_bits + res_row_bytes(img.cx, img.bits) * img.cy;
    res_put_headers(out, RES_KIND_BITMAP, size, off_bits, img.cx, img.cy, img.bits);
    res_put_palette(out, img.palette);
    res_put_rows(out, img.pixels, img.cx, img.cy, img.bits);
    return true;
}

/* Write a colour icon array. */
bool res_write_icon_array(const std::vector<ResIconVersion>& versions, std::vector<uint8_t>& out,
                          std::string& err) {
    out.clear();
    if (versions.empty()) {
        err = "an icon needs at least one version";
        return false;
    }
    for (const ResIconVersion& v : versions) {
        if (!res_check_image(v.image, err))
            return false;
        if (v.image.cy > 0x7FFF) {
            err = "icon too tall for its mask";
            return false;
        }
    }
    /* Lay out: all header blocks, then each version's mask and colour bits. */
    std::vector<uint32_t> head, mask, colour;
    uint64_t at = 0;
    for (const ResIconVersion& v : versions) {
        head.push_back(static_cast<uint32_t>(at));
        at += res_icon_header_bytes(v.image);
    }
    for (const ResIconVersion& v : versions) {
        const ResImage& img = v.image;
        mask.push_back(static_cast<uint32_t>(at));
        at += uint64_t(res_row_bytes(img.cx, 1)) * img.cy * 2;
        colour.push_back(static_cast<uint32_t>(at));
        at += uint64_t(res_row_bytes(img.cx, img.bits)) * img.cy;
    }
    if (at > 0xFFFFFFFFu) {
        err = "icon too large";
        return false;
    }
    const uint32_t pair = RES_FILE_HEADER_SIZE + RES_INFO_HEADER_SIZE;
    for (size_t i = 0; i < versions.size(); i++) {
        const ResImage& img = versions[i].image;
        res_put16(out, RES_KIND_ARRAY);
        res_put32(out, RES_ARRAY_HEADER_SIZE);
        res_put32(out, i + 1 < versions.size() ? head[i + 1] : 0);
        res_put16(out, versions[i].display_cx);
        res_put16(out, versions[i].display_cy);
        res_put_headers(out, RES_KIND_COLOUR_ICON, pair, mask[i], img.cx,
                        static_cast<uint16_t>(img.cy * 2), 1);
        res_put_palette(out, {0x000000, 0xFFFFFF});
        res_put_headers(out, RES_KIND_COLOUR_ICON, pair, colour[i], img.cx, img.cy, img.bits);
        res_put_palette(out, img.palette);
    }
    for (const ResIconVersion& v : versions) {
        const ResImage& img = v.image;
        std::vector<uint8_t> both(size_t(img.cx) * img.cy * 2, 0);
        /* Top half (rows 0..cy-1, stored last) is the AND mask. */
        for (size_t i = 0; i < img.clear.size(); i++)
            both[i] = img.clear[i] ? 1 : 0;
        res_put_rows(out, both, img.cx, static_cast<uint16_t>(img.cy * 2), 1);
        res_put_rows(out, img.pixels, img.cx, img.cy, img.bits);
    }
    return true;
}
