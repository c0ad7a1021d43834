/*
 * Memory operations of the installer: every block is a whole segment from
 * the system's segment allocator. Failures of allocate and release are
 * shown to the user with the error box; the caller decides what follows.
 */
#pragma once

#include <cstddef>

#include "os2.h"

/* A zero-filled block of `size` bytes (1..65535; 0 = 65536), or null with *rc set. */
void* allocate(USHORT* rc, unsigned size);
/* Frees *ptr and sets it to null; a null *ptr does nothing. Returns the system's code. */
USHORT release(void** ptr);
/* Changes the block's size to `size` bytes; returns the system's code, shows nothing. */
USHORT resize(unsigned size, void* ptr);
/* As allocate, but a failure is only returned in *rc, never shown (for the boxes themselves). */
void* allocate_quiet(USHORT* rc, unsigned size);
/* A copy of `text` in a block of its length + 1, or null. */
char* copy_string(const char* text);
/* The number of blocks handed out and not yet released (for leak checks). */
size_t memory_live_blocks();

template <typename T>
USHORT release(T** ptr) {
    void* p = *ptr;
    USHORT rc = release(&p);
    *ptr = static_cast<T*>(p);
    return rc;
}
