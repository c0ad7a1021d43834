/*
 * The memory operations the steps call: those of memory.cpp, with a
 * failure shown to the user in the error box for its code. The caller
 * still decides what follows.
 */
#include "memory.h"
#include "screen/boxes.h"

/* Allocates a zeroed segment; a failure is shown with the error box. */
void* allocate(USHORT* rc, unsigned size) {
    USHORT code = 0;
    void* p = allocate_quiet(&code, size);
    if (rc != nullptr)
        *rc = code;
    if (p == nullptr)
        error_box(code);
    return p;
}

/* Frees the segment *ptr points to and clears the pointer; a failure is shown. */
USHORT release(void** ptr) {
    USHORT code = release_quiet(ptr);
    if (code != NO_ERROR)
        error_box(code);
    return code;
}

/* A new segment holding a copy of text; a failed allocation is shown. */
char* copy_string(const char* text) {
    USHORT code = 0;
    char* p = copy_string_quiet(&code, text);
    if (p == nullptr)
        error_box(code);
    return p;
}
