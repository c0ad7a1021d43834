/*
 * The line reader and writer and the line table (lines.h). read_line
 * takes one character at a time, so the file pointer is always right
 * after the line it returned; read_lines, which reads the whole file,
 * takes it in pieces and splits the lines by the same rules.
 */
#include "lines.h"

#include <cstring>

#include "memory.h"
#include "report.h"

namespace {

/* Reads one byte; returns 1, or 0 at the end of the file. Errors are retried. */
USHORT read_byte(HFILE handle, UCHAR* c, const char* name) {
    USHORT got = 0;
    USHORT rc;
    // The loop ends only on success, so callers never see a read code. A successful read of 0
    // bytes is the end of the file, and that count is the return value.
    while ((rc = DosRead(handle, c, 1, &got)) != NO_ERROR)
        report_error(rc, name, REPORT_ASK);
    return got;
}

/* Moves the file pointer back over the byte just read. */
void step_back(HFILE handle, const char* name) {
    ULONG at = 0;
    USHORT rc;
    // The move is relative, so this may only follow a read that delivered a byte.
    while ((rc = DosChgFilePtr(handle, -1, FILE_CURRENT, &at)) != NO_ERROR)
        report_error(rc, name, REPORT_ASK);
}

enum : USHORT { LINE_READ_PIECE = 4096 };

/* Where the line splitter takes its bytes: the file itself, a byte per
 * read, or pieces of it read ahead when the whole file is read anyway. */
struct LineSource {
    LineSource(HFILE handle, const char* name, bool buffered)
        : Handle(handle), Name(name), Buffered(buffered) {}
    HFILE Handle;
    const char* Name;
    bool Buffered;
    USHORT Have = 0;
    USHORT At = 0;
    UCHAR Piece[LINE_READ_PIECE];
};

/* The next byte into *c; false at the end of the file. Errors are retried. */
bool source_get(LineSource* src, UCHAR* c) {
    if (!src->Buffered)
        return read_byte(src->Handle, c, src->Name) != 0;
    if (src->At == src->Have) {
        USHORT got = 0;
        USHORT rc;
        while ((rc = DosRead(src->Handle, src->Piece, LINE_READ_PIECE, &got)) != NO_ERROR)
            report_error(rc, src->Name, REPORT_ASK);
        src->Have = got;
        src->At = 0;
        if (got == 0)
            return false;
    }
    *c = src->Piece[src->At++];
    return true;
}

/* Gives back the byte source_get just returned. */
void source_unget(LineSource* src) {
    if (!src->Buffered)
        step_back(src->Handle, src->Name);
    else
        src->At--;
}

/* One line from src, as read_line says. */
USHORT line_from(LineSource* src, char* buffer, USHORT* length) {
    USHORT limit = *length;
    USHORT n = 0;
    bool started = false;
    *length = 0;
    buffer[0] = '\0';
    for (;;) {
        UCHAR c = 0;
        if (!source_get(src, &c))
            break;
        if (c == 26)
            continue; /* Ctrl-Z is an end mark or padding, never text */
        if (c == '\r') {
            UCHAR next = 0;
            if (source_get(src, &next) && next != '\n')
                source_unget(src);
            started = true;
            break;
        } else if (c == '\n') {
            started = true;
            break;
        }
        started = true;
        if (n >= limit) {
            buffer[n] = '\0';
            *length = n;
            return LINE_TOO_LONG;
        }
        buffer[n++] = (char)c;
    }
    buffer[n] = '\0';
    *length = n;
    return started ? (USHORT)NO_ERROR : (USHORT)LINE_END_OF_FILE;
}

/* Writes n bytes; returns 0, the system's code or ERROR_DISK_FULL for a short write. */
USHORT write_bytes(HFILE handle, const char* bytes, USHORT n) {
    USHORT done = 0;
    USHORT rc = DosWrite(handle, bytes, n, &done);
    if (rc != NO_ERROR)
        return rc;
    // DosWrite can report success although the disk filled up partway, so the count is compared as
    // well.
    return done == n ? NO_ERROR : (USHORT)ERROR_DISK_FULL;
}

/* Room for length + 1 bytes in the table's pages, or null. */
char* lines_store(LineTable* table, USHORT length) {
    unsigned need = (unsigned)length + 1;
    // A line never spans two pages: if the rest of the current page is too small, it stays unused.
    // An 80-character line needs 81 bytes with its NUL. A new page is not measured again, so
    // length + 1 must not exceed LINE_PAGE_BYTES.
    if (table->PageCount == 0 || table->PageUsed + need > LINE_PAGE_BYTES) {
        if (table->PageCount >= LINE_PAGES_MAX)
            return nullptr;
        USHORT rc = 0;
        char* page = static_cast<char*>(allocate(&rc, LINE_PAGE_BYTES));
        if (page == nullptr)
            return nullptr;
        table->Pages[table->PageCount++] = page;
        table->PageUsed = 0;
    }
    char* at = table->Pages[table->PageCount - 1] + table->PageUsed;
    table->PageUsed = (USHORT)(table->PageUsed + need);
    return at;
}

/* Allocates the table's arrays on first use; false when there is no memory. */
bool lines_ready(LineTable* table) {
    // Text stands for all three arrays, because a partial allocation is undone below and leaves
    // Text null.
    if (table->Text != nullptr)
        return true;
    USHORT rc = 0;
    table->Text = static_cast<char**>(allocate(&rc, LINES_MAX * sizeof(char*)));
    table->Length = static_cast<USHORT*>(allocate(&rc, LINES_MAX * sizeof(USHORT)));
    table->Pages = static_cast<char**>(allocate(&rc, LINE_PAGES_MAX * sizeof(char*)));
    if (table->Text == nullptr || table->Length == nullptr || table->Pages == nullptr) {
        lines_free(table);
        return false;
    }
    return true;
}

/* A copy of length bytes of text in the table's pages, NUL-terminated; null without room. */
char* lines_copy(LineTable* table, const char* text, USHORT length) {
    char* at = lines_store(table, length);
    if (at == nullptr)
        return nullptr;
    memcpy(at, text, length);
    at[length] = '\0';
    return at;
}

} // namespace

USHORT read_line(char* buffer, USHORT* length, HFILE handle, const char* name) {
    LineSource src(handle, name, false);
    return line_from(&src, buffer, length);
}

USHORT write_line(const char* text, USHORT length, HFILE handle, const char* /*name*/) {
    char line[1000];
    // Up to 998 characters go out in one write together with CR LF; longer lines take two.
    if ((unsigned)length + 2 <= sizeof line) {
        memcpy(line, text, length);
        line[length] = '\r';
        line[length + 1] = '\n';
        return write_bytes(handle, line, (USHORT)(length + 2));
    }
    USHORT rc = write_bytes(handle, text, length);
    return rc != NO_ERROR ? rc : write_bytes(handle, "\r\n", 2);
}

USHORT lines_append(LineTable* table, const char* text, USHORT length) {
    if (!lines_ready(table) || table->Count >= LINES_MAX)
        return ERROR_NOT_ENOUGH_MEMORY;
    char* copy = lines_copy(table, text, length);
    if (copy == nullptr)
        return ERROR_NOT_ENOUGH_MEMORY;
    table->Text[table->Count] = copy;
    table->Length[table->Count] = length;
    // Count grows last, so a failed append leaves the existing lines as they were.
    table->Count++;
    return NO_ERROR;
}

// The new text always takes fresh page room, even when shorter; the old copy stays in its page
// until lines_free. text may therefore be a line of this same table.
USHORT lines_replace(LineTable* table, USHORT index, const char* text) {
    INSTALL_ASSERT(index < table->Count, index);
    size_t length = strlen(text);
    // Checked before the cast, which would otherwise cut a large length to 16 bits.
    if (length > LINE_MAX_CHARS)
        return ERROR_NOT_ENOUGH_MEMORY;
    char* copy = lines_copy(table, text, (USHORT)length);
    if (copy == nullptr)
        return ERROR_NOT_ENOUGH_MEMORY;
    table->Text[index] = copy;
    table->Length[index] = (USHORT)length;
    return NO_ERROR;
}

void lines_free(LineTable* table) {
    // The lines point into the pages and are not released singly. The final reset lets the table
    // be filled again.
    if (table->Pages != nullptr)
        for (USHORT i = 0; i < table->PageCount; i++)
            release(&table->Pages[i]);
    release(&table->Pages);
    release(&table->Text);
    release(&table->Length);
    *table = LineTable{};
}

USHORT read_lines(const char* path, LineTable* table) {
    HFILE handle = 0;
    USHORT action = 0;
    USHORT rc;
    while ((rc = DosOpen(path, &handle, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                         OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0)) != NO_ERROR)
        report_error(rc, path, REPORT_ASK);
    char* buffer = static_cast<char*>(allocate(&rc, LINE_MAX_CHARS + 1));
    USHORT result = buffer == nullptr ? (USHORT)ERROR_NOT_ENOUGH_MEMORY : (USHORT)NO_ERROR;
    LineSource src(handle, path, true);
    while (result == NO_ERROR) {
        USHORT length = LINE_MAX_CHARS;
        rc = line_from(&src, buffer, &length);
        if (rc == LINE_END_OF_FILE)
            break;
        result = rc != NO_ERROR ? rc : lines_append(table, buffer, length);
    }
    release(&buffer);
    close_retry(handle, path);
    if (result != NO_ERROR)
        lines_free(table);
    return result;
}

USHORT write_lines(HFILE handle, const char* const* head, USHORT count, const LineTable* table,
                   const char* name) {
    for (USHORT i = 0; i < count; i++) {
        USHORT rc = write_line(head[i], (USHORT)strlen(head[i]), handle, name);
        if (rc != NO_ERROR)
            return rc;
    }
    for (USHORT i = 0; i < table->Count; i++) {
        // The stored length is used, not strlen, so a line with a NUL byte inside is written back
        // whole.
        USHORT rc = write_line(table->Text[i], table->Length[i], handle, name);
        if (rc != NO_ERROR)
            return rc;
    }
    return NO_ERROR;
}

void close_retry(HFILE handle, const char* name) {
    USHORT rc;
    while ((rc = DosClose(handle)) != NO_ERROR)
        report_error(rc, name, REPORT_ASK);
}
