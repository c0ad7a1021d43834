/*
 * Reading and writing the resource directory. The reader trusts nothing in
 * the section: counts, offsets and sizes are checked against its length.
 * The writer sorts the resources by type and identifier and places each
 * one's data at a multiple of 4 after the entries.
 */
#include "res_directory.h"
#include "le_bytes.h"

#include "res_elf.h"
#include "res_format.h"

#include <algorithm>
#include <cstring>
#include <set>

/* Parse a directory from a section's bytes. */
bool res_parse_directory(const uint8_t* data, size_t size, std::vector<ResEntry>& out,
                         std::string& err) {
    out.clear();
    // The length test comes first, so neither the magic comparison nor the reads of version and
    // count go past a short section.
    if (size < RES_HEADER_SIZE || std::memcmp(data, RES_MAGIC, 4) != 0) {
        err = "the resource section has no directory";
        return false;
    }
    uint16_t version = le_get16(data + 4);
    if (version != RES_VERSION) {
        err = "unknown resource directory version " + std::to_string(version);
        return false;
    }
    size_t count = le_get16(data + 6);
    // The count is 16 bits wide, so this cannot overflow; three entries give 8 + 3 * 12 = 44.
    size_t end = RES_HEADER_SIZE + count * RES_ENTRY_SIZE;
    if (end > size) {
        err = "the resource directory is cut short";
        return false;
    }
    std::set<uint32_t> seen;
    for (size_t i = 0; i < count; i++) {
        const uint8_t* p = data + RES_HEADER_SIZE + i * RES_ENTRY_SIZE;
        ResEntry e;
        e.type = le_get16(p);
        e.id = le_get16(p + 2);
        e.offset = le_get32(p + 4);
        e.size = le_get32(p + 8);
        // Data may not overlap the header or entries. The size is compared with what remains after
        // the offset, because offset plus size could wrap in 32 bits. An empty resource exactly at
        // the section's end passes.
        if (e.offset < end || e.offset > size || e.size > size - e.offset) {
            err = "resource " + std::to_string(e.type) + ":" + std::to_string(e.id) +
                  " lies outside the resource section";
            return false;
        }
        // Type and identifier share one key, the type in the high half: type 2, identifier 5 gives
        // 0x20005.
        if (!seen.insert(uint32_t(e.type) << 16 | e.id).second) {
            err = "resource " + std::to_string(e.type) + ":" + std::to_string(e.id) +
                  " appears twice";
            return false;
        }
        // Entries keep the section's order, which is not checked. After a failure, out still holds
        // those accepted earlier.
        out.push_back(e);
    }
    return true;
}

/* Build section contents from resources. */
bool res_build_directory(std::vector<ResItem> items, std::vector<uint8_t>& out, std::string& err) {
    out.clear();
    if (items.size() > 0xFFFF) {
        err = "too many resources";
        return false;
    }
    // Sorting also brings equal pairs together, so the duplicate check need only compare
    // neighbours.
    std::sort(items.begin(), items.end(), [](const ResItem& a, const ResItem& b) {
        return a.type != b.type ? a.type < b.type : a.id < b.id;
    });
    for (size_t i = 1; i < items.size(); i++)
        if (items[i].type == items[i - 1].type && items[i].id == items[i - 1].id) {
            err = "resource " + std::to_string(items[i].type) + ":" + std::to_string(items[i].id) +
                  " given twice";
            return false;
        }
    uint64_t at = RES_HEADER_SIZE + items.size() * RES_ENTRY_SIZE;
    std::vector<uint32_t> offsets;
    for (const ResItem& it : items) {
        // Round up to a multiple of 4. With two items the data starts at 32; if the first has 5
        // bytes it ends at 37 and the second goes to 40.
        at = (at + 3) / 4 * 4;
        offsets.push_back(static_cast<uint32_t>(at));
        at += it.data.size();
        // The 64-bit sum shows an overflow that the 32-bit offset would hide, and returning here
        // keeps a truncated offset from being written.
        if (at > 0xFFFFFFFFu) {
            err = "the resources exceed 4 GiB";
            return false;
        }
    }
    const char magic[] = RES_MAGIC;
    out.insert(out.end(), magic, magic + 4);
    le_append16(out, RES_VERSION);
    le_append16(out, static_cast<uint32_t>(items.size()));
    for (size_t i = 0; i < items.size(); i++) {
        le_append16(out, items[i].type);
        le_append16(out, items[i].id);
        le_append32(out, offsets[i]);
        le_append32(out, static_cast<uint32_t>(items[i].data.size()));
    }
    for (size_t i = 0; i < items.size(); i++) {
        // Only grows the buffer, filling the alignment gap with zeros, since offsets ascend past
        // the data already written.
        out.resize(offsets[i], 0);
        out.insert(out.end(), items[i].data.begin(), items[i].data.end());
    }
    return true;
}

/* Read a module file and its resource directory. */
bool res_load_module(const char* path, ResModule& mod, std::string& err) {
    mod = ResModule{};
    if (!res_read_file(path, mod.image, err))
        return false;
    ResSpan span;
    bool found = false;
    if (!res_elf_section(mod.image, RES_SECTION, span, found, err))
        return false;
    // A module without the section is a success with no entries.
    if (!found)
        return true;
    mod.has_resources = true;
    // Entry offsets count from the section start, so res_entry_data adds this base.
    mod.base = span.offset;
    mod.size = span.size;
    return res_parse_directory(mod.image.data() + span.offset, span.size, mod.entries, err);
}

/* The entry of a type and identifier, or nullptr. */
const ResEntry* res_find(const ResModule& mod, uint16_t type, uint16_t id) {
    // The returned pointer refers into mod.entries and is valid only while that vector is
    // unchanged.
    for (const ResEntry& e : mod.entries)
        if (e.type == type && e.id == id)
            return &e;
    return nullptr;
}
