/*
 * The common top of the transfer subsystem's screens: the frame with its
 * key line, the heading centred on the heading row and the body text
 * under it.
 */
#pragma once

#include "os2.h"

/* Draws frame, heading and body; returns the rows the body takes. */
USHORT draw_step_screen(const char* heading, const char* body);
