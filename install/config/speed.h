/*
 * The keyboard speed: a SPEED call found in or added to STARTUP.CMD.
 */
#pragma once

#include "os2.h"

/* Offers the SPEED call in STARTUP.CMD; returns ENTER. */
USHORT keyboard_speed_screen();
