/*
 * The completion screen: the last screen of every finished run, with the
 * heading and the closing text for the install type.
 */
#pragma once

#include "os2.h"

/* The closing screen with the heading and text for the install type; returns F3. */
USHORT completion_screen();

/* The completion text (INSTEXT number) for code, or 0 when the code has none. */
USHORT completion_text(USHORT code);
