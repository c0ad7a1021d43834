/*
 * Test helpers for the expander: a code writer that lays codes out bit by
 * bit as the stream format defines them, and a memory reader and writer
 * that record every call the core makes.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "expand/expand_core.h"

/* Codes packed least significant bit first, each with its own width. */
struct CodeWriter {
    std::vector<unsigned char> bytes;
    std::vector<uint64_t> starts; /* bit position of every code */
    uint64_t bits = 0;

    void put(unsigned code, unsigned width) {
        starts.push_back(bits);
        for (unsigned i = 0; i < width; i++, bits++) {
            if (bits / 8 >= bytes.size())
                bytes.push_back(0);
            if (code >> i & 1)
                bytes[bits / 8] |= static_cast<unsigned char>(1u << (bits % 8));
        }
    }
};

/* A stream held in memory, expanded through recording reader and writer. */
struct MemoryRun {
    /* reader */
    std::vector<unsigned char> stream;
    size_t pos = 0;
    size_t chunk = 65535;  /* most bytes one read delivers */
    int fail_read_at = -1; /* the read call (0-based) that fails with read_code */
    USHORT read_code = ERROR_READ_FAULT;
    int reads = 0;
    /* writer */
    std::vector<unsigned char> output;
    std::vector<size_t> write_sizes;
    size_t room = SIZE_MAX; /* bytes the "disk" takes in all */
    int fail_write_at = -1;
    USHORT write_code = ERROR_WRITE_FAULT;

    static USHORT read(void* ctx, void* buf, USHORT size, USHORT* got) {
        auto* m = static_cast<MemoryRun*>(ctx);
        *got = 0;
        if (m->reads++ == m->fail_read_at)
            return m->read_code;
        size_t n = std::min({static_cast<size_t>(size), m->chunk, m->stream.size() - m->pos});
        std::copy_n(m->stream.begin() + static_cast<long>(m->pos), n,
                    static_cast<unsigned char*>(buf));
        m->pos += n;
        *got = static_cast<USHORT>(n);
        return NO_ERROR;
    }

    static USHORT write(void* ctx, const void* buf, USHORT size, USHORT* written) {
        auto* m = static_cast<MemoryRun*>(ctx);
        *written = 0;
        if (static_cast<int>(m->write_sizes.size()) == m->fail_write_at)
            return m->write_code;
        m->write_sizes.push_back(size);
        size_t n = std::min(static_cast<size_t>(size), m->room - m->output.size());
        auto* p = static_cast<const unsigned char*>(buf);
        m->output.insert(m->output.end(), p, p + n);
        *written = static_cast<USHORT>(n);
        return NO_ERROR;
    }

    /* Runs the core over the stream with fresh buffers. */
    USHORT run() {
        std::vector<unsigned char> in(EXPAND_INPUT_SIZE), out(EXPAND_OUTPUT_SIZE),
            table(EXPAND_TABLE_SIZE);
        ExpandIo io{this, read, write};
        ExpandBuffers b{in.data(), out.data(), table.data()};
        return expand_stream(&io, &b);
    }
};

inline std::vector<unsigned char> bytes_of(const std::string& s) {
    return std::vector<unsigned char>(s.begin(), s.end());
}

/* Deterministic pseudo-random bytes. */
inline std::vector<unsigned char> random_bytes(size_t n, uint32_t seed) {
    std::vector<unsigned char> v(n);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& c : v) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<unsigned char>(x >> 24);
    }
    return v;
}
