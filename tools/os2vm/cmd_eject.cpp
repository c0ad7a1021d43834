/* os2vm eject: not built yet; says so and fails. */
#include "commands.h"

#include <cstdio>

int cmd_eject(int, char**) {
    std::fprintf(stderr, "os2vm: 'eject' is not available yet\n");
    return 1;
}
