/*
 * The honest end of a run that reaches a step this build does not have:
 * the user's screen is put back, the step is named on standard error and
 * the run ends with exit code 1, instead of pretending the step was done.
 */
#pragma once

/*
 * Ends the run at the step called name: restores the user's screen and
 * writes "install: this build has no NAME yet (install type N)" to
 * standard error after the layer has given the terminal back; exit code 1.
 */
[[noreturn]] void step_not_built(const char* name);

/* Registers the notice's writer; called once before the first screen. */
void step_pending_init();
