/*
 * LZW decoding: 9- to 12-bit codes packed least significant bit first, the
 * clear code 256, the end code 257 and dictionary codes 258-4095.
 *
 * Every dictionary entry keeps its string length and its string cut into
 * 8-byte pieces from the front: the entry holds the last piece (1 to 8
 * bytes) and the code of the string before that piece, whose length is a
 * multiple of 8. A string of up to 8 bytes, the common case, is written
 * with a single 8-byte store; a longer one with one store per 8 bytes,
 * from its end towards its front. A new entry (previous string + one byte)
 * is derived from its prefix's entry in constant time.
 *
 * The input window knows how many of its bytes came from the file, so a
 * code is decoded only from bits the file had; a stream that ends early is
 * invalid data, never decoded from stale bytes.
 */
#include "expand/expand_core.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr unsigned CODE_CLEAR = 256;
constexpr unsigned CODE_END = 257;
constexpr unsigned CODE_FIRST_FREE = 258;
constexpr unsigned NO_CODE = 0xFFFF;
/* A code starting at or past this byte may not have its three bytes in the window. */
constexpr unsigned REFILL_BYTE = EXPAND_WINDOW - 3;

/* The dictionary's three arrays inside the table block. */
struct Dictionary {
    unsigned char* pieces; /* EXPAND_CODES x 8 bytes: the last piece of each string */
    unsigned char* before; /* EXPAND_CODES x 16-bit: code of the string before the piece */
    unsigned char* length; /* EXPAND_CODES x 16-bit: string length */
};

inline uint64_t load64(const unsigned char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline void store64(unsigned char* p, uint64_t v) {
    std::memcpy(p, &v, 8);
}

inline unsigned load16(const unsigned char* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline void store16(unsigned char* p, unsigned v) {
    uint16_t x = static_cast<uint16_t>(v);
    std::memcpy(p, &x, 2);
}

inline uint32_t load32le(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

/* The decoder's working state for one call. */
struct Decoder {
    const ExpandIo* io;
    unsigned char* in;
    unsigned char* out;
    Dictionary dict;
    uint32_t avail = 0;  /* bytes of the window that came from the file */
    uint32_t bitpos = 0; /* next code's bit position in the window */
    bool eof = false;    /* the reader has said the file ends */
    uint32_t fill = 0;   /* expanded bytes in the output window */
    unsigned width = 9;
    unsigned next = CODE_FIRST_FREE;
};

/* Makes entries 0-255 the one-byte strings. */
void init_literals(Dictionary& d) {
    for (unsigned c = 0; c < 256; c++) {
        store64(d.pieces + 8 * c, c);
        store16(d.before + 2 * c, NO_CODE);
        store16(d.length + 2 * c, 1);
    }
}

/*
 * Moves the unread bytes of the window to its front and reads behind
 * them until the code at the bit position is complete or the file ends.
 * Returns 0, the reader's code, or ERROR_INVALID_DATA when the file ended
 * inside the code.
 */
USHORT refill(Decoder& s) {
    if (!s.eof) {
        uint32_t b = s.bitpos >> 3;
        uint32_t keep = s.avail - b;
        std::memmove(s.in, s.in + b, keep);
        s.avail = keep;
        s.bitpos &= 7;
        do {
            USHORT ask = static_cast<USHORT>(EXPAND_WINDOW - s.avail);
            USHORT got = 0;
            USHORT rc = s.io->read(s.io->ctx, s.in + s.avail, ask, &got);
            if (rc != NO_ERROR)
                return rc;
            if (got > ask)
                got = ask;
            if (got == 0)
                s.eof = true;
            s.avail += got;
        } while (s.bitpos + s.width > s.avail * 8 && !s.eof);
    }
    if (s.bitpos + s.width > s.avail * 8)
        return ERROR_INVALID_DATA;
    return NO_ERROR;
}

/* Reads the next code into *code. Returns 0, the reader's code or ERROR_INVALID_DATA. */
inline USHORT read_code(Decoder& s, unsigned* code) {
    if (s.bitpos >= REFILL_BYTE * 8 || s.bitpos + s.width > s.avail * 8) {
        USHORT rc = refill(s);
        if (rc != NO_ERROR)
            return rc;
    }
    uint32_t v = load32le(s.in + (s.bitpos >> 3)) >> (s.bitpos & 7);
    *code = v & ((1u << s.width) - 1);
    s.bitpos += s.width;
    return NO_ERROR;
}

/* Writes `size` bytes of the output window. Returns 0, the writer's code or ERROR_DISK_FULL. */
USHORT write_out(Decoder& s, uint32_t size) {
    USHORT written = 0;
    USHORT rc = s.io->write(s.io->ctx, s.out, static_cast<USHORT>(size), &written);
    if (rc != NO_ERROR)
        return rc;
    if (written < size)
        return ERROR_DISK_FULL;
    return NO_ERROR;
}

/*
 * Appends the string of `code` to the output window and returns its first
 * byte. A full window is written once a byte follows its 8192nd, so an
 * output of exactly 8192 bytes is one write at the end code.
 */
inline USHORT put_string(Decoder& s, unsigned code, unsigned* first) {
    const Dictionary& d = s.dict;
    unsigned len = load16(d.length + 2 * code);
    unsigned char* at = s.out + s.fill;
    if (len <= 8) {
        store64(at, load64(d.pieces + 8 * code));
    } else {
        unsigned pos = len - (((len - 1) & 7) + 1);
        store64(at + pos, load64(d.pieces + 8 * code));
        code = load16(d.before + 2 * code);
        while (pos > 0) {
            pos -= 8;
            store64(at + pos, load64(d.pieces + 8 * code));
            code = load16(d.before + 2 * code);
        }
    }
    *first = at[0];
    s.fill += len;
    if (s.fill > EXPAND_WINDOW) {
        USHORT rc = write_out(s, EXPAND_WINDOW);
        if (rc != NO_ERROR)
            return rc;
        s.fill -= EXPAND_WINDOW;
        std::memmove(s.out, s.out + EXPAND_WINDOW, s.fill);
    }
    return NO_ERROR;
}

/* Defines entry s.next as the string of `prev` followed by `byte`. */
inline void add_entry(Decoder& s, unsigned prev, unsigned byte) {
    Dictionary& d = s.dict;
    unsigned n = s.next++;
    unsigned len = load16(d.length + 2 * prev);
    unsigned piece = ((len - 1) & 7) + 1;
    if (piece == 8) {
        store64(d.pieces + 8 * n, byte);
        store16(d.before + 2 * n, prev);
    } else {
        store64(d.pieces + 8 * n, load64(d.pieces + 8 * prev) | static_cast<uint64_t>(byte)
                                                                    << (8 * piece));
        store16(d.before + 2 * n, load16(d.before + 2 * prev));
    }
    store16(d.length + 2 * n, len + 1);
}

/* Writes what the output window holds and ends the stream. */
USHORT finish(Decoder& s) {
    if (s.fill == 0)
        return NO_ERROR;
    return write_out(s, s.fill);
}

} // namespace

USHORT expand_stream(const ExpandIo* io, const ExpandBuffers* buffers) {
    Decoder s;
    s.io = io;
    s.in = buffers->input;
    s.out = buffers->output;
    s.dict.pieces = buffers->table;
    s.dict.before = buffers->table + 8 * EXPAND_CODES;
    s.dict.length = buffers->table + 10 * EXPAND_CODES;
    init_literals(s.dict);
    std::memset(s.in, 0, EXPAND_INPUT_SIZE);

    USHORT got = 0;
    USHORT rc = io->read(io->ctx, s.in, EXPAND_WINDOW, &got);
    if (rc != NO_ERROR)
        return rc;
    s.avail = got > EXPAND_WINDOW ? EXPAND_WINDOW : got;
    if (s.avail == 0 || s.in[0] != 0)
        return ERROR_INVALID_DATA;

    unsigned prev = NO_CODE; /* none until the first clear code */
    unsigned first = 0;      /* first byte of the string last written */
    for (;;) {
        unsigned code;
        if ((rc = read_code(s, &code)) != NO_ERROR)
            return rc;
        if (code == CODE_END)
            return finish(s);
        if (code == CODE_CLEAR) {
            s.width = 9;
            s.next = CODE_FIRST_FREE;
            if ((rc = read_code(s, &code)) != NO_ERROR)
                return rc;
            /* A clear code directly before the end code is the empty stream. */
            if (code == CODE_END)
                return finish(s);
            if (code > 255)
                return ERROR_INVALID_DATA;
            if ((rc = put_string(s, code, &first)) != NO_ERROR)
                return rc;
            prev = code;
            continue;
        }
        if (prev == NO_CODE || code > s.next || s.next >= EXPAND_CODES)
            return ERROR_INVALID_DATA;
        if (code < s.next) {
            if ((rc = put_string(s, code, &first)) != NO_ERROR)
                return rc;
            add_entry(s, prev, first);
        } else {
            /* The code being defined right now: previous string + its own first byte. */
            add_entry(s, prev, first);
            if ((rc = put_string(s, code, &first)) != NO_ERROR)
                return rc;
        }
        prev = code;
        if (s.next >= (1u << s.width) && s.width < 12)
            s.width++;
    }
}
