/*
 * The country driver: the .BDL drivers of the program directory listed by
 * their descriptions, the one for the system's country proposed, and the
 * chosen one copied over CTRYDRVR.BDL.
 */
#pragma once

#include "os2.h"

/* Offers the country drivers and installs the chosen one; returns ENTER. */
USHORT country_driver_screen();
