/*
 * Going to the program directory, shared by the steps that work in it
 * after the transfer (settings file, template subdirectories).
 */
#include "progdir.h"

#include <cstdio>

#include "report.h"
#include "screen/catalogue.h"
#include "state.h"
#include "step_pending.h"

/* Not in this build yet: ends the run honestly. */
USHORT program_directory_screen() {
    step_not_built("program directory screen");
}

/* Selects the target drive and changes to the program directory, each retried. */
void enter_program_directory() {
    USHORT rc;
    while ((rc = DosSelectDisk(cb.TargetDriveNum)) != NO_ERROR) {
        format_text(cb.Buf[0], BUF_SIZE, instext(72), cb.TargetDrive[0]);
        report_error(rc, cb.Buf[0], REPORT_ASK);
    }
    snprintf(cb.ChdirPath, sizeof cb.ChdirPath, "\\%s", cb.ProgramDir);
    while ((rc = DosChDir(cb.ChdirPath, 0)) != NO_ERROR) {
        format_text(cb.Buf[0], BUF_SIZE, instext(71), cb.ChdirPath);
        report_error(rc, cb.Buf[0], REPORT_ASK);
    }
}
