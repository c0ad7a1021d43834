/* The current directory as a path, and back to it (drive_path.h). */
#include "drive_path.h"

#include <cstdio>

USHORT current_dir_path(char* out, size_t size) {
    if (size > 0)
        out[0] = '\0';
    USHORT drive = 0;
    ULONG map = 0;
    USHORT rc = DosQCurDisk(&drive, &map);
    if (rc != NO_ERROR)
        return rc;
    BYTE dir[CCHMAXPATH] = {0};
    USHORT len = sizeof dir;
    if ((rc = DosQCurDir(0, dir, &len)) != NO_ERROR)
        return rc;
    snprintf(out, size, "%c:\\%s", drive_letter(drive), (const char*)dir);
    return NO_ERROR;
}

USHORT change_to_dir_path(const char* path) {
    if (path[0] == '\0' || path[1] != ':')
        return ERROR_INVALID_DRIVE;
    USHORT rc = DosSelectDisk(drive_number(path[0]));
    if (rc != NO_ERROR)
        return rc;
    return DosChDir(path + 2, 0);
}
