/*
 * The configuration stage (stage.h): CONFIG.SYS, then the profile
 * backups under the wait marker, then the Workplace Shell folder. Every
 * failure is handled inside the steps, so the stage always goes on to the
 * completion screen.
 */
#include "stage.h"

#include "configsys.h"
#include "folders.h"
#include "profile.h"
#include "screen/frame.h"
#include "state.h"

/* Runs the configuration steps in their order; returns ENTER. */
USHORT configuration_stage() {
    VioSetCurType(&cb.HiddenCursor, 0);

    read_country_and_adapter();
    config_screen();

    draw_frame(2);
    show_wait(1);
    backup_profiles();
    show_wait(0);

    folder_screen();
    return ENTER;
}
