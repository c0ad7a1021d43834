/*
 * The hand-over program: a newer installer's own program KVCMSAF.VRL,
 * found in the chosen program directory, takes over the installation. It
 * runs as a child session with the product tag and the source directory
 * as its inputs, and Install waits on the termination queue for its end.
 */
#pragma once

#include "os2.h"

/* 1 when entry a was last written later than b, -1 when earlier, 0 when at the same time. */
int compare_file_dates(const FILEFINDBUF& a, const FILEFINDBUF& b);

/* Starts program ("X:\DIR\KVCMSAF.VRL") and waits for its end; 0 or the failing call's code. */
USHORT run_handover_program(const char* program);
