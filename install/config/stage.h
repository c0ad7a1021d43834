/*
 * The configuration stage: CONFIG.SYS, the profile backups and the
 * Workplace Shell folder, in that order, for every type but the servers.
 */
#pragma once

#include "os2.h"

/* Runs the configuration steps; returns ENTER. */
USHORT configuration_stage();
