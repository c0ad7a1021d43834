/*
 * Memory operations of the installer: every block is a whole segment from
 * the system's segment allocator. The *_quiet operations and resize
 * (memory.cpp) only return their codes; allocate, release and copy_string
 * (memory_report.cpp) also show a failure with the error box. The caller
 * decides what follows either way.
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
/* As allocate, but a failure is only returned in *rc, never shown. */
void* allocate_quiet(USHORT* rc, unsigned size);
/* As release, but a failure is only returned, never shown. */
USHORT release_quiet(void** ptr);
/* A copy of `text` in a block of its length + 1, or null (a failure is shown). */
char* copy_string(const char* text);
/* As copy_string, but a failure is only returned in *rc, never shown. */
char* copy_string_quiet(USHORT* rc, const char* text);
/* The number of blocks handed out and not yet released (for leak checks). */
size_t memory_live_blocks();

/* Frees every live block (in-process tests that start the installer over). */
void release_all_quiet();

template <typename T>
USHORT release(T** ptr) {
    void* p = *ptr;
    USHORT rc = release(&p);
    *ptr = static_cast<T*>(p);
    return rc;
}

template <typename T>
USHORT release_quiet(T** ptr) {
    void* p = *ptr;
    USHORT rc = release_quiet(&p);
    *ptr = static_cast<T*>(p);
    return rc;
}
