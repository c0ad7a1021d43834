/*
 * Pieces of the directory search that the other file calls share: OS/2
 * wildcard matching, attribute masks and the FILESTATUS of an entry.
 */
#pragma once

#include "fs/volume.h"
#include "os2.h"

#include <string>

namespace os2 {

/* OS/2 wildcard match without regard to ASCII case: "*" any run, "?" one
 * character or none at the end of a name part, and a "." that meets the
 * end of a name matches it ("*.*" matches README). */
bool fs_wild_match(const std::string& pattern, const std::string& name);

/* True when an entry with attr is shown to a search with mask. */
bool fs_attr_wanted(uint8_t attr, uint16_t mask);

/* The dates, times, sizes and attributes of an entry as FILESTATUS. */
void fs_fill_status(const VolEntry& e, uint32_t cluster, FILESTATUS& out);

/* Ends every search (a new machine). */
void fs_reset_searches();

} // namespace os2
