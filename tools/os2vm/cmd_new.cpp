/* os2vm new: writes a complete default machine into a new folder. */
#include "commands.h"
#include "new_machine.h"

#include <cstdio>

/* os2vm new DIR [--version V] [--country N] [--codepage N] [--display D] [--rows N] [--cols N] */
int cmd_new(int argc, char** argv) {
    std::string dir, err;
    NewMachine m;
    if (!new_machine_options(argc, argv, dir, m, err)) {
        std::fprintf(stderr,
                     "os2vm new: %s\nusage: os2vm new DIR [--version V] [--country N] "
                     "[--codepage N] [--display D] [--rows N] [--cols N] [--syslevel N]\n",
                     err.c_str());
        return 2;
    }
    if (!new_machine_write(dir, m, err)) {
        std::fprintf(stderr, "os2vm new: %s\n", err.c_str());
        return 1;
    }
    return 0;
}
