/*
 * The profile backups of the configuration stage: OS2.INI (and OS2SYS.INI
 * after version 1.1) copied to OS2.BAK (OS2SYS.BAK) beside it, with the
 * profile's dates and times, before the folder screen changes OS2.INI.
 */
#pragma once

#include "os2.h"

/*
 * Backs up the profiles; 0 or the first failing code (callers ignore it).
 * What a backup ended half way left (OS2.$$$, OS2.BK$) is finished or
 * removed first; an OS2.INI the shell cannot read is not copied, so the
 * older OS2.BAK stays.
 */
USHORT backup_profiles();

/* False when the shell reports the user profile damaged or unreadable. */
bool user_profile_readable();

/*
 * Copies source to target (full names) without extended attributes and
 * gives the copy the dates and times of entry (the source's directory
 * entry). The copy is written under the target's name with the extension
 * "$$$" and takes the target's name only when it is complete; an older
 * target is renamed to the extension "BK$" meanwhile and put back when the
 * new copy cannot take the name, so it is never lost; a read-only older
 * backup is cleared and replaced. 0 copied; 1 an open, read, write,
 * close, date or rename failed; 2 no memory.
 */
USHORT copy_profile(const char* source, const char* target, const FILEFINDBUF* entry);
