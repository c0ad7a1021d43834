/*
 * Memory operations of the installer. Every block is a whole segment from
 * DosAllocSeg; the table below remembers the selector of each block handed
 * out, since a program only keeps the pointer and the system frees by
 * selector.
 */
#include "memory.h"

#include <cstring>
#include <map>

#include "screen/boxes.h"

namespace {

/* Pointer -> selector of every live block. */
std::map<void*, SEL>& memory_blocks() {
    static std::map<void*, SEL> blocks;
    return blocks;
}

/* Allocates and clears one segment; 0 for size means 65536 bytes. */
void* memory_get(USHORT* rc, unsigned size) {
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
    memset(p, 0, size == 0 ? 65536 : size);
    memory_blocks()[p] = sel;
    return p;
}

} // namespace

/* Allocates a zeroed segment; a failure is shown with the error box. */
void* allocate(USHORT* rc, unsigned size) {
    USHORT code = 0;
    void* p = memory_get(&code, size);
    if (rc != nullptr)
        *rc = code;
    if (p == nullptr)
        error_box(code);
    return p;
}

/* Allocates a zeroed segment; a failure is only returned. */
void* allocate_quiet(USHORT* rc, unsigned size) {
    return memory_get(rc, size);
}

/* Frees the segment *ptr points to and clears the pointer. */
USHORT release(void** ptr) {
    if (ptr == nullptr || *ptr == nullptr)
        return NO_ERROR;
    auto& blocks = memory_blocks();
    auto it = blocks.find(*ptr);
    USHORT code = it == blocks.end() ? (USHORT)ERROR_INVALID_HANDLE : DosFreeSeg(it->second);
    if (code != NO_ERROR) {
        error_box(code);
        return code;
    }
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

/* A new segment holding a copy of text. */
char* copy_string(const char* text) {
    size_t n = strlen(text);
    if (n + 1 > 65536)
        return nullptr;
    USHORT rc;
    char* p = static_cast<char*>(allocate(&rc, (unsigned)(n + 1)));
    if (p != nullptr)
        memcpy(p, text, n + 1);
    return p;
}

/* The number of live blocks. */
size_t memory_live_blocks() {
    return memory_blocks().size();
}
