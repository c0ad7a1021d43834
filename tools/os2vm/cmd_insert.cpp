/* os2vm insert: not built yet; says so and fails. */
#include "commands.h"

#include <cstdio>

int cmd_insert(int, char**) {
    std::fprintf(stderr, "os2vm: 'insert' is not available yet\n");
    return 1;
}
