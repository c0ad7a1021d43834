/*
 * os2vm: makes and inspects machine folders and runs programs on them.
 * This file only dispatches to the subcommands (one file each).
 */
#include "commands.h"

#include <cstdio>
#include <cstring>

namespace {

struct Command {
    const char* name;
    int (*run)(int, char**);
    const char* usage;
};

const Command commands[] = {
    {"new", cmd_new,
     "new DIR [--version V] [--country N] [--codepage N] [--display D] [--rows N] [--cols N]"},
    {"insert", cmd_insert, "insert DIR A: DISK"},
    {"eject", cmd_eject, "eject DIR A:"},
    {"run", cmd_run,
     "run DIR [--changes [--json]] [--undo FILE] [--cwd X:\\PATH] X:\\PATH\\PROGRAM.EXE "
     "[WORDS...]"},
    {"undo", cmd_undo, "undo DIR FILE [--force]"},
    {"list", cmd_list, "list DIR"},
    {"profile", cmd_profile, "profile DIR --json"},
    {"settings", cmd_settings, "settings FILE [--json]"},
    {"resources", cmd_resources, "resources FILE"},
    {"shot", cmd_shot, "shot TRANSCRIPT N OUT.svg"},
};

void usage() {
    std::fprintf(stderr, "usage:\n");
    for (const Command& c : commands)
        std::fprintf(stderr, "  os2vm %s\n", c.usage);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        usage();
        return 1;
    }
    for (const Command& c : commands)
        if (std::strcmp(argv[1], c.name) == 0)
            return c.run(argc - 2, argv + 2);
    std::fprintf(stderr, "os2vm: unknown command '%s'\n", argv[1]);
    usage();
    return 1;
}
