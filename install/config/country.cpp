/*
 * The country driver screen (country.h).
 */
#include "country.h"

#include "step_pending.h"

/* Not in this build yet: ends the run honestly. */
USHORT country_driver_screen() {
    step_not_built("country driver screen");
}
