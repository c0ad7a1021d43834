/*
 * The install state of the CONFIG.SYS and STARTUP.CMD tests: what the
 * start-up leaves before the configuration steps (the catalogues bound
 * into the program, the scratch buffers, the information segments, the
 * screen and its colours) and the target fields of an installation.
 */
#pragma once

#include <string>

/* Fills cb as the start-up does on the machine of $OS2_MACHINE (headless screen). */
bool config_start_state();

/*
 * Sets the install type and the target (and, for node types, the source)
 * fields from "C:\KRYX"-like paths, and makes the program directory current.
 */
bool config_set_target(unsigned type, const std::string& target, const std::string& source);
