/*
 * The start paths ($OS2_PROGRAM, $OS2_CWD) are checked before main by
 * start_paths.cpp; a bad one ends the run with exit code 1. The machine
 * asks for the answer, so that every program linking the layer carries
 * the check.
 */
#pragma once

bool os2_start_paths_checked();
