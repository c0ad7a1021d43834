/* The end of a run whose keys have run out (keys_ended.h). */
#include "vio/keys_ended.h"

#include <cstdio>
#include <cstdlib>

void vio_keys_ended(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::exit(EXIT_KEYS_ENDED);
}
