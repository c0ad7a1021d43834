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
 * state stays in registers. It takes the codes in groups from one 8-byte
 * load and checks the windows' limits once per group (see decode_phase).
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
/* The length field of the clear and end codes: no string, and more than any string's length. */
constexpr unsigned NO_STRING = 0xFFFF;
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

/*
 * Makes entries 0-255 the one-byte strings and every other entry empty:
 * the fast path reads the entry of a code before it knows the code is
 * defined, so no entry is ever left unset.
 */
void init_literals(const Dictionary& d) {
    std::memset(d.pieces, 0, 8 * EXPAND_CODES);
    std::memset(d.words, 0, 4 * EXPAND_CODES);
    for (unsigned c = 0; c < 256; c++) {
        store64(d.pieces + 8 * c, c);
        store32(d.words + 4 * c, 1u | NO_CODE << 16);
    }
    /* The clear and end codes: the length test of the fast path sends them to decode_code(). */
    store32(d.words + 4 * CODE_CLEAR, NO_STRING);
    store32(d.words + 4 * CODE_END, NO_STRING);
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
 * Instead of the previous string's entry, the decoder keeps the entry the
 * next code will define, less its last byte: the piece that byte joins (0
 * when it starts a new piece) and the length and code-before word of the
 * entry. A new entry is then one shift, one OR and two stores.
 */
struct Pending {
    uint64_t piece;
    uint32_t word;
};

/* The pending entry of a string of one byte, the one after a clear code. */
inline Pending pending_of_literal(unsigned c) {
    return Pending{c, 2u | NO_CODE << 16};
}

/* The bit of its last piece where the last byte of the pending entry of word `word` goes. */
inline unsigned shift_of(uint32_t word) {
    return 8 * ((word - 1) & 7);
}

/*
 * Defines entry `code` as the pending entry (piece, word, shift) completed
 * by its last byte `front`. The parts are passed one by one, not as a
 * Pending: the compiler then keeps each in a register of its own.
 */
inline void define_entry(unsigned char* table, size_t code, uint64_t piece, uint32_t word,
                         unsigned shift, unsigned front) {
    store64(table + 8 * code, piece | static_cast<uint64_t>(front) << shift);
    store32(table + WORDS_OFFSET + 4 * code, word);
}

/* Sets the pending entry (piece, word, shift) to the one after the string of `code`. */
inline void pend_after(size_t code, uint64_t code_piece, uint32_t code_word, uint64_t& piece,
                       uint32_t& word, unsigned& shift) {
    shift = (code_word << 3) & 0x38;
    if (shift != 0) [[likely]] {
        /* It goes on in this piece: the same code before, one byte longer. */
        piece = code_piece;
        word = code_word + 1;
    } else {
        /* The piece being full, it starts a new one behind this code. */
        piece = 0;
        word = ((code_word & 0xFFFF) + 1) | static_cast<uint32_t>(code) << 16;
    }
}

/*
 * The decoder's state between the phases of one code width. The hot loop
 * of a phase copies what it uses into locals, so that the compiler keeps
 * them in registers, and writes them back when the phase ends.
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
    Pending pend;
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
[[gnu::noinline]] unsigned pending_front(unsigned char* table, const Pending& pend) {
    const Dictionary d(table);
    unsigned c = pend.word >> 16;
    if (c == NO_CODE)
        return static_cast<unsigned char>(pend.piece);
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

/* How decoding one code outside the fast path ended. */
enum Step { STEP_ON, STEP_CLEAR, STEP_END, STEP_FAILED };

/*
 * Decodes one code with the state in the decoder: any code, but the fast
 * path of a phase leaves it only a string longer than 8 bytes, the code
 * being defined right now, the clear and end codes and undefined codes.
 * The output window is written out first when it is full (the fast path
 * checks that only once per refill of its bit buffer), and again when this
 * string fills it, so that the fast path finds room behind it.
 */
[[gnu::noinline]] Step decode_code(Decoder* d, unsigned code) {
    unsigned char* const out_full = d->out + EXPAND_WINDOW;
    if (d->op > out_full && !flush_window(d))
        return STEP_FAILED;
    const Dictionary dict(d->table);
    unsigned char* op = d->op;
    Pending& pend = d->pend;
    uint64_t piece;
    uint32_t word;
    if (code < d->next) {
        piece = load64(dict.pieces + 8 * static_cast<size_t>(code));
        word = load32(dict.words + 4 * static_cast<size_t>(code));
        unsigned len = word & 0xFFFF;
        if (len == NO_STRING)
            return code == CODE_CLEAR ? STEP_CLEAR : STEP_END;
        store64(op + ((len - 1) & ~7u), piece);
        unsigned front =
            len > 8 ? put_front_pieces(d->table, word, op) : static_cast<unsigned char>(piece);
        define_entry(d->table, d->next, pend.piece, pend.word, shift_of(pend.word), front);
    } else if (code == d->next) {
        /* The code being defined right now: previous string + its own first byte. */
        /* Its first byte is still in the output window unless the window was written out since. */
        size_t prev_len = (pend.word & 0xFFFF) - 1;
        unsigned front = static_cast<size_t>(op - d->out) >= prev_len
                             ? op[-static_cast<ptrdiff_t>(prev_len)]
                             : pending_front(d->table, pend);
        define_entry(d->table, code, pend.piece, pend.word, shift_of(pend.word), front);
        piece = load64(dict.pieces + 8 * static_cast<size_t>(code));
        word = pend.word;
        store64(op + (((word & 0xFFFF) - 1) & ~7u), piece);
        if ((word & 0xFFFF) > 8)
            put_front_pieces(d->table, word, op);
    } else {
        d->rc = ERROR_INVALID_DATA; /* a code not yet defined */
        return STEP_FAILED;
    }
    unsigned shift;
    pend_after(code, piece, word, pend.piece, pend.word, shift);
    d->next++;
    d->op = op + (word & 0xFFFF);
    if (d->op > out_full && !flush_window(d))
        return STEP_FAILED;
    return STEP_ON;
}

/*
 * Reads and decodes one code of `width` bits with the state in the
 * decoder, refilling the input window when needed. The caller has written
 * a full output window out before, so that the writes and reads come in
 * the order of the codes.
 */
[[gnu::noinline]] Step decode_careful(Decoder* d, unsigned width) {
    int code = read_code_slow(d, width);
    if (code < 0)
        return STEP_FAILED;
    return decode_code(d, static_cast<unsigned>(code));
}

/*
 * The bit position below which a group of codes may start whose last code
 * starts `last` bits behind its first:
 * its 8-byte load lies within the window's file bytes, and its codes start
 * before the refill point, so that the window is refilled at the same code
 * as when every code is read the careful way.
 */
inline uint32_t group_limit(uint32_t avail, unsigned last) {
    uint32_t loads = avail >= 8 ? (avail - 7) * 8 : 0;
    uint32_t starts = REFILL_BYTE * 8 - last;
    return loads < starts ? loads : starts;
}

/*
 * Decodes codes of W bits until the dictionary's next free code reaches
 * 2^W, or a clear code, the end code or a failure ends the phase.
 *
 * The fast path takes GROUP codes at a time from one 8-byte load of the
 * input window (57 bits at least) and checks once per group what it would
 * otherwise check per code: that the 8 bytes came from the file, that the
 * group cannot reach the code that widens, and that the output window is
 * not full. Within a group a string of up to 8 bytes is one 8-byte store,
 * so the output passes the full window by at most 8 * GROUP bytes before
 * it is written out; every other code goes to decode_code(), which writes
 * the window out around its longer string. The last codes of a phase and
 * of an input window are decoded one at a time, the careful way.
 */
template <unsigned W>
[[gnu::noinline]] PhaseEnd decode_phase(Decoder* d) {
    constexpr size_t MASK = (1u << W) - 1;
    constexpr size_t WIDER = 1u << W;
    constexpr unsigned GROUP = 56 / W;
    static_assert(8 * GROUP + 8 <= EXPAND_OUTPUT_SIZE - EXPAND_WINDOW,
                  "a group's strings fit behind the full output window");
    const unsigned char* const in = d->in;
    unsigned char* const table = d->table;
    unsigned char* const out_full = d->out + EXPAND_WINDOW;
    uint32_t bitpos = d->bitpos;
    uint32_t group_end = group_limit(d->avail, (GROUP - 1) * W);
    unsigned char* op;
    size_t next;
    uint64_t pend_piece;
    uint32_t pend_word;
    unsigned pend_shift;
    auto load_state = [&] {
        op = d->op;
        next = d->next;
        pend_piece = d->pend.piece;
        pend_word = d->pend.word;
        pend_shift = shift_of(pend_word);
    };
    auto save_state = [&] {
        d->op = op;
        d->next = static_cast<unsigned>(next);
        d->pend.piece = pend_piece;
        d->pend.word = pend_word;
    };
    load_state();
    Step step = STEP_ON;

    for (;;) {
        if (op > out_full) [[unlikely]] {
            d->op = op;
            if (!flush_window(d)) {
                step = STEP_FAILED;
                break;
            }
            op = d->op;
        }
        if (next > WIDER - GROUP || bitpos >= group_end) [[unlikely]] {
            if (next == WIDER)
                break;
            save_state();
            d->bitpos = bitpos;
            step = decode_careful(d, W);
            load_state();
            bitpos = d->bitpos;
            group_end = group_limit(d->avail, (GROUP - 1) * W);
            if (step != STEP_ON)
                break;
            continue;
        }
        uint64_t buf = load64(in + (bitpos >> 3)) >> (bitpos & 7);
#pragma GCC unroll 8
        for (unsigned i = 0; i < GROUP; i++) {
            size_t code = buf & MASK;
            buf >>= W;
            uint64_t piece = load64(table + 8 * code);
            uint32_t word = load32(table + WORDS_OFFSET + 4 * code);
            size_t len = word & 0xFFFF;
            if (code < next && len <= 8) [[likely]] {
                /* A string of up to 8 bytes: its one piece. */
                store64(op, piece);
                define_entry(table, next, pend_piece, pend_word, pend_shift,
                             static_cast<unsigned char>(piece));
                pend_after(code, piece, word, pend_piece, pend_word, pend_shift);
                next++;
                op += len;
            } else {
                save_state();
                step = decode_code(d, static_cast<unsigned>(code));
                load_state();
                if (step != STEP_ON) {
                    bitpos += (i + 1) * W;
                    goto done;
                }
            }
        }
        bitpos += GROUP * W;
    }
done:
    d->bitpos = bitpos;
    save_state();
    switch (step) {
    case STEP_ON:
        return PHASE_WIDER;
    case STEP_CLEAR:
        return PHASE_CLEAR;
    case STEP_END:
        return PHASE_END;
    default:
        return PHASE_FAILED;
    }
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
        d.pend = pending_of_literal(static_cast<unsigned>(code));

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
