/*
 * The work directories screen: the work, template, backup and temporary
 * directories, proposed from the settings file, checked, created and
 * stored back as its environment entries.
 */
#pragma once

#include "os2.h"

/* Asks for the four directories (skipped with keep_dirs); returns ENTER, or ESC. */
USHORT work_directories_screen(USHORT keep_dirs);
