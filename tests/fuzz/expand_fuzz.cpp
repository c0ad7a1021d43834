/*
 * Fuzz target of the expander core. Any input, taken as a code stream,
 * must end with 0 or 13, never write more than the longest string per
 * code, and write in windows of at most 8192 bytes; the same input packed
 * and expanded again must come back unchanged.
 */
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "expand/expand_core.h"
#include "lzw_pack.h"

namespace {

struct Run {
    const uint8_t* data;
    size_t size;
    size_t pos;
    size_t limit; /* most bytes a valid stream of this size can expand to */
    std::vector<uint8_t>* output;
};

/* Hands out the stream in reads of at most `size` bytes. */
USHORT fuzz_read(void* ctx, void* buf, USHORT size, USHORT* got) {
    Run* r = static_cast<Run*>(ctx);
    size_t n = r->size - r->pos < size ? r->size - r->pos : size;
    std::memcpy(buf, r->data + r->pos, n);
    r->pos += n;
    *got = static_cast<USHORT>(n);
    return NO_ERROR;
}

/* Keeps the output and stops the run when it passes its bound. */
USHORT fuzz_write(void* ctx, const void* buf, USHORT size, USHORT* written) {
    Run* r = static_cast<Run*>(ctx);
    if (size == 0 || size > EXPAND_WINDOW)
        std::abort();
    if (r->output) {
        const uint8_t* p = static_cast<const uint8_t*>(buf);
        r->output->insert(r->output->end(), p, p + size);
        if (r->output->size() > r->limit)
            std::abort();
    }
    *written = size;
    return NO_ERROR;
}

unsigned char input_block[EXPAND_INPUT_SIZE];
unsigned char output_block[EXPAND_OUTPUT_SIZE];
unsigned char table_block[EXPAND_TABLE_SIZE];

/* Expands `size` bytes at `data` into out; returns the core's result. */
USHORT run(const uint8_t* data, size_t size, std::vector<uint8_t>* out, size_t limit) {
    Run r{data, size, 0, limit, out};
    ExpandIo io{&r, fuzz_read, fuzz_write};
    ExpandBuffers b{input_block, output_block, table_block};
    return expand_stream(&io, &b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    /* Each code is at least 9 bits and stands for at most 3839 bytes. */
    std::vector<uint8_t> out;
    USHORT rc = run(data, size, &out, (size * 8 / 9 + 1) * 3840);
    if (rc != NO_ERROR && rc != ERROR_INVALID_DATA)
        std::abort();

    std::vector<unsigned char> stream = lzw_pack_stream(data, size);
    std::vector<uint8_t> back;
    rc = run(stream.data(), stream.size(), &back, size);
    if (rc != NO_ERROR || back.size() != size || (size && std::memcmp(back.data(), data, size)))
        std::abort();
    return 0;
}
