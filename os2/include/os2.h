/*
 * The OS/2 layer as a program sees it: include this one header.
 */
#pragma once

#include "os2/os2def.h"
#include "os2/doscalls.h"
#include "os2/sesmgr.h"
#include "os2/viocalls.h"
#include "os2/pmshell.h"
