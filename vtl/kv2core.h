/*
 * The two entries of the graphics application's core library KV2CORE that
 * the launcher calls. The library exports them by name; each name carries
 * the entry's ordinal:
 *
 *   KV2CORE_380  ordinal 380, prepares the library
 *   KV2CORE_266  ordinal 266, runs the application with the command line
 *                and the application tag; returns when the application ends
 *
 * The launcher ignores both results.
 */
#pragma once

#include <cstdint>

extern "C" {

/* Entry 380: prepare the library. */
uint32_t KV2CORE_380(void);

/*
 * Entry 266: run the application. The library reads only the low 16 bits
 * of argc as the argument count; argv is the program's argument vector;
 * tag is the application tag; reserved is 0.
 */
uint32_t KV2CORE_266(int32_t argc, char** argv, uint32_t tag, uint32_t reserved);
}
