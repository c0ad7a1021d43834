/*
 * os2vm: makes and inspects machine folders and runs programs on them.
 * This file only dispatches to the subcommands (one file each) and
 * answers --help, for os2vm itself and for each subcommand.
 *
 * Exit status: 0 done, 1 a failure (bad machine, file or disk), 2 a wrong
 * command line; os2vm run ends with the program's own code.
 */
#include "commands.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Command {
    const char* name;
    int (*run)(int, char**);
    const char* usage;
    const char* about; /* what --help says beneath the usage */
};

const Command commands[] = {
    {"new", cmd_new,
     "new DIR [--version V] [--country N] [--codepage N] [--display D] [--rows N] [--cols N] "
     "[--syslevel N]",
     "Makes a default machine in the folder DIR (which must not exist yet or be\n"
     "empty): machine.toml, a boot drive C: with CONFIG.SYS and a user profile, and\n"
     "an empty floppy drive A:. --version is the OS/2 version (10.10, 20.00, 20.10),\n"
     "--codepage N[,M] the prepared code pages, --rows and --cols the screen size.\n"},
    {"demo", cmd_demo, "demo DIR",
     "Makes the demo machine in DIR/machine (OS/2 2.1 with CONFIG.SYS, STARTUP.CMD\n"
     "and a user profile) and both products' 1.44 MB disk sets in DIR/disks, with\n"
     "the Kryx set in drive A: and its first disk in the drive.\n"},
    {"insert", cmd_insert, "insert DIR A: DISK",
     "Puts the disk folder or disk image DISK into the floppy drive A: of the\n"
     "machine DIR, adding it to the drive's changer when it is new.\n"},
    {"eject", cmd_eject, "eject DIR A:", "Takes the disk out of the floppy drive A:.\n"},
    {"run", cmd_run,
     "run DIR [--changes [--json] [--changes-out FILE]] [--undo FILE] [--cwd X:\\PATH] "
     "X:\\PATH\\PROGRAM.EXE [WORDS...]",
     "Runs a program of the machine DIR in this terminal; the words after the\n"
     "program are its own. --changes reports what the run created, changed and\n"
     "removed on the machine's drives. --undo FILE keeps in FILE what 'os2vm undo'\n"
     "needs to take the run back. OS2_KEYS=FILE runs it headless from a key\n"
     "script, OS2_SCREENS=FILE writes its screens to a transcript.\n"},
    {"undo", cmd_undo, "undo DIR FILE [--force]",
     "Puts the machine DIR back as it was before the run that wrote FILE (os2vm run\n"
     "--undo FILE) and lists what it restored. It refuses, touching nothing, when a\n"
     "file of the run was changed since, unless --force is given.\n"},
    {"list", cmd_list, "list DIR [--long]",
     "Lists the machine DIR: its settings, each drive with its free space, label\n"
     "and files, and each floppy changer's disks. --long shows each file's date,\n"
     "time and attributes beside its size.\n"},
    {"profile", cmd_profile, "profile DIR [--json]",
     "Prints the Workplace Shell folders and program entries of the machine's\n"
     "user profile.\n"},
    {"settings", cmd_settings, "settings FILE [--json]",
     "Decodes a product settings file (a host path), one line per item or as JSON.\n"},
    {"resources", cmd_resources, "resources FILE",
     "Lists the resources bound into a program file (a host path).\n"},
    {"shot", cmd_shot, "shot TRANSCRIPT N OUT.svg",
     "Draws screen N of a screen transcript as an SVG picture (rsvg-convert turns\n"
     "it into PNG).\n"},
};

bool is_help(const char* word) {
    return std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0;
}

/* One line per command, the first after the heading, the others after
 * "or:" (the form help2man turns into the synopsis of the manual page). */
void usage(FILE* to, const char* heading) {
    bool first = true;
    for (const Command& c : commands) {
        std::fprintf(to, "%s os2vm %s\n", first ? heading : "  or: ", c.usage);
        first = false;
    }
}

int help() {
    usage(stdout, "Usage:");
    std::printf("\nMakes, inspects and runs OS/2 machine folders.\n\nCommands:\n");
    for (const Command& c : commands) {
        std::printf("  %s\n", c.name);
        /* The command's text, each line indented beneath its name. */
        for (const char* line = c.about; *line != '\0';) {
            const char* end = std::strchr(line, '\n');
            int len = end ? static_cast<int>(end - line) : static_cast<int>(std::strlen(line));
            std::printf("      %.*s\n", len, line);
            line += len + (end ? 1 : 0);
        }
    }
    std::printf("\n'os2vm COMMAND --help' tells "
                "more of each command.\n\n"
                "Exit status: 0 done, 1 a failure (the message says why), 2 a wrong\n"
                "command line; os2vm run ends with the program's exit code.\n");
    return 0;
}

/* --help among a command's words; for run only among the options before
 * the program, whose words are its own (an option's value is no help). */
bool wants_help(const Command& c, int argc, char** argv) {
    bool run = std::strcmp(c.name, "run") == 0;
    for (int i = 0; i < argc; i++) {
        if (is_help(argv[i]))
            return true;
        if (!run || i == 0)
            continue; /* run's first word is the machine folder */
        std::string w = argv[i];
        if (w == "--")
            return false;
        if (w == "--cwd" || w == "--changes-out" || w == "--undo")
            i++;
        else if (w[0] != '-')
            return false; /* the program */
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "os2vm: a command is missing\n");
        usage(stderr, "usage:");
        return 2;
    }
    if (is_help(argv[1]))
        return help();
    for (const Command& c : commands) {
        if (std::strcmp(argv[1], c.name) != 0)
            continue;
        if (wants_help(c, argc - 2, argv + 2)) {
            std::printf("Usage: os2vm %s\n\n%s", c.usage, c.about);
            return 0;
        }
        return c.run(argc - 2, argv + 2);
    }
    std::fprintf(stderr, "os2vm: unknown command '%s'\n", argv[1]);
    usage(stderr, "usage:");
    return 2;
}
