/*
 * The template files: the graphics template subdirectories of a graphics
 * server, and the transfer of the default templates into the template
 * directory after the work directories are set.
 */
#pragma once

#include "os2.h"

/* Makes PALETTES, MASTERS and SYMBOLS in the program directory (graphics servers). */
void make_template_dirs();

/* Moves or copies the default templates into the template directory; returns ENTER. */
USHORT transfer_templates();
