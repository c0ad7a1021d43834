/*
 * Steps of the screen sequence whose screens this build does not have
 * yet. Each ends the run through step_not_built instead of pretending to
 * have done its work; when a step's own source arrives, its line here is
 * removed.
 */
#include <cstdio>
#include <cstdlib>

#include "screen/frame.h"
#include "state.h"
#include "steps.h"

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
void steps_pending_init() {
    std::atexit(pending_notice);
}

/* Ends the run at a step this build does not have, naming it on standard error. */
void step_not_built(const char* name) {
    restore_user_screen();
    pending_name = name;
    pending_type = cb.InstallType;
    DosExit(EXIT_PROCESS, 1);
}

USHORT drive_screen() {
    step_not_built("drive screen");
}
USHORT program_directory_screen() {
    step_not_built("program directory screen");
}
USHORT transfer_files(USHORT) {
    step_not_built("file transfer");
}
USHORT work_directories_screen(USHORT) {
    step_not_built("work directories screen");
}
USHORT transfer_templates() {
    step_not_built("template transfer");
}
USHORT country_driver_screen() {
    step_not_built("country driver screen");
}
USHORT keyboard_speed_screen() {
    step_not_built("keyboard speed screen");
}
USHORT configuration_stage() {
    step_not_built("configuration stage");
}
