/*
 * DosGetModHandle, DosLoadModule, DosGetModName and DosFreeModule.
 *
 * A module is "loaded in the system" when its name is in machine.toml's
 * `system.modules`; DosGetModHandle succeeds only for those and for the
 * modules this process loaded itself. DosLoadModule looks for NAME.DLL
 * along the LIBPATH of the boot drive's CONFIG.SYS, read from the file
 * system at every load ("." is the current directory); a name with
 * a drive or a backslash is taken as the module's file itself. The file's
 * existence is what loading means here. A module's code is loaded into the
 * process only when a program asks for one of its entries (DosGetProcAddr):
 * its file, read through the file system (so a module on a disk image
 * serves too), must then be a host shared library.
 */
#include "proc/modules.h"
#include "proc/os2path.h"
#include "proc/proc_call.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

struct Module {
    HMODULE handle;
    std::string name; /* KV2CORE */
    std::string path; /* C:\OS2\DLL\KV2CORE.DLL */
    int refs;         /* loads by this process not yet freed; 0 for system ones */
    bool system;
    void* code = nullptr; /* the host library once an entry was asked for */
    int code_fd = -1;     /* the memory file it was loaded from, open while it is loaded */
};

std::vector<Module> modules;
bool system_listed = false;
unsigned listed_generation = 0; /* machine_generation() of the listed system modules */
HMODULE next_handle = 0x0107;

/* Unloads the host code of a module that is forgotten. */
void mod_drop_code(Module& m) {
    if (m.code != nullptr)
        dlclose(m.code);
    if (m.code_fd >= 0)
        close(m.code_fd);
    m.code = nullptr;
    m.code_fd = -1;
}

/* Forgets every module of the table. */
void mod_clear() {
    for (Module& m : modules)
        mod_drop_code(m);
    modules.clear();
}

/* A fresh module handle (never 0). */
HMODULE mod_new_handle() {
    HMODULE h = next_handle;
    next_handle = static_cast<HMODULE>(next_handle + 8);
    return h;
}

/* Enters the machine's system modules into the table once. */
void mod_list_system() {
    const os2::MachineConfig& m = os2::machine();
    if (system_listed && listed_generation == os2::machine_generation())
        return;
    /* A new machine (machine_use) has its own system and nothing loaded. */
    mod_clear();
    system_listed = true;
    listed_generation = os2::machine_generation();
    for (const std::string& ref : m.modules) {
        std::string name = mod_base_name(ref);
        if (name.empty())
            continue;
        std::string path = std::string(1, m.boot) + ":\\OS2\\DLL\\" + name + ".DLL";
        modules.push_back({mod_new_handle(), name, path, 0, true});
    }
}

/* The module with a handle, or null. */
Module* mod_by_handle(HMODULE h) {
    mod_list_system();
    for (Module& m : modules)
        if (m.handle == h)
            return &m;
    return nullptr;
}

/* True when a reference names a file (has a drive or a directory part). */
bool mod_is_path(const std::string& ref) {
    return ref.find('\\') != std::string::npos || ref.find('/') != std::string::npos ||
           ref.find(':') != std::string::npos;
}

/* The loaded module a reference names (by path for a path, else by name), or null. */
Module* mod_find(const std::string& ref) {
    mod_list_system();
    bool by_path = mod_is_path(ref);
    std::string key = by_path ? proc::upper(os2path_full(ref)) : mod_base_name(ref);
    for (Module& m : modules)
        if (by_path ? proc::upper(m.path) == key : m.name == key)
            return &m;
    return nullptr;
}

/* The full path of the module file for a reference, or "" when none is found. */
std::string mod_locate(const std::string& ref) {
    if (mod_is_path(ref))
        return os2path_is_file(ref) ? os2path_full(ref) : std::string();
    std::string file = mod_base_name(ref) + ".DLL";
    std::string config;
    std::string config_path = std::string(1, os2::machine().boot) + ":\\CONFIG.SYS";
    if (!os2path_read(config_path, config, 1u << 20))
        return std::string();
    for (const std::string& dir : mod_libpath(config)) {
        std::string candidate = dir == "." ? file : os2path_join(dir, file);
        if (os2path_is_file(candidate))
            return os2path_full(candidate);
    }
    return std::string();
}

/* The largest module file whose code is loaded. */
const size_t mod_code_max = 64u << 20;

/* Loads the host code of a module from its file; 0, or the OS/2 code with why set. */
USHORT mod_load_code(Module& m, std::string& why) {
    if (m.code != nullptr)
        return NO_ERROR;
    std::string data;
    if (!os2path_read(m.path, data, mod_code_max + 1)) {
        why = "cannot be read";
        return ERROR_FILE_NOT_FOUND;
    }
    if (data.size() > mod_code_max || data.compare(0, 4,
                                                   "\x7f"
                                                   "ELF") != 0) {
        why = data.size() > mod_code_max ? "too large" : "not a host library";
        return ERROR_BAD_EXE_FORMAT;
    }
    /* The file may lie on a disk image: the host loads it from a memory copy. */
    int fd = memfd_create("os2-module", MFD_CLOEXEC);
    if (fd < 0) {
        why = "no memory file";
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    void* map = MAP_FAILED;
    if (ftruncate(fd, static_cast<off_t>(data.size())) == 0)
        map = mmap(nullptr, data.size(), PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        close(fd);
        why = "no memory file";
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    std::memcpy(map, data.data(), data.size());
    munmap(map, data.size());
    char host[64];
    std::snprintf(host, sizeof host, "/proc/self/fd/%d", fd);
    /* The host loader knows a library by the name it was loaded under: the memory
     * file stays open while the code is loaded, so no other module gets its name. */
    m.code = dlopen(host, RTLD_NOW | RTLD_LOCAL);
    if (m.code == nullptr) {
        close(fd);
        const char* e = dlerror();
        why = e != nullptr ? e : "the host cannot load it";
        return ERROR_BAD_EXE_FORMAT;
    }
    m.code_fd = fd;
    return NO_ERROR;
}

/* The host symbol of an entry name: "#N" is ordinal N, exported as MODULE_N; "" when bad. */
std::string mod_entry_symbol(const Module& m, const std::string& name) {
    if (name.empty() || name[0] != '#')
        return name;
    if (name.size() < 2 || name.size() > 6 ||
        name.find_first_not_of("0123456789", 1) != std::string::npos)
        return std::string();
    unsigned long ordinal = std::strtoul(name.c_str() + 1, nullptr, 10);
    if (ordinal == 0 || ordinal > 65535)
        return std::string();
    return m.name + "_" + std::to_string(ordinal);
}

} // namespace

/* The module name of a reference: the last path part, upper case, ".DLL" dropped. */
std::string mod_base_name(const std::string& ref) {
    size_t cut = ref.find_last_of("\\/:");
    std::string name = proc::upper(cut == std::string::npos ? ref : ref.substr(cut + 1));
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".DLL") == 0)
        name.resize(name.size() - 4);
    return name;
}

/* The directories of the first LIBPATH statement of a CONFIG.SYS text. */
std::vector<std::string> mod_libpath(const std::string& text) {
    std::vector<std::string> dirs;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line.size() - i < 7 ||
            !proc::same_text(line.substr(i, 7), "LIBPATH"))
            continue;
        i = line.find_first_not_of(" \t", i + 7);
        if (i == std::string::npos || line[i] != '=')
            continue;
        std::string value = line.substr(i + 1);
        size_t start = 0;
        while (start <= value.size()) {
            size_t semi = value.find(';', start);
            if (semi == std::string::npos)
                semi = value.size();
            std::string dir = value.substr(start, semi - start);
            size_t a = dir.find_first_not_of(" \t"), b = dir.find_last_not_of(" \t");
            if (a != std::string::npos)
                dirs.push_back(dir.substr(a, b - a + 1));
            start = semi + 1;
        }
        break;
    }
    return dirs;
}

/* Forgets every module. */
void mod_reset() {
    mod_clear();
    system_listed = false;
}

/* The handle of a module that is loaded (in the system or by this process). */
USHORT DosGetModHandle(PCSZ pszModName, PHMODULE phMod) {
    std::string args = proc::quote(pszModName);
    USHORT rc;
    if (proc::fault("DosGetModHandle", pszModName, &rc))
        return proc::done("DosGetModHandle", args, rc);
    if (pszModName == nullptr || *pszModName == '\0' || phMod == nullptr)
        return proc::done("DosGetModHandle", args, ERROR_INVALID_PARAMETER);
    Module* m = mod_find(pszModName);
    if (m == nullptr)
        return proc::done("DosGetModHandle", args, ERROR_MOD_NOT_FOUND);
    *phMod = m->handle;
    return proc::done("DosGetModHandle", args + proc::format(" -> 0x%04x", m->handle), NO_ERROR);
}

/* Loads a module: NAME.DLL along LIBPATH, or the file a path names. */
USHORT DosLoadModule(PSZ pszFailName, USHORT cbFailName, PCSZ pszModName, PHMODULE phmod) {
    std::string args = proc::format("%u %s", cbFailName, proc::quote(pszModName).c_str());
    USHORT rc;
    if (pszFailName != nullptr && cbFailName > 0)
        pszFailName[0] = '\0';
    if (proc::fault("DosLoadModule", pszModName, &rc)) {
        proc::copy_bounded(pszFailName, cbFailName, pszModName ? pszModName : "");
        return proc::done("DosLoadModule", args, rc);
    }
    if (pszModName == nullptr || phmod == nullptr)
        return proc::done("DosLoadModule", args, ERROR_INVALID_PARAMETER);
    std::string ref = pszModName;
    if (ref.empty() || mod_base_name(ref).empty() || ref.size() >= CCHMAXPATH) {
        proc::copy_bounded(pszFailName, cbFailName, ref);
        return proc::done("DosLoadModule", args, ERROR_INVALID_NAME);
    }
    Module* m = mod_find(ref);
    if (m == nullptr) {
        std::string path = mod_locate(ref);
        if (path.empty()) {
            /* As the system does: the failing module's name, and "file not found". */
            proc::copy_bounded(pszFailName, cbFailName,
                               mod_is_path(ref) ? ref : mod_base_name(ref));
            return proc::done("DosLoadModule", args, ERROR_FILE_NOT_FOUND);
        }
        modules.push_back({mod_new_handle(), mod_base_name(ref), proc::upper(path), 0, false});
        m = &modules.back();
    }
    if (!m->system)
        m->refs++;
    *phmod = m->handle;
    return proc::done("DosLoadModule", args + " -> " + proc::quote(m->path.c_str()), NO_ERROR);
}

/* The full OS/2 path of a loaded module into pchBuf (cbBuf bytes, NUL-terminated). */
USHORT DosGetModName(HMODULE hmod, USHORT cbBuf, PCHAR pchBuf) {
    std::string args = proc::format("0x%04x %u", hmod, cbBuf);
    USHORT rc;
    if (proc::fault("DosGetModName", nullptr, &rc))
        return proc::done("DosGetModName", args, rc);
    Module* m = mod_by_handle(hmod);
    if (m == nullptr)
        return proc::done("DosGetModName", args, ERROR_INVALID_HANDLE);
    if (pchBuf == nullptr || m->path.size() + 1 > cbBuf)
        return proc::done("DosGetModName", args, ERROR_BAD_LENGTH);
    proc::copy_bounded(pchBuf, cbBuf, m->path);
    return proc::done("DosGetModName", args + " -> " + proc::quote(m->path.c_str()), NO_ERROR);
}

/* Gives back one load of a module; the last one unloads it. */
USHORT DosFreeModule(HMODULE hmod) {
    std::string args = proc::format("0x%04x", hmod);
    USHORT rc;
    if (proc::fault("DosFreeModule", nullptr, &rc))
        return proc::done("DosFreeModule", args, rc);
    Module* m = mod_by_handle(hmod);
    if (m == nullptr)
        return proc::done("DosFreeModule", args, ERROR_INVALID_HANDLE);
    if (!m->system && --m->refs == 0) {
        for (size_t i = 0; i < modules.size(); i++)
            if (modules[i].handle == hmod) {
                mod_drop_code(modules[i]);
                modules.erase(modules.begin() + static_cast<long>(i));
                break;
            }
    }
    return proc::done("DosFreeModule", args, NO_ERROR);
}

/* The address of an entry of a loaded module, by name or "#N" ordinal. */
USHORT DosGetProcAddr(HMODULE hmod, PCSZ pszProcName, PFN* ppfnProcAddr) {
    std::string args = proc::format("0x%04x %s", hmod, proc::quote(pszProcName).c_str());
    USHORT rc;
    if (proc::fault("DosGetProcAddr", pszProcName, &rc))
        return proc::done("DosGetProcAddr", args, rc);
    if (pszProcName == nullptr || ppfnProcAddr == nullptr)
        return proc::done("DosGetProcAddr", args, ERROR_INVALID_PARAMETER);
    *ppfnProcAddr = nullptr;
    Module* m = mod_by_handle(hmod);
    if (m == nullptr)
        return proc::done("DosGetProcAddr", args, ERROR_INVALID_HANDLE);
    std::string symbol = mod_entry_symbol(*m, pszProcName);
    if (symbol.empty())
        return proc::done("DosGetProcAddr", args, ERROR_INVALID_PARAMETER);
    std::string why;
    rc = mod_load_code(*m, why);
    if (rc != NO_ERROR)
        return proc::done("DosGetProcAddr", args + " " + m->path + ": " + why, rc);
    dlerror();
    void* address = dlsym(m->code, symbol.c_str());
    if (address == nullptr)
        return proc::done("DosGetProcAddr", args + " " + symbol + " missing", ERROR_PROC_NOT_FOUND);
    *ppfnProcAddr = reinterpret_cast<PFN>(address);
    return proc::done("DosGetProcAddr", args + " -> " + symbol, NO_ERROR);
}
