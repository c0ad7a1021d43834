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

/* Where a run starts, and a signal sent to it from outside. */
struct RunOptions {
    std::string program = "A:\\INSTALL.EXE"; /* the OS/2 program file */
    std::string cwd = "A:\\";                /* its current directory at start */
    std::string trace;                       /* host file for the call trace, "" for none */
    int signal = 0;                          /* sent once the trace holds signal_at bytes */
    long signal_at = 0;
};

SweepRun run_installer(const std::string& machine, const std::string& keys,
                       const std::string& faults, const RunOptions& options);

/* Calls job(i) for i = 0 .. count-1, on as many threads as the host has cores (at most 6). */
void run_parallel(size_t count, const std::function<void(size_t)>& job);
