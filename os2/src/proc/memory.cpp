/*
 * DosAllocSeg, DosFreeSeg and DosReallocSeg over the selector table.
 * A size of 0 means 65536 bytes, as on the 16-bit system.
 */
#include "proc/proc_call.h"
#include "proc/selectors.h"

namespace {

const USHORT SEG_FLAGS_KNOWN = SEG_GIVEABLE | SEG_GETTABLE | SEG_DISCARDABLE;

/* The bytes a 16-bit segment size stands for. */
size_t seg_bytes(USHORT size) {
    return size == 0 ? 65536 : size;
}

} // namespace

/* Allocates a zero-filled segment of usSize bytes (0 = 65536). */
USHORT DosAllocSeg(USHORT usSize, PSEL psel, USHORT fsAlloc) {
    std::string args = proc::format("%u 0x%04x", usSize, fsAlloc);
    USHORT rc;
    if (proc::fault("DosAllocSeg", nullptr, &rc))
        return proc::done("DosAllocSeg", args, rc);
    if (psel == nullptr || (fsAlloc & ~SEG_FLAGS_KNOWN) != 0)
        return proc::done("DosAllocSeg", args, ERROR_INVALID_PARAMETER);
    SEL sel = sel_create(seg_bytes(usSize));
    if (sel == 0)
        return proc::done("DosAllocSeg", args, ERROR_NOT_ENOUGH_MEMORY);
    *psel = sel;
    return proc::done("DosAllocSeg", args + proc::format(" -> 0x%04x", sel), NO_ERROR);
}

/* Frees a segment allocated by DosAllocSeg. */
USHORT DosFreeSeg(SEL sel) {
    std::string args = proc::format("0x%04x", sel);
    USHORT rc;
    if (proc::fault("DosFreeSeg", nullptr, &rc))
        return proc::done("DosFreeSeg", args, rc);
    if (!sel_destroy(sel))
        return proc::done("DosFreeSeg", args, ERROR_INVALID_HANDLE);
    return proc::done("DosFreeSeg", args, NO_ERROR);
}

/* Changes a segment's size (0 = 65536); the selector stays the same. */
USHORT DosReallocSeg(USHORT usNewSize, SEL sel) {
    std::string args = proc::format("%u 0x%04x", usNewSize, sel);
    USHORT rc;
    if (proc::fault("DosReallocSeg", nullptr, &rc))
        return proc::done("DosReallocSeg", args, rc);
    if (sel_size(sel) == 0)
        return proc::done("DosReallocSeg", args, ERROR_INVALID_HANDLE);
    if (!sel_resize(sel, seg_bytes(usNewSize)))
        return proc::done("DosReallocSeg", args, ERROR_NOT_ENOUGH_MEMORY);
    return proc::done("DosReallocSeg", args, NO_ERROR);
}
