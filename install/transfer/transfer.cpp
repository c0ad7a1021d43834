/*
 * The transfer loop (transfer.h).
 */
#include "transfer.h"

#include "step_pending.h"

/* Not in this build yet: ends the run honestly. */
USHORT transfer_files(USHORT) {
    step_not_built("file transfer");
}
