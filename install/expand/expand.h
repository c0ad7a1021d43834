/*
 * The expander of the distribution set's compressed files: reads the code
 * stream of a stored file (from its second byte on) and writes the
 * expanded bytes to the target file.
 */
#pragma once

#include "os2.h"

/*
 * Expands the stored file open on `source_handle` (positioned by the
 * expander itself to offset 1) into `target_handle` at its current
 * position. Returns 0; 13 for a stream that is not a valid code stream;
 * 112 when the target took fewer bytes than written (disk full); otherwise
 * the OS/2 code of the failing call (positioning, memory, reading,
 * writing). *write_failed, when given, says whether the failure was the
 * target's (a write), so that it can be reported naming the right file.
 * Closes neither handle. Not reentrant: one call at a time.
 */
USHORT expand(HFILE source_handle, HFILE target_handle, bool* write_failed = nullptr);
