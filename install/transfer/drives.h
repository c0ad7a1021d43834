/*
 * Drives and free space: the drive table built by examining every drive
 * of the machine, the live free-space test, and the drive screen that
 * lists the drives other than diskette drives, highlights those with room
 * for the install type and takes the target drive (cb.TargetDrive,
 * cb.TargetDriveNum).
 *
 * Free bytes are the product of sector size, sectors per unit and free
 * units taken in 64 bits and held at most at 4,294,967,295, so a drive
 * with 4 GiB or more free never wraps round to a small figure.
 */
#pragma once

#include "os2.h"

#include "state.h" /* DRIVE_COUNT */

/* The largest free-byte figure; also the requirement of an install type without one. */
const ULONG FREE_BYTES_MAX = 0xFFFFFFFFu;

/* What the drive scan learnt of one drive. */
struct DriveInfo {
    USHORT Usable;     /* 1 = offered on the screen */
    FSALLOCATE Alloc;  /* allocation information (level 1) */
    ULONG FreeBytes;   /* free bytes, at most FREE_BYTES_MAX */
    USHORT IsDiskette; /* 1 = the total space is one of the diskette capacities */
};

/* cbSector x cSectorUnit x cUnitAvail in 64 bits, at most FREE_BYTES_MAX. */
ULONG free_bytes(const FSALLOCATE& alloc);

/* cbSector x cSectorUnit x cUnit in 64 bits: the drive's whole allocation space. */
unsigned long long total_bytes(const FSALLOCATE& alloc);

/*
 * Fills the DRIVE_COUNT entries of table (index 0 = A). A and B are never
 * usable; a drive that is not in the drive map, is remote while
 * allow_remote is 0, cannot be searched or is a diskette is left out.
 */
void scan_drives(DriveInfo* table, USHORT allow_remote);

/* 0 when the drive (0 = A) has at least required free bytes now; 1 when not or unknown. */
USHORT drive_has_room(USHORT drive_index, ULONG required);

/* The free space demanded of the existing installation's drive under the upgrade condition. */
ULONG upgrade_requirement();

/* True when an installed copy is to be installed over (not for node types). */
bool upgrade_condition();

/* Lets the user choose the target drive; returns ENTER. */
USHORT drive_screen();
