/*
 * Exit hooks: functions the layer runs once when the process ends, by
 * DosExit or by a normal return from main (the terminal restore of the
 * screen back end is one). Hooks run last-registered first, at most once.
 */
#pragma once

/* Adds a hook; the first call also arranges for the hooks to run at exit. */
void os2_add_exit_hook(void (*hook)());

/* Runs every hook not yet run (DosExit calls this before ending). */
void os2_run_exit_hooks();
