/*
 * The resources of the launcher module: what they are and how the
 * section contents are made from them.
 *
 *   pointer 256  the application icon, four device versions
 *   bitmap  138  380 x 280, 16 colours
 *   bitmap  139  80 x 80, 16 colours
 *   data    13   "vtl.exe" and "Vistrel for OS/2", each NUL-terminated
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#define VTL_RES_ICON 256
#define VTL_RES_TITLE 138
#define VTL_RES_EMBLEM 139
#define VTL_RES_NAMES 13

/* Make the contents of the launcher's resource section. */
bool vtl_build_resources(std::vector<uint8_t>& out, std::string& err);
