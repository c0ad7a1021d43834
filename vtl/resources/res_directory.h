/*
 * The resource directory of a module (layout in res_format.h): reading it
 * from a section's bytes, building it from a list of resources, and loading
 * a module file's resources in one step.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/* One directory entry: where a resource's data lies in the section. */
struct ResEntry {
    uint16_t type = 0;
    uint16_t id = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
};

/* A resource to be written. */
struct ResItem {
    uint16_t type = 0;
    uint16_t id = 0;
    std::vector<uint8_t> data;
};

/* A module file with its resources. */
struct ResModule {
    std::vector<uint8_t> image; /* the whole file */
    bool has_resources = false; /* the module has a resource section */
    size_t base = 0;            /* section offset in image */
    size_t size = 0;            /* section size */
    std::vector<ResEntry> entries;
};

/* Parse a directory; every entry's data is checked to lie in the section. */
bool res_parse_directory(const uint8_t* data, size_t size, std::vector<ResEntry>& out,
                         std::string& err);

/* Build section contents from resources (sorted; a type and id only once). */
bool res_build_directory(std::vector<ResItem> items, std::vector<uint8_t>& out, std::string& err);

/* Read a module file and its resource directory. */
bool res_load_module(const char* path, ResModule& mod, std::string& err);

/* The data of one entry of a loaded module. */
inline const uint8_t* res_entry_data(const ResModule& mod, const ResEntry& e) {
    return mod.image.data() + mod.base + e.offset;
}

/* The entry of a type and identifier, or nullptr. */
const ResEntry* res_find(const ResModule& mod, uint16_t type, uint16_t id);
