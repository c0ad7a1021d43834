/*
 * vtl: the graphics application's start program. Its only logic is the
 * entry routine: it hands the command line and the application's tag to
 * the core library and ends with exit code 0 when the library returns.
 * Both entries are bound before either is called, so the program does not
 * start (exit code 127 and one line naming what is missing) when the
 * library or one of its two entries cannot be found.
 */
#include "kv2core_bind.h"

#include <cstdint>
#include <cstdio>

namespace {

/* The application tag as stored: four bytes in this order. */
const unsigned char vtl_tag[4] = {'Z', 'L', 'K', 'N'};

/* Make the 32-bit tag value whose lowest byte is the tag's first byte. */
uint32_t vtl_tag_value() {
    return static_cast<uint32_t>(vtl_tag[0]) | static_cast<uint32_t>(vtl_tag[1]) << 8 |
           static_cast<uint32_t>(vtl_tag[2]) << 16 | static_cast<uint32_t>(vtl_tag[3]) << 24;
}

/* The exit code of a program whose library cannot be bound, as the host loader gives. */
const int exit_not_bound = 127;

} // namespace

/* Bind the core library, let it prepare and run the application, end with 0. */
int main(int argc, char** argv) {
    Kv2CoreEntries core;
    std::string why;
    if (!kv2core_bind(core, why)) {
        std::fprintf(stderr, "vtl: %s\n", why.c_str());
        return exit_not_bound;
    }
    core.prepare();
    core.run(argc, argv, vtl_tag_value(), 0);
    return 0;
}
