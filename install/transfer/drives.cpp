/*
 * The drive screen (drives.h).
 */
#include "drives.h"

#include "step_pending.h"

/* Not in this build yet: ends the run honestly. */
USHORT drive_screen() {
    step_not_built("drive screen");
}
