/*
 * The end of a run at a step this build does not have (step_pending.h).
 * The notice is written from an exit hook registered before the layer's
 * own, so that it reaches standard error after the terminal is restored.
 */
#include "step_pending.h"

#include <cstdio>
#include <cstdlib>

#include "screen/frame.h"
#include "state.h"

namespace {

const char* pending_name = "";
USHORT pending_type = 0;

/* Writes the notice of a step not built, if the run ended at one. */
void pending_notice() {
    if (pending_name[0] == '\0')
        return;
    fprintf(stderr, "install: this build has no %s yet (install type %u)\n", pending_name,
            (unsigned)pending_type);
    fflush(stderr);
}

} // namespace

/* Registers the notice of a step not built to be written at the very end of the process. */
void step_pending_init() {
    std::atexit(pending_notice);
}

/* Ends the run at a step this build does not have, naming it on standard error. */
void step_not_built(const char* name) {
    restore_user_screen();
    pending_name = name;
    pending_type = cb.InstallType;
    DosExit(EXIT_PROCESS, 1);
}
