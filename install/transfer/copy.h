/*
 * Copying one file: the plain copy used by the transfer loop, the node
 * personal files, the templates and the country driver. The open files of
 * a copy sit in the slots cb.CopySrc* and cb.CopyDst* so that a failure at
 * any point can close them and remove a half-written target (abort_copy).
 */
#pragma once

#include "os2.h"

/*
 * Copies source to target (full file names); entry is the source's
 * directory entry (its size, dates and times), show 1 writes the "Copying
 * file" line first. 0 copied; 1 failed, a retry may succeed; 2 failed for good.
 */
USHORT copy_file(const char* source, const char* target, const FILEFINDBUF* entry, USHORT show);
