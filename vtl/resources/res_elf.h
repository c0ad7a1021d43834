/*
 * Finding a named section in an ELF module held in memory (32- or 64-bit,
 * little endian). Every offset read from the module is checked against the
 * image before use, so a damaged or hostile file yields an error message.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/* Where a section's contents lie in the image. */
struct ResSpan {
    size_t offset = 0;
    size_t size = 0;
};

/* Read a whole host file into bytes (refusing files above 512 MiB). */
bool res_read_file(const char* path, std::vector<uint8_t>& out, std::string& err);

/*
 * Look up the section called name. Returns false with err for an image that
 * is not a well-formed ELF module; otherwise true, with found telling
 * whether the section exists and span where its contents lie.
 */
bool res_elf_section(const std::vector<uint8_t>& image, const char* name, ResSpan& span,
                     bool& found, std::string& err);
