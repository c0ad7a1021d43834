/*
 * The transfer loop (transfer.h): the disks of the set asked for in turn
 * in the start drive and recognised by their volume labels, each copied
 * by copy_disk, or for a start from a hard disk the personal files of a
 * node installation; both end with the user dictionary.
 */
#include "transfer.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "disks.h"
#include "drive_path.h"
#include "insttype.h"
#include "report.h"
#include "screen/boxes.h"
#include "screen/catalogue.h"
#include "screen/frame.h"
#include "state.h"
#include "copy.h"
#include "transfer_steps.h"

namespace {

/* The help of the insert-disk prompt for the install type (both products have none). */
const char* transfer_help_text() {
    switch (transfer_group()) {
    case GROUP_SHEET:
        return inshelp(HL_INSERT_DISK_SHEET);
    case GROUP_GRAPHICS:
        return inshelp(HL_INSERT_DISK_GRAPHICS);
    default:
        return INSTTYPE_ERROR_TEXT;
    }
}

/* Shows the wait marker while a step copies, then the finished screen and the beep. */
USHORT transfer_personal() {
    char source[CCHMAXPATH + 4], target[CCHMAXPATH + 4];
    draw_frame(4);
    show_transfer_progress(nullptr);
    transfer_target_path(target, sizeof target);
    if (cb.SourceDir[0] == '\0')
        snprintf(source, sizeof source, "%s\\", cb.SourceDrive);
    else
        snprintf(source, sizeof source, "%s\\%s\\", cb.SourceDrive, cb.SourceDir);
    show_wait(1);
    USHORT failed = copy_personal_files(source, target);
    if (make_user_dictionary(target) != 0)
        failed = 1;
    show_wait(0);
    show_transfer_done(nullptr);
    DosBeep(400, 250);
    return failed;
}

/* Total bytes of the start drive, asking for the first disk while the drive is not ready. */
unsigned long long transfer_source_bytes() {
    FSALLOCATE fsa;
    USHORT rc;
    while ((rc = DosQFSInfo(cb.SourceDriveNum, FSIL_ALLOC, (PBYTE)&fsa, sizeof fsa)) != NO_ERROR) {
        if (rc == ERROR_NOT_READY) {
            char text[BUF_SIZE];
            format_text(text, sizeof text, instext(TX_INSERT_DISK),
                        disk_first_label(cb.InstallType), cb.SourceDrive[0]);
            message_box(text, BOX_ERROR, WAIT_ENTER);
        } else {
            format_text(cb.Buf[0], BUF_SIZE, instext(TX_NAME_DISK_LETTER), cb.SourceDrive[0]);
            report_error(rc, cb.Buf[0], REPORT_ASK);
        }
    }
    return (unsigned long long)fsa.cbSector * fsa.cSectorUnit * fsa.cUnit;
}

/* A format the set does not come on: nothing could be copied, which is no success. */
[[noreturn]] void transfer_no_disk_set() {
    message_box(inserror(ER_NO_DISK_SET), BOX_ERROR, WAIT_ENTER);
    end_install();
}

/* Waits at the insert prompt until the disk with label i is in the drive. */
void transfer_wait_for_disk(USHORT i, const char* help) {
    if (check_volume_label(cb.SourceDriveNum, cb.DiskLabels[i]) == 0)
        return;
    for (;;) {
        USHORT key = ask_for_disk(cb.DiskNames[i], cb.SourceDrive[0]);
        while (key == F1 || key == F3) {
            if (key == F1) {
                char dir[CCHMAXPATH + 4], text[BUF_SIZE];
                snprintf(dir, sizeof dir, "%s\\%s", cb.TargetDrive, cb.ProgramDir);
                format_text(text, sizeof text, help, dir);
                message_box(text, BOX_HELP, WAIT_ENTER);
                VioSetCurType(&cb.HiddenCursor, 0);
            } else {
                confirm_quit();
            }
            key = wait_key(KEY_F1 | KEY_ENTER | KEY_F3);
        }
        if (check_volume_label(cb.SourceDriveNum, cb.DiskLabels[i]) == 0)
            return;
        char text[BUF_SIZE];
        format_text(text, sizeof text, inserror(ER_WRONG_DISKETTE), cb.DiskNames[i]);
        message_box(text, BOX_ERROR, WAIT_ENTER);
    }
}

} // namespace

/* Ends the run, before anything is made, when the start diskette's format has no disk set. */
void refuse_unsupplied_format() {
    if (cb.SourceIsDiskette == 0)
        return;
    if (disk_count(cb.InstallType, transfer_source_bytes()) == 0)
        transfer_no_disk_set();
}

/* 0 when the volume label of drive (1 = A) is label, ignoring ASCII case; else 1. */
USHORT check_volume_label(USHORT drive, const char* label) {
    FSINFO info;
    USHORT rc;
    while ((rc = DosQFSInfo(drive, FSIL_VOLSER, (PBYTE)&info, sizeof info)) != NO_ERROR) {
        if (rc == ERROR_NO_VOLUME_LABEL)
            return 1;
        format_text(cb.Buf[0], BUF_SIZE, instext(TX_NAME_DRIVE), drive_letter(drive));
        report_error(rc, cb.Buf[0], REPORT_ASK);
    }
    char volume[sizeof info.vol.szVolLabel + 1];
    size_t n =
        info.vol.cch < sizeof info.vol.szVolLabel ? info.vol.cch : sizeof info.vol.szVolLabel;
    memcpy(volume, info.vol.szVolLabel, n);
    volume[n] = '\0';
    return strcasecmp(volume, label) == 0 ? 0 : 1;
}

/* Transfers the files; from_hard_disk 1 for a start from a hard disk. 0 = done, else failed. */
USHORT transfer_files(USHORT from_hard_disk) {
    VioSetCurType(&cb.HiddenCursor, 0);
    const char* help = transfer_help_text();
    if (from_hard_disk == 1)
        return transfer_personal();

    disk_table_fill(cb.InstallType, transfer_source_bytes());
    if (cb.DiskCount == 0)
        transfer_no_disk_set();

    char source[8], target[CCHMAXPATH + 4];
    snprintf(source, sizeof source, "%s\\", cb.SourceDrive);
    transfer_target_path(target, sizeof target);
    USHORT failed = 0;
    for (USHORT i = 0; i < cb.DiskCount; i++) {
        draw_frame(4);
        transfer_wait_for_disk(i, help);
        show_transfer_progress(cb.DiskNames[i]);
        show_wait(1);
        if (copy_disk(source, target) != 0)
            failed = 1;
        show_wait(0);
        show_transfer_done(cb.DiskNames[i]);
        DosBeep(400, 250);
    }
    if (make_user_dictionary(target) != 0)
        failed = 1;
    return failed;
}
