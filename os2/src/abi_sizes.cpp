/*
 * Programs read these records byte by byte, so their sizes are those of
 * the 16-bit system. A layout change that breaks one stops the build.
 */
#include "os2.h"

#include <cstddef>

static_assert(sizeof(FDATE) == 2 && sizeof(FTIME) == 2);
static_assert(sizeof(FILEFINDBUF) == 23 + CCHMAXPATHCOMP);
static_assert(offsetof(FILEFINDBUF, achName) == 23);
static_assert(sizeof(FILESTATUS) == 22);
static_assert(sizeof(FSALLOCATE) == 18);
static_assert(sizeof(FSINFO) == 17);
static_assert(sizeof(FEA) == 4);
static_assert(sizeof(VIOMODEINFO) == 34);
static_assert(sizeof(VIOCURSORINFO) == 8);
static_assert(sizeof(COUNTRYINFO) == 38);
static_assert(sizeof(KBDKEYINFO) == 10);
