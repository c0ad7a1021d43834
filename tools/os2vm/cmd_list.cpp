/* os2vm list: not built yet; says so and fails. */
#include "commands.h"

#include <cstdio>

int cmd_list(int, char**) {
    std::fprintf(stderr, "os2vm: 'list' is not available yet\n");
    return 1;
}
