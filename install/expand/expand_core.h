/*
 * The decoding core of the LZW expander, apart from the files it works
 * on: it reads the code stream through a reader and writes the expanded
 * bytes through a writer, in 8 KB windows, using three buffers that the
 * caller obtains once and hands in on every call. expand() binds it to
 * OS/2 file handles; the lzw tool binds it to host files and the tests to
 * memory.
 */
#pragma once

#include "os2.h"

/* The input window: 8192 bytes of the stream, plus room for a 32-bit load at its end. */
#define EXPAND_WINDOW 8192
#define EXPAND_INPUT_SIZE (EXPAND_WINDOW + 8)
/* The output window: 8192 bytes, plus the longest string and an 8-byte store behind it. */
#define EXPAND_OUTPUT_SIZE (EXPAND_WINDOW + 4096 + 16)
/*
 * The dictionary: for each of the 4096 codes, in 16 bytes, its string
 * length, the last 1 to 8 bytes of its string (a whole string of up to 8
 * bytes) and the code of the string that precedes those bytes, a multiple
 * of 8 bytes long. 64 KB, one whole segment.
 */
#define EXPAND_CODES 4096
#define EXPAND_TABLE_SIZE (EXPAND_CODES * 16)

/*
 * Where the core reads and writes. read fills at most `size` bytes and
 * sets *got (0 at the end of the file); write sets *written. Both return 0
 * or an OS/2 return code, which the core returns at once.
 */
struct ExpandIo {
    void* ctx;
    USHORT (*read)(void* ctx, void* buf, USHORT size, USHORT* got);
    USHORT (*write)(void* ctx, const void* buf, USHORT size, USHORT* written);
};

/* The three blocks of EXPAND_INPUT_SIZE, EXPAND_OUTPUT_SIZE and EXPAND_TABLE_SIZE bytes. */
struct ExpandBuffers {
    unsigned char* input;
    unsigned char* output;
    unsigned char* table;
};

/*
 * Expands the code stream that the reader delivers from its first byte on.
 * Returns 0 when the stream up to its end code was expanded and written;
 * ERROR_INVALID_DATA (13) for a stream that breaks the format (it does not
 * begin with a clear code, a code names an entry not yet defined, an entry
 * would pass 4095, the data end before the end code); ERROR_DISK_FULL
 * (112) when the writer took fewer bytes than asked; otherwise the
 * reader's or writer's code. The output written before a failure stays.
 */
USHORT expand_stream(const ExpandIo* io, const ExpandBuffers* buffers);
