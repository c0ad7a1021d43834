/*
 * The steps of the screen sequence that follow the selection screens:
 * the drive and program-directory screens, the transfer, the settings
 * file (insutil.h), the work directories, the templates, the country driver, the
 * keyboard speed and the configuration stage, and the two steps the main
 * routine owns itself (the graphics template subdirectories and the
 * completion screen). Each returns the navigation code its screen gives.
 *
 * A step whose screen this build does not have yet is defined in
 * steps_pending.cpp, where it ends the run honestly (see step_not_built);
 * a step's own source replaces its line there when it arrives.
 */
#pragma once

#include "insutil.h"
#include "os2.h"

USHORT drive_screen();
USHORT program_directory_screen();
USHORT transfer_files(USHORT from_hard_disk);
USHORT work_directories_screen(USHORT keep_dirs);
USHORT transfer_templates();
USHORT country_driver_screen();
USHORT keyboard_speed_screen();
USHORT configuration_stage();

/* Makes PALETTES, MASTERS and SYMBOLS in the program directory (graphics servers). */
void make_template_dirs();

/* The closing screen with the heading and text for the install type; returns F3. */
USHORT completion_screen();

/* The completion text (INSTEXT number) for code, or 0 when the code has none. */
USHORT completion_text(USHORT code);

/*
 * Ends a run that reached a step this build does not have: puts back the
 * user's screen, writes "install: this build has no NAME yet (install
 * type N)" to standard error and ends with exit code 1.
 */
[[noreturn]] void step_not_built(const char* name);

/*
 * Arranges for that notice to be written at the very end of the process,
 * after the layer has given the terminal back. Called before the first
 * screen call, so that it runs after the layer's own clean-up.
 */
void steps_pending_init();
