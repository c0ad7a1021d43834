/*
 * Runs of the installer for the sweeps: one headless run on a machine
 * folder with a key script and fault rules, ended after a time limit so
 * that a hang is reported instead of stopping the sweep, and a pool that
 * runs many such points side by side.
 */
#pragma once

#include <functional>
#include <string>

/* How a run ended. */
struct SweepRun {
    int code = -1;   /* exit code, 128 + signal, or -1 for a hang */
    std::string err; /* standard error */
};

/* Exit code of a run the layer ended with a kill or torn rule (SIGKILL). */
constexpr int KILLED = 128 + 9;

/*
 * Runs A:\INSTALL.EXE from A:\ on the machine folder with the key script
 * (written into the folder), the fault rules ("" for none) and, when
 * trace is given, the call trace written to that host file.
 */
SweepRun run_installer(const std::string& machine, const std::string& keys,
                       const std::string& faults, const std::string& trace = "");

/* Calls job(i) for i = 0 .. count-1, on as many threads as the host has cores (at most 6). */
void run_parallel(size_t count, const std::function<void(size_t)>& job);
