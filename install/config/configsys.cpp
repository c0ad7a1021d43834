/*
 * The CONFIG.SYS update (configsys.h).
 */
#include "configsys.h"

#include "step_pending.h"

/* Not in this build yet: ends the run honestly. */
USHORT config_screen() {
    step_not_built("CONFIG.SYS update");
}
