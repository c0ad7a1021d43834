/*
 * Reading and writing the settings file as a whole: the reader that takes
 * KRYX.SET of the current directory into cb.Table, the writer that puts
 * cb.Table back on disk, and update_settings, the step that adds the
 * application entries and writes the file of the program directory.
 *
 * The writer never changes the user's file in place. It writes a complete
 * copy beside it under the same base name with the extension "$$N", gives
 * it the date and time the file had when it was read and closes it; then
 * it writes the completion mark "$$C" (a fixed word and the copy's size),
 * which proves the copy whole. Only then is the old file moved aside to
 * "$$O", the copy takes the file's name, and "$$O" and "$$C" are deleted.
 * settings_recover finishes a replacement only when the mark proves its
 * copy; a copy without a valid mark is never put in place of the file. A
 * file another program has put under the name in the gap between the
 * renames is kept as NAME.000 ... .998. Every writer and the reader call
 * it first; a check that must change nothing asks settings_whole_file
 * which file to read instead.
 *
 * Every failing system call is retried through report_error; item data
 * are read straight into blocks of their own length, so no item, however
 * long, passes through a fixed buffer.
 */
#include "insutil.h"

#include <cstdio>
#include <cstring>

#include "insttype.h"
#include "memory.h"
#include "report.h"
#include "screen/boxes.h"
#include "screen/catalogue.h"
#include "screen/frame.h"

namespace {

/* Extensions of the new copy, of the old file moved aside and of the completion mark. */
const char SIDE_NEW[] = "$$N";
const char SIDE_OLD[] = "$$O";
const char SIDE_MARK[] = "$$C";

/* The completion mark: this word, then the complete copy's size (32 bits, low byte first). */
const char MARK_WORD[8] = {'C', 'O', 'M', 'P', 'L', 'E', 'T', 'E'};
enum { MARK_SIZE = 12 };

/* What lies beside the settings file, as a write ended at any moment can leave it. */
struct SettingsSides {
    char fresh[CCHMAXPATH], aside[CCHMAXPATH], mark[CCHMAXPATH];
    bool have;      /* the file itself */
    bool have_new;  /* "$$N" */
    bool have_old;  /* "$$O" */
    bool have_mark; /* "$$C" */
    bool proven;    /* "$$N" is whole: the mark names its size */
};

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

/* True when `name` names a file; one that cannot be looked at for another reason counts too. */
bool settings_exists(const char* name) {
    FILESTATUS st;
    USHORT rc = DosQPathInfo(name, FIL_STANDARD, (PBYTE)&st, sizeof st, 0);
    return rc != ERROR_FILE_NOT_FOUND && rc != ERROR_OPEN_FAILED && rc != ERROR_PATH_NOT_FOUND;
}

/* The size of file `name`, or false when it cannot be had. */
bool settings_size(const char* name, ULONG* size) {
    FILESTATUS st;
    if (DosQPathInfo(name, FIL_STANDARD, (PBYTE)&st, sizeof st, 0) != NO_ERROR)
        return false;
    *size = st.cbFile;
    return true;
}

/* True when the mark file holds the word and the size of the copy `fresh`. Reads only. */
bool settings_mark_proves(const char* mark, const char* fresh) {
    ULONG size = 0;
    if (!settings_size(fresh, &size))
        return false;
    HFILE hf = 0;
    USHORT action = 0;
    if (DosOpen(mark, &hf, &action, 0, FILE_NORMAL, FILE_OPEN,
                OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0) != NO_ERROR)
        return false;
    BYTE buf[MARK_SIZE + 1];
    USHORT got = 0;
    USHORT rc = DosRead(hf, buf, sizeof buf, &got);
    DosClose(hf);
    if (rc != NO_ERROR || got != MARK_SIZE || memcmp(buf, MARK_WORD, sizeof MARK_WORD) != 0)
        return false;
    ULONG marked = (ULONG)buf[8] | (ULONG)buf[9] << 8 | (ULONG)buf[10] << 16 | (ULONG)buf[11] << 24;
    return marked == size;
}

/* Looks at the files beside `name`; changes nothing. */
void settings_sides(const char* name, SettingsSides* s) {
    settings_side_name(name, SIDE_NEW, s->fresh, sizeof s->fresh);
    settings_side_name(name, SIDE_OLD, s->aside, sizeof s->aside);
    settings_side_name(name, SIDE_MARK, s->mark, sizeof s->mark);
    s->have = settings_exists(name);
    s->have_new = settings_exists(s->fresh);
    s->have_old = settings_exists(s->aside);
    s->have_mark = settings_exists(s->mark);
    s->proven = s->have_new && s->have_mark && settings_mark_proves(s->mark, s->fresh);
}

/* Moves `name` to the first free NAME.000 ... NAME.998; 0, or the code that stopped it. */
USHORT settings_keep_numbered(const char* name) {
    USHORT rc = ERROR_ACCESS_DENIED;
    for (int n = 0; n <= 998 && rc == ERROR_ACCESS_DENIED; n++) {
        char ext[4], kept[CCHMAXPATH];
        snprintf(ext, sizeof ext, "%03u", static_cast<unsigned>(n) % 1000u);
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
    SettingsSides s;
    settings_sides(name, &s);
    if (!s.have_new && !s.have_old && !s.have_mark)
        return NO_ERROR;
    USHORT rc = NO_ERROR;

    if (s.proven && s.have && !s.have_old) {
        /* The write ended before its renames: the file is still in force. */
        DosDelete(s.fresh, 0);
        DosDelete(s.mark, 0);
        return NO_ERROR;
    }
    if (s.proven) {
        /*
         * The write ended between its renames with its copy whole. A file
         * put under the name since then (a program that found none may
         * make one) is kept beside it, not lost.
         */
        if (s.have && (rc = settings_keep_numbered(name)) != NO_ERROR)
            return rc;
        if ((rc = DosMove(s.fresh, name, 0)) != NO_ERROR)
            return rc;
        DosDelete(s.aside, 0);
        DosDelete(s.mark, 0);
        return NO_ERROR;
    }

    /* No proof the copy is whole: it never takes the name. */
    if (s.have_new)
        DosDelete(s.fresh, 0);
    if (s.have_old) {
        /* The old file moved aside comes back where the name is free; else it is not needed. */
        if (s.have)
            DosDelete(s.aside, 0);
        else
            rc = DosMove(s.aside, name, 0);
    }
    if (s.have_mark)
        DosDelete(s.mark, 0);
    return rc;
}

void settings_whole_file(const char* name, char* out, size_t size) {
    SettingsSides s;
    settings_sides(name, &s);
    const char* pick = name;
    if (s.proven && (!s.have || s.have_old))
        pick = s.fresh;
    else if (!s.have && s.have_old)
        pick = s.aside;
    snprintf(out, size, "%s", pick);
}

/* Writes the completion mark for a closed copy of `size` bytes, retrying failures. */
void settings_write_mark(const char* mark, ULONG size, const char* shown) {
    BYTE buf[MARK_SIZE];
    memcpy(buf, MARK_WORD, sizeof MARK_WORD);
    for (int i = 0; i < 4; i++)
        buf[8 + i] = (BYTE)(size >> (8 * i));
    HFILE hf = 0;
    USHORT action = 0;
    USHORT rc;
    while ((rc = DosOpen(mark, &hf, &action, 0, FILE_NORMAL, FILE_CREATE | FILE_TRUNCATE,
                         OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE, 0)) != NO_ERROR)
        report_error(rc, shown, REPORT_ASK);
    settings_write(hf, buf, sizeof buf, shown);
    settings_close(hf, shown);
}

USHORT settings_mark_complete(const char* name) {
    SettingsSides s;
    settings_sides(name, &s);
    ULONG size = 0;
    if (!s.have_new || !settings_size(s.fresh, &size))
        return ERROR_FILE_NOT_FOUND;
    settings_write_mark(s.mark, size, name);
    return NO_ERROR;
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
    char fresh[CCHMAXPATH], aside[CCHMAXPATH], mark[CCHMAXPATH];
    settings_side_name(file_name, SIDE_NEW, fresh, sizeof fresh);
    settings_side_name(file_name, SIDE_OLD, aside, sizeof aside);
    settings_side_name(file_name, SIDE_MARK, mark, sizeof mark);

    /* Leftovers of an earlier write are put right first: nothing below may remove the only copy. */
    USHORT rc;
    while ((rc = settings_recover(file_name)) != NO_ERROR)
        report_error(rc, file_name, REPORT_ASK);
    settings_delete(aside, file_name);
    settings_delete(mark, file_name);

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
    /* The copy is closed whole: the mark says so, with its size. */
    while ((rc = settings_mark_complete(file_name)) != NO_ERROR)
        report_error(rc, fresh, REPORT_ASK);

    /* The old file steps aside (there may be none), the copy takes its name. */
    while ((rc = DosMove(file_name, aside, 0)) != NO_ERROR && rc != ERROR_FILE_NOT_FOUND &&
           rc != ERROR_PATH_NOT_FOUND)
        report_error(rc, file_name, REPORT_ASK);
    while ((rc = DosMove(fresh, file_name, 0)) != NO_ERROR)
        report_error(rc, file_name, REPORT_ASK);
    /* Ones left behind (say, read-only) are put right by the next write. */
    DosDelete(aside, 0);
    DosDelete(mark, 0);
    return 0;
}

USHORT update_settings() {
    switch (cb.InstallType) {
    case INST_GRAPHICS_BESIDE_SHEET:
    case INST_GRAPHICS_NODE_BESIDE_SHEET:
        add_graphics_entries();
        break;
    case INST_SHEET_BESIDE_GRAPHICS:
    case INST_SHEET_NODE_BESIDE_GRAPHICS:
        add_spreadsheet_entries();
        break;
    default:
        /* The products the user already has join the file; never one that is not there
         * (an upgrade finds its own product and must not gain the other's entries). */
        if (ExistingProducts & EXISTING_GRAPHICS)
            add_graphics_entries();
        if (ExistingProducts & EXISTING_SHEET)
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
