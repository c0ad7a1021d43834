/*
 * A core library with entry 380 but without entry 266, for the test that
 * the launcher binds both entries at load time. Its entry 380 logs like the
 * real stand-in, so a call that slipped through would show in the log.
 */
#include "kv2core.h"

#include <cstdio>
#include <cstdlib>

/* Entry 380: log the call. */
extern "C" __attribute__((visibility("default"))) uint32_t KV2CORE_380(void) {
    const char* path = std::getenv("KV2CORE_LOG");
    if (path != nullptr && *path != '\0') {
        if (FILE* f = std::fopen(path, "a")) {
            std::fputs("380\n", f);
            std::fclose(f);
        }
    }
    return 0;
}
