/*
 * Start-up of the installer: everything that happens before the first
 * screen, in its fixed order (wait line, catalogues, command line, start
 * classification, running-desktop check, code page, information
 * segments, message files, the user's screen, file handles, colours,
 * start directory and source drive, settings tables, signals and hard
 * errors).
 */
#pragma once

#include "os2.h"

/* Runs every start-up step; returns only when the screens may begin. */
void install_startup(int argc, char** argv);

/*
 * Splits the program's upper-cased OS/2 path into the source fields
 * (cb.SourceDrive, cb.SourceDir, cb.SourceDriveNum, cb.SourcePath).
 * False when the path holds no backslash.
 */
bool set_source_fields(const char* program);
