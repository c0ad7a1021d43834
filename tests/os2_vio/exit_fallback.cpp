/*
 * Stand-in for DosExit while the layer's process calls do not define it:
 * linked after the layer, so the layer's own definition always wins.
 */
#include "os2.h"

#include <cstdlib>

/* Ends the process as the layer's DosExit does. */
__attribute__((weak)) VOID DosExit(USHORT, USHORT usExitCode) {
    std::exit(usExitCode);
}
