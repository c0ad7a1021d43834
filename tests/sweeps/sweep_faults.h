/*
 * What a failed call answers in the fault sweeps, and the assertion exits
 * the installer is built to take.
 */
#pragma once

#include "os2/os2def.h"

#include <string>

/* The code a failing call answers: what the call would meet on a failing disk or system. */
inline int fault_code(const std::string& call) {
    if (call == "DosAllocSeg" || call == "DosReallocSeg")
        return ERROR_NOT_ENOUGH_MEMORY;
    if (call.rfind("Vio", 0) == 0 || call.rfind("Kbd", 0) == 0 || call.rfind("Win", 0) == 0 ||
        call.rfind("Prf", 0) == 0 || call == "DosGetMessage" || call == "DosGetCtryInfo" ||
        call == "DosGetCp" || call == "DosSetCp" || call == "DosScanEnv" ||
        call == "DosSetSigHandler" || call == "DosError" || call == "DosSetMaxFH" ||
        call == "DosGetInfoSeg" || call == "DosGetEnv" || call == "DosDevConfig" ||
        call == "DosBeep" || call == "DosLoadModule" || call == "DosGetModHandle")
        return ERROR_INVALID_PARAMETER;
    return ERROR_NOT_READY;
}

/*
 * The assertion exits the installer is built to take when a call fails: a
 * catalogue that does not load at start, and a work directory value whose
 * block could not be had. Any other exit code 3 is a fault.
 */
inline bool given_assertion(const std::string& err) {
    for (const char* condition :
         {"ret == NO_ERROR, file install,", "cb.Table.Envs[j].Value != NULL, file insscr7,"})
        if (err.find(std::string("Install Assertion failed: ") + condition) != std::string::npos)
            return true;
    return false;
}
