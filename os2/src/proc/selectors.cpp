/*
 * The selector table. Selectors have the form of local descriptor table
 * selectors of a ring-3 program: index << 3 | 7, with index from 1, so no
 * selector is 0 and a value whose low three bits are not 7 is never one
 * of ours. Freed indexes are reused lowest first, as the system does.
 */
#include "proc/selectors.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <cstring>
#include <vector>

namespace {

const size_t SEG_SPAN = 65536;
const size_t SEL_MAX_INDEX = 8191;

/*
 * All segments live in one reservation of 64 KiB slots, slot i for
 * selector index i, so that a segment costs no mapping of its own. Slots
 * are made accessible whole, SLOT_BATCH at a time, the first time one of
 * them is handed out: one host call for many segments, and none when a
 * segment changes its size. A slot never handed out is all zeros as the
 * host gave it; one handed out before is zero-filled again for the new
 * segment, and what a segment grows by is zero-filled, since an earlier
 * segment of the slot may have written there (also past its own size:
 * its whole slot was accessible).
 */
struct Segment {
    char* base = nullptr; /* start of the slot, null when free */
    size_t size = 0;
    bool dirty = false; /* the slot may hold an earlier segment's data */
};

const size_t SLOT_BATCH = 64;

std::vector<Segment> segments(1); /* index 0 is never used */
char* reservation = nullptr;
size_t slots_open = 0; /* slots [0, slots_open) are accessible */

/* The table entry of a selector, or null. */
Segment* sel_lookup(SEL sel) {
    if ((sel & 7) != 7)
        return nullptr;
    size_t index = sel >> 3;
    if (index == 0 || index >= segments.size() || segments[index].base == nullptr)
        return nullptr;
    return &segments[index];
}

/* Makes slot `index` accessible, with the next ones of its batch; false when the host refuses. */
bool open_slot(size_t index) {
    if (index < slots_open)
        return true;
    size_t end = (index / SLOT_BATCH + 1) * SLOT_BATCH;
    if (end > SEL_MAX_INDEX + 1)
        end = SEL_MAX_INDEX + 1;
    if (mprotect(reservation + slots_open * SEG_SPAN, (end - slots_open) * SEG_SPAN,
                 PROT_READ | PROT_WRITE) != 0)
        return false;
    slots_open = end;
    return true;
}

/*
 * Slots are accessible whole, so a run past a segment's end would go
 * unnoticed on the host; under AddressSanitizer the bytes of the slot past
 * the segment's size are poisoned, so that such a run stops there, to the
 * byte. Nothing in other builds.
 */
void mark_segment_end(char* slot, size_t size) {
    ASAN_UNPOISON_MEMORY_REGION(slot, size);
    ASAN_POISON_MEMORY_REGION(slot + size, SEG_SPAN - size);
    (void)slot;
    (void)size;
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
    if (!open_slot(index))
        return 0;
    if (index == segments.size())
        segments.emplace_back();
    Segment& seg = segments[index];
    char* slot = reservation + index * SEG_SPAN;
    mark_segment_end(slot, size);
    if (seg.dirty)
        std::memset(slot, 0, size);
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
    mark_segment_end(seg->base, size);
    /* What grows may hold an earlier segment's bytes, or this one's from before it shrank. */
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
