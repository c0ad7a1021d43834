/*
 * The disk set of a product: how many diskettes the install type's
 * product comes on in the start drive's format, and the volume label and
 * user-facing name of each, taken from the catalogues into the tables
 * cb.DiskLabels and cb.DiskNames.
 */
#pragma once

#include "os2.h"

/* Diskette formats by total bytes of the allocation space */
enum : ULONG {
    DISKETTE_12_BYTES = 1213952,  /* 1.2 MB */
    DISKETTE_144_BYTES = 1457664, /* 1.44 MB */
};

/* The number of disks for install type on a drive of total bytes; 0 for other formats. */
USHORT disk_count(USHORT type, unsigned long long total);

/* Fills cb.DiskCount, cb.DiskLabels and cb.DiskNames for type and total. */
void disk_table_fill(USHORT type, unsigned long long total);

/* The volume label of the set's first disk (the one Install starts from). */
const char* disk_first_label(USHORT type);
