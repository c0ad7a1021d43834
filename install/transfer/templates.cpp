/*
 * The graphics template subdirectories of a graphics server
 * installation: PALETTES, MASTERS and SYMBOLS in the program directory,
 * made before the transfer so the products' templates have their places.
 */
#include <cstdio>
#include <initializer_list>

#include "progdir.h"
#include "report.h"
#include "screen/boxes.h"
#include "screen/catalogue.h"
#include "state.h"
#include "step_pending.h"
#include "templates.h"

/* Makes PALETTES, MASTERS and SYMBOLS in the program directory (graphics servers). */
void make_template_dirs() {
    USHORT drive = 0;
    ULONG map = 0;
    DosQCurDisk(&drive, &map);
    BYTE dir[CCHMAXPATH] = {0};
    USHORT len = sizeof dir;
    if (DosQCurDir(0, dir, &len) != NO_ERROR)
        dir[0] = '\0';

    enter_program_directory();

    USHORT rc;
    for (USHORT name : {(USHORT)127, (USHORT)128, (USHORT)129}) {
        rc = DosMkDir(insint(name), 0);
        if (rc == ERROR_ACCESS_DENIED) {
            format_text(cb.Buf[4], BUF_SIZE, inserror(49), insint(name));
            if (message_box(cb.Buf[4], BOX_ERROR, WAIT_QUIT_RETRY) == 1)
                end_install();
            return; /* the remaining directories are left out */
        }
        if (rc != NO_ERROR) {
            error_box(rc);
            return;
        }
    }

    DosSelectDisk(drive);
    snprintf(cb.ChdirPath, sizeof cb.ChdirPath, "\\%s", (const char*)dir);
    DosChDir(cb.ChdirPath, 0);
}

/* Not in this build yet: ends the run honestly. */
USHORT transfer_templates() {
    step_not_built("template transfer");
}
