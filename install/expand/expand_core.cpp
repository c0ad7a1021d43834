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
 * is derived in constant time from what the loop kept of the previous
 * string, without reading the table.
 *
 * The decoding loop is one function per code width (9 to 12 bits), so the
 * width, its mask and the code that widens are constants there, and its
 * state stays in registers.
 *
 * The input window knows how many of its bytes came from the file, so a
 * code is decoded only from bits the file had; a stream that ends early is
 * invalid data, never decoded from stale bytes.
 */
#include "expand_core.h"

#include <bit>
#include <cstddef>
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
 * The dictionary in the 64 KB table block: the last pieces of the strings
 * (8 bytes a code, unused bytes zero) from offset 0, and from offset 32768
 * a word a code with the string length in its low and the code of the
 * string before the piece in its high 16 bits. Both are indexed by the
 * code with a scaled index.
 */
constexpr size_t WORDS_OFFSET = 8 * EXPAND_CODES;
static_assert(WORDS_OFFSET + 4 * EXPAND_CODES <= EXPAND_TABLE_SIZE,
              "the dictionary fits its block");

struct Dictionary {
    unsigned char* pieces;
    unsigned char* words;
    explicit Dictionary(unsigned char* table) : pieces(table), words(table + WORDS_OFFSET) {}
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

/* Four bytes as a little-endian number (the host is little-endian). */
inline uint32_t load32(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void store32(unsigned char* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

/* Makes entries 0-255 the one-byte strings. */
void init_literals(const Dictionary& d) {
    for (unsigned c = 0; c < 256; c++) {
        store64(d.pieces + 8 * c, c);
        store32(d.words + 4 * c, 1u | NO_CODE << 16);
    }
    /* The clear and end codes have length 0: the decoding loop tells them from strings by that. */
    store64(d.pieces + 8 * CODE_CLEAR, 0);
    store32(d.words + 4 * CODE_CLEAR, 0);
    store64(d.pieces + 8 * CODE_END, 0);
    store32(d.words + 4 * CODE_END, 0);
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
 * Writes the pieces before the last one of a string longer than 8 bytes,
 * whose last piece is already at `at`. `word` is the string's dictionary
 * word. Returns the string's first byte.
 */
[[gnu::noinline]] unsigned put_front_pieces(unsigned char* table, uint32_t word,
                                            unsigned char* at) {
    const Dictionary d(table);
    unsigned pos = ((word & 0xFFFF) - 1) & ~7u;
    uint64_t piece;
    do {
        unsigned before = word >> 16;
        pos -= 8;
        piece = load64(d.pieces + 8 * static_cast<size_t>(before));
        word = load32(d.words + 4 * static_cast<size_t>(before));
        store64(at + pos, piece);
    } while (pos > 0);
    return static_cast<unsigned char>(piece);
}

/*
 * The decoder's state between the phases of one code width. The hot loop
 * of a phase copies what it uses into locals, so that the compiler keeps
 * them in registers, and writes them back when the phase ends. Instead of
 * the previous string's entry, it keeps the entry the next code will
 * define, less its last byte: the piece that byte joins (0 when it starts
 * a new piece) and the length and code-before word of the entry. A new
 * entry is then one shift, one OR and two stores.
 */
struct Decoder {
    const ExpandIo* io;
    unsigned char* in;
    unsigned char* out;
    unsigned char* table;
    uint32_t avail;    /* bytes of the input window that came from the file */
    uint32_t bitpos;   /* the next code's bit position in the input window */
    uint32_t fast_end; /* codes starting before this bit need no check */
    bool eof;
    unsigned char* op; /* where the next string goes in the output window */
    unsigned next;     /* the code the next code defines */
    uint64_t pend_piece;
    uint32_t pend_word;
    USHORT rc; /* the failure that ended a phase */
};

/* How a phase of one code width ended. */
enum PhaseEnd { PHASE_WIDER, PHASE_CLEAR, PHASE_END, PHASE_FAILED };

/*
 * Reads the code of `width` bits at the decoder's bit position, refilling
 * the window first when needed. Returns the code, or -1 with the failure in
 * d->rc.
 */
[[gnu::noinline]] int read_code_slow(Decoder* d, unsigned width) {
    if (d->bitpos >= REFILL_BYTE * 8 || d->bitpos + width > d->avail * 8) {
        Window w{d->avail, d->bitpos, d->eof};
        if ((d->rc = refill(d->io, d->in, &w, width)) != NO_ERROR)
            return -1;
        d->avail = w.avail;
        d->bitpos = w.bitpos;
        d->eof = w.eof;
    }
    d->fast_end = safe_end(d->avail);
    unsigned code = (load32(d->in + (d->bitpos >> 3)) >> (d->bitpos & 7)) & ((1u << width) - 1);
    d->bitpos += width;
    return static_cast<int>(code);
}

/*
 * The first byte of the string that the pending entry extends: the low
 * byte of its last piece when that is the whole string, else the first
 * byte of the front piece found along the codes before.
 */
[[gnu::noinline]] unsigned pending_front(unsigned char* table, uint64_t pend_piece,
                                         uint32_t pend_word) {
    const Dictionary d(table);
    unsigned c = pend_word >> 16;
    if (c == NO_CODE)
        return static_cast<unsigned char>(pend_piece);
    for (unsigned before; (before = load32(d.words + 4 * static_cast<size_t>(c)) >> 16) != NO_CODE;)
        c = before;
    return static_cast<unsigned char>(load64(d.pieces + 8 * static_cast<size_t>(c)));
}

/* Writes the full output window out and moves what lies behind it to the front. */
[[gnu::noinline]] bool flush_window(Decoder* d) {
    if ((d->rc = write_out(d->io, d->out, EXPAND_WINDOW)) != NO_ERROR)
        return false;
    std::memmove(d->out, d->out + EXPAND_WINDOW,
                 static_cast<size_t>(d->op - d->out - EXPAND_WINDOW));
    d->op -= EXPAND_WINDOW;
    return true;
}

/*
 * Decodes codes of W bits until the dictionary's next free code reaches
 * 2^W, or a clear code, the end code or a failure ends the phase.
 */
template <unsigned W>
[[gnu::noinline]] PhaseEnd decode_phase(Decoder* d) {
    constexpr unsigned MASK = (1u << W) - 1;
    constexpr unsigned WIDER = 1u << W;
    unsigned char* const in = d->in;
    const Dictionary dict(d->table);
    unsigned char* const out_full = d->out + EXPAND_WINDOW;
    /*
     * The codes come from a 64-bit bit buffer, filled 7 or 8 bytes at a
     * time from ip while 8 file bytes are left in the window; the last
     * codes of a window are read the slow way, and the buffer starts
     * afresh behind them. `skip` is the bits of ip's byte already used
     * while the buffer is empty after such a start.
     */
    const unsigned char* ip;
    const unsigned char* ip_end;
    uint64_t buf;
    unsigned nbits;
    unsigned skip;
    auto restart = [&](uint32_t bitpos) {
        ip = in + (bitpos >> 3);
        ip_end = in + d->avail;
        buf = 0;
        nbits = 0;
        skip = bitpos & 7;
        if (ip_end - ip >= 8) {
            buf = load64(ip) >> skip;
            ip += 7;
            nbits = 56 - skip;
            skip = 0;
        }
    };
    auto position = [&] { return static_cast<uint32_t>((ip - in) * 8) - nbits + skip; };
    restart(d->bitpos);
    unsigned char* op = d->op;
    unsigned next = d->next;
    uint64_t pend_piece = d->pend_piece;
    uint32_t pend_word = d->pend_word;
    PhaseEnd end = PHASE_WIDER;

    while (next < WIDER) {
        unsigned code;
        if (nbits < W && ip_end - ip >= 8) [[unlikely]] {
            buf |= load64(ip) << nbits;
            ip += (63 - nbits) >> 3;
            nbits |= 56;
        }
        if (nbits >= W) [[likely]] {
            code = static_cast<unsigned>(buf) & MASK;
            buf >>= W;
            nbits -= W;
        } else {
            d->bitpos = position();
            int c = read_code_slow(d, W);
            if (c < 0) {
                end = PHASE_FAILED;
                break;
            }
            code = static_cast<unsigned>(c);
            restart(d->bitpos);
        }
        /* The byte the pending entry's string takes goes at this bit of its last piece. */
        unsigned shift = 8 * ((pend_word - 1) & 7);
        uint64_t piece;
        uint32_t word;
        if (code < next) [[likely]] {
            piece = load64(dict.pieces + 8 * static_cast<size_t>(code));
            word = load32(dict.words + 4 * static_cast<size_t>(code));
            unsigned len = word & 0xFFFF;
            unsigned front;
            if (len - 1 < 8) [[likely]] {
                /* A string of up to 8 bytes: its one piece. */
                store64(op, piece);
                front = static_cast<unsigned char>(piece);
            } else if (len != 0) {
                store64(op + ((len - 1) & ~7u), piece);
                front = put_front_pieces(d->table, word, op);
            } else {
                end = code == CODE_CLEAR ? PHASE_CLEAR : PHASE_END;
                break;
            }
            /* The entry this code defines: the previous string and this one's first byte. */
            store64(dict.pieces + 8 * static_cast<size_t>(next),
                    pend_piece | static_cast<uint64_t>(front) << shift);
            store32(dict.words + 4 * static_cast<size_t>(next), pend_word);
        } else if (code == next) {
            /* The code being defined right now: previous string + its own first byte. */
            /* Its first byte is still in the output window unless the window was written out since.
             */
            size_t prev_len = (pend_word & 0xFFFF) - 1;
            unsigned front = static_cast<size_t>(op - d->out) >= prev_len
                                 ? op[-static_cast<ptrdiff_t>(prev_len)]
                                 : pending_front(d->table, pend_piece, pend_word);
            piece = pend_piece | static_cast<uint64_t>(front) << shift;
            word = pend_word;
            store64(dict.pieces + 8 * static_cast<size_t>(next), piece);
            store32(dict.words + 4 * static_cast<size_t>(next), word);
            store64(op + (((word & 0xFFFF) - 1) & ~7u), piece);
            if ((word & 0xFFFF) > 8)
                put_front_pieces(d->table, word, op);
        } else {
            d->rc = ERROR_INVALID_DATA; /* a code not yet defined */
            end = PHASE_FAILED;
            break;
        }
        /* The pending entry after this string: its last piece goes on, or a new one starts. */
        bool more = (word & 7) != 0;
        pend_piece = more ? piece : 0;
        pend_word = ((word & 0xFFFF) + 1) | (more ? word & 0xFFFF0000u : code << 16);
        next++;
        op += word & 0xFFFF;
        if (op > out_full) [[unlikely]] {
            d->op = op;
            if (!flush_window(d)) {
                end = PHASE_FAILED;
                break;
            }
            op = d->op;
        }
    }
    d->bitpos = position();
    d->op = op;
    d->next = next;
    d->pend_piece = pend_piece;
    d->pend_word = pend_word;
    return end;
}

/* Reads one code of `width` bits outside the phases: the code, or -1 with the failure in d->rc. */
int read_code(Decoder* d, unsigned width) {
    if (d->bitpos < d->fast_end) {
        unsigned code = (load32(d->in + (d->bitpos >> 3)) >> (d->bitpos & 7)) & ((1u << width) - 1);
        d->bitpos += width;
        return static_cast<int>(code);
    }
    return read_code_slow(d, width);
}

} // namespace

USHORT expand_stream(const ExpandIo* io, const ExpandBuffers* buffers) {
    Decoder d{};
    d.io = io;
    d.in = buffers->input;
    d.out = buffers->output;
    d.table = buffers->table;
    init_literals(Dictionary(d.table));
    std::memset(d.in, 0, EXPAND_INPUT_SIZE);

    USHORT got = 0;
    USHORT rc = io->read(io->ctx, d.in, EXPAND_WINDOW, &got);
    if (rc != NO_ERROR)
        return rc;
    d.avail = got > EXPAND_WINDOW ? EXPAND_WINDOW : got;
    if (d.avail == 0 || d.in[0] != 0)
        return ERROR_INVALID_DATA;
    d.fast_end = safe_end(d.avail);
    d.op = d.out;

    /* The stream opens with a clear code. */
    int code = read_code(&d, 9);
    if (code < 0)
        return d.rc;
    if (code != CODE_CLEAR)
        return ERROR_INVALID_DATA;

    for (;;) {
        /* After a clear code: the end code, or a one-byte string that defines nothing. */
        if ((code = read_code(&d, 9)) < 0)
            return d.rc;
        if (code == CODE_END)
            break;
        if (code >= 256)
            return ERROR_INVALID_DATA;
        *d.op++ = static_cast<unsigned char>(code);
        if (d.op > d.out + EXPAND_WINDOW && !flush_window(&d))
            return d.rc;
        d.next = CODE_FIRST_FREE;
        d.pend_piece = code;
        d.pend_word = 2u | NO_CODE << 16;

        PhaseEnd end = decode_phase<9>(&d);
        if (end == PHASE_WIDER)
            end = decode_phase<10>(&d);
        if (end == PHASE_WIDER)
            end = decode_phase<11>(&d);
        if (end == PHASE_WIDER)
            end = decode_phase<12>(&d);
        if (end == PHASE_WIDER) {
            /* Entry 4095 is defined: only the clear or the end code may follow. */
            if ((code = read_code(&d, 12)) < 0)
                return d.rc;
            if (code != CODE_CLEAR && code != CODE_END)
                return ERROR_INVALID_DATA;
            end = code == CODE_CLEAR ? PHASE_CLEAR : PHASE_END;
        }
        if (end == PHASE_FAILED)
            return d.rc;
        if (end == PHASE_END)
            break;
        /* A clear code: start the dictionary afresh. */
    }
    /* The end code: write what the output window holds. */
    if (d.op == d.out)
        return NO_ERROR;
    return write_out(io, d.out, static_cast<uint32_t>(d.op - d.out));
}
