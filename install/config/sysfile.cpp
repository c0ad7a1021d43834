/*
 * Replacing a system file from a complete new copy (sysfile.h).
 */
#include "sysfile.h"
#include "drive_path.h"

#include <cstdio>

#include "catalogue_names.h"
#include "lines.h"
#include "report.h"
#include "screen/boxes.h"
#include "screen/catalogue.h"
#include "transfer/progdir.h"

namespace {

/* Every attribute a file may carry, directories too: any such entry holds the name. */
const USHORT ANY_ENTRY = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;

/* True when an entry of that name exists. */
bool name_in_use(const char* name) {
    HDIR dir = HDIR_CREATE;
    FILEFINDBUF found;
    USHORT count = 1;
    USHORT rc = DosFindFirst(name, &dir, ANY_ENTRY, &found, sizeof found, &count, 0);
    if (rc == NO_ERROR)
        DosFindClose(dir);
    return rc == NO_ERROR && count > 0;
}

/* Renames from to to, retrying through the error report. */
void move_retry(const char* from, const char* to, const char* object) {
    USHORT rc;
    while ((rc = DosMove(from, to, 0)) != NO_ERROR)
        report_error(rc, object, REPORT_ASK);
}

/* The attributes a new copy of the file carries over: read-only, hidden and system. */
const USHORT KEPT_ATTRIBUTES = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM;

/*
 * Writes the new text to the temporary file and gives it the attributes
 * keep (besides archive, the mark of a file just written); returns 0 or
 * the write's code. A temporary file an ended run left read-only is
 * cleared first, so it can be replaced.
 */
USHORT write_temporary(const char* temp, const char* const* head, USHORT head_count,
                       const LineTable* table, USHORT keep) {
    HFILE handle = 0;
    USHORT action = 0;
    USHORT rc;
    if (name_in_use(temp))
        DosSetFileMode(temp, FILE_NORMAL, 0);
    while ((rc = DosOpen(temp, &handle, &action, 0, FILE_NORMAL,
                         OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                         OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE, 0)) != NO_ERROR)
        report_error(rc, temp, REPORT_ASK);
    USHORT written = write_lines(handle, head, head_count, table, temp);
    close_retry(handle, temp);
    /* Without the attributes the file still works: a failure is no reason to stop. */
    if (written == NO_ERROR && keep != 0)
        DosSetFileMode(temp, (USHORT)(keep | FILE_ARCHIVED), 0);
    return written;
}

/* The read-only, hidden and system bits of the file name; 0 when they cannot be read. */
USHORT kept_attributes(const char* name) {
    USHORT attr = 0;
    if (DosQFileMode(name, &attr, 0) != NO_ERROR)
        return 0;
    return (USHORT)(attr & KEPT_ATTRIBUTES);
}

/*
 * Puts a file back under file_name after the second rename failed: the
 * old file, or else the new one. Quitting is not offered until one of
 * them carries the name, so the system never stays without the file.
 */
void restore_name(const char* temp, const char* file_name, const char* backup) {
    for (;;) {
        USHORT rc = DosMove(backup, file_name, 0);
        if (rc == NO_ERROR || DosMove(temp, file_name, 0) == NO_ERROR)
            return;
        report_error(rc, file_name, REPORT_ONLY);
    }
}

/*
 * The two renames. When the second fails, the old file goes back under
 * its name before the failure is shown, so quitting there leaves it in
 * place; a retry renames both again.
 */
void swap_in(const char* temp, const char* file_name, const char* backup) {
    for (;;) {
        move_retry(file_name, backup, file_name);
        USHORT rc = DosMove(temp, file_name, 0);
        if (rc == NO_ERROR)
            return;
        restore_name(temp, file_name, backup);
        if (!name_in_use(temp))
            return; /* the new file took the name after all */
        report_error(rc, file_name, REPORT_ASK);
    }
}

} // namespace

char boot_letter() {
    USHORT drive = cb.GlobalInfo != nullptr ? cb.GlobalInfo->bootdrv : 3;
    return drive_letter(drive);
}

void enter_boot_root() {
    USHORT drive = drive_number(boot_letter());
    char letter[2] = {boot_letter(), '\0'};
    USHORT rc;
    while ((rc = DosSelectDisk(drive)) != NO_ERROR) {
        format_text(cb.Buf[0], BUF_SIZE, instext(TX_DISK_NAMED), letter);
        report_error(rc, cb.Buf[0], REPORT_ASK);
    }
    while ((rc = DosChDir("\\", 0)) != NO_ERROR)
        report_error(rc, instext(TX_ROOT_DIRECTORY), REPORT_ASK);
}

bool free_backup_name(const char* base, char* name, size_t size) {
    for (unsigned n = 0; n < 999; n++) {
        snprintf(name, size, "%s.%03u", base, n);
        if (!name_in_use(name))
            return true;
    }
    name[0] = '\0';
    return false;
}

void finish_replacement(const char* file_name, const char* base) {
    char name[CCHMAXPATH];
    char temp[CCHMAXPATH];
    snprintf(name, sizeof name, "%c:\\%s", boot_letter(), file_name);
    snprintf(temp, sizeof temp, "%c:\\%s", boot_letter(), insint(IN_TEMP_FILE));
    if (name_in_use(name) || !name_in_use(temp))
        return;
    /* Only a replacement renames the old file first, and only once its new text is whole. */
    bool backed_up = false;
    for (unsigned n = 0; n < 999 && !backed_up; n++) {
        char backup[CCHMAXPATH];
        snprintf(backup, sizeof backup, "%c:\\%s.%03u", boot_letter(), base, n);
        backed_up = name_in_use(backup);
    }
    if (backed_up)
        move_retry(temp, name, file_name);
}

USHORT replace_system_file(const char* file_name, const char* base, const char* const* head,
                           USHORT head_count, const LineTable* table, char* backup,
                           size_t backup_size) {
    const char* temp = insint(IN_TEMP_FILE);
    enter_boot_root();
    USHORT rc = write_temporary(temp, head, head_count, table, kept_attributes(file_name));
    USHORT result = REPLACE_DONE;
    if (rc != NO_ERROR) {
        error_box(rc);
        result = REPLACE_WRITE_FAILED;
    } else if (!free_backup_name(base, backup, backup_size)) {
        result = REPLACE_NO_BACKUP;
    }
    if (result == REPLACE_DONE) {
        swap_in(temp, file_name, backup);
    } else {
        DosSetFileMode(temp, FILE_NORMAL, 0); /* it may carry read-only already */
        DosDelete(temp, 0);
    }
    enter_program_directory();
    return result;
}

/*
 * The temporary name of a file made where none existed. It is not the
 * replacement's VORLATMP.XXX: a creation cut short must never be taken for
 * a replacement ended between its renames (finish_replacement), whose
 * proof is a numbered backup that an older run may have left too.
 */
const char NEW_FILE_TEMP[] = "VORLANEW.XXX";

USHORT create_system_file(const char* file_name, const char* const* head, USHORT head_count) {
    const char* temp = NEW_FILE_TEMP;
    LineTable none{};
    enter_boot_root();
    USHORT rc = write_temporary(temp, head, head_count, &none, 0);
    if (rc != NO_ERROR)
        error_box(rc);
    else
        rc = DosMove(temp, file_name, 0);
    if (rc != NO_ERROR)
        DosDelete(temp, 0);
    enter_program_directory();
    return rc == NO_ERROR ? REPLACE_DONE : REPLACE_WRITE_FAILED;
}
