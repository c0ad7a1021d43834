/*
 * Stand-in for the machine interface of machine.h while the layer's own
 * loader is not part of the build: a default machine (25 x 80 VGA, code
 * pages 850 and 437, no drives), no fault rules, no trace. It is linked
 * after the layer, so the layer's real definitions always win.
 */
#include "machine.h"

namespace os2 {

static MachineConfig fallback_machine;
static bool fallback_loaded = false;

__attribute__((weak)) MachineConfig& machine() {
    fallback_loaded = true;
    return fallback_machine;
}

__attribute__((weak)) bool machine_loaded() {
    return fallback_loaded;
}

__attribute__((weak)) void machine_insert_disk(int drive_index, int index) {
    if (drive_index >= 0 && drive_index < 26)
        fallback_machine.drives[drive_index].inserted = index;
}

__attribute__((weak)) int machine_next_disk() {
    return -1;
}

__attribute__((weak)) bool call_fault(const char*, const char*, uint16_t*) {
    return false;
}

__attribute__((weak)) void call_trace(const char*, const std::string&, uint16_t) {}

} // namespace os2

#include "os2.h"

#include <cstdlib>

/* Ends the process as the layer's DosExit does once it is built. */
__attribute__((weak)) VOID DosExit(USHORT, USHORT usExitCode) {
    std::exit(usExitCode);
}

/* Without the layer's file calls no message file is found on disk. */
__attribute__((weak)) USHORT DosOpen(PCSZ, PHFILE, PUSHORT, ULONG, USHORT, USHORT, USHORT, ULONG) {
    return ERROR_FILE_NOT_FOUND;
}
__attribute__((weak)) USHORT DosRead(HFILE, PVOID, USHORT, PUSHORT) {
    return ERROR_INVALID_HANDLE;
}
__attribute__((weak)) USHORT DosClose(HFILE) {
    return ERROR_INVALID_HANDLE;
}
