/* Whether a drive is attached through a network file system (DosQFSAttach). */
#include "drive_remote.h"

#include "memory.h"

/* 1 for a network drive (or one that cannot be queried) unless those are allowed, else 0. */
USHORT drive_is_remote(USHORT drive_index, USHORT allow_remote) {
    if (allow_remote != 0)
        return 0;
    if (drive_index > 25)
        return 1;
    USHORT rc = 0;
    enum { ATTACH_BUF = 1024 };
    BYTE* buf = (BYTE*)allocate(&rc, ATTACH_BUF);
    if (buf == nullptr)
        return 1;
    char name[3] = {(char)('A' + drive_index), ':', '\0'};
    USHORT len = ATTACH_BUF;
    rc = DosQFSAttach(name, 0, FSAIL_QUERYNAME, buf, &len, 0);
    USHORT type = ((FSQBUFFER*)buf)->iType;
    release(&buf);
    if (rc != NO_ERROR)
        return 1;
    return type == FSAT_REMOTEDRV ? 1 : 0;
}
