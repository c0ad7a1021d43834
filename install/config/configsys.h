/*
 * The CONFIG.SYS update: the seven statements the products need, judged
 * line by line, shown to the user, and written either into a new
 * CONFIG.SYS (the old one kept as CONFIG.000 ...) or into CONFIG.VRL.
 */
#pragma once

#include "os2.h"

/* The CONFIG.SYS step of the configuration stage; returns ENTER. */
USHORT config_screen();
