/*
 * A host-side reader of the product settings file for `os2vm settings`
 * and the tests: splits the bytes into items (16-bit type, 16-bit length,
 * data; low byte first), names what each known type holds, and takes the
 * environment entries from the names item (21) and the values item (22)
 * the way the installer does. Texts are code page 850 and come out as
 * UTF-8.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SettingsFileItem {
    uint16_t type = 0;
    uint16_t length = 0;
    std::vector<uint8_t> data;
};

struct SettingsFileEnv {
    std::string name; /* UTF-8 */
    std::string value;
};

struct SettingsFile {
    std::vector<SettingsFileItem> items; /* the whole items, in file order */
    std::vector<SettingsFileEnv> environment;
    bool cut = false;      /* the file ends inside an item */
    size_t cut_offset = 0; /* where that item begins */
};

/* Splits the bytes of a settings file into items and environment entries. */
SettingsFile settings_decode(const std::vector<uint8_t>& bytes);

/* Whether the bytes can be a settings file at all: at least one whole item
 * and one of them of a type the products write. A text or any other file
 * fails this (its first "item" runs past its end or has no known type). */
bool settings_plausible(const SettingsFile& file);

/* The file as JSON: {"items":[{"type":T,"length":L,"data":"hex"}...],"environment":[...]}. */
std::string settings_to_json(const SettingsFile& file);

/* The file as text for a reader: one line per item with its data decoded. */
std::string settings_to_text(const SettingsFile& file);

/* A code page 850 string as UTF-8. */
std::string settings_cp850_to_utf8(const std::string& s);
