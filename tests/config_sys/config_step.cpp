/*
 * A child process for the runs of the configuration steps: on the machine
 * of $OS2_MACHINE, with the keys of $OS2_KEYS,
 *   config_step config TYPE TARGET [SOURCE]   the CONFIG.SYS step
 *   config_step speed TYPE TARGET              the keyboard-speed step
 *   config_step backup TYPE TARGET             the profile backups
 * where TARGET (and SOURCE for a node type) is "C:\KRYX"-like. Exit code 0
 * when the step returned ENTER, 2 for bad arguments or set-up.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/configsys.h"
#include "config/profile.h"
#include "config/speed.h"
#include "config_fixture.h"
#include "state.h"

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5)
        return 2;
    if (!config_start_state() ||
        !config_set_target((unsigned)atoi(argv[2]), argv[3], argc == 5 ? argv[4] : ""))
        return 2;
    if (strcmp(argv[1], "config") == 0) {
        read_country_and_adapter();
        return config_screen() == ENTER ? 0 : 1;
    }
    if (strcmp(argv[1], "speed") == 0)
        return keyboard_speed_screen() == ENTER ? 0 : 1;
    if (strcmp(argv[1], "backup") == 0)
        return backup_profiles() == NO_ERROR ? 0 : 1;
    return 2;
}
