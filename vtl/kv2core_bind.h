/*
 * Binding the launcher to the core library's two entries before either is
 * called. Outside a machine the stand-in libkv2core.so is loaded by the host
 * loader from the launcher's RUNPATH (beside the program, then ../lib);
 * inside one (OS2_MACHINE set) KV2CORE is loaded as an OS/2 program loads
 * a module: DosLoadModule along the LIBPATH of the machine's CONFIG.SYS,
 * then DosGetProcAddr of ordinals 380 and 266.
 */
#pragma once

#include <cstdint>
#include <string>

struct Kv2CoreEntries {
    uint32_t (*prepare)(void);                            /* ordinal 380 */
    uint32_t (*run)(int32_t, char**, uint32_t, uint32_t); /* ordinal 266 */
};

/* Binds both entries; false with one line in why (no entry is bound then). */
bool kv2core_bind(Kv2CoreEntries& entries, std::string& why);
