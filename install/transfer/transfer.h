/*
 * The transfer loop: the disks of the set asked for in turn, recognised by
 * their labels and copied, or for node installations the personal files
 * copied from the server directory.
 */
#pragma once

#include "os2.h"

/* Transfers the files; from_hard_disk 1 for a start from a hard disk. 0 = done, else failed. */
USHORT transfer_files(USHORT from_hard_disk);

/*
 * For a start from a diskette whose format the set does not come on (720
 * KB, 360 KB): the error box, then the end of the run (exit code 1). The
 * drive screen asks first, so nothing is created on any drive before.
 */
void refuse_unsupplied_format();
