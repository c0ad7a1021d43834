/* os2vm new: not built yet; says so and fails. */
#include "commands.h"

#include <cstdio>

int cmd_new(int, char**) {
    std::fprintf(stderr, "os2vm: 'new' is not available yet\n");
    return 1;
}
