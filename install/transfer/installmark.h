/*
 * The installation-complete mark: a small file INSTALL.END that a run
 * leaves in the program directory (the personal directory of a node) once
 * the installation there has completed. It tells an earlier installation,
 * whose settings file names the work directories the user chose, from a
 * fresh installation that was ended half way and left the set's own
 * settings file behind.
 */
#pragma once

#include "os2.h"

/* True when the program directory (cb.TargetDrive, cb.ProgramDir) holds the mark, whole. */
bool install_mark_present();

/*
 * Leaves the mark in the program directory when it is not there yet: the
 * text is written under a temporary name that then takes the mark's name,
 * so a mark is never half written. A failure leaves no mark and is not
 * shown (the next run then goes by the settings file's directories).
 */
void write_install_mark();
