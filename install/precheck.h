/*
 * Checks of the machine made before and during the first screens: whether
 * the products' desktop is running and where an installed copy lies,
 * where the system's message files are, and whether the operating
 * system's service level is high enough for the products.
 */
#pragma once

#include "os2.h"

/* check_service_level results */
enum : USHORT {
    LEVEL_NOT_EXAMINED = 1, /* newer than version 2.0: not examined */
    LEVEL_UNKNOWN = 2,      /* the service level cannot be determined */
    LEVEL_TOO_LOW = 3,      /* below the lowest level the products need */
    LEVEL_SUFFICIENT = 4,
};

/*
 * 1 when the products' desktop is running (its core library is loaded),
 * else 0. Also records an installed copy found through the check
 * libraries: cb.ExistingDrive, cb.ExistingDir, cb.ExistingDriveNum,
 * ExistingFound and, from its settings file, ExistingProducts.
 */
USHORT check_running_product();

/*
 * Looks for the system message file and its help file along DPATH, then
 * in the boot drive's root, OS2 and OS2\SYSTEM; fills cb.SysMsgPath and
 * cb.SysHelpPath. 0 when both were found, 2 otherwise (OPT_NOSYSHELP set
 * when the help file is missing).
 */
USHORT find_system_messages();

/* One of the LEVEL_* results for the running system. */
USHORT check_service_level();

/*
 * Runs check_service_level and, when the level cannot be determined or
 * is too low, tells the user in an information box; installation goes on.
 */
void warn_service_level();
