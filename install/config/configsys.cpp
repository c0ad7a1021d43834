/*
 * The CONFIG.SYS update (configsys.h).
 */
#include "configsys.h"

#include "step_pending.h"

/* Not in this build yet: ends the run honestly. */
USHORT config_screen() {
    step_not_built("CONFIG.SYS update");
}

/* Not in this build yet: ends the run honestly. */
void read_country_and_adapter() {
    step_not_built("CONFIG.SYS update");
}
