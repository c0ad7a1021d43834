/*
 * The line reader and writer of the system files (CONFIG.SYS, STARTUP.CMD)
 * and the line table they fill. A line ends at CR LF, at a lone CR or at
 * LF; a last line without a line end is a line too. Ctrl-Z bytes are
 * dropped wherever they are (an end mark, the padding of a last block, or
 * one left in front of lines added later); the text after one stays.
 * Lines are written back with CR LF, their text unchanged.
 */
#pragma once

#include "os2.h"
#include "state.h"

/* Limits of the table: far above any system file, and within a segment each. */
enum : USHORT {
    LINE_MAX_CHARS = 65000, /* characters of one line */
    LINES_MAX = 8000,       /* lines of one table */
    LINE_PAGES_MAX = 2048,  /* text pages of one table */
    LINE_PAGE_BYTES = 65535,
};

/* read_line results beside 0 (the system's numbers for them) */
enum : USHORT {
    LINE_END_OF_FILE = 232, /* the file ends before a line starts */
    LINE_TOO_LONG = 115,    /* the line has more characters than the caller takes */
};

/*
 * Reads the next line of handle into buffer (room for *length + 1 bytes).
 * In: *length = the most characters accepted; out: the characters read.
 * Returns 0, LINE_END_OF_FILE at the end of the file with no line, or
 * LINE_TOO_LONG when the line is longer. Read errors go
 * to the error report (retry or end), naming name.
 */
USHORT read_line(char* buffer, USHORT* length, HFILE handle, const char* name);

/*
 * Writes length characters of text and CR LF. Returns 0, the system's
 * code, or ERROR_DISK_FULL (112) when fewer bytes were written.
 */
USHORT write_line(const char* text, USHORT length, HFILE handle, const char* name);

/* Appends a copy of text (length bytes) to the table. Returns 0 or ERROR_NOT_ENOUGH_MEMORY. */
USHORT lines_append(LineTable* table, const char* text, USHORT length);

/* Replaces line index of the table by a copy of the NUL-terminated text. */
USHORT lines_replace(LineTable* table, USHORT index, const char* text);

/* Releases every block of the table and empties it. */
void lines_free(LineTable* table);

/*
 * Reads the whole file at path (open if it exists, read-only, deny none;
 * retried through the error report) into an empty table. Returns 0,
 * LINE_TOO_LONG for a line over LINE_MAX_CHARS or
 * ERROR_NOT_ENOUGH_MEMORY when the table is full; the table is then freed.
 */
USHORT read_lines(const char* path, LineTable* table);

/* Writes count lines of plain texts, then the table's lines. Returns 0 or write_line's code. */
USHORT write_lines(HFILE handle, const char* const* head, USHORT count, const LineTable* table,
                   const char* name);

/* Closes handle, retrying through the error report naming name. */
void close_retry(HFILE handle, const char* name);
