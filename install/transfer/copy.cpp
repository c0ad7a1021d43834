/*
 * The plain copy of one file (copy.h): source and the target's temporary
 * open in the copy slots of cb, the bytes moved in pieces of at most
 * COPY_PIECE through one buffer per file, the dates and times set from
 * the source's directory entry, then the temporary given the target's
 * name. Every failure is cleaned up by abort_copy, and every message names
 * the source or the target itself, never the temporary.
 */
#include "copy.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "memory.h"
#include "report.h"
#include "screen/boxes.h"
#include "screen/catalogue.h"
#include "screen/frame.h"
#include "state.h"

namespace {

/* Empties the source slot. */
void copy_clear_source() {
    cb.CopySrcHandle = 0;
    cb.CopySrcOpen = 0;
    cb.CopySrcName[0] = '\0';
}

/* Empties the target slot. */
void copy_clear_target() {
    cb.CopyDstHandle = 0;
    cb.CopyDstOpen = 0;
    cb.CopyDstName[0] = '\0';
}

/* Closes a slot's file, asking to retry while the close fails. */
void copy_close_slot(HFILE handle, const char* name) {
    USHORT rc;
    while ((rc = DosClose(handle)) != NO_ERROR)
        report_error(rc, name, REPORT_ASK);
}

/* Closes and removes the target slot's file; a file already gone counts as removed. */
void copy_remove_target() {
    copy_close_slot(cb.CopyDstHandle, cb.CopyDstName);
    cb.CopyDstOpen = 0;
    USHORT rc;
    while ((rc = DosDelete(cb.CopyDstName, 0)) != NO_ERROR && rc != ERROR_FILE_NOT_FOUND)
        report_error(rc, cb.CopyDstName, REPORT_ASK);
}

/* Shows the message for code naming name (no retry question) and classifies it. */
USHORT copy_report(USHORT code, const char* name) {
    report_error(code, name, REPORT_ONLY);
    return copy_failure_kind(code);
}

/* A failure while both files are open: shown naming name, both closed, the temporary removed. */
USHORT copy_fail(USHORT code, const char* name) {
    report_error(code, name, REPORT_ONLY);
    abort_copy(ABORT_BOTH);
    return copy_failure_kind(code);
}

/* Moves size bytes from the source to the target slot through buf; target names the target. */
USHORT copy_bytes(ULONG size, BYTE* buf, const char* target) {
    ULONG remaining = size;
    while (remaining > 0) {
        USHORT n = remaining > COPY_PIECE ? (USHORT)COPY_PIECE : (USHORT)remaining;
        USHORT got = 0;
        USHORT rc = DosRead(cb.CopySrcHandle, buf, n, &got);
        if (rc != NO_ERROR)
            return copy_fail(rc, cb.CopySrcName);
        /* A file shorter than its entry says counts as a full disk, as OS/2 reports it. */
        if (got != n)
            return copy_fail(ERROR_DISK_FULL, cb.CopySrcName);
        USHORT put = 0;
        rc = DosWrite(cb.CopyDstHandle, buf, n, &put);
        if (rc != NO_ERROR)
            return copy_fail(rc, target);
        if (put != n)
            return copy_fail(ERROR_DISK_FULL, target);
        remaining -= n;
    }
    return COPY_DONE;
}

/* Closes both files, sets the temporary's dates and times from entry and gives it its name. */
USHORT copy_finish(const FILEFINDBUF* entry, const char* target) {
    USHORT rc = DosClose(cb.CopySrcHandle);
    if (rc != NO_ERROR)
        return copy_fail(rc, cb.CopySrcName);
    copy_clear_source();

    FILESTATUS status;
    memcpy(&status, entry, sizeof status);
    rc = DosSetFileInfo(cb.CopyDstHandle, FIL_STANDARD, &status, sizeof status);
    if (rc != NO_ERROR)
        return copy_fail(rc, target);

    rc = DosClose(cb.CopyDstHandle);
    if (rc != NO_ERROR)
        return copy_fail(rc, target);
    cb.CopyDstOpen = 0;
    rc = copy_commit(cb.CopyDstName, target);
    copy_clear_target();
    if (rc != NO_ERROR)
        return copy_report(rc, target);
    return COPY_DONE;
}

/* Opens source and the temporary temp of target into the slots; on failure nothing stays open. */
USHORT copy_open(const char* source, const char* temp, const char* target, ULONG size) {
    snprintf(cb.CopySrcName, sizeof cb.CopySrcName, "%s", source);
    HFILE handle = 0;
    USHORT action = 0;
    USHORT rc = DosOpen(source, &handle, &action, 0, FILE_NORMAL, FILE_OPEN,
                        OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0);
    if (rc != NO_ERROR) {
        copy_clear_source();
        return copy_report(rc, source);
    }
    cb.CopySrcHandle = handle;
    cb.CopySrcOpen = 1;

    snprintf(cb.CopyDstName, sizeof cb.CopyDstName, "%s", temp);
    rc = DosOpen(temp, &handle, &action, size, FILE_NORMAL, FILE_CREATE | FILE_TRUNCATE,
                 OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, 0);
    if (rc != NO_ERROR) {
        DosClose(cb.CopySrcHandle);
        copy_clear_source();
        copy_clear_target();
        return copy_report(rc, target);
    }
    cb.CopyDstHandle = handle;
    cb.CopyDstOpen = 1;
    return COPY_DONE;
}

} // namespace

/* 1 for the actions after which trying again can help, else 2. */
USHORT copy_failure_kind(USHORT code) {
    USHORT cls = 0, action = 0, locus = 0;
    DosErrClass(code, &cls, &action, &locus);
    if (action == ERRACT_RETRY || action == ERRACT_DLYRET || action == ERRACT_USER ||
        action == ERRACT_INTRET)
        return COPY_RETRY;
    return COPY_FINAL;
}

/* Writes the "Copying file NAME" line under the transfer texts. */
void show_copying_line(const char* name) {
    USHORT row = (USHORT)(cb.BodyRow + 10);
    screen_fill(' ', cb.Attr[ATTR_SCREEN], 56, row, 19);
    char text[BUF_SIZE];
    format_text(text, sizeof text, instext(TX_COPYING_FILE), name);
    draw_text(text, 16, row, 58, 1, cb.Attr[ATTR_SCREEN]);
}

/* dir + name into out; a path that does not fit is a broken expectation. */
void copy_path_join(char* out, size_t size, const char* dir, const char* name) {
    size_t a = strlen(dir), b = strlen(name);
    INSTALL_ASSERT(a + b < size, a + b);
    memcpy(out, dir, a);
    memcpy(out + a, name, b + 1);
}

/* target's directory + the temporary name; false when it does not fit. */
bool copy_temp_path(char* out, size_t size, const char* target) {
    const char* name = target;
    for (const char* p = target; *p != '\0'; p++)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    const char* temp = strcasecmp(name, COPY_TEMP_NAME) == 0 ? COPY_TEMP_OTHER : COPY_TEMP_NAME;
    int n = snprintf(out, size, "%.*s%s", (int)(name - target), target, temp);
    return n >= 0 && (size_t)n < size;
}

/* Deletes an older target, then moves temp to its name; temp is removed when that fails. */
USHORT copy_commit(const char* temp, const char* target) {
    USHORT rc = DosDelete(target, 0);
    if (rc == NO_ERROR || rc == ERROR_FILE_NOT_FOUND)
        rc = DosMove(temp, target, 0);
    if (rc != NO_ERROR)
        DosDelete(temp, 0);
    return rc;
}

/* True when both names resolve to the same fully qualified name. */
bool copy_same_file(const char* source, const char* target) {
    char a[CCHMAXPATH], b[CCHMAXPATH];
    if (DosQPathInfo(source, FIL_QUERYFULLNAME, a, sizeof a, 0) != NO_ERROR ||
        DosQPathInfo(target, FIL_QUERYFULLNAME, b, sizeof b, 0) != NO_ERROR)
        return false;
    return strcasecmp(a, b) == 0;
}

/* Copies source to target with its dates and times (and its attributes when cb.CopyEas). */
USHORT copy_file(const char* source, const char* target, const FILEFINDBUF* entry, USHORT show) {
    if (show == 1)
        show_copying_line(entry->achName);
    /* A name the slots cannot hold whole would have the wrong file removed on failure. */
    char temp[sizeof cb.CopyDstName];
    if (strlen(source) >= sizeof cb.CopySrcName)
        return copy_report(ERROR_FILENAME_EXCED_RANGE, source);
    if (!copy_temp_path(temp, sizeof temp, target))
        return copy_report(ERROR_FILENAME_EXCED_RANGE, target);
    /* Replacing the target would remove the source. */
    if (copy_same_file(source, target))
        return COPY_DONE;

    USHORT ret = copy_open(source, temp, target, entry->cbFile);
    if (ret != COPY_DONE)
        return ret;

    ULONG size = entry->cbFile;
    USHORT rc = 0;
    unsigned room = size == 0 ? 1u : size <= COPY_PIECE ? (unsigned)size : (unsigned)COPY_PIECE;
    BYTE* buf = (BYTE*)allocate(&rc, room);
    if (buf == nullptr) {
        abort_copy(ABORT_BOTH);
        return COPY_FINAL;
    }
    ret = copy_bytes(size, buf, target);
    if (ret == COPY_DONE && cb.CopyEas == 1) {
        rc = copy_extended_attributes(cb.CopyDstHandle, cb.CopySrcHandle);
        if (rc != NO_ERROR) {
            error_box(rc);
            abort_copy(ABORT_BOTH);
            release(&buf);
            end_install();
        }
    }
    if (ret == COPY_DONE)
        ret = copy_finish(entry, target);
    release(&buf);
    return ret;
}

/* The callers' answer to a failed copy: true to retry; ends the run otherwise. */
bool copy_ask_retry(USHORT result, const char* source) {
    if (result == COPY_RETRY) {
        char text[BUF_SIZE];
        format_text(text, sizeof text, inserror(ER_CANNOT_COPY_FILE), source);
        if (message_box(text, BOX_ERROR, WAIT_QUIT_RETRY) == 0)
            return true;
    } else {
        message_box(inserror(ER_NONRECOVERABLE), BOX_ERROR, WAIT_QUIT);
    }
    end_install();
}

namespace {

/* The source's directory entry as it is now into entry; unchanged when it cannot be had. */
void copy_entry_again(const char* source, FILEFINDBUF* entry) {
    FILEFINDBUF now;
    HDIR dir = HDIR_CREATE;
    USHORT count = 1;
    if (DosFindFirst(source, &dir, FILE_NORMAL, &now, sizeof now, &count, 0) != NO_ERROR)
        return;
    DosFindClose(dir);
    if (count == 1)
        *entry = now;
}

} // namespace

/* Copies with the retry rule: Enter at INSERROR 0 retries, F3 or a final failure ends the run. */
void copy_file_retrying(const char* source, const char* target, const FILEFINDBUF* entry,
                        USHORT show) {
    FILEFINDBUF current = *entry;
    USHORT ret;
    while ((ret = copy_file(source, target, &current, show)) != COPY_DONE) {
        copy_ask_retry(ret, source);
        /* The size taken when the source was listed may no longer be the file's. */
        copy_entry_again(source, &current);
    }
}

/* Closes and removes what the copy slots hold. */
void abort_copy(USHORT kind, const char* message) {
    if (message != nullptr)
        message_box(message, BOX_ERROR, WAIT_ENTER);
    if (kind == ABORT_BOTH || kind == ABORT_SOURCE) {
        if (cb.CopySrcOpen == 1)
            copy_close_slot(cb.CopySrcHandle, cb.CopySrcName);
        copy_clear_source();
    }
    if (kind == ABORT_BOTH || kind == ABORT_TARGET) {
        if (cb.CopyDstOpen == 1)
            copy_remove_target();
        copy_clear_target();
    }
}
