/*
 * The settings file of an earlier installation (prevsettings.h). The
 * whole file is read before anything is changed, so a damaged or cut
 * file leaves the install type as it was.
 */
#include "prevsettings.h"

#include <cstdio>
#include <cstring>

#include "insscr7.h"
#include "insttype.h"
#include "insutil.h"
#include "memory.h"
#include "report.h"
#include "screen/catalogue.h"
#include "state.h"
#include "installmark.h"

namespace {

/* What the scan keeps of the file. */
struct PrevSettings {
    bool Graphics;    /* an application entry tagged ZLKN */
    bool Spreadsheet; /* an application entry tagged KRYX */
    BYTE* Names;      /* item 21, or null */
    USHORT NameLen;
    BYTE* Values; /* item 22, or null */
    USHORT ValueLen;
};

/* Reads up to n bytes, retrying through the error reporter; returns the bytes read. */
USHORT prev_read(HFILE file, BYTE* buf, USHORT n, const char* name) {
    USHORT got = 0;
    USHORT rc;
    while ((rc = DosRead(file, buf, n, &got)) != NO_ERROR)
        report_error(rc, name, REPORT_ASK);
    return got;
}

/* Reads n bytes whole; false when the file ends first. */
bool prev_read_all(HFILE file, BYTE* buf, USHORT n, const char* name) {
    USHORT done = 0;
    while (done < n) {
        USHORT got = prev_read(file, buf + done, (USHORT)(n - done), name);
        if (got == 0)
            return false;
        done = (USHORT)(done + got);
    }
    return true;
}

/* Keeps the data of an environment item in a block of its own; false when the file ends. */
bool prev_keep(HFILE file, USHORT length, BYTE** data, USHORT* len, const char* name) {
    release(data);
    USHORT rc = 0;
    *data = (BYTE*)allocate(&rc, length == 0 ? 1 : length);
    if (*data == nullptr)
        return false;
    *len = length;
    return prev_read_all(file, *data, length, name);
}

/* Reads every item; false when the file ends inside one (or memory ran out). */
bool prev_scan(HFILE file, PrevSettings* s, const char* name) {
    for (;;) {
        BYTE head[ITEM_HEAD_SIZE];
        USHORT got = prev_read(file, head, sizeof head, name);
        if (got == 0)
            return true;
        if (got < sizeof head &&
            !prev_read_all(file, head + got, (USHORT)(sizeof head - got), name))
            return false;
        USHORT type = (USHORT)(head[0] | head[1] << 8);
        USHORT length = (USHORT)(head[2] | head[3] << 8);
        if (type == ITEM_ENV_NAMES) {
            if (!prev_keep(file, length, &s->Names, &s->NameLen, name))
                return false;
            continue;
        }
        if (type == ITEM_ENV_VALUES) {
            if (!prev_keep(file, length, &s->Values, &s->ValueLen, name))
                return false;
            continue;
        }
        BYTE chunk[256];
        USHORT left = length;
        bool first = true;
        while (left > 0) {
            USHORT want = left < sizeof chunk ? left : (USHORT)sizeof chunk;
            if (!prev_read_all(file, chunk, want, name))
                return false;
            if (first && type == ITEM_APP_TAG && length >= 4) {
                if (memcmp(chunk, "ZLKN", 4) == 0)
                    s->Graphics = true;
                else if (memcmp(chunk, "KRYX", 4) == 0)
                    s->Spreadsheet = true;
            }
            first = false;
            left = (USHORT)(left - want);
        }
    }
}

/* Moves the install type on for the products the file already holds. */
void prev_apply_products(const PrevSettings& s) {
    USHORT& t = cb.InstallType;
    if (s.Graphics) {
        if (t == INST_SHEET_NODE)
            t = INST_SHEET_NODE_BESIDE_GRAPHICS;
        else if (t == INST_SHEET)
            t = INST_SHEET_BESIDE_GRAPHICS;
        ExistingProducts |= 2;
    }
    if (s.Spreadsheet) {
        if (t == INST_GRAPHICS_NODE)
            t = INST_GRAPHICS_NODE_BESIDE_SHEET;
        else if (t == INST_GRAPHICS)
            t = INST_GRAPHICS_BESIDE_SHEET;
        else if (t == INST_GRAPHICS_SERVER)
            t = INST_GRAPHICS_SERVER_BESIDE_SHEET;
        ExistingProducts |= 1;
    }
}

/* The settings file of the chosen program directory, as a full path. */
void prev_settings_name(char* name, size_t size) {
    if (cb.ProgramDir[0] != '\0')
        snprintf(name, size, "%s\\%s\\%s%s", cb.TargetDrive, cb.ProgramDir, insint(IN_KRYX),
                 insint(IN_SET));
    else
        snprintf(name, size, "%s\\%s%s", cb.TargetDrive, insint(IN_KRYX), insint(IN_SET));
}

} // namespace

void recover_existing_settings() {
    char name[CCHMAXPATH + 32];
    prev_settings_name(name, sizeof name);
    (void)settings_recover(name);
}

/* Reads the earlier installation's settings file (prevsettings.h). */
USHORT scan_existing_settings() {
    char name[CCHMAXPATH + 32];
    prev_settings_name(name, sizeof name);
    (void)settings_recover(name);

    HFILE file = 0;
    USHORT action = 0;
    USHORT rc;
    while ((rc = DosOpen(name, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                         OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, 0)) != NO_ERROR)
        report_error(rc, name, REPORT_ASK);
    PrevSettings s;
    memset(&s, 0, sizeof s);
    bool whole = prev_scan(file, &s, name);
    while ((rc = DosClose(file)) != NO_ERROR)
        report_error(rc, name, REPORT_ASK);

    USHORT keep = 0;
    if (whole) {
        prev_apply_products(s);
        keep = 1;
        if (s.Names != nullptr && s.Values != nullptr &&
            parse_environment(s.Names, s.NameLen, s.Values, s.ValueLen, &cb.PrevEnvCount,
                              &cb.PrevEnvs) == 1)
            keep = 0;
    }
    release(&s.Names);
    release(&s.Values);
    return keep;
}

bool earlier_installation() {
    return install_mark_present() || work_directory_exists(cb.PrevEnvCount, cb.PrevEnvs);
}
