/*
 * Copying one file: the plain copy used by the transfer loop, the node
 * personal files, the templates and the country driver. The open files of
 * a copy sit in the slots cb.CopySrc* and cb.CopyDst* so that a failure at
 * any point can close them and remove a half-written target (abort_copy).
 * cb.CopyEas says whether the copy carries the source's extended
 * attributes over (only the two product program files get them).
 */
#pragma once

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
 * INSERROR 1 and ends the run. Returns only after the file was copied.
 */
void copy_file_retrying(const char* source, const char* target, const FILEFINDBUF* entry,
                        USHORT show);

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

/* True when both names resolve to the same file (another spelling of one path). */
bool copy_same_file(const char* source, const char* target);
