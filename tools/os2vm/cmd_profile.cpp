/* os2vm profile: not built yet; says so and fails. */
#include "commands.h"

#include <cstdio>

int cmd_profile(int, char**) {
    std::fprintf(stderr, "os2vm: 'profile' is not available yet\n");
    return 1;
}
