/*
 * Whether a drive lies on a network: the test that keeps an installation
 * on a network drive from counting as the workstation's own and, for the
 * drive list, leaves network drives out unless they are allowed.
 */
#pragma once

#include "os2.h"

/*
 * 1 = leave the drive out (it is a network drive, or its attachment
 * cannot be queried), 0 = offer it. drive_index 0 = A. With allow_remote
 * nonzero the answer is always 0.
 */
USHORT drive_is_remote(USHORT drive_index, USHORT allow_remote);
