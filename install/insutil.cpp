/*
 * Reading and writing the settings file as a whole: the reader that takes
 * KRYX.SET of the current directory into cb.Table, the writer that puts
 * cb.Table back on disk, and update_settings, the step that adds the
 * application entries and writes the file of the program directory.
 *
 * The writer never changes the user's file in place. It writes a complete
 * copy beside it under the same base name with the extension "$$N", gives
 * it the date and time the file had when it was read and closes it; then
 * the old file is moved aside to "$$O", the copy takes the file's name and
 * the old one is deleted. No "$$O" lies beside the file while the copy is
 * being written (an earlier one is removed first; where there is no old
 * file an empty "$$O" marks the step), so "$$N" and "$$O" side by side
 * always mean an end between the two renames with "$$N" complete.
 * settings_recover reads that state, even when another program has put a
 * file under the name meanwhile (that one is kept as NAME.000 ... .998),
 * and every reader of a settings file calls it first.
 *
 * Every failing system call is retried through report_error; item data
 * are read straight into blocks of their own length, so no item, however
 * long, passes through a fixed buffer.
 */
#include "insutil.h"

#include <cstdio>
#include <cstring>

#include "memory.h"
#include "report.h"
#include "screen/boxes.h"
#include "screen/catalogue.h"
#include "screen/frame.h"

namespace {

/* Extensions of the new copy and of the old file moved aside. */
const char SIDE_NEW[] = "$$N";
const char SIDE_OLD[] = "$$O";

/* True once read_settings saved the file's status for the writer. */
bool settings_status_saved;

/* The file name of the settings file, "KRYX.SET". */
void settings_file_name(char* out, size_t size) {
    const char* base = insint(IN_KRYX);
    const char* ext = insint(IN_SET);
    snprintf(out, size, "%s%s", base[0] != 0 ? base : "KRYX", ext[0] != 0 ? ext : ".SET");
}

/* `name` with its extension replaced by `ext` (the same directory and base). */
void settings_side_name(const char* name, const char* ext, char* out, size_t size) {
    const char* last = name;
    for (const char* p = name; *p != 0; p++)
        if (*p == '\\' || *p == '/' || *p == ':')
            last = p + 1;
    const char* dot = strrchr(last, '.');
    int base = (int)(dot != nullptr ? dot - name : (ptrdiff_t)strlen(name));
    snprintf(out, size, "%.*s.%s", base, name, ext);
}

/* Reads up to n bytes, retrying failed reads; fewer come back only at the end of the file. */
USHORT settings_read(HFILE hf, BYTE* buf, USHORT n, const char* name) {
    USHORT total = 0;
    while (total < n) {
        USHORT got = 0;
        USHORT rc;
        while ((rc = DosRead(hf, buf + total, (USHORT)(n - total), &got)) != NO_ERROR)
            report_error(rc, name, REPORT_ASK);
        if (got == 0)
            break;
        total = (USHORT)(total + got);
    }
    return total;
}

/* Writes all n bytes, retrying failures; a write cut short by a full disk is reported as such. */
void settings_write(HFILE hf, const void* buf, USHORT n, const char* name) {
    const BYTE* p = static_cast<const BYTE*>(buf);
    while (n > 0) {
        USHORT done = 0;
        USHORT rc = DosWrite(hf, p, n, &done);
        if (rc == NO_ERROR && done == 0)
            rc = ERROR_DISK_FULL;
        if (rc != NO_ERROR) {
            report_error(rc, name, REPORT_ASK);
            continue;
        }
        p += done;
        n = (USHORT)(n - done);
    }
}

/* Writes one item head. */
void settings_write_head(HFILE hf, USHORT type, USHORT length, const char* name) {
    BYTE head[ITEM_HEAD_SIZE];
    settings_put16(head, type);
    settings_put16(head + 2, length);
    settings_write(hf, head, sizeof head, name);
}

/* Opens an existing file for reading, retrying through report_error. */
HFILE settings_open_read(const char* name) {
    HFILE hf = 0;
    USHORT action = 0;
    USHORT rc;
    while ((rc = DosOpen(name, &hf, &action, 0, FILE_NORMAL, FILE_OPEN,
                         OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0)) != NO_ERROR)
        report_error(rc, name, REPORT_ASK);
    return hf;
}

/* Closes a file, retrying through report_error. */
void settings_close(HFILE hf, const char* name) {
    USHORT rc;
    while ((rc = DosClose(hf)) != NO_ERROR)
        report_error(rc, name, REPORT_ASK);
}

/* True when `name` names a file (one that another process holds open counts). */
bool settings_exists(const char* name) {
    HFILE hf = 0;
    USHORT action = 0;
    USHORT rc = DosOpen(name, &hf, &action, 0, FILE_NORMAL, FILE_OPEN,
                        OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0);
    if (rc == NO_ERROR) {
        DosClose(hf);
        return true;
    }
    /* Opening a missing file answers 110 (open failed) as well as 2. */
    return rc != ERROR_FILE_NOT_FOUND && rc != ERROR_OPEN_FAILED && rc != ERROR_PATH_NOT_FOUND;
}

/* Moves `name` to the first free NAME.000 ... NAME.998; 0, or the code that stopped it. */
USHORT settings_keep_numbered(const char* name) {
    USHORT rc = ERROR_ACCESS_DENIED;
    for (int n = 0; n <= 998 && rc == ERROR_ACCESS_DENIED; n++) {
        char ext[4], kept[CCHMAXPATH];
        snprintf(ext, sizeof ext, "%03d", n);
        settings_side_name(name, ext, kept, sizeof kept);
        rc = DosMove(name, kept, 0); /* 5: that number is taken */
    }
    return rc;
}

/* Deletes `name` unless it is missing, retrying through report_error. */
void settings_delete(const char* name, const char* shown) {
    USHORT rc;
    while ((rc = DosDelete(name, 0)) != NO_ERROR && rc != ERROR_FILE_NOT_FOUND &&
           rc != ERROR_PATH_NOT_FOUND)
        report_error(rc, shown, REPORT_ASK);
}

/* Counts the item heads of the file; stops early when the table could not hold them. */
unsigned settings_count_items(HFILE hf, const char* name) {
    const unsigned most = 65536 / sizeof(SettingsItem);
    unsigned count = 0;
    for (;;) {
        BYTE head[ITEM_HEAD_SIZE];
        if (settings_read(hf, head, sizeof head, name) == 0)
            break;
        if (++count > most)
            break;
        ULONG pos = 0;
        USHORT rc;
        while ((rc = DosChgFilePtr(hf, settings_get16(head + 2), FILE_CURRENT, &pos)) != NO_ERROR)
            report_error(rc, name, REPORT_ASK);
    }
    return count;
}

/*
 * Reads the items into the allocated table. Returns 0, 1 when memory ran
 * out (shown) or 2 when the file ends inside an item. *names and *values
 * get the indexes of the last items 21 and 22, or -1.
 */
int settings_read_items(HFILE hf, const char* name, int* names, int* values) {
    *names = *values = -1;
    for (USHORT i = 0; i < cb.Table.Count; i++) {
        BYTE head[ITEM_HEAD_SIZE];
        USHORT got = settings_read(hf, head, sizeof head, name);
        if (got == 0) {
            cb.Table.Count = i;
            break;
        }
        if (got < sizeof head)
            return 2;
        SettingsItem& item = cb.Table.Items[i];
        item.Type = settings_get16(head);
        item.Length = settings_get16(head + 2);
        if (item.Type == ITEM_ENV_NAMES)
            *names = i;
        else if (item.Type == ITEM_ENV_VALUES)
            *values = i;
        if (item.Length == 0)
            continue;
        USHORT rc;
        item.Data = static_cast<BYTE*>(allocate(&rc, item.Length));
        if (item.Data == nullptr) {
            settings_no_memory();
            return 1;
        }
        if (settings_read(hf, item.Data, item.Length, name) < item.Length)
            return 2;
        if (item.Type == ITEM_ITEM18) {
            memcpy(cb.Table.Item18, item.Data,
                   item.Length < ITEM18_SIZE ? item.Length : (USHORT)ITEM18_SIZE);
        }
    }
    return 0;
}

/* Writes one item of the table as the file format wants it. */
void settings_write_item(HFILE hf, const SettingsItem& item, const char* name) {
    if (item.Type == ITEM_ITEM18 && item.Length > 0) {
        /* The first four bytes come from cb.Table.Item18; a longer item keeps its tail. */
        settings_write_head(hf, item.Type, item.Length, name);
        USHORT head = item.Length < ITEM18_SIZE ? item.Length : (USHORT)ITEM18_SIZE;
        settings_write(hf, cb.Table.Item18, head, name);
        if (item.Length > head)
            settings_write(hf, item.Data + head, (USHORT)(item.Length - head), name);
        return;
    }
    if (item.Type == ITEM_ENV_NAMES && cb.Table.EnvParsed) {
        settings_write_head(hf, item.Type, cb.Table.NameLen, name);
        settings_write(hf, cb.Table.NameBuf, cb.Table.NameLen, name);
        return;
    }
    if (item.Type == ITEM_ENV_VALUES && cb.Table.EnvParsed) {
        settings_write_head(hf, item.Type, cb.Table.ValueLen, name);
        settings_write(hf, cb.Table.ValueBuf, cb.Table.ValueLen, name);
        return;
    }
    settings_write_head(hf, item.Type, item.Length, name);
    if (item.Length > 0 && item.Data != nullptr)
        settings_write(hf, item.Data, item.Length, name);
}

} // namespace

USHORT settings_no_memory() {
    message_box(inserror(ER_NO_MEMORY), BOX_ERROR, WAIT_ENTER);
    return 1;
}

USHORT settings_recover(const char* name) {
    char fresh[CCHMAXPATH], aside[CCHMAXPATH];
    settings_side_name(name, SIDE_NEW, fresh, sizeof fresh);
    settings_side_name(name, SIDE_OLD, aside, sizeof aside);
    bool have_new = settings_exists(fresh), have_old = settings_exists(aside);
    if (!have_new && !have_old)
        return NO_ERROR;
    bool have = settings_exists(name);
    USHORT rc = NO_ERROR;

    if (have_new && have_old) {
        /*
         * A write ended between its renames: "$$N" is the complete new
         * file. A file put under the name since then (a program that found
         * none may make one) is kept beside it, not lost.
         */
        if (have && (rc = settings_keep_numbered(name)) != NO_ERROR)
            return rc;
        if ((rc = DosMove(fresh, name, 0)) == NO_ERROR)
            DosDelete(aside, 0);
    } else if (have_old) {
        /* The write had finished (only the delete was missing), or its copy was lost. */
        if (have)
            DosDelete(aside, 0);
        else
            rc = DosMove(aside, name, 0);
    } else if (have) {
        /* A copy of a write that ended before its renames; the file is in force. */
        DosDelete(fresh, 0);
    }
    /* "$$N" alone: a first write that ended before its copy was known complete. */
    return rc;
}

USHORT read_settings() {
    char name[16];
    settings_file_name(name, sizeof name);

    settings_release_items();
    cb.Table.WriteAll = 1;
    cb.Table.EnvParsed = 0;
    settings_recover(name);

    HFILE hf = settings_open_read(name);
    USHORT rc;
    while ((rc = DosQFileInfo(hf, FIL_STANDARD, &cb.Table.Status, sizeof cb.Table.Status)) !=
           NO_ERROR)
        report_error(rc, name, REPORT_ASK);
    settings_status_saved = true;

    unsigned count = settings_count_items(hf, name);
    settings_close(hf, name);

    if (count > 0) {
        unsigned size = count * (unsigned)sizeof(SettingsItem);
        cb.Table.Items = size <= 65536 ? static_cast<SettingsItem*>(allocate(&rc, size)) : nullptr;
        if (cb.Table.Items == nullptr)
            return settings_no_memory();
        cb.Table.Count = (USHORT)count;
    }

    hf = settings_open_read(name);
    int names = -1, values = -1;
    int got = settings_read_items(hf, name, &names, &values);
    settings_close(hf, name);
    if (got != 0)
        return 1;

    if (names < 0 || values < 0)
        return 0;
    const SettingsItem& n = cb.Table.Items[names];
    const SettingsItem& v = cb.Table.Items[values];
    rc = parse_environment(n.Data, n.Length, v.Data, v.Length, &cb.Table.EnvCount, &cb.Table.Envs);
    cb.Table.EnvParsed = rc == 0;
    return rc;
}

USHORT write_settings(const char* file_name) {
    char fresh[CCHMAXPATH], aside[CCHMAXPATH];
    settings_side_name(file_name, SIDE_NEW, fresh, sizeof fresh);
    settings_side_name(file_name, SIDE_OLD, aside, sizeof aside);

    /* Leftovers of an earlier write are put right first: nothing below may remove the only copy. */
    USHORT rc;
    while ((rc = settings_recover(file_name)) != NO_ERROR)
        report_error(rc, file_name, REPORT_ASK);
    settings_delete(aside, file_name);

    /* The complete new copy, beside the user's file. */
    HFILE hf = 0;
    USHORT action = 0;
    /*
     * The copy keeps the file's hidden, system and archive bits, as a
     * rewrite in place would; not read-only, which would stop the next
     * write from moving it aside.
     */
    USHORT attr = FILE_NORMAL;
    if (settings_status_saved)
        attr = cb.Table.Status.attrFile & (FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED);
    while ((rc = DosOpen(fresh, &hf, &action, 0, attr, FILE_CREATE | FILE_TRUNCATE,
                         OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE, 0)) != NO_ERROR)
        report_error(rc, file_name, REPORT_ASK);
    for (USHORT i = 0; i < cb.Table.Count; i++) {
        const SettingsItem& item = cb.Table.Items[i];
        if (!cb.Table.WriteAll && (item.Type == ITEM_COUNTRY31 || item.Type == ITEM_COUNTRY32))
            continue;
        settings_write_item(hf, item, file_name);
    }
    if (settings_status_saved) {
        FILESTATUS status = cb.Table.Status;
        while ((rc = DosSetFileInfo(hf, FIL_STANDARD, &status, sizeof status)) != NO_ERROR)
            report_error(rc, file_name, REPORT_ASK);
    }
    settings_close(hf, file_name);

    /* The old file steps aside (an empty marker stands in for a missing one), the copy takes its
     * name. */
    while ((rc = DosMove(file_name, aside, 0)) != NO_ERROR && rc != ERROR_FILE_NOT_FOUND)
        report_error(rc, file_name, REPORT_ASK);
    if (rc == ERROR_FILE_NOT_FOUND) {
        while ((rc = DosOpen(aside, &hf, &action, 0, FILE_NORMAL, FILE_CREATE | FILE_TRUNCATE,
                             OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, 0)) != NO_ERROR)
            report_error(rc, file_name, REPORT_ASK);
        settings_close(hf, file_name);
    }
    while ((rc = DosMove(fresh, file_name, 0)) != NO_ERROR)
        report_error(rc, file_name, REPORT_ASK);
    DosDelete(aside, 0); /* one left behind (say, read-only) is removed by the next write */
    return 0;
}

USHORT update_settings() {
    switch (cb.InstallType) {
    case 2:
    case 6:
        add_graphics_entries();
        break;
    case 7:
    case 9:
        add_spreadsheet_entries();
        break;
    default:
        if (ExistingProducts & 1)
            add_graphics_entries();
        if (ExistingProducts & 2)
            add_spreadsheet_entries();
        break;
    }

    USHORT ret = pack_environment(cb.Table.NameBuf, &cb.Table.NameLen, cb.Table.ValueBuf,
                                  &cb.Table.ValueLen, cb.Table.EnvCount, cb.Table.Envs);
    if (ret != 0)
        assert_exit("ret == 0", "insutil", __LINE__, ret);

    char path[CCHMAXPATH + 40];
    if (cb.ProgramDir[0] != 0)
        snprintf(path, sizeof path, "%s\\%s\\%s%s", cb.TargetDrive, cb.ProgramDir, "KRYX", ".SET");
    else
        snprintf(path, sizeof path, "%s\\%s%s", cb.TargetDrive, "KRYX", ".SET");
    show_wait(1);
    write_settings(path);
    show_wait(0);
    return 0;
}
