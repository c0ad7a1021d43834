/*
 * The selection screens that settle the install type: the edition
 * screen (standard or network server), the introduction screens of
 * standard, server and node installations, and the node product screen
 * (the spreadsheet, the graphics program or both). Each handles F1 and
 * F3 itself and returns ENTER.
 */
#pragma once

#include "os2.h"

/* Standard (S) or network server (N) edition; runs the service-level check. */
USHORT edition_screen();

/* What the standard or server installation will do. */
USHORT intro_screen();

/* What the node installation will do; runs the service-level check. */
USHORT node_intro_screen();

/* Node files of the spreadsheet (1), the graphics program (2) or both (3). */
USHORT node_product_screen();
