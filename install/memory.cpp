/*
 * Memory operations of the installer. Every block is a whole segment from
 * DosAllocSeg; the table below remembers the selector of each block handed
 * out, since a program only keeps the pointer and the system frees by
 * selector. Nothing here is shown to the user: every failure comes back
 * as a code, and the caller decides what the user sees (memory_report.cpp
 * holds the operations that show the error box).
 */
#include "memory.h"

#include <cstring>
#include <map>

namespace {

/* Pointer -> selector of every live block. */
std::map<void*, SEL>& memory_blocks() {
    static std::map<void*, SEL> blocks;
    return blocks;
}

} // namespace

/* Allocates one cleared segment (DosAllocSeg hands them out zero-filled);
 * 0 for size means 65536 bytes. */
void* allocate_quiet(USHORT* rc, unsigned size) {
    SEL sel = 0;
    USHORT code;
    if (size > 65536)
        code = ERROR_NOT_ENOUGH_MEMORY;
    else
        code = DosAllocSeg((USHORT)(size & 0xFFFF), &sel, SEG_NONSHARED);
    void* p = nullptr;
    if (code == NO_ERROR) {
        p = MAKEP(sel, 0);
        if (p == nullptr)
            code = ERROR_NOT_ENOUGH_MEMORY;
    }
    if (rc != nullptr)
        *rc = code;
    if (code != NO_ERROR)
        return nullptr;
    memory_blocks()[p] = sel;
    return p;
}

/* Frees the segment *ptr points to and clears the pointer; a failure leaves it. */
USHORT release_quiet(void** ptr) {
    if (ptr == nullptr || *ptr == nullptr)
        return NO_ERROR;
    auto& blocks = memory_blocks();
    auto it = blocks.find(*ptr);
    USHORT code = it == blocks.end() ? (USHORT)ERROR_INVALID_HANDLE : DosFreeSeg(it->second);
    if (code != NO_ERROR)
        return code;
    blocks.erase(it);
    *ptr = nullptr;
    return NO_ERROR;
}

/* Changes the size of a segment allocated here. */
USHORT resize(unsigned size, void* ptr) {
    auto& blocks = memory_blocks();
    auto it = blocks.find(ptr);
    if (it == blocks.end())
        return ERROR_INVALID_HANDLE;
    if (size > 65536)
        return ERROR_NOT_ENOUGH_MEMORY;
    return DosReallocSeg((USHORT)(size & 0xFFFF), it->second);
}

/* A new segment holding a copy of text, or null with *rc set. */
char* copy_string_quiet(USHORT* rc, const char* text) {
    size_t n = strlen(text);
    if (n + 1 > 65536) {
        if (rc != nullptr)
            *rc = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    char* p = static_cast<char*>(allocate_quiet(rc, (unsigned)(n + 1)));
    if (p != nullptr)
        memcpy(p, text, n + 1);
    return p;
}

/* The number of live blocks. */
size_t memory_live_blocks() {
    return memory_blocks().size();
}

/* Frees every live block. */
void release_all_quiet() {
    auto& blocks = memory_blocks();
    for (const auto& [ptr, sel] : blocks)
        DosFreeSeg(sel);
    blocks.clear();
}
