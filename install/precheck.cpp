/*
 * System pre-checks: the running desktop and an installed copy (through
 * the products' libraries and the copy's settings file), the system
 * message files, and the service level recorded in SYSLEVEL.OS2.
 */
#include "precheck.h"
#include "drive_path.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <cstdlib>
#include <cstring>

#include "transfer/drive_remote.h"
#include "insttype.h"
#include "insutil.h"
#include "report.h"
#include "screen/boxes.h"
#include "screen/catalogue.h"
#include "screen/step_heading.h"
#include "screen/takeover.h"
#include "state.h"

namespace {

enum {
    MODULE_NAME_MAX = 290, /* buffers for a module's failing name and full file name */
    SYSLEVEL_READ = 149,   /* bytes read from the start of SYSLEVEL.OS2 */
    SYSLEVEL_OFFSET = 47,  /* where the five level digits lie */
    SYSLEVEL_DIGITS = 5,
    SETTINGS_APP_ITEM = 9, /* item type of an application's tag */
};

const BYTE syslevel_header[10] = {0xFF, 0xFF, 'S', 'Y', 'S', 'L', 'E', 'V', 'E', 'L'};

/* Reports a failed file operation (retry or end), with the screen ready for the box. */
void precheck_report(USHORT rc, const char* name) {
    take_screen();
    report_error(rc, name, REPORT_ASK);
}

/* The boot drive's letter, or 0 when the information segment is missing. */
char precheck_boot_letter() {
    if (cb.GlobalInfo == nullptr || cb.GlobalInfo->bootdrv < 1 ||
        cb.GlobalInfo->bootdrv > DRIVE_COUNT)
        return 0;
    return drive_letter(cb.GlobalInfo->bootdrv);
}

/* Reads exactly n bytes (fewer only at the end of the file), retrying failures. */
USHORT precheck_read(HFILE file, BYTE* buf, USHORT n, const char* name) {
    USHORT got = 0;
    USHORT rc;
    while ((rc = DosRead(file, buf, n, &got)) != NO_ERROR)
        precheck_report(rc, name);
    return got;
}

/*
 * Reads the settings file's items and notes the application tags it
 * holds in ExistingProducts. Only the first four bytes of an item's data
 * matter; the rest is read past in pieces, so an item of any length fits.
 */
void precheck_scan_settings(HFILE file, const char* name) {
    for (;;) {
        BYTE head[4];
        if (precheck_read(file, head, sizeof head, name) < sizeof head)
            return;
        USHORT type = (USHORT)(head[0] | head[1] << 8);
        USHORT length = (USHORT)(head[2] | head[3] << 8);
        BYTE tag[4] = {0, 0, 0, 0};
        USHORT left = length;
        bool first = true;
        while (left > 0) {
            BYTE chunk[256];
            USHORT want = left < sizeof chunk ? left : (USHORT)sizeof chunk;
            USHORT got = precheck_read(file, chunk, want, name);
            if (first)
                memcpy(tag, chunk, got < 4 ? got : 4);
            first = false;
            if (got < want)
                return; /* the file ends inside the item */
            left = (USHORT)(left - got);
        }
        if (type == SETTINGS_APP_ITEM && length >= 4) {
            if (memcmp(tag, "ZLKN", 4) == 0)
                ExistingProducts |= EXISTING_GRAPHICS;
            else if (memcmp(tag, "KRYX", 4) == 0)
                ExistingProducts |= EXISTING_SHEET;
        }
    }
}

/* Records the copy whose library lies at path ("X:\DIR\NAME.DLL"); false for another form. */
bool precheck_note_copy(const char* path) {
    size_t len = strlen(path);
    if (len < 3 || path[1] != ':' || path[2] != '\\')
        return false;
    const char* last = strrchr(path, '\\');
    char letter = path[0];
    if (letter >= 'a' && letter <= 'z')
        letter = (char)(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z')
        return false;
    cb.ExistingDrive[0] = letter;
    cb.ExistingDrive[1] = ':';
    cb.ExistingDrive[2] = '\0';
    cb.ExistingDriveNum = drive_number(letter);
    /* The directory lies between the root backslash and the last one. */
    size_t dir_len = (size_t)(last - (path + 3));
    if (last == path + 2)
        dir_len = 0;
    if (dir_len >= sizeof cb.ExistingDir)
        dir_len = sizeof cb.ExistingDir - 1;
    memcpy(cb.ExistingDir, path + 3, dir_len);
    cb.ExistingDir[dir_len] = '\0';
    return true;
}

/* Searches for file along DPATH, then in the boot drive's fallback directories. */
bool precheck_find_message_file(const char* file, char* out, USHORT out_size) {
    PSZ value = nullptr;
    if (DosScanEnv(insint(IN_DPATH), &value) == NO_ERROR &&
        DosSearchPath(SEARCH_ENVIRONMENT, insint(IN_DPATH), file, (PBYTE)out, out_size) == NO_ERROR)
        return true;
    char boot = precheck_boot_letter();
    if (boot == 0)
        return false;
    char dir[CCHMAXPATH];
    snprintf(dir, sizeof dir, "%c:\\", boot);
    if (DosSearchPath(SEARCH_PATH, dir, file, (PBYTE)out, out_size) == NO_ERROR)
        return true;
    for (USHORT sub : {(USHORT)IN_OS2, (USHORT)IN_OS2_SYSTEM_DIR}) {
        snprintf(dir, sizeof dir, "%c:\\%s", boot, insint(sub));
        if (DosSearchPath(SEARCH_PATH, dir, file, (PBYTE)out, out_size) == NO_ERROR)
            return true;
    }
    out[0] = '\0';
    return false;
}

} // namespace

/* 1 when the products' desktop is running (its core library is loaded), else 0. */
USHORT check_running_product() {
    /* The graphics codes but 19: a graphics diskette loads the spreadsheet's library first. */
    static const USHORT graphics_first[] = {
        INST_GRAPHICS_BESIDE_SHEET,      INST_GRAPHICS_NODE, INST_GRAPHICS_SERVER_BESIDE_SHEET,
        INST_GRAPHICS_NODE_BESIDE_SHEET, INST_GRAPHICS,      INST_GRAPHICS_SERVER,
    };
    const char* first = insint(IN_SHEET_CHECK_LIB);
    const char* second = insint(IN_GRAPHICS_CHECK_LIB);
    if (std::find(std::begin(graphics_first), std::end(graphics_first), cb.InstallType) !=
        std::end(graphics_first)) {
        first = insint(IN_GRAPHICS_CHECK_LIB);
        second = insint(IN_SHEET_CHECK_LIB);
    }

    HMODULE module = 0;
    if (DosGetModHandle("KV2CORE", &module) == NO_ERROR)
        return 1;

    char fail[MODULE_NAME_MAX];
    if (DosLoadModule(fail, sizeof fail, first, &module) != NO_ERROR &&
        DosLoadModule(fail, sizeof fail, second, &module) != NO_ERROR)
        return 0;
    char path[MODULE_NAME_MAX];
    memset(path, 0, sizeof path);
    USHORT rc = DosGetModName(module, sizeof path - 1, path);
    DosFreeModule(module);
    if (rc != NO_ERROR)
        return 0;

    ExistingFound = 1;
    if (!precheck_note_copy(path)) {
        ExistingFound = 0;
        return 0;
    }
    if (drive_is_remote((USHORT)(cb.ExistingDriveNum - 1), 0) != 0) {
        ExistingFound = 0;
        return 0;
    }

    char name[CCHMAXPATH + 16];
    if (cb.ExistingDir[0] != '\0')
        snprintf(name, sizeof name, "%s\\%s\\%s%s", cb.ExistingDrive, cb.ExistingDir,
                 insint(IN_KRYX), insint(IN_SET));
    else
        snprintf(name, sizeof name, "%s\\%s%s", cb.ExistingDrive, insint(IN_KRYX), insint(IN_SET));
    /* The check changes nothing: a write of that file cut short is only read from where its
     * whole copy lies, and put right by the next reader or writer. */
    char whole[CCHMAXPATH + 16];
    settings_whole_file(name, whole, sizeof whole);
    HFILE file = 0;
    USHORT action = 0;
    for (;;) {
        rc = DosOpen(whole, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                     OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0);
        if (rc == NO_ERROR)
            break;
        /* No settings file: the copy holds no application entries to note. */
        if (rc == ERROR_OPEN_FAILED || rc == ERROR_FILE_NOT_FOUND)
            return 0;
        precheck_report(rc, whole);
    }
    precheck_scan_settings(file, whole);
    while ((rc = DosClose(file)) != NO_ERROR)
        precheck_report(rc, whole);
    return 0;
}

/* Finds the system message file and its help file; 0 when both were found, else 2. */
USHORT find_system_messages() {
    if (!precheck_find_message_file(insint(IN_SYSTEM_MESSAGES), cb.SysMsgPath,
                                    sizeof cb.SysMsgPath))
        return 2;
    if (!precheck_find_message_file(insint(IN_SYSTEM_HELP), cb.SysHelpPath,
                                    sizeof cb.SysHelpPath)) {
        cb.Options |= OPT_NOSYSHELP;
        return 2;
    }
    return 0;
}

/* One of the LEVEL_* results for the running system. */
USHORT check_service_level() {
    long lowest = strtol(insint(IN_LOWEST_LEVEL), nullptr, 10);
    if (cb.GlobalInfo == nullptr)
        return LEVEL_UNKNOWN;
    UCHAR major = cb.GlobalInfo->uchMajorVersion;
    UCHAR minor = cb.GlobalInfo->uchMinorVersion;
    if (major > 20 || (major == 20 && minor != 0))
        return LEVEL_NOT_EXAMINED;

    if (DosSearchPath(SEARCH_ENVIRONMENT | SEARCH_IGNORENETERRS, insint(IN_DPATH), "SYSLEVEL.OS2",
                      (PBYTE)cb.Buf[0], BUF_SIZE) != NO_ERROR) {
        char boot = precheck_boot_letter();
        if (boot == 0)
            return LEVEL_UNKNOWN;
        snprintf(cb.Buf[0], BUF_SIZE, "%c:\\OS2\\INSTALL\\SYSLEVEL.OS2", boot);
        FILEFINDBUF found;
        HDIR dir = HDIR_CREATE;
        USHORT count = 1;
        USHORT rc = DosFindFirst(cb.Buf[0], &dir, FILE_NORMAL, &found, sizeof found, &count, 0);
        if (rc != NO_ERROR)
            return LEVEL_UNKNOWN;
        DosFindClose(dir);
        if (count == 0)
            return LEVEL_UNKNOWN;
    }

    HFILE file = 0;
    USHORT action = 0;
    if (DosOpen(cb.Buf[0], &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0) != NO_ERROR)
        return LEVEL_UNKNOWN;
    BYTE head[SYSLEVEL_READ];
    USHORT got = 0;
    USHORT rc = DosRead(file, head, sizeof head, &got);
    if (DosClose(file) != NO_ERROR || rc != NO_ERROR)
        return LEVEL_UNKNOWN;
    /* A file too short to hold the level digits cannot tell the level. */
    if (got < SYSLEVEL_OFFSET + SYSLEVEL_DIGITS ||
        memcmp(head, syslevel_header, sizeof syslevel_header) != 0)
        return LEVEL_UNKNOWN;

    char digits[SYSLEVEL_DIGITS + 1];
    memcpy(digits, head + SYSLEVEL_OFFSET, SYSLEVEL_DIGITS);
    digits[SYSLEVEL_DIGITS] = '\0';
    long level = strtol(digits, nullptr, 10);
    return lowest > level ? LEVEL_TOO_LOW : LEVEL_SUFFICIENT;
}

/* Tells the user when the service level is unknown or too low. */
void warn_service_level() {
    USHORT level = check_service_level();
    if (level != LEVEL_UNKNOWN && level != LEVEL_TOO_LOW)
        return;
    expand_product_text(cb.Buf[4], BUF_SIZE, instext(level == LEVEL_UNKNOWN ? 235 : 236));
    message_box(cb.Buf[4], BOX_INFORMATION, WAIT_ENTER);
}
