/*
 * The program directory screen (the personal directory for node types),
 * and going to the program directory: the target drive selected and the
 * program directory made current, each retried through the error reporter
 * until it works or the user quits.
 */
#pragma once

#include "os2.h"

/*
 * Asks for the program directory, checks and creates it; returns ENTER,
 * or ESC or 255 when the main routine is to show the screen again.
 */
USHORT program_directory_screen();

/* Selects cb.TargetDriveNum and changes to "\" cb.ProgramDir. */
void enter_program_directory();
