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
 * Reads the video mode, saves the user's screen and fills the attribute
 * table, once. The start-up does it before its own first box; a check
 * that must report a failure earlier (the classification, the running
 * product check) calls it first, so that its box can be drawn.
 */
void startup_take_screen();

/* Sets cb.BodyRow, cb.HeadingRow and cb.TextWidth for a screen of rows x cols. */
void screen_layout(USHORT rows, USHORT cols);

/*
 * Splits the program's upper-cased OS/2 path into the source fields
 * (cb.SourceDrive, cb.SourceDir, cb.SourceDriveNum, cb.SourcePath).
 * False when the path holds no backslash.
 */
bool set_source_fields(const char* program);
