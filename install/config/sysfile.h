/*
 * Replacing a system file of the boot drive's root (CONFIG.SYS,
 * STARTUP.CMD) from a complete new copy: the new text is written to
 * VORLATMP.XXX, the old file is renamed to the first free NAME.000 ...
 * NAME.998 (a backup is never overwritten), and the temporary file takes
 * the name. At every moment the old text exists whole under the file's
 * name or under the backup name.
 */
#pragma once

#include <cstddef>

#include "os2.h"
#include "state.h"

/* Results of replace_system_file */
enum : USHORT {
    REPLACE_DONE = 0,
    REPLACE_WRITE_FAILED = 1, /* the new text could not be written (shown in an error box) */
    REPLACE_NO_BACKUP = 2,    /* NAME.000 ... NAME.998 are all in use */
};

/*
 * Replaces file_name (e.g. "CONFIG.SYS") in the boot drive's root by the
 * head lines followed by the table's lines; base (e.g. "CONFIG") names the
 * backups. The new file carries the old one's read-only, hidden and
 * system attributes. On REPLACE_DONE the backup's name is in backup. VORLATMP.XXX is
 * removed after a failure, and the program directory is current again on
 * every return.
 */
USHORT replace_system_file(const char* file_name, const char* base, const char* const* head,
                           USHORT head_count, const LineTable* table, char* backup,
                           size_t backup_size);

/*
 * Creates file_name in the boot drive's root holding the head lines, where
 * no file of that name exists: the text is written to VORLANEW.XXX, which
 * then takes the name (a file that exists is never replaced). Returns
 * REPLACE_DONE or REPLACE_WRITE_FAILED (a write failure shown in an error
 * box, or a file of the name found).
 */
USHORT create_system_file(const char* file_name, const char* const* head, USHORT head_count);

/*
 * Finishes a replacement of file_name (base names its backups) that ended
 * between its two renames, as a power failure can end it: no file under
 * the name, the old text under a backup name and the whole new text in
 * VORLATMP.XXX. The new text then takes the name, as the replacement
 * would have done; otherwise nothing changes. Called before the file is
 * read, so the file is not taken for missing.
 */
void finish_replacement(const char* file_name, const char* base);

/* The first of base.000 ... base.998 that does not exist, into name; false when none is free. */
bool free_backup_name(const char* base, char* name, size_t size);

/* Selects the boot drive and makes its root current, retrying through the error report. */
void enter_boot_root();

/* The boot drive's letter. */
char boot_letter();
