/*
 * The country driver: the .BDL drivers of the program directory listed by
 * their descriptions, the one for the system's country proposed, and the
 * chosen one copied over CTRYDRVR.BDL.
 *
 * A driver file is a 2-byte header and then records of a 16-bit tag, a
 * 16-bit length and that many data bytes (low byte first). The first
 * record tagged DRIVER_TAG holds the driver's country code (16 bits) and
 * its description, a zero-terminated string.
 */
#pragma once

#include "os2.h"
#include "state.h"

/* Tag of the record with the country code and the description. */
enum : USHORT { DRIVER_TAG = 0x0210 };

/* Offers the country drivers and installs the chosen one; returns ENTER. */
USHORT country_driver_screen();

/*
 * Lists the .BDL files of the current directory other than CTRYDRVR.BDL
 * into list (room for DRIVER_MAX entries), at most DRIVER_MAX of them.
 * Returns 0, or the search's code (the list is then empty).
 */
USHORT list_drivers(USHORT* count, DriverEntry* list);

/*
 * Reads file's description (into description, DRIVER_DESC_SIZE bytes) and
 * country code. Without a readable DRIVER_TAG record the description is
 * the file name itself and 0 is returned; an open, read or seek failure
 * returns its code with the file name as description.
 */
USHORT read_driver_description(const char* file, char* description, USHORT* country);

/*
 * Nonzero when chosen must be copied over current: both have a
 * description of their own and the two differ (compared with case).
 */
USHORT driver_needs_copy(const char* chosen, const char* current);

/*
 * The first of cb.DriverList's entries that fits the system's country
 * into *index (-1 for none); returns 0, or DosGetCtryInfo's code.
 */
USHORT propose_driver(int* index);

/*
 * The first of cb.DriverList's entries (files of the current directory)
 * whose description equals that of the current directory's CTRYDRVR.BDL
 * (compared as driver_needs_copy compares) into *index, -1 for none or
 * when CTRYDRVR.BDL has no description of its own; returns 0 or the open
 * or read code of CTRYDRVR.BDL.
 */
USHORT propose_present_driver(int* index);

/*
 * Puts the proposed entry (-1: none) first and sorts the others by
 * description without regard to case, then points cb.DriverItems at the
 * descriptions in that order.
 */
void order_drivers(int proposed);

/* Frees the list's copies, the list and the items. */
void free_drivers();
