/*
 * Finding the host file behind an OS/2 path of a machine, for `os2vm run`:
 * the drive's folder (a fixed or remote drive's root, or the disk folder
 * in a floppy drive), then each name matched without regard to ASCII case.
 * Names beginning with "." are the layer's own and never match, and ".."
 * never leaves the drive's root, as for programs on the machine.
 */
#pragma once

#include "machine.h"

#include <string>

/*
 * The host path of an OS/2 path "X:\DIR\NAME"; false with a message in err.
 * A path on the disk image in a floppy drive has no host file of its own:
 * then *on_image is set, host is left empty and the answer is true (the
 * caller reads the file through the layer).
 */
bool host_path_of(const os2::MachineConfig& cfg, const std::string& os2path, std::string& host,
                  bool* on_image, std::string& err);

/* The OS/2 path in its usual form: drive letter upper case, "/" as "\". */
std::string host_os2_form(const std::string& os2path);
