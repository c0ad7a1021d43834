/*
 * The disk tables (disks.h): the spreadsheet's types take their count,
 * labels and names from one group of catalogue texts, every other type
 * from the graphics group.
 */
#include "disks.h"

#include <cstdio>
#include <cstdlib>

#include "insttype.h"
#include "screen/catalogue.h"
#include "state.h"

namespace {

/* The spreadsheet's types: 1, 3, 7, 8, 9, 10 and 18. */
bool disk_sheet_set(USHORT type) {
    return type == INST_SHEET || type == INST_SHEET_SERVER || type == INST_SHEET_BESIDE_GRAPHICS ||
           type == INST_SHEET_NODE || type == INST_SHEET_NODE_BESIDE_GRAPHICS ||
           type == INST_BOTH_NODE || type == INST_SHEET_DISKETTE;
}

} // namespace

/* The count of the catalogue for the type's set and the drive's format. */
USHORT disk_count(USHORT type, unsigned long long total) {
    bool sheet = disk_sheet_set(type);
    const char* text = nullptr;
    if (total == DISKETTE_12_BYTES)
        text = insint(sheet ? IN_SHEET_DISKS_12 : IN_GRAPHICS_DISKS_12);
    else if (total == DISKETTE_144_BYTES)
        text = insint(sheet ? IN_SHEET_DISKS_144 : IN_GRAPHICS_DISKS_144);
    if (text == nullptr)
        return 0;
    long n = strtol(text, nullptr, 10);
    /* The tables hold DISK_SLOTS disks; a larger count would run past them. */
    if (n < 0)
        return 0;
    return n > DISK_SLOTS ? (USHORT)DISK_SLOTS : (USHORT)n;
}

/* Copies the labels and names of the set's disks into their slots. */
void disk_table_fill(USHORT type, unsigned long long total) {
    bool sheet = disk_sheet_set(type);
    USHORT label = sheet ? TX_SHEET_LABEL_FIRST : TX_GRAPHICS_LABEL_FIRST;
    USHORT name = sheet ? TX_SHEET_DISK_NAME_FIRST : TX_GRAPHICS_DISK_NAME_FIRST;
    cb.DiskCount = disk_count(type, total);
    for (USHORT i = 0; i < cb.DiskCount; i++) {
        snprintf(cb.DiskLabels[i], DISK_SLOT_SIZE, "%s", instext((USHORT)(label + i)));
        snprintf(cb.DiskNames[i], DISK_SLOT_SIZE, "%s", instext((USHORT)(name + i)));
    }
}

/* "INSTALL" of the type's group. */
const char* disk_first_label(USHORT type) {
    return instext(disk_sheet_set(type) ? TX_SHEET_LABEL_FIRST : TX_GRAPHICS_LABEL_FIRST);
}
