/*
 * DosAllocSeg, DosFreeSeg and DosReallocSeg over the selector table.
 * A size of 0 means 65536 bytes, as on the 16-bit system. Trace lines are
 * formatted only when a trace is written: programs call these often.
 */
#include "proc/proc_call.h"
#include "proc/selectors.h"

namespace {

const USHORT SEG_FLAGS_KNOWN = SEG_GIVEABLE | SEG_GETTABLE | SEG_DISCARDABLE;

/* The bytes a 16-bit segment size stands for. */
size_t seg_bytes(USHORT size) {
    return size == 0 ? 65536 : size;
}

/* DosAllocSeg's trace line: size, flags and the selector handed out (0: none). */
USHORT alloc_done(USHORT size, USHORT flags, SEL sel, USHORT rc) {
    if (!os2::call_trace_enabled())
        return rc;
    std::string args = proc::format("%u 0x%04x", size, flags);
    if (sel != 0)
        args += proc::format(" -> 0x%04x", sel);
    return proc::done("DosAllocSeg", args, rc);
}

/* The trace line of DosFreeSeg (size unused) or DosReallocSeg. */
USHORT sel_done(const char* call, bool with_size, USHORT size, SEL sel, USHORT rc) {
    if (!os2::call_trace_enabled())
        return rc;
    std::string args =
        with_size ? proc::format("%u 0x%04x", size, sel) : proc::format("0x%04x", sel);
    return proc::done(call, args, rc);
}

} // namespace

/* Allocates a zero-filled segment of usSize bytes (0 = 65536). */
USHORT DosAllocSeg(USHORT usSize, PSEL psel, USHORT fsAlloc) {
    USHORT rc;
    if (proc::fault("DosAllocSeg", nullptr, &rc))
        return alloc_done(usSize, fsAlloc, 0, rc);
    if (psel == nullptr || (fsAlloc & ~SEG_FLAGS_KNOWN) != 0)
        return alloc_done(usSize, fsAlloc, 0, ERROR_INVALID_PARAMETER);
    SEL sel = sel_create(seg_bytes(usSize));
    if (sel == 0)
        return alloc_done(usSize, fsAlloc, 0, ERROR_NOT_ENOUGH_MEMORY);
    *psel = sel;
    return alloc_done(usSize, fsAlloc, sel, NO_ERROR);
}

/* Frees a segment allocated by DosAllocSeg. */
USHORT DosFreeSeg(SEL sel) {
    USHORT rc;
    if (proc::fault("DosFreeSeg", nullptr, &rc))
        return sel_done("DosFreeSeg", false, 0, sel, rc);
    if (!sel_destroy(sel))
        return sel_done("DosFreeSeg", false, 0, sel, ERROR_INVALID_HANDLE);
    return sel_done("DosFreeSeg", false, 0, sel, NO_ERROR);
}

/* Changes a segment's size (0 = 65536); the selector stays the same. */
USHORT DosReallocSeg(USHORT usNewSize, SEL sel) {
    USHORT rc;
    if (proc::fault("DosReallocSeg", nullptr, &rc))
        return sel_done("DosReallocSeg", true, usNewSize, sel, rc);
    if (sel_size(sel) == 0)
        return sel_done("DosReallocSeg", true, usNewSize, sel, ERROR_INVALID_HANDLE);
    if (!sel_resize(sel, seg_bytes(usNewSize)))
        return sel_done("DosReallocSeg", true, usNewSize, sel, ERROR_NOT_ENOUGH_MEMORY);
    return sel_done("DosReallocSeg", true, usNewSize, sel, NO_ERROR);
}
