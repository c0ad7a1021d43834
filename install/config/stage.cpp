/*
 * The configuration stage (stage.h).
 */
#include "stage.h"

#include "step_pending.h"

/* Not in this build yet: ends the run honestly. */
USHORT configuration_stage() {
    step_not_built("configuration stage");
}
