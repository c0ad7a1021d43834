/*
 * The drive screen: the drives other than diskette drives with their free
 * space, those with room for the install type highlighted, and the choice
 * of the target drive (cb.TargetDrive, cb.TargetDriveNum).
 */
#pragma once

#include "os2.h"

/* Lets the user choose the target drive; returns ENTER. */
USHORT drive_screen();
