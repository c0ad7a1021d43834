/*
 * DosGetInfoSeg: the global information segment (date and time, system
 * version and boot drive from machine.toml) and the process's local one
 * (process ids, environment segment). Both are segments of the selector
 * table; the global one is brought up to date at every call.
 */
#include "proc/environment.h"
#include "proc/proc_call.h"
#include "proc/selectors.h"

#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

namespace {

SEL global_sel = 0;
SEL local_sel = 0;

/* A host process id as a 16-bit OS/2 one (never 0). */
PID info_pid(pid_t pid) {
    PID p = static_cast<PID>(pid & 0xFFFF);
    return p == 0 ? 1 : p;
}

/* Fills the global information segment from the clock and the machine. */
void info_fill_global(GINFOSEG* g) {
    const os2::MachineConfig& m = os2::machine();
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    time_t now = tv.tv_sec;
    struct tm tm;
    localtime_r(&now, &tm);
    struct timespec up;
    clock_gettime(CLOCK_MONOTONIC, &up);
    std::memset(g, 0, sizeof *g);
    g->time = static_cast<ULONG>(now);
    g->msecs = static_cast<ULONG>(up.tv_sec * 1000 + up.tv_nsec / 1000000);
    g->hour = static_cast<UCHAR>(tm.tm_hour);
    g->minutes = static_cast<UCHAR>(tm.tm_min);
    g->seconds = static_cast<UCHAR>(tm.tm_sec);
    g->hundredths = static_cast<UCHAR>(tv.tv_usec / 10000);
    g->timezone = static_cast<USHORT>(-tm.tm_gmtoff / 60); /* minutes west of UTC */
    g->cusecTimerInterval = 310;                           /* tenths of a millisecond */
    g->day = static_cast<UCHAR>(tm.tm_mday);
    g->month = static_cast<UCHAR>(tm.tm_mon + 1);
    g->year = static_cast<USHORT>(tm.tm_year + 1900);
    g->weekday = static_cast<UCHAR>(tm.tm_wday);
    g->uchMajorVersion = static_cast<UCHAR>(m.version_major);
    g->uchMinorVersion = static_cast<UCHAR>(m.version_minor);
    g->chRevisionLetter = 0;
    g->sgCurrent = 4; /* the first full-screen session */
    g->sgMax = 16;
    g->cHugeShift = 3;
    g->fProtectModeOnly = m.version_major < 20 ? 1 : 0;
    g->pidForeground = info_pid(getpid());
    g->fDynamicSched = 1;
    g->csecMaxWait = 3;
    g->cmsecMinSlice = 32;
    g->cmsecMaxSlice = 248;
    g->bootdrv = static_cast<USHORT>(m.boot - 'A' + 1);
    g->csgWindowableVioMax = 16;
    g->csgPMMax = 16;
}

/* Fills the local information segment of this process. */
void info_fill_local(LINFOSEG* l, SEL env, USHORT cmd) {
    std::memset(l, 0, sizeof *l);
    l->pidCurrent = info_pid(getpid());
    l->pidParent = info_pid(getppid());
    l->prtyCurrent = 0x0200; /* regular class, level 0 */
    l->tidCurrent = 1;
    l->sgCurrent = 4;
    l->fForeground = 1;
    l->typeProcess = 0; /* full screen */
    l->selEnvironment = env;
    l->offCmdLine = cmd;
}

} // namespace

/* The selectors of the global and the local information segment. */
USHORT DosGetInfoSeg(PSEL pselGlobal, PSEL pselLocal) {
    USHORT rc;
    if (proc::fault("DosGetInfoSeg", nullptr, &rc))
        return proc::done("DosGetInfoSeg", "", rc);
    if (pselGlobal == nullptr || pselLocal == nullptr)
        return proc::done("DosGetInfoSeg", "", ERROR_INVALID_PARAMETER);
    USHORT cmd = 0;
    SEL env = env_selector(&cmd);
    if (global_sel == 0)
        global_sel = sel_create(sizeof(GINFOSEG));
    if (local_sel == 0)
        local_sel = sel_create(sizeof(LINFOSEG));
    if (global_sel == 0 || local_sel == 0 || env == 0)
        return proc::done("DosGetInfoSeg", "", ERROR_NOT_ENOUGH_MEMORY);
    info_fill_global(static_cast<GINFOSEG*>(os2_selector_address(global_sel)));
    info_fill_local(static_cast<LINFOSEG*>(os2_selector_address(local_sel)), env, cmd);
    *pselGlobal = global_sel;
    *pselLocal = local_sel;
    return proc::done("DosGetInfoSeg", proc::format("-> 0x%04x 0x%04x", global_sel, local_sel),
                      NO_ERROR);
}
