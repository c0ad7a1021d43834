/*
 * DosExit: ends the process (a single-threaded program ends with its
 * thread, so both forms end it) after the layer's exit hooks have run.
 */
#include "proc/exit_hooks.h"
#include "proc/proc_call.h"

#include <cstdio>
#include <cstdlib>

/* Ends the process with usExitCode after running the exit hooks. */
VOID DosExit(USHORT fTerminate, USHORT usExitCode) {
    std::string args = proc::format("%u %u", fTerminate, usExitCode);
    USHORT rc;
    proc::fault("DosExit", nullptr, &rc); /* only a kill rule can act on an exit */
    proc::done("DosExit", args, NO_ERROR);
    os2_run_exit_hooks();
    std::fflush(nullptr);
    std::exit(usExitCode);
}
