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

/*
 * The current drive and directory as "X:\DIR" (X:\ at a root) into out of
 * size bytes. NO_ERROR, or the code of the call that failed, with out "".
 */
USHORT current_dir_path(char* out, size_t size);
