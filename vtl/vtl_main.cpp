/*
 * vtl: the graphics application's start program. Its only logic is the
 * entry routine: it hands the command line and the application's tag to
 * the core library and ends with exit code 0 when the library returns.
 * The library is bound at load time, so the program does not start when
 * the library or one of its two entries is missing.
 */
#include "kv2core.h"

#include <cstdint>

namespace {

/* The application tag as stored: four bytes in this order. */
const unsigned char vtl_tag[4] = {'Z', 'L', 'K', 'N'};

/* Make the 32-bit tag value whose lowest byte is the tag's first byte. */
uint32_t vtl_tag_value() {
    return static_cast<uint32_t>(vtl_tag[0]) | static_cast<uint32_t>(vtl_tag[1]) << 8 |
           static_cast<uint32_t>(vtl_tag[2]) << 16 | static_cast<uint32_t>(vtl_tag[3]) << 24;
}

} // namespace

/* Prepare the core library, let it run the application, end with 0. */
int main(int argc, char** argv) {
    KV2CORE_380();
    KV2CORE_266(argc, argv, vtl_tag_value(), 0);
    return 0;
}
