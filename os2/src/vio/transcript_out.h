/*
 * Writing the screen transcript ($OS2_SCREENS). It may be a file or a
 * stream (/dev/stderr, a pipe): opening never waits for a reader, and a
 * transcript that cannot take what is written ends the run.
 */
#pragma once

#include <string>

/*
 * Appends text to the transcript at path, whole. A regular file is opened
 * for each piece (a killed run keeps what it wrote); a stream is opened
 * once and kept, so that its reader sees one stream. A FIFO that nobody
 * reads, or a write that fails (a full disk, /dev/full, a reader that
 * left), ends the process with one line on standard error and exit code 1.
 */
void transcript_append(const std::string& path, const std::string& text);
