/*
 * Holding what a program writes to a terminal while the screen back end
 * has taken it over: the alternate screen would throw those lines away
 * when it is given back. Standard output and standard error, where they
 * are terminals, write into one file in the order written; when the
 * terminal is given back the lines are written to it after the program's
 * screen has gone. Output to a pipe or a file is left alone.
 */
#pragma once

/* Redirects the standard streams that are terminals into the hold file.
 * False (nothing changed) when no hold file can be made. */
bool term_hold_begin();

/* Puts the streams back and writes what was held to the terminal the
 * first held stream was. Only async-signal-safe calls: a signal handler
 * may call it. Safe to call twice. */
void term_hold_release();
