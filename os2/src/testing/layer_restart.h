/*
 * Starting the layer over inside one process, for in-process tests: each
 * test sets OS2_MACHINE (and OS2_FAULTS, OS2_TRACE, OS2_CWD) for its own
 * machine and calls layer_restart, and the layer then runs as a new
 * process on that machine would. Everything here is for tests only.
 */
#pragma once

namespace os2 {

/*
 * Loads the machine $OS2_MACHINE names (a missing variable or a bad
 * machine.toml ends the process with exit code 1, as at a first call),
 * reads $OS2_FAULTS again with every rule's count started anew and reopens
 * $OS2_TRACE. The file system forgets its handles, searches and current
 * directories; the environment block and the module list are made anew.
 */
void layer_restart();

} // namespace os2
