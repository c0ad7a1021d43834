/*
 * The work directories screen: the work, template, backup and temporary
 * directories, proposed as subdirectories of the program directory,
 * checked, created and stored as the four environment entries of the
 * settings table. Also the creation of a directory path level by level.
 */
#pragma once

#include "os2.h"
#include "state.h"

/*
 * Asks for the four directories, creates them and stores them in the
 * settings table; with keep_dirs the earlier settings file's values are
 * taken without a screen and every one of them that is missing is made.
 * A kept directory that cannot be made (shown) brings the screen up with
 * the kept values proposed. Returns ENTER.
 */
USHORT work_directories_screen(USHORT keep_dirs);

/*
 * True when one of the four directories named in the table {count, envs}
 * exists (a relative value names a directory below the program directory).
 */
bool work_directory_exists(USHORT count, const EnvEntry* envs);

/*
 * Creates every missing level of path (upper-cased first). Returns 0 when
 * all exist, -1 after a failure already shown, else the failing system
 * code. The current drive, and the current directory of every drive
 * visited, are the same on return as before, error returns included.
 */
int make_directory_path(const char* path);
