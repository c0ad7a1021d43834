/* The drive argument of os2vm insert and eject ("A:" or "A"). */
#pragma once

#include "machine.h"

#include <string>

/* The index (0 = A:) of the floppy drive an argument names, or -1 with err. */
int drive_arg_floppy(const os2::MachineConfig& cfg, const std::string& arg, std::string& err);
