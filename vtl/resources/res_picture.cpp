/*
 * The reader of picture resources: walks a single bitmap or icon, or the
 * chain of a bitmap array, and checks every header, colour table and bit
 * area against the resource's size before reporting a version.
 */
#include "res_picture.h"
#include "le_bytes.h"

#include "res_format.h"

namespace {

/* The most versions an array may chain together. */
const size_t res_max_versions = 64;

/* One header pair (file and info header) as read. */
struct ResHeader {
    uint16_t kind;
    uint32_t off_bits;
    uint16_t cx, cy, bits;
    size_t end; /* offset after the colour table */
};

/* Read the header pair and colour table at off; check its bits lie inside. */
bool res_read_header(const uint8_t* data, size_t size, size_t off, ResHeader& h, std::string& err) {
    const size_t pair = RES_FILE_HEADER_SIZE + RES_INFO_HEADER_SIZE;
    if (off > size || size - off < pair) {
        err = "picture header is cut short";
        return false;
    }
    const uint8_t* p = data + off;
    h.kind = le_get16(p);
    h.off_bits = le_get32(p + 10);
    uint32_t fix = le_get32(p + 14);
    h.cx = le_get16(p + 18);
    h.cy = le_get16(p + 20);
    uint16_t planes = le_get16(p + 22);
    h.bits = le_get16(p + 24);
    if (fix != RES_INFO_HEADER_SIZE) {
        err = "unsupported picture header of " + std::to_string(fix) + " bytes";
        return false;
    }
    if (planes != 1 || (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 24)) {
        err = "unsupported colour format (" + std::to_string(planes) + " planes, " +
              std::to_string(h.bits) + " bits)";
        return false;
    }
    if (h.cx == 0 || h.cy == 0) {
        err = "picture has no pixels";
        return false;
    }
    size_t table = h.bits <= 8 ? (size_t(1) << h.bits) * RES_RGB_SIZE : 0;
    if (size - off - pair < table) {
        err = "colour table is cut short";
        return false;
    }
    h.end = off + pair + table;
    uint64_t bytes = uint64_t(res_row_bytes(h.cx, h.bits)) * h.cy;
    if (h.off_bits > size || bytes > size - h.off_bits) {
        err = "picture bits lie outside the resource";
        return false;
    }
    return true;
}

/* Describe the one picture whose headers start at off. */
bool res_read_one(const uint8_t* data, size_t size, size_t off, ResPicture& pic, std::string& err) {
    ResHeader h;
    if (!res_read_header(data, size, off, h, err))
        return false;
    pic.kind = h.kind;
    pic.cx = h.cx;
    pic.cy = h.cy;
    pic.bits = h.bits;
    switch (h.kind) {
    case RES_KIND_BITMAP:
        break;
    case RES_KIND_ICON:
    case RES_KIND_POINTER:
    case RES_KIND_COLOUR_ICON:
    case RES_KIND_COLOUR_POINTER: {
        /* The mask holds the XOR and the AND half: twice the height. */
        if (h.bits != 1 || h.cy % 2 != 0) {
            err = "pointer mask is not a 1-bit bitmap of even height";
            return false;
        }
        pic.cy = h.cy / 2;
        if (h.kind == RES_KIND_ICON || h.kind == RES_KIND_POINTER)
            break;
        ResHeader c;
        if (!res_read_header(data, size, h.end, c, err))
            return false;
        if (c.kind != h.kind || c.cx != h.cx || c.cy != pic.cy) {
            err = "colour bitmap does not match its mask";
            return false;
        }
        pic.bits = c.bits;
        break;
    }
    default:
        err = "unknown picture kind '" + res_kind_name(h.kind) + "'";
        return false;
    }
    pic.colours = pic.bits >= 24 ? 1u << 24 : 1u << pic.bits;
    return true;
}

} // namespace

/* Describe the picture resource in data. */
bool res_describe_picture(const uint8_t* data, size_t size, ResPictureSet& out, std::string& err) {
    out = ResPictureSet{};
    if (size < 2) {
        err = "picture is cut short";
        return false;
    }
    if (le_get16(data) != RES_KIND_ARRAY) {
        ResPicture pic;
        if (!res_read_one(data, size, 0, pic, err))
            return false;
        out.versions.push_back(pic);
        return true;
    }
    out.array = true;
    size_t off = 0;
    for (;;) {
        if (out.versions.size() == res_max_versions) {
            err = "picture array has too many versions";
            return false;
        }
        if (off > size || size - off < RES_ARRAY_PREFIX_SIZE ||
            le_get16(data + off) != RES_KIND_ARRAY) {
            err = "picture array header is damaged";
            return false;
        }
        uint32_t next = le_get32(data + off + 6);
        ResPicture pic;
        if (!res_read_one(data, size, off + RES_ARRAY_PREFIX_SIZE, pic, err))
            return false;
        pic.display_cx = le_get16(data + off + 10);
        pic.display_cy = le_get16(data + off + 12);
        out.versions.push_back(pic);
        if (next == 0)
            return true;
        /* Only forward links: a chain that turns back would never end. */
        if (next <= off) {
            err = "picture array chain turns back";
            return false;
        }
        off = next;
    }
}

/* The kind's two letters as a string. */
std::string res_kind_name(uint16_t kind) {
    std::string s;
    for (int i = 0; i < 2; i++) {
        unsigned char c = static_cast<unsigned char>(kind >> (8 * i));
        s += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    return s;
}
