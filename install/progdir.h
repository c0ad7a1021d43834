/*
 * Going to the program directory: the target drive selected and the
 * program directory made current, each retried through the error reporter
 * until it works or the user quits.
 */
#pragma once

/* Selects cb.TargetDriveNum and changes to "\" cb.ProgramDir. */
void enter_program_directory();
