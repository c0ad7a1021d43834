/*
 * The installer's main routine: the start-up, then the fixed sequence of
 * screens and steps chosen by the install type, ending with the
 * completion screen (exit code 0), a quit or fatal error (1) or an
 * assertion exit (3).
 */
#pragma once

#include "os2.h"

/* Runs the installation; returns only through the process's end. */
int install_main(int argc, char** argv);

/*
 * The main routine's check of a screen's result: a screen handles F1 and
 * F3 itself, so either code here is a broken screen and ends the run
 * through the assertion exit.
 */
void check_screen_result(USHORT ret, int line);
