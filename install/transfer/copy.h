/*
 * Copying one file: the plain copy used by the transfer loop, the node
 * personal files, the templates and the country driver. The open files of
 * a copy sit in the slots cb.CopySrc* and cb.CopyDst* so that a failure at
 * any point can close them and remove a half-written target (abort_copy).
 * cb.CopyEas says whether the copy carries the source's extended
 * attributes over (only the two product program files get them).
 *
 * No copy ever stands under its final name before it is whole: every
 * file is written under the temporary name COPY_TEMP_NAME in its target
 * directory (the target slot names that file) and takes its own name only
 * once it is complete, closed and dated. An older file of that name is
 * deleted first (DosMove replaces no name). A run ended in the middle
 * leaves at most that temporary, which no rule takes for a file; the next
 * copy into the directory writes over it.
 */
#pragma once

#include <cstddef>

#include "os2.h"

/* copy_file results */
enum : USHORT {
    COPY_DONE = 0,  /* copied */
    COPY_RETRY = 1, /* failed; a retry may succeed */
    COPY_FINAL = 2, /* failed for good */
};

/* abort_copy kinds */
enum : USHORT {
    ABORT_BOTH = 1,   /* close the source; close and remove the target */
    ABORT_SOURCE = 2, /* close the source */
    ABORT_TARGET = 3, /* close and remove the target */
};

/*
 * The temporary name of a copy in its target directory, and the one used
 * for a target that is itself named so (a disk's content must not make a
 * copy delete its own temporary).
 */
#define COPY_TEMP_NAME "VORLACPY.$$$"
#define COPY_TEMP_OTHER "VORLACPZ.$$$"

/* The piece in which plain files are read and written. */
enum : USHORT { COPY_PIECE = 64000 };

/*
 * Copies source to target (full file names); entry is the source's
 * directory entry (its size, dates and times), show 1 writes the "Copying
 * file" line first. 0 copied; 1 failed, a retry may succeed; 2 failed for good.
 * A target that is the source itself under another spelling is left alone
 * and counts as copied.
 */
USHORT copy_file(const char* source, const char* target, const FILEFINDBUF* entry, USHORT show);

/*
 * copy_file with the callers' retry rule: a retryable failure asks with
 * INSERROR 0 (Enter tries again, F3 ends the run), a final one shows
 * INSERROR 1 and ends the run. A retry takes the source's directory entry
 * again, so a file that changed size since entry was taken is copied
 * whole as it is now. Returns only after the file was copied.
 */
void copy_file_retrying(const char* source, const char* target, const FILEFINDBUF* entry,
                        USHORT show);

/*
 * The callers' answer to a failed copy (result COPY_RETRY or COPY_FINAL)
 * of the file source: true when the user chose to retry at INSERROR 0;
 * otherwise the run ends (F3 there, or INSERROR 1 for a final failure).
 */
bool copy_ask_retry(USHORT result, const char* source);

/*
 * Copies one disk of the set: every normal file of the directory source
 * (ending with a backslash) that the selection rules of the install type
 * keep, into target (ending with a backslash) or its routed subdirectory;
 * stored files with "!" in their names are expanded under their installed
 * names. 0; 1 when the directory search failed (shown). A failing file is
 * retried or ends the run.
 */
USHORT copy_disk(const char* source, const char* target);

/*
 * The next entry of a directory search into entry: true when there is one;
 * false at the end of the search, or after a failure, which is shown and
 * sets *failed to 1.
 */
bool copy_find_next(HDIR dir, FILEFINDBUF* entry, USHORT* failed);

/*
 * Closes and removes what the copy slots hold (kind ABORT_*); message, when
 * not null, is shown first in an error box.
 */
void abort_copy(USHORT kind, const char* message = nullptr);

/*
 * Copies every extended attribute of the file open on source_handle to
 * the file open on target_handle. 0, or the failing call's code (0xFFFF
 * for an attribute that came back without a value).
 */
USHORT copy_extended_attributes(HFILE target_handle, HFILE source_handle);

/* 1 when a failure with this code may go away on a retry, else 2 (copy_file results). */
USHORT copy_failure_kind(USHORT code);

/* Writes the "Copying file NAME" line under the transfer texts. */
void show_copying_line(const char* name);

/*
 * dir + name into out of size bytes. The callers size out for any path
 * they can build; one that does not fit ends the run through the
 * assertion exit.
 */
void copy_path_join(char* out, size_t size, const char* dir, const char* name);

/*
 * The temporary file a copy to target (a full file name) is written under:
 * target's directory + COPY_TEMP_NAME. False when it does not fit size.
 */
bool copy_temp_path(char* out, size_t size, const char* target);

/*
 * Gives the closed, complete temporary file temp the name target: an
 * older target is deleted first, then temp is moved. 0; else the failing
 * call's code, and temp is removed (the older target may be gone).
 */
USHORT copy_commit(const char* temp, const char* target);

/* True when both names resolve to the same file (another spelling of one path). */
bool copy_same_file(const char* source, const char* target);
