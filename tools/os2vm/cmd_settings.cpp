/* os2vm settings: not built yet; says so and fails. */
#include "commands.h"

#include <cstdio>

int cmd_settings(int, char**) {
    std::fprintf(stderr, "os2vm: 'settings' is not available yet\n");
    return 1;
}
