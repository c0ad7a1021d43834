/*
 * Whether the session's display is monochrome: the machine's display is
 * MONO, or the terminal back end runs with NO_COLOR set. VioGetMode,
 * VioGetConfig and DosDevConfig item 6 answer from it.
 */
#pragma once

bool vio_monochrome();
