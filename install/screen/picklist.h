/*
 * The pick list: a framed list box with a shadow over the screen that
 * shows one page of entries with a highlight bar, pages with "More"
 * markers on its borders and returns the index chosen with Enter.
 */
#pragma once

#include "os2.h"

/*
 * Lets the user choose one of count (>= 1) entries in a box whose inside
 * spans columns column .. column + width + 1 and P rows from row (P = 5,
 * or 16 once the screen has more than 25 rows). Entries longer than width
 * are cut at the box's edge. Returns the chosen index. help is shown on
 * F1; without it F1 and F3 are ignored.
 */
USHORT pick_list(const char* const* items, USHORT count, USHORT width, USHORT column, USHORT row,
                 const char* help);

/* The page size the next pick list uses (5 or 16). */
USHORT pick_list_page_size();
