/*
 * The CONFIG.SYS update: the seven statements the products need, judged
 * line by line, shown to the user, and written either into a new
 * CONFIG.SYS (the old one kept as CONFIG.000 ...) or into CONFIG.VRL.
 */
#pragma once

#include "os2.h"

/*
 * Reads the country table from the COUNTRY catalogue, finds the system's
 * country in it and names the display adapter (cb.CountryTable,
 * cb.CountryIndex, cb.AdapterName); the configuration stage calls it
 * before config_screen.
 */
void read_country_and_adapter();

/* The CONFIG.SYS step of the configuration stage; returns ENTER. */
USHORT config_screen();
