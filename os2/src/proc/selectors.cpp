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

/*
 * All segments live in one reservation of 64 KiB slots, slot i for
 * selector index i, so that a segment costs no mapping of its own. A
 * slot's accessible span follows its segment's size; a freed slot keeps
 * its span and is zero-filled again when its index is handed out anew, so
 * allocations that repeat their sizes need no host call at all.
 */
struct Segment {
    char* base = nullptr; /* start of the slot, null when free */
    size_t size = 0;
    size_t open = 0;    /* bytes of the slot accessible now, also while free */
    bool dirty = false; /* the open bytes may hold an earlier segment's data */
};

std::vector<Segment> segments(1); /* index 0 is never used */
char* reservation = nullptr;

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

/* Makes exactly the first `span` bytes of a slot accessible; false when the host refuses. */
bool set_open(char* slot, size_t& open, size_t span) {
    if (span > open && mprotect(slot + open, span - open, PROT_READ | PROT_WRITE) != 0)
        return false;
    if (span < open)
        mprotect(slot + span, open - span, PROT_NONE);
    open = span;
    return true;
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
    if (reservation == nullptr) {
        void* r = mmap(nullptr, SEG_SPAN * (SEL_MAX_INDEX + 1), PROT_NONE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (r == MAP_FAILED)
            return 0;
        reservation = static_cast<char*>(r);
    }
    if (index == segments.size())
        segments.emplace_back();
    Segment& seg = segments[index];
    char* slot = reservation + index * SEG_SPAN;
    size_t span = sel_span(size);
    if (!set_open(slot, seg.open, span))
        return 0;
    if (seg.dirty)
        std::memset(slot, 0, span);
    seg.base = slot;
    seg.size = size;
    seg.dirty = true;
    return static_cast<SEL>(index << 3 | 7);
}

/* Frees a segment; false when sel names none. The slot keeps its pages for the next one. */
bool sel_destroy(SEL sel) {
    Segment* seg = sel_lookup(sel);
    if (seg == nullptr)
        return false;
    seg->base = nullptr;
    seg->size = 0;
    return true;
}

/* Changes a segment's size, zero-filling what grows; false for an unknown sel. */
bool sel_resize(SEL sel, size_t size) {
    Segment* seg = sel_lookup(sel);
    if (seg == nullptr || size == 0 || size > SEG_SPAN)
        return false;
    if (!set_open(seg->base, seg->open, sel_span(size)))
        return false;
    /* Pages opened again may hold an earlier segment's bytes. */
    if (size > seg->size)
        std::memset(seg->base + seg->size, 0, size - seg->size);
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

/* The selector of the segment an address lies in; 0 for an address in none. */
SEL os2_address_selector(const void* p) {
    const char* at = static_cast<const char*>(p);
    for (size_t index = 1; index < segments.size(); index++) {
        const Segment& seg = segments[index];
        if (seg.base != nullptr && at >= seg.base && at < seg.base + seg.size)
            return static_cast<SEL>(index << 3 | 7);
    }
    return 0;
}
