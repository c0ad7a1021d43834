/*
 * expand() on OS/2 file handles: positions the stored file behind its
 * name byte, obtains the decoder's three buffers as segments on the first
 * call (they are kept for the rest of the run) and runs the decoding core
 * with DosRead and DosWrite, one call per 8 KB window.
 */
#include "expand/expand.h"

#include "expand/expand_core.h"

namespace {

/* The two handles of the current call. */
struct HandlePair {
    HFILE source;
    HFILE target;
};

ExpandBuffers expand_buffers; /* null until obtained */

/* Reads from the source handle. */
USHORT handle_read(void* ctx, void* buf, USHORT size, USHORT* got) {
    return DosRead(static_cast<HandlePair*>(ctx)->source, buf, size, got);
}

/* Writes to the target handle. */
USHORT handle_write(void* ctx, const void* buf, USHORT size, USHORT* written) {
    return DosWrite(static_cast<HandlePair*>(ctx)->target, buf, size, written);
}

/* Obtains one buffer segment of `size` bytes (at most 65536) unless *block has one. */
USHORT obtain(unsigned char** block, unsigned size) {
    if (*block != nullptr)
        return NO_ERROR;
    SEL sel = 0;
    /* A segment size of 0 asks for 65536 bytes. */
    USHORT rc = DosAllocSeg(static_cast<USHORT>(size == 65536 ? 0 : size), &sel, SEG_NONSHARED);
    if (rc != NO_ERROR)
        return rc;
    *block = static_cast<unsigned char*>(MAKEP(sel, 0));
    return *block != nullptr ? NO_ERROR : ERROR_NOT_ENOUGH_MEMORY;
}

} // namespace

USHORT expand(HFILE source_handle, HFILE target_handle) {
    ULONG pos = 0;
    USHORT rc = DosChgFilePtr(source_handle, 1, FILE_BEGIN, &pos);
    if (rc != NO_ERROR)
        return rc;
    if ((rc = obtain(&expand_buffers.table, EXPAND_TABLE_SIZE)) != NO_ERROR ||
        (rc = obtain(&expand_buffers.input, EXPAND_INPUT_SIZE)) != NO_ERROR ||
        (rc = obtain(&expand_buffers.output, EXPAND_OUTPUT_SIZE)) != NO_ERROR)
        return rc;

    HandlePair handles{source_handle, target_handle};
    ExpandIo io{&handles, handle_read, handle_write};
    return expand_stream(&io, &expand_buffers);
}
