/*
 * expand() on OS/2 file handles: positions the stored file behind its
 * name byte, obtains the decoder's three buffers as segments on the first
 * call (they are kept for the rest of the run) and runs the decoding core
 * with DosRead and DosWrite, one call per 8 KB window.
 */
#include "expand.h"

#include "expand_core.h"

namespace {

/* The two handles of the current call, and whether a write to the target failed. */
struct HandlePair {
    HFILE source;
    HFILE target;
    bool write_failed;
};

ExpandBuffers expand_buffers; /* null until obtained */

/* Reads from the source handle. */
USHORT handle_read(void* ctx, void* buf, USHORT size, USHORT* got) {
    return DosRead(static_cast<HandlePair*>(ctx)->source, buf, size, got);
}

/* Writes to the target handle; a failure or a short write is marked as the target's. */
USHORT handle_write(void* ctx, const void* buf, USHORT size, USHORT* written) {
    HandlePair* pair = static_cast<HandlePair*>(ctx);
    USHORT rc = DosWrite(pair->target, buf, size, written);
    if (rc != NO_ERROR || *written != size)
        pair->write_failed = true;
    return rc;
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

USHORT expand(HFILE source_handle, HFILE target_handle, bool* write_failed) {
    if (write_failed != nullptr)
        *write_failed = false;
    ULONG pos = 0;
    USHORT rc = DosChgFilePtr(source_handle, 1, FILE_BEGIN, &pos);
    if (rc != NO_ERROR)
        return rc;
    if ((rc = obtain(&expand_buffers.table, EXPAND_TABLE_SIZE)) != NO_ERROR ||
        (rc = obtain(&expand_buffers.input, EXPAND_INPUT_SIZE)) != NO_ERROR ||
        (rc = obtain(&expand_buffers.output, EXPAND_OUTPUT_SIZE)) != NO_ERROR)
        return rc;

    HandlePair handles{source_handle, target_handle, false};
    ExpandIo io{&handles, handle_read, handle_write};
    rc = expand_stream(&io, &expand_buffers);
    if (write_failed != nullptr)
        *write_failed = rc != NO_ERROR && handles.write_failed;
    return rc;
}
