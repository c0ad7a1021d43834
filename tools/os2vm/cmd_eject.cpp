/* os2vm eject: empties a floppy drive (its changer keeps the disks). */
#include "commands.h"
#include "drive_arg.h"

#include "machine.h"

#include <cstdio>

/* os2vm eject DIR A: */
int cmd_eject(int argc, char** argv) {
    // The arguments start after the subcommand: argv[0] is the machine's folder, argv[1] the
    // drive.
    if (argc != 2) {
        std::fprintf(stderr, "usage: os2vm eject DIR A:\n");
        return 1;
    }
    os2::MachineConfig cfg;
    std::string err;
    if (!os2::machine_load(argv[0], cfg, err)) {
        std::fprintf(stderr, "os2vm eject: %s\n", err.c_str());
        return 1;
    }
    int index = drive_arg_floppy(cfg, argv[1], err);
    if (index < 0) {
        std::fprintf(stderr, "os2vm eject: %s\n", err.c_str());
        return 1;
    }
    // -1 marks the drive as empty; the list of disks is not touched. The change reaches the
    // machine's file only through machine_save, and ejecting from an empty drive also succeeds.
    cfg.drives[index].inserted = -1;
    if (!os2::machine_save(cfg, err)) {
        std::fprintf(stderr, "os2vm eject: %s\n", err.c_str());
        return 1;
    }
    return 0;
}
