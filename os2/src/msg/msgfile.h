/*
 * The layer's message-file format, used alike for the catalogues bound
 * into a program, catalogue files on disk and the system message files.
 * All numbers are little-endian:
 *
 *   offset 0   8 bytes   magic "OS2LMSG1"
 *   offset 8   uint32    count: the file has room for texts 0 .. count-1
 *   offset 12  uint32    reserved, 0
 *   offset 16  count x { uint32 offset; uint32 length }   the offset table;
 *                        offset 0 means the file has no text with that number
 *   then       the texts, in their stored form (code page bytes, every
 *              line ending with CR LF, no number prefix, %1..%9 insertions)
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/* Builds a message file from texts (a missing entry: no text with that number). */
std::string msgfile_build(const std::vector<std::optional<std::string>>& texts);

/*
 * Finds text n in the message file data[0..size). Returns 0 with *text and
 * *len set; 317 (no such message) when the file has no text n; 319 (bad
 * format) when the data is not a well-formed message file.
 */
int msgfile_lookup(const uint8_t* data, size_t size, unsigned n, const uint8_t** text, size_t* len);
