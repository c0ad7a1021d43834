/*
 * ELF section lookup for the resource reader: reads the section header
 * table and the section-name string table of a little-endian ELF image and
 * returns the file range of one named section.
 */
#include "res_elf.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const size_t res_max_file = size_t(512) << 20;

/* Read a little-endian value of n bytes at off (caller checked the range). */
uint64_t res_le(const std::vector<uint8_t>& b, size_t off, int n) {
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; i--)
        v = v << 8 | b[off + static_cast<size_t>(i)];
    return v;
}

/* True when [off, off + len) lies inside a buffer of size bytes. */
bool res_fits(uint64_t off, uint64_t len, size_t size) {
    return off <= size && len <= size - off;
}

/* The fields of one section header that the lookup needs. */
struct ElfSection {
    uint32_t name;
    uint32_t type;
    uint64_t offset;
    uint64_t size;
    uint32_t link;
};

/* The layout of the image's class (32 or 64 bit). */
struct ElfLayout {
    bool wide;
    uint64_t shoff;
    uint32_t shentsize;
    uint64_t shnum;
    uint32_t shstrndx;
};

/* Read section header i (the table's range was checked). */
ElfSection res_section_at(const std::vector<uint8_t>& b, const ElfLayout& l, uint64_t i) {
    size_t at = static_cast<size_t>(l.shoff + i * l.shentsize);
    ElfSection s;
    s.name = static_cast<uint32_t>(res_le(b, at, 4));
    s.type = static_cast<uint32_t>(res_le(b, at + 4, 4));
    if (l.wide) {
        s.offset = res_le(b, at + 24, 8);
        s.size = res_le(b, at + 32, 8);
        s.link = static_cast<uint32_t>(res_le(b, at + 40, 4));
    } else {
        s.offset = res_le(b, at + 16, 4);
        s.size = res_le(b, at + 20, 4);
        s.link = static_cast<uint32_t>(res_le(b, at + 24, 4));
    }
    return s;
}

const uint32_t SHT_NOBITS_TYPE = 8;
const uint32_t SHN_XINDEX_VALUE = 0xFFFF;

} // namespace

/* Read a whole host file into bytes. */
bool res_read_file(const char* path, std::vector<uint8_t>& out, std::string& err) {
    out.clear();
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        err = std::string("cannot open ") + path + ": " + std::strerror(errno);
        return false;
    }
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (out.size() + n > res_max_file) {
            std::fclose(f);
            err = std::string(path) + " is too large for a module";
            return false;
        }
        out.insert(out.end(), chunk, chunk + n);
    }
    bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad) {
        err = std::string("cannot read ") + path;
        return false;
    }
    return true;
}

/* Look up the section called name in an ELF image. */
bool res_elf_section(const std::vector<uint8_t>& b, const char* name, ResSpan& span, bool& found,
                     std::string& err) {
    found = false;
    span = ResSpan{};
    if (b.size() < 16 || b[0] != 0x7F || b[1] != 'E' || b[2] != 'L' || b[3] != 'F') {
        err = "not an ELF module";
        return false;
    }
    if (b[4] != 1 && b[4] != 2) {
        err = "unknown ELF class";
        return false;
    }
    if (b[5] != 1) {
        err = "not a little-endian ELF module";
        return false;
    }
    ElfLayout l;
    l.wide = b[4] == 2;
    size_t need = l.wide ? 64 : 52;
    if (b.size() < need) {
        err = "ELF header is cut short";
        return false;
    }
    if (l.wide) {
        l.shoff = res_le(b, 0x28, 8);
        l.shentsize = static_cast<uint32_t>(res_le(b, 0x3A, 2));
        l.shnum = res_le(b, 0x3C, 2);
        l.shstrndx = static_cast<uint32_t>(res_le(b, 0x3E, 2));
    } else {
        l.shoff = res_le(b, 0x20, 4);
        l.shentsize = static_cast<uint32_t>(res_le(b, 0x2E, 2));
        l.shnum = res_le(b, 0x30, 2);
        l.shstrndx = static_cast<uint32_t>(res_le(b, 0x32, 2));
    }
    if (l.shoff == 0)
        return true; /* no section table: no sections */
    uint32_t min_entry = l.wide ? 64 : 40;
    if (l.shentsize < min_entry || !res_fits(l.shoff, min_entry, b.size())) {
        err = "ELF section table is damaged";
        return false;
    }
    /* Very many sections: the real count and name table index are in entry 0. */
    ElfSection first = res_section_at(b, l, 0);
    if (l.shnum == 0)
        l.shnum = first.size;
    if (l.shstrndx == SHN_XINDEX_VALUE)
        l.shstrndx = first.link;
    if (l.shnum > b.size() / l.shentsize || !res_fits(l.shoff, l.shnum * l.shentsize, b.size())) {
        err = "ELF section table lies outside the file";
        return false;
    }
    if (l.shstrndx >= l.shnum) {
        err = "ELF section names are missing";
        return false;
    }
    ElfSection names = res_section_at(b, l, l.shstrndx);
    if (names.type == SHT_NOBITS_TYPE || !res_fits(names.offset, names.size, b.size())) {
        err = "ELF section names lie outside the file";
        return false;
    }
    size_t want = std::strlen(name);
    for (uint64_t i = 0; i < l.shnum; i++) {
        ElfSection s = res_section_at(b, l, i);
        /* The name must fit in the table with its terminating NUL. */
        if (s.name >= names.size || names.size - s.name < want + 1)
            continue;
        size_t at = static_cast<size_t>(names.offset + s.name);
        if (std::memcmp(&b[at], name, want) != 0 || b[at + want] != 0)
            continue;
        if (s.type == SHT_NOBITS_TYPE || !res_fits(s.offset, s.size, b.size())) {
            err = std::string("section ") + name + " lies outside the file";
            return false;
        }
        span.offset = static_cast<size_t>(s.offset);
        span.size = static_cast<size_t>(s.size);
        found = true;
        return true;
    }
    return true;
}
