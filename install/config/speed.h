/*
 * The keyboard speed: a SPEED call found in or added to STARTUP.CMD, in
 * batch or REXX form as the file's first line says.
 */
#pragma once

#include <cstddef>

#include "os2.h"
#include "state.h"

enum {
    STARTUP_HEAD_LINES = 5,
    STARTUP_CALL_LINE = 3, /* the head line that runs SPEED */
};

/* The five lines put in front, in the form for the file (or a new file). */
struct StartupHead {
    char Line[STARTUP_HEAD_LINES][CCHMAXPATH + 16];
    const char* Lines[STARTUP_HEAD_LINES];
};

/* Offers the SPEED call in STARTUP.CMD; returns ENTER. */
USHORT keyboard_speed_screen();

/* The SPEED call's program path: "C:\KRYX\SPEED.EXE", "C:\SPEED.EXE" for a root. */
void speed_path(char* out, size_t size);

/*
 * Reads cb.StartupPath into cb.StartupLines and sets cb.StartupIsRexx;
 * *found = 1 when a line (not a label or REM) calls SPEED already: one
 * that begins with the SPEED path, or the quoted call line of the REXX
 * head this step writes, so a second run adds nothing.
 * Returns 0 or the reader's code (the table is empty then).
 */
USHORT read_startup_lines(USHORT* found);

/* Builds the five lines: the REXX form (rexx 1), the batch form (0), a new file (2). */
void startup_head(StartupHead* head, USHORT form);

/* Rewrites STARTUP.CMD with the five lines in front; 0, or 1 when it was left as it was. */
USHORT update_startup_file();

/* Creates STARTUP.CMD with the lines of a new file; 0 or 1. */
USHORT create_startup_file();
