/*
 * The generated files of the demo products: settings files, country
 * drivers, product files, templates, palettes, master sets, symbol
 * libraries, dictionaries and template indexes. Every file is made in
 * memory from its name alone, always with the same bytes, so the disk sets
 * are reproducible and nothing large is kept in the repository.
 *
 * Names are the installed names; the two products' settings files share
 * the name KRYX.SET and are told apart by a folder: "kryx/KRYX.SET" and
 * "vtl/KRYX.SET".
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/* Every name distgen_make() knows, in a fixed order. */
const std::vector<std::string>& distgen_names();

/* Makes the file of that name (matched without regard to ASCII case).
 * False for a name it does not know. */
bool distgen_make(const std::string& name, std::vector<uint8_t>& out);

/* The pieces the generators share (distgen_data.cpp). */
struct DistRandom {
    uint64_t state;
    explicit DistRandom(const std::string& seed);
    uint32_t next();
    uint32_t below(uint32_t n) { return n ? next() % n : 0; }
};

/* Appends text lines of words until out has grown by `bytes`. */
void distgen_text(DistRandom& rnd, std::vector<uint8_t>& out, size_t bytes);
/* Appends little-endian values. */
void distgen_u16(std::vector<uint8_t>& out, uint32_t v);
void distgen_u32(std::vector<uint8_t>& out, uint32_t v);
/* Appends a string with its NUL. */
void distgen_str(std::vector<uint8_t>& out, const std::string& s);

/* Settings files (distgen_settings.cpp): "kryx", "vtl" or "both". */
std::vector<uint8_t> distgen_settings(const std::string& which);
/* Country drivers (distgen_country.cpp): file name -> driver; CTRYDRVR.BDL is the US one. */
bool distgen_country(const std::string& name, std::vector<uint8_t>& out);
const std::vector<std::string>& distgen_country_names();
