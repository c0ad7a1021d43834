/* os2vm resources: not built yet; says so and fails. */
#include "commands.h"

#include <cstdio>

int cmd_resources(int, char**) {
    std::fprintf(stderr, "os2vm: 'resources' is not available yet\n");
    return 1;
}
