/*
 * Drive letters and the current directory as the installer shows and
 * compares them.
 */
#pragma once

#include <cstddef>

#include "os2.h"

/* The letter of drive number drive (1 = A, 3 = C). */
inline char drive_letter(USHORT drive) {
    return (char)('A' - 1 + drive);
}

/* The drive number of drive letter (an upper-case letter: 'A' = 1, 'C' = 3). */
inline USHORT drive_number(char letter) {
    return (USHORT)((UCHAR)letter - 'A' + 1);
}

/* A buffer that holds any path current_dir_path gives ("X:\" and the directory). */
enum { DIR_PATH_SIZE = CCHMAXPATH + 4 };

/*
 * The current drive and directory as "X:\DIR" (X:\ at a root) into out of
 * size bytes. NO_ERROR, or the code of the call that failed, with out "".
 */
USHORT current_dir_path(char* out, size_t size);

/*
 * Makes the drive and the directory of path ("X:\DIR" as current_dir_path
 * gives it) current again. NO_ERROR, or the code of the first call that
 * failed.
 */
USHORT change_to_dir_path(const char* path);
