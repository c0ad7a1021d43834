/* os2vm eject: empties a floppy drive (its changer keeps the disks). */
#include "commands.h"
#include "drive_arg.h"

#include "machine.h"

#include <cstdio>

/* os2vm eject DIR A: */
int cmd_eject(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "os2vm eject: %s\nusage: os2vm eject DIR A:\n",
                     argc < 2 ? "DIR and a drive are needed" : "too many words");
        return 2;
    }
    auto take_out = [&](os2::MachineConfig& cfg, std::string& why) {
        int index = drive_arg_floppy(cfg, argv[1], why);
        if (index < 0)
            return false;
        cfg.drives[index].inserted = -1;
        return true;
    };
    std::string err;
    if (!os2::machine_update(argv[0], take_out, err)) {
        std::fprintf(stderr, "os2vm eject: %s\n", err.c_str());
        return 1;
    }
    return 0;
}
