/*
 * The template files: the graphics template subdirectories of a graphics
 * server, and the transfer of the default templates into the template
 * directory after the work directories are set.
 */
#pragma once

#include "os2.h"

/* Makes PALETTES, MASTERS and SYMBOLS in the program directory (graphics servers). */
void make_template_dirs();

/*
 * Notes a file the transfer has just put into the program directory (its
 * name without directory). Graphics template files noted here are the
 * only ones the template transfer of a graphics standard installation
 * moves; files of the user's that lie there are left alone.
 */
void note_installed_file(const char* name);

/*
 * Copies (or, for a graphics standard installation, moves) the default
 * templates into the template directory, working on full paths only.
 * Nothing is copied or deleted when the template directory is the
 * directory the templates come from. Returns ENTER.
 */
USHORT transfer_templates();
