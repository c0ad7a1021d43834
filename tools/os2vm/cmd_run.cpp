/* os2vm run: not built yet; says so and fails. */
#include "commands.h"

#include <cstdio>

int cmd_run(int, char**) {
    std::fprintf(stderr, "os2vm: 'run' is not available yet\n");
    return 1;
}
