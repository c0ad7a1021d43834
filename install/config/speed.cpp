/*
 * The keyboard speed step (speed.h).
 */
#include "speed.h"

#include "step_pending.h"

/* Not in this build yet: ends the run honestly. */
USHORT keyboard_speed_screen() {
    step_not_built("keyboard speed screen");
}
