/*
 * The settings file of an earlier installation in the chosen program
 * directory: its application entries move the install type on to the
 * type that installs beside the product already there, and its
 * environment entries become cb.PrevEnvs for the work directories step.
 */
#pragma once

#include "os2.h"

/*
 * Finishes or undoes a write of KRYX.SET in the chosen directory that was
 * cut short (settings_recover), so that the file an earlier installation
 * left is seen before the directory is looked at for it.
 */
void recover_existing_settings();

/*
 * Reads KRYX.SET of the chosen directory. A file that ends inside an item
 * changes nothing and answers 0. Otherwise the install type and
 * ExistingProducts follow its application entries and the answer is 0
 * when both environment items are there but malformed, else 1 (the
 * earlier directories are kept).
 */
USHORT scan_existing_settings();

/*
 * True when the chosen directory holds an installation that was
 * completed, whose directories are to be kept: it carries the
 * installation-complete mark, or (an installation by a build that left no
 * mark) the settings file scan_existing_settings read names a work
 * directory that exists. A fresh installation ended half way leaves only
 * the set's own settings file, naming directories not made yet.
 */
bool earlier_installation();
