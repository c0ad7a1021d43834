/*
 * The LZW packer. The dictionary is a hash table from (prefix code, next
 * byte) to code; a generation number marks the live slots so that a clear
 * code empties the table without touching it. The packer tracks the
 * expander's view of the dictionary, which is one entry behind its own, to
 * choose the width of every code it writes.
 */
#include "lzw_pack.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr unsigned LZW_CLEAR = 256;
constexpr unsigned LZW_END = 257;
constexpr unsigned LZW_FIRST_FREE = 258;
constexpr unsigned LZW_CODES = 4096;
constexpr unsigned HASH_SLOTS = 1u << 14; /* four times the dictionary */

struct Slot {
    uint32_t key; /* prefix << 8 | byte */
    uint16_t code;
    uint16_t generation;
};

/* Packs codes least significant bit first, appending whole bytes to a vector. */
struct BitWriter {
    uint64_t acc = 0;
    unsigned bits = 0;

    /* Appends the low `width` bits of `code`. */
    void put(std::vector<unsigned char>& out, unsigned code, unsigned width) {
        acc |= static_cast<uint64_t>(code) << bits;
        bits += width;
        while (bits >= 8) {
            out.push_back(static_cast<unsigned char>(acc));
            acc >>= 8;
            bits -= 8;
        }
    }

    /* Writes the last partial byte, its unused high bits zero. */
    void flush(std::vector<unsigned char>& out) {
        if (bits > 0)
            out.push_back(static_cast<unsigned char>(acc));
        acc = 0;
        bits = 0;
    }
};

struct Packer {
    Slot slots[HASH_SLOTS];
    uint16_t generation = 0;
    unsigned next = LZW_FIRST_FREE; /* the packer's next free code */
    unsigned width = 9;             /* the width the expander reads the next code with */

    Packer() { std::memset(slots, 0, sizeof slots); }

    /* Starts a new, empty dictionary. */
    void reset() {
        if (++generation == 0) {
            std::memset(slots, 0, sizeof slots);
            generation = 1;
        }
        next = LZW_FIRST_FREE;
        width = 9;
    }

    /* The slot of key: the one holding it, or the free one where it goes. */
    Slot* find(uint32_t key) {
        uint32_t h = (key * 2654435761u) >> (32 - 14);
        for (;;) {
            Slot* s = &slots[h];
            if (s->generation != generation || s->key == key)
                return s;
            h = (h + 1) & (HASH_SLOTS - 1);
        }
    }
};

/* The width the expander reads codes with while its next free code is `next`. */
unsigned width_for_next(unsigned next) {
    if (next >= 2048)
        return 12;
    if (next >= 1024)
        return 11;
    if (next >= 512)
        return 10;
    return 9;
}

} // namespace

struct LzwPacker::State {
    Packer packer;
    BitWriter bw;
    bool started = false; /* the clear code is written */
    bool have_w = false;  /* w holds the string read so far */
    unsigned w = 0;
};

LzwPacker::LzwPacker() : state(std::make_unique<State>()) {
    state->packer.reset();
}

LzwPacker::~LzwPacker() = default;

/*
 * The expander adds an entry for every code but the first after a clear,
 * so it is one entry behind the packer: once the packer has written a
 * code, the expander's next free code is the packer's next free code
 * before the packer's own addition for that code.
 */
void LzwPacker::feed(const unsigned char* data, size_t size, std::vector<unsigned char>& out) {
    State& s = *state;
    Packer& p = s.packer;
    if (!s.started) {
        s.bw.put(out, LZW_CLEAR, 9);
        s.started = true;
    }
    size_t i = 0;
    if (!s.have_w && size > 0) {
        s.w = data[0];
        s.have_w = true;
        i = 1;
    }
    unsigned w = s.w;
    for (; i < size; i++) {
        unsigned c = data[i];
        uint32_t key = static_cast<uint32_t>(w) << 8 | c;
        Slot* slot = p.find(key);
        if (slot->generation == p.generation) {
            w = slot->code;
            continue;
        }
        s.bw.put(out, w, p.width);
        if (p.next < LZW_CODES) {
            slot->key = key;
            slot->code = static_cast<uint16_t>(p.next);
            slot->generation = p.generation;
            p.width = width_for_next(p.next);
            p.next++;
        } else {
            /* The expander has just added entry 4095: start afresh. */
            s.bw.put(out, LZW_CLEAR, 12);
            p.reset();
        }
        w = c;
    }
    s.w = w;
}

void LzwPacker::finish(std::vector<unsigned char>& out) {
    State& s = *state;
    if (!s.started) {
        s.bw.put(out, LZW_CLEAR, 9);
        s.started = true;
    }
    if (!s.have_w) {
        s.bw.put(out, LZW_END, 9);
        s.bw.flush(out);
        return;
    }
    s.bw.put(out, s.w, s.packer.width);
    /* The packer adds nothing for the last code; the expander does. */
    s.bw.put(out, LZW_END, width_for_next(s.packer.next));
    s.bw.flush(out);
}

std::vector<unsigned char> lzw_pack_stream(const unsigned char* data, size_t size) {
    std::vector<unsigned char> out;
    out.reserve(size / 2 + 16);
    LzwPacker packer;
    packer.feed(data, size, out);
    packer.finish(out);
    return out;
}
