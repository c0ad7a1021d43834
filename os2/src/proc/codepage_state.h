/*
 * The current code page of the process as DosSetCp and DosGetCp keep it.
 */
#pragma once

/* The process's current code page (the first prepared one until DosSetCp). */
int proc_current_codepage();

/* Makes cp the current code page; false when it is not among the prepared ones. */
bool proc_set_codepage(int cp);
