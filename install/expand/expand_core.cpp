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

#include <bit>
#include <cstdint>
#include <cstring>

/* A piece is kept as a 64-bit number whose low byte is the piece's first byte. */
static_assert(std::endian::native == std::endian::little, "pieces are stored little-endian");

namespace {

constexpr unsigned CODE_CLEAR = 256;
constexpr unsigned CODE_END = 257;
constexpr unsigned CODE_FIRST_FREE = 258;
constexpr unsigned NO_CODE = 0xFFFF;
/* A code starting at or past this byte may not have its three bytes in the window. */
constexpr unsigned REFILL_BYTE = EXPAND_WINDOW - 3;

/*
 * One dictionary entry, 16 bytes at code * 16 of the table block: the last
 * piece of the string (8 bytes, unused bytes zero), the string length and
 * the code of the string before the piece. An entry never straddles a
 * cache line.
 */
constexpr unsigned ENTRY_PIECE = 0;
constexpr unsigned ENTRY_LENGTH = 8;
constexpr unsigned ENTRY_BEFORE = 10;

struct Dictionary {
    unsigned char* table;
    unsigned char* entry(unsigned code) const { return table + 16 * static_cast<size_t>(code); }
};

/* Unaligned loads and stores of the table's and windows' fields. */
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

/* Four window bytes as a little-endian number. */
inline uint32_t load32le(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

/* Makes entries 0-255 the one-byte strings. */
void init_literals(const Dictionary& d) {
    for (unsigned c = 0; c < 256; c++) {
        store64(d.entry(c) + ENTRY_PIECE, c);
        store16(d.entry(c) + ENTRY_LENGTH, 1);
        store16(d.entry(c) + ENTRY_BEFORE, NO_CODE);
    }
}

/* The input window between refills. */
struct Window {
    uint32_t avail;  /* bytes of the window that came from the file */
    uint32_t bitpos; /* the next code's bit position in the window */
    bool eof;        /* the reader has said the file ends */
};

/*
 * Moves the unread bytes of the window to its front and reads behind
 * them until the code of `width` bits at the bit position is complete or
 * the file ends. Returns 0, the reader's code, or ERROR_INVALID_DATA when
 * the file ended inside the code. Kept out of line: the decoding loop
 * holds its state in registers and hands it over only here.
 */
[[gnu::noinline]] USHORT refill(const ExpandIo* io, unsigned char* in, Window* w, unsigned width) {
    if (!w->eof) {
        uint32_t b = w->bitpos >> 3;
        uint32_t keep = w->avail - b;
        std::memmove(in, in + b, keep);
        w->avail = keep;
        w->bitpos &= 7;
        do {
            USHORT ask = static_cast<USHORT>(EXPAND_WINDOW - w->avail);
            USHORT got = 0;
            USHORT rc = io->read(io->ctx, in + w->avail, ask, &got);
            if (rc != NO_ERROR)
                return rc;
            if (got > ask)
                got = ask;
            if (got == 0)
                w->eof = true;
            w->avail += got;
        } while (w->bitpos + width > w->avail * 8 && !w->eof);
    }
    if (w->bitpos + width > w->avail * 8)
        return ERROR_INVALID_DATA;
    return NO_ERROR;
}

/*
 * The bit position below which any code lies within the window's file
 * bytes and before the refill point: its 12 bits at most end by avail.
 */
inline uint32_t safe_end(uint32_t avail) {
    uint32_t end = avail * 8 >= 11 ? avail * 8 - 11 : 0;
    return end < REFILL_BYTE * 8 ? end : REFILL_BYTE * 8;
}

/* Writes `size` bytes of the output window. Returns 0, the writer's code or ERROR_DISK_FULL. */
[[gnu::noinline]] USHORT write_out(const ExpandIo* io, const unsigned char* out, uint32_t size) {
    USHORT written = 0;
    USHORT rc = io->write(io->ctx, out, static_cast<USHORT>(size), &written);
    if (rc != NO_ERROR)
        return rc;
    if (written < size)
        return ERROR_DISK_FULL;
    return NO_ERROR;
}

/*
 * Writes the string of `code` at `at`, sets *first to its first byte and
 * returns its length. Up to 7 bytes behind the string may be overwritten.
 */
inline unsigned put_string(const Dictionary& d, unsigned code, unsigned char* at, unsigned* first) {
    const unsigned char* e = d.entry(code);
    unsigned len = load16(e + ENTRY_LENGTH);
    uint64_t piece = load64(e + ENTRY_PIECE);
    store64(at + ((len - 1) & ~7u), piece);
    if (len > 8) {
        unsigned pos = (len - 1) & ~7u;
        do {
            e = d.entry(load16(e + ENTRY_BEFORE));
            pos -= 8;
            piece = load64(e + ENTRY_PIECE);
            store64(at + pos, piece);
        } while (pos > 0);
    }
    /* The piece stored last is the string's front. */
    *first = static_cast<unsigned char>(piece);
    return len;
}

/* Defines entry n as the string of `prev` followed by `byte`. */
inline void add_entry(const Dictionary& d, unsigned n, unsigned prev, unsigned byte) {
    const unsigned char* p = d.entry(prev);
    unsigned char* e = d.entry(n);
    unsigned len = load16(p + ENTRY_LENGTH);
    unsigned piece = len & 7; /* bytes in prev's last piece, 0 for a full one */
    if (piece == 0) {
        store64(e + ENTRY_PIECE, byte);
        store16(e + ENTRY_BEFORE, prev);
    } else {
        store64(e + ENTRY_PIECE, load64(p + ENTRY_PIECE) | static_cast<uint64_t>(byte)
                                                               << (8 * piece));
        store16(e + ENTRY_BEFORE, load16(p + ENTRY_BEFORE));
    }
    store16(e + ENTRY_LENGTH, len + 1);
}

} // namespace

USHORT expand_stream(const ExpandIo* io, const ExpandBuffers* buffers) {
    unsigned char* const in = buffers->input;
    unsigned char* const out = buffers->output;
    const Dictionary dict{buffers->table};
    init_literals(dict);
    std::memset(in, 0, EXPAND_INPUT_SIZE);

    USHORT got = 0;
    USHORT rc = io->read(io->ctx, in, EXPAND_WINDOW, &got);
    if (rc != NO_ERROR)
        return rc;
    uint32_t avail = got > EXPAND_WINDOW ? EXPAND_WINDOW : got;
    if (avail == 0 || in[0] != 0)
        return ERROR_INVALID_DATA;

    /* The loop's state lives in locals so that the compiler keeps it in registers. */
    enum Mode { NORMAL, START, AFTER_CLEAR, FULL };
    Mode mode = START; /* NORMAL: a previous code and room for an entry */
    uint32_t bitpos = 0;
    uint32_t fast_end = safe_end(avail); /* codes starting before this bit need no check */
    bool eof = false;
    unsigned width = 9;
    unsigned mask = 0x1FF;
    unsigned limit = 512; /* 2^width */
    unsigned next = CODE_FIRST_FREE;
    unsigned defined = 0;    /* next in NORMAL mode, else 0: codes below it are defined */
    uint32_t fill = 0;       /* expanded bytes in the output window */
    unsigned prev = NO_CODE; /* the code before */
    unsigned first = 0;      /* first byte of the string last written */

    for (;;) {
        /* Read one code; one that may reach past the window's file bytes goes the slow way. */
        if (bitpos >= fast_end) {
            if (bitpos >= REFILL_BYTE * 8 || bitpos + width > avail * 8) {
                Window w{avail, bitpos, eof};
                if ((rc = refill(io, in, &w, width)) != NO_ERROR)
                    return rc;
                avail = w.avail;
                bitpos = w.bitpos;
                eof = w.eof;
            }
            fast_end = safe_end(avail);
        }
        unsigned code = (load32le(in + (bitpos >> 3)) >> (bitpos & 7)) & mask;
        bitpos += width;

        unsigned len;
        if (code < defined && code - CODE_CLEAR > 1u) {
            len = put_string(dict, code, out + fill, &first);
            add_entry(dict, next++, prev, first);
        } else if (code == next && mode == NORMAL) {
            /* The code being defined right now: previous string + its own first byte. */
            add_entry(dict, next++, prev, first);
            len = put_string(dict, code, out + fill, &first);
        } else if (code == CODE_CLEAR && mode != AFTER_CLEAR) {
            width = 9;
            mask = 0x1FF;
            limit = 512;
            next = CODE_FIRST_FREE;
            mode = AFTER_CLEAR;
            defined = 0;
            continue;
        } else if (code == CODE_END && mode != START) {
            break; /* right after a clear code, the end of the empty stream */
        } else if (code < 256 && mode == AFTER_CLEAR) {
            out[fill] = static_cast<unsigned char>(code);
            first = code;
            len = 1;
            mode = NORMAL;
        } else {
            /* An undefined code, no clear code first or after a full dictionary. */
            return ERROR_INVALID_DATA;
        }
        prev = code;
        fill += len;
        if (fill > EXPAND_WINDOW) {
            if ((rc = write_out(io, out, EXPAND_WINDOW)) != NO_ERROR)
                return rc;
            fill -= EXPAND_WINDOW;
            std::memmove(out, out + EXPAND_WINDOW, fill);
        }
        defined = next;
        if (next >= limit) {
            if (width < 12) {
                width++;
                limit <<= 1;
                mask = limit - 1;
            } else if (next == EXPAND_CODES) {
                mode = FULL;
                defined = 0;
            }
        }
    }
    /* The end code: write what the output window holds. */
    if (fill == 0)
        return NO_ERROR;
    return write_out(io, out, fill);
}
