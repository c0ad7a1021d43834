/*
 * The work directories screen (insscr7.h).
 */
#include "insscr7.h"

#include "step_pending.h"

/* Not in this build yet: ends the run honestly. */
USHORT work_directories_screen(USHORT) {
    step_not_built("work directories screen");
}
