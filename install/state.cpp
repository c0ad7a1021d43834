/* The install state and its two companion globals, zero-filled at start. */
#include "state.h"

InstallState cb;
USHORT ExistingFound;
USHORT ExistingProducts;
