/*
 * transfer_driver: runs the transfer step on a machine as the installer
 * would after its drive and program directory screens, for headless test
 * runs and the benchmark.
 *
 *   transfer_driver TYPE X:\DIR
 *
 * Started like the installer (OS2_MACHINE, OS2_PROGRAM, OS2_CWD and the
 * other variables of the layer): the start-up runs, then the install type
 * is set to TYPE, the program directory X:\DIR is made (with the template
 * subdirectories for graphics servers) and transfer_files runs. Standard
 * output gets "transfer 0" or "transfer 1"; exit code 0 after the
 * transfer, 1 for bad arguments or an ended run.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "insttype.h"
#include "screen/catalogue.h"
#include "screen/frame.h"
#include "startup.h"
#include "state.h"
#include "transfer/transfer.h"

namespace {

/* Makes every missing level of path ("X:\A\B"). */
void driver_make_dirs(const char* path) {
    char part[CCHMAXPATH];
    for (size_t i = 3; i <= strlen(path); i++) {
        if (path[i] == '\\' || path[i] == '\0') {
            snprintf(part, sizeof part, "%.*s", (int)i, path);
            DosMkDir(part, 0);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || strlen(argv[2]) < 3 || argv[2][1] != ':' || argv[2][2] != '\\' ||
        strlen(argv[2]) >= sizeof cb.ProgramDir) {
        fprintf(stderr, "usage: transfer_driver TYPE X:\\DIR\n");
        return 1;
    }
    char* end = nullptr;
    long type = strtol(argv[1], &end, 10);
    if (*end != '\0' || type < 0 || type > 19) {
        fprintf(stderr, "transfer_driver: bad install type %s\n", argv[1]);
        return 1;
    }
    install_startup(1, argv);
    cb.InstallType = (USHORT)type;
    cb.TargetDrive[0] = argv[2][0];
    cb.TargetDrive[1] = ':';
    cb.TargetDrive[2] = '\0';
    cb.TargetDriveNum = (USHORT)(argv[2][0] & 0x1F);
    snprintf(cb.ProgramDir, sizeof cb.ProgramDir, "%s", argv[2] + 3);
    driver_make_dirs(argv[2]);
    if (type == INST_GRAPHICS_SERVER || type == INST_GRAPHICS_SERVER_BESIDE_SHEET) {
        for (USHORT sub : {IN_PALETTES, IN_MASTERS, IN_SYMBOLS}) {
            char dir[CCHMAXPATH];
            snprintf(dir, sizeof dir, "%s\\%s", argv[2], insint(sub));
            driver_make_dirs(dir);
        }
    }
    USHORT ret = transfer_files(cb.SourceIsDiskette ? 0 : 1);
    restore_user_screen();
    printf("transfer %u\n", ret);
    fflush(stdout);
    DosExit(EXIT_PROCESS, 0);
}
