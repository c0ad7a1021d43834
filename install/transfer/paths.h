/*
 * Paths of the transfer steps: one join of a drive, a directory and a name
 * that never doubles a backslash, the test whether two OS/2 paths name the
 * same directory once the system has resolved them, the checks of a typed
 * path for doubled backslashes and for the drive it names, and whether a
 * directory exists.
 */
#pragma once

#include <cstddef>

#include "os2.h"

/*
 * Joins drive ("X:" or ""), dir and name into dest (size bytes) with one
 * backslash between the parts. A drive makes the result start at the
 * drive's root ("C:" + "VORLA\KRYX" + "WORK" gives "C:\VORLA\KRYX\WORK",
 * "C:" + "" + "WORK" gives "C:\WORK"); without one, dir is taken as it is
 * ("TEMPLATE" + "DEFAULT.QB2" gives "TEMPLATE\DEFAULT.QB2"). Empty parts
 * add nothing. Returns false, with dest "", when the result does not fit.
 */
bool join_path(char* dest, size_t size, const char* drive, const char* dir, const char* name);

/*
 * The directory value (a settings-file entry, as typed) as a path that
 * does not depend on the current directory: a value without a drive is
 * taken relative to the program directory (cb.TargetDrive, cb.ProgramDir),
 * one starting with "\" at the target drive's root; a value with a drive
 * is kept. Returns false, with dest "", when the result does not fit.
 */
bool program_relative_path(char* dest, size_t size, const char* value);

/*
 * The fully qualified name the system resolves path to ("." and ".."
 * levels, trailing backslashes and dots, the current drive and directory
 * applied), into dest of size bytes. Returns the system's code; dest is ""
 * on failure.
 */
USHORT resolve_path(char* dest, size_t size, const char* path);

/*
 * True when a and b resolve to the same directory (letter case ignored).
 * A path the system cannot resolve is the same as nothing.
 */
bool same_directory(const char* a, const char* b);

/*
 * 1 when path holds two consecutive backslashes (path is then copied into
 * bad, bad_size bytes, cut to fit), else 0.
 */
USHORT path_is_invalid(const char* path, char* bad, size_t bad_size);

/* The drive a typed path starts with. */
enum PathDrive : USHORT {
    PATH_NO_DRIVE = 0,     /* no colon at all */
    PATH_TARGET_DRIVE = 1, /* "X:" of the target drive (letter case ignored) */
    PATH_OTHER_DRIVE = 2,  /* "Y:" of another drive */
    PATH_BAD_COLON = 3,    /* a colon anywhere but right after a leading letter */
};

/*
 * What path names as its drive, against target ("C:"). A name never holds
 * a colon, so "\C:\KRYX" or "WORK\D:" are PATH_BAD_COLON: joined to a
 * drive they would give a doubled one ("C:\C:\KRYX").
 */
PathDrive path_drive(const char* path, const char* target);

/* True when path names an existing directory (a file of that name is none). */
bool is_directory(const char* path);
