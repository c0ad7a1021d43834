/*
 * Copying one disk of the set (copy_disk, copy.h): the directory search
 * over the disk's normal files, the selection rules of the install type,
 * the routing of graphics server files into their subdirectories, and the
 * copy of a stored file whose first byte replaces the "!" of its name and
 * whose rest the expander turns into the installed file. The open files
 * sit in the copy slots of cb, and the installed file is written under the
 * copy's temporary name (copy.h), so every failure leaves no target behind
 * and a run ended in the middle leaves none under the installed name.
 */
#include "copy.h"
#include "templates.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "expand/expand.h"
#include "insttype.h"
#include "report.h"
#include "screen/boxes.h"
#include "screen/catalogue.h"
#include "state.h"

namespace {

/* Room for any path built here: a longer one than OS/2 takes fails in DosOpen (206). */
enum { DISK_PATH_SIZE = 1024 };

/* True when name equals first + second, ignoring ASCII case. */
bool disk_name_is(const char* name, const char* first, const char* second = "") {
    char want[DISK_PATH_SIZE];
    snprintf(want, sizeof want, "%s%s", first, second);
    return strcasecmp(name, want) == 0;
}

/* Standard installations (11 is never assigned, but the rule names it). */
bool disk_standard_type(USHORT type) {
    return type == INST_SHEET || type == INST_GRAPHICS_BESIDE_SHEET ||
           type == INST_SHEET_BESIDE_GRAPHICS || type == 11 || type == INST_GRAPHICS;
}

/*
 * The selection rules in their order: false for a file the install type
 * leaves out. Sets cb.CopyEas for a file that gets past the first rule.
 */
bool disk_selected(const char* name, bool keep_settings) {
    if (keep_settings && disk_name_is(name, insint(IN_KRYX), insint(IN_SET)))
        return false;
    cb.CopyEas = disk_name_is(name, insint(IN_KRYX), insint(IN_EXE)) ||
                         disk_name_is(name, insint(IN_VTL), insint(IN_EXE))
                     ? 1
                     : 0;
    if (disk_standard_type(cb.InstallType) &&
        (disk_name_is(name, "COUNT", insint(IN_EXE)) || disk_name_is(name, "COUNT.ICO") ||
         disk_name_is(name, "COUNT.RI")))
        return false;
    if (is_server_code(cb.InstallType) && (disk_name_is(name, insint(IN_KRYX_COMPRESSED)) ||
                                           disk_name_is(name, insint(IN_VTL_COMPRESSED))))
        return false;
    return true;
}

/* The directory a file goes to: for graphics servers by its stored extension. */
void disk_target_dir(const char* name, const char* target, char* out, size_t size) {
    const char* sub = nullptr;
    const char* ext = strchr(name, '.');
    if ((cb.InstallType == INST_GRAPHICS_SERVER_BESIDE_SHEET ||
         cb.InstallType == INST_GRAPHICS_SERVER) &&
        ext != nullptr) {
        if (disk_name_is(ext, ".PAL") || disk_name_is(ext, ".P!L"))
            sub = insint(IN_PALETTES);
        else if (disk_name_is(ext, ".MAS") || disk_name_is(ext, ".M!S"))
            sub = insint(IN_MASTERS);
        else if (disk_name_is(ext, ".SYM") || disk_name_is(ext, ".S!M"))
            sub = insint(IN_SYMBOLS);
    }
    if (sub != nullptr)
        snprintf(out, size, "%s%s\\", target, sub);
    else
        snprintf(out, size, "%s", target);
}

/* True when KRYX.SET is in target; false with *rc set when the search failed otherwise. */
bool disk_settings_present(const char* target, USHORT* rc) {
    char path[DISK_PATH_SIZE];
    snprintf(path, sizeof path, "%s%s%s", target, insint(IN_KRYX), insint(IN_SET));
    FILEFINDBUF found;
    HDIR dir = HDIR_CREATE;
    USHORT count = 1;
    *rc = DosFindFirst(path, &dir, FILE_NORMAL, &found, sizeof found, &count, 0);
    if (*rc == NO_ERROR) {
        DosFindClose(dir);
        return true;
    }
    if (*rc == ERROR_FILE_NOT_FOUND || *rc == ERROR_NO_MORE_FILES)
        *rc = NO_ERROR;
    return false;
}

/*
 * The installed name: stored with its first "!" replaced by first. False
 * when the byte could not stand in a file name or would make the name "."
 * or "..": the disk's content must not steer where a file goes.
 */
bool stored_installed_name(const char* stored, UCHAR first, char* out, size_t size) {
    if (first < 0x20 || first == 0x7F || strchr("\\/:*?\"<>|", first) != nullptr)
        return false;
    snprintf(out, size, "%s", stored);
    char* mark = strchr(out, '!');
    if (mark != nullptr)
        *mark = (char)first;
    return strcmp(out, ".") != 0 && strcmp(out, "..") != 0;
}

/* Opens the stored file into the source slot, asking to retry; returns its first byte's count. */
USHORT stored_open(const char* path, const char* stored, FILESTATUS* status, UCHAR* first) {
    HFILE handle = 0;
    USHORT action = 0, rc;
    while ((rc = DosOpen(path, &handle, &action, 0, FILE_NORMAL, FILE_OPEN,
                         OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, 0)) != NO_ERROR)
        report_error(rc, path, REPORT_ASK);
    cb.CopySrcHandle = handle;
    cb.CopySrcOpen = 1;
    snprintf(cb.CopySrcName, sizeof cb.CopySrcName, "%.*s", (int)sizeof cb.CopySrcName - 1, path);
    while ((rc = DosQFileInfo(handle, FIL_STANDARD, status, sizeof *status)) != NO_ERROR)
        report_error(rc, path, REPORT_ASK);
    USHORT got = 0;
    while ((rc = DosRead(handle, first, 1, &got)) != NO_ERROR)
        report_error(rc, stored, REPORT_ASK);
    return got;
}

/* Opens the temporary of the installed file path into the target slot, asking to retry. */
void stored_create(const char* temp, const char* path) {
    HFILE handle = 0;
    USHORT action = 0, rc;
    while ((rc = DosOpen(temp, &handle, &action, 0, FILE_NORMAL, FILE_CREATE | FILE_TRUNCATE,
                         OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE, 0)) != NO_ERROR)
        report_error(rc, path, REPORT_ASK);
    cb.CopyDstHandle = handle;
    cb.CopyDstOpen = 1;
    snprintf(cb.CopyDstName, sizeof cb.CopyDstName, "%s", temp);
}

/* A stored file that is not valid data: nothing is made of it, and the run ends. */
[[noreturn]] void stored_invalid(const char* path) {
    abort_copy(ABORT_BOTH);
    char text[BUF_SIZE];
    format_text(text, sizeof text, "%s ~l~w%s~n", inserror(ER_NONRECOVERABLE), path);
    message_box(text, BOX_ERROR, WAIT_QUIT);
    end_install();
}

/*
 * A failed expansion: the code shown naming shown (the file whose call
 * failed), both files closed and the temporary removed, then the retry
 * question for the stored file src; returns only when the user retries.
 */
void stored_retry(USHORT rc, const char* shown, const char* src) {
    report_error(rc, shown, REPORT_ONLY);
    USHORT result = copy_failure_kind(rc);
    abort_copy(ABORT_BOTH);
    copy_ask_retry(result, src);
}

/* Expands the stored file name of source into dir under its installed name. */
void copy_stored(const char* source, const char* dir, const FILEFINDBUF* entry) {
    char src[DISK_PATH_SIZE], dst[DISK_PATH_SIZE], name[CCHMAXPATHCOMP];
    char temp[sizeof cb.CopyDstName];
    copy_path_join(src, sizeof src, source, entry->achName);
    for (;;) {
        FILESTATUS status;
        UCHAR first = 0;
        if (stored_open(src, entry->achName, &status, &first) != 1 ||
            !stored_installed_name(entry->achName, first, name, sizeof name))
            stored_invalid(src);
        copy_path_join(dst, sizeof dst, dir, name);
        /* A "!" standing for itself: the file is already what it would become. */
        if (copy_same_file(src, dst)) {
            abort_copy(ABORT_SOURCE);
            return;
        }
        /* A temporary name the slot cannot hold: the path is too long for OS/2 anyway. */
        if (!copy_temp_path(temp, sizeof temp, dst)) {
            stored_retry(ERROR_FILENAME_EXCED_RANGE, dst, src);
            continue;
        }
        stored_create(temp, dst);
        show_copying_line(name);

        bool write_failed = false;
        USHORT rc = expand(cb.CopySrcHandle, cb.CopyDstHandle, &write_failed);
        if (rc != NO_ERROR) {
            stored_retry(rc, write_failed || rc == ERROR_DISK_FULL ? dst : src, src);
            continue;
        }
        if (cb.CopyEas == 1) {
            rc = copy_extended_attributes(cb.CopyDstHandle, cb.CopySrcHandle);
            if (rc != NO_ERROR) {
                error_box(rc);
                abort_copy(ABORT_BOTH);
                end_install();
            }
        }
        /* As for a plain file (copy_file): a failed close or date is a failed copy, retried. */
        if ((rc = DosClose(cb.CopySrcHandle)) != NO_ERROR) {
            stored_retry(rc, src, src);
            continue;
        }
        cb.CopySrcOpen = 0;
        if ((rc = DosSetFileInfo(cb.CopyDstHandle, FIL_STANDARD, &status, sizeof status)) !=
            NO_ERROR) {
            stored_retry(rc, dst, src);
            continue;
        }
        /* A close that fails may have lost the last bytes: such a file never takes the name. */
        rc = DosClose(cb.CopyDstHandle);
        if (rc != NO_ERROR) {
            stored_retry(rc, dst, src);
            continue;
        }
        cb.CopyDstOpen = 0;
        /* Only now, complete and dated, does the file take its installed name. */
        rc = copy_commit(temp, dst);
        abort_copy(ABORT_BOTH); /* only empties the slots now */
        if (rc != NO_ERROR) {
            stored_retry(rc, dst, src);
            continue;
        }
        note_installed_file(name);
        return;
    }
}

/* Copies a plain file of source into dir under its own name. */
void copy_plain(const char* source, const char* dir, const FILEFINDBUF* entry) {
    char src[DISK_PATH_SIZE], dst[DISK_PATH_SIZE];
    copy_path_join(src, sizeof src, source, entry->achName);
    copy_path_join(dst, sizeof dst, dir, entry->achName);
    copy_file_retrying(src, dst, entry, 1);
    note_installed_file(entry->achName);
}

} // namespace

/* The next entry of a search; false at its end or after a failure (shown, *failed = 1). */
bool copy_find_next(HDIR dir, FILEFINDBUF* entry, USHORT* failed) {
    USHORT count = 1;
    USHORT rc = DosFindNext(dir, entry, sizeof *entry, &count);
    if (rc == NO_ERROR)
        return count > 0;
    if (rc != ERROR_FILE_NOT_FOUND && rc != ERROR_NO_MORE_FILES) {
        error_box(rc);
        *failed = 1;
    }
    return false;
}

/* Copies every selected normal file of the disk's directory source into target. */
USHORT copy_disk(const char* source, const char* target) {
    USHORT rc = NO_ERROR;
    bool keep_settings = disk_settings_present(target, &rc);
    if (rc != NO_ERROR) {
        error_box(rc);
        return 1;
    }

    char pattern[DISK_PATH_SIZE];
    snprintf(pattern, sizeof pattern, "%s*.*", source);
    FILEFINDBUF entry;
    HDIR dir = HDIR_SYSTEM;
    USHORT count = 1;
    rc = DosFindFirst(pattern, &dir, FILE_NORMAL, &entry, sizeof entry, &count, 0);
    if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_NO_MORE_FILES)
        return 0;
    if (rc != NO_ERROR) {
        error_box(rc);
        return 1;
    }

    USHORT failed = 0;
    do {
        if (disk_selected(entry.achName, keep_settings)) {
            char to[DISK_PATH_SIZE];
            disk_target_dir(entry.achName, target, to, sizeof to);
            if (strchr(entry.achName, '!') != nullptr)
                copy_stored(source, to, &entry);
            else
                copy_plain(source, to, &entry);
        }
        /* A failed search leaves the rest of the disk uncopied: the transfer has failed. */
    } while (copy_find_next(dir, &entry, &failed));
    rc = DosFindClose(dir);
    if (rc != NO_ERROR) {
        error_box(rc);
        return 1;
    }
    return failed;
}
