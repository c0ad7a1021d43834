/*
 * The selector table: every segment the layer hands to a program (by
 * DosAllocSeg, and the information and environment segments) has a
 * 16-bit selector here. A segment is a 64 KiB slot of one host
 * reservation, so a segment keeps its address when it grows and no offset
 * a 16-bit program can form reaches another segment. The slot is
 * accessible whole, whatever the segment's size; a freed slot is
 * zero-filled when its index is handed out again.
 */
#pragma once

#include "os2.h"

#include <cstddef>

/* Creates a zero-filled segment of size bytes (1..65536); 0 when none is left. */
SEL sel_create(size_t size);

/* Frees a segment; false when sel names none. */
bool sel_destroy(SEL sel);

/* Changes a segment's size (1..65536), zero-filling what grows; false for an unknown sel. */
bool sel_resize(SEL sel, size_t size);

/* The size of a segment, 0 for an unknown selector. */
size_t sel_size(SEL sel);
