/*
 * The selector table. Selectors have the form of local descriptor table
 * selectors of a ring-3 program: index << 3 | 7, with index from 1, so no
 * selector is 0 and a value whose low three bits are not 7 is never one
 * of ours. Freed indexes are reused lowest first, as the system does.
 */
#include "proc/selectors.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

const size_t SEG_SPAN = 65536;
const size_t SEL_MAX_INDEX = 8191;

struct Segment {
    char* base = nullptr; /* start of the 64 KiB mapping, null when free */
    size_t size = 0;
};

std::vector<Segment> segments(1); /* index 0 is never used */

/* The host page size. */
size_t page_size() {
    static size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

/* Bytes of the mapping that are accessible for a segment of size bytes. */
size_t sel_span(size_t size) {
    size_t page = page_size();
    size_t span = (size + page - 1) / page * page;
    return span > SEG_SPAN ? SEG_SPAN : span;
}

/* The table entry of a selector, or null. */
Segment* sel_lookup(SEL sel) {
    if ((sel & 7) != 7)
        return nullptr;
    size_t index = sel >> 3;
    if (index == 0 || index >= segments.size() || segments[index].base == nullptr)
        return nullptr;
    return &segments[index];
}

} // namespace

/* Creates a zero-filled segment of size bytes (1..65536); 0 when none is left. */
SEL sel_create(size_t size) {
    if (size == 0 || size > SEG_SPAN)
        return 0;
    size_t index = 1;
    while (index < segments.size() && segments[index].base != nullptr)
        index++;
    if (index > SEL_MAX_INDEX)
        return 0;
    void* base = mmap(nullptr, SEG_SPAN, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return 0;
    if (mprotect(base, sel_span(size), PROT_READ | PROT_WRITE) != 0) {
        munmap(base, SEG_SPAN);
        return 0;
    }
    if (index == segments.size())
        segments.emplace_back();
    segments[index].base = static_cast<char*>(base);
    segments[index].size = size;
    return static_cast<SEL>(index << 3 | 7);
}

/* Frees a segment; false when sel names none. */
bool sel_destroy(SEL sel) {
    Segment* seg = sel_lookup(sel);
    if (seg == nullptr)
        return false;
    munmap(seg->base, SEG_SPAN);
    seg->base = nullptr;
    seg->size = 0;
    return true;
}

/* Changes a segment's size, zero-filling what grows; false for an unknown sel. */
bool sel_resize(SEL sel, size_t size) {
    Segment* seg = sel_lookup(sel);
    if (seg == nullptr || size == 0 || size > SEG_SPAN)
        return false;
    size_t old_span = sel_span(seg->size), new_span = sel_span(size);
    if (new_span > old_span &&
        mprotect(seg->base + old_span, new_span - old_span, PROT_READ | PROT_WRITE) != 0)
        return false;
    if (size > seg->size) {
        std::memset(seg->base + seg->size, 0, size - seg->size);
    } else if (new_span < old_span) {
        mprotect(seg->base + new_span, old_span - new_span, PROT_NONE);
    }
    seg->size = size;
    return true;
}

/* The size of a segment, 0 for an unknown selector. */
size_t sel_size(SEL sel) {
    Segment* seg = sel_lookup(sel);
    return seg == nullptr ? 0 : seg->size;
}

/* The host address of a selector's segment; null for one the layer does not know. */
void* os2_selector_address(SEL sel) {
    Segment* seg = sel_lookup(sel);
    return seg == nullptr ? nullptr : seg->base;
}
