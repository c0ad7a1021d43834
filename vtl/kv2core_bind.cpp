/*
 * The two ways the launcher finds KV2CORE: the host loader for the
 * stand-in library outside a machine, the OS/2 layer's module calls inside
 * one, so that the KV2CORE.DLL an installation put on the machine's
 * LIBPATH is the one called.
 */
#include "kv2core_bind.h"

#include <os2.h>

#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

namespace {

/* The stand-in library's file, found along the launcher's RUNPATH. */
const char* const host_library = "libkv2core.so";

/* The module name an OS/2 program imports the entries from. */
const char* const os2_module = "KV2CORE";

/* The two entries from the addresses the loader gave. */
void set_entries(Kv2CoreEntries& entries, void* prepare, void* run) {
    entries.prepare = reinterpret_cast<uint32_t (*)(void)>(prepare);
    entries.run = reinterpret_cast<uint32_t (*)(int32_t, char**, uint32_t, uint32_t)>(run);
}

/* Outside a machine: the host loader binds the stand-in's exported names. */
bool bind_host(Kv2CoreEntries& entries, std::string& why) {
    void* lib = dlopen(host_library, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        const char* e = dlerror();
        why = e != nullptr ? e : host_library;
        return false;
    }
    void* prepare = dlsym(lib, "KV2CORE_380");
    void* run = prepare != nullptr ? dlsym(lib, "KV2CORE_266") : nullptr;
    if (prepare == nullptr || run == nullptr) {
        const char* e = dlerror();
        why = e != nullptr ? e : "an entry is missing";
        return false;
    }
    set_entries(entries, prepare, run);
    return true;
}

/* One line naming the module, its file and what failed. */
std::string os2_failure(HMODULE mod, const char* what, USHORT rc) {
    char file[CCHMAXPATH] = "";
    if (DosGetModName(mod, sizeof file, file) != NO_ERROR)
        file[0] = '\0';
    char line[CCHMAXPATH + 128];
    std::snprintf(line, sizeof line, "%s (%s): %s (OS/2 error %u)", os2_module, file, what,
                  static_cast<unsigned>(rc));
    return line;
}

/* Inside a machine: DosLoadModule along LIBPATH, the entries by ordinal. */
bool bind_os2(Kv2CoreEntries& entries, std::string& why) {
    char failed[CCHMAXPATH] = "";
    HMODULE mod = 0;
    USHORT rc = DosLoadModule(failed, sizeof failed, os2_module, &mod);
    if (rc != NO_ERROR) {
        char line[CCHMAXPATH + 128];
        std::snprintf(line, sizeof line,
                      "%s: the module cannot be loaded from the LIBPATH of CONFIG.SYS (OS/2 "
                      "error %u)",
                      failed[0] ? failed : os2_module, static_cast<unsigned>(rc));
        why = line;
        return false;
    }
    PFN prepare = nullptr, run = nullptr;
    rc = DosGetProcAddr(mod, "#380", &prepare);
    if (rc != NO_ERROR) {
        why = os2_failure(mod, "entry 380 (KV2CORE_380) cannot be bound", rc);
        return false;
    }
    rc = DosGetProcAddr(mod, "#266", &run);
    if (rc != NO_ERROR) {
        why = os2_failure(mod, "entry 266 (KV2CORE_266) cannot be bound", rc);
        return false;
    }
    /* The layer hands out host addresses: an entry's true type is the library's. */
    set_entries(entries, reinterpret_cast<void*>(prepare), reinterpret_cast<void*>(run));
    return true;
}

} // namespace

bool kv2core_bind(Kv2CoreEntries& entries, std::string& why) {
    entries = {};
    const char* machine = std::getenv("OS2_MACHINE");
    return machine != nullptr ? bind_os2(entries, why) : bind_host(entries, why);
}
