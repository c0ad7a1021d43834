/*
 * The name of the program that runs, for the layer's own messages: the
 * base name of its OS/2 path ($OS2_PROGRAM, as os2vm run sets it) without
 * the extension, in lower case, or else the base name of the host
 * program (argv[0]). "A:\INSTALL.EXE" and ".../bin/install" both give
 * "install".
 */
#pragma once

#include <string>

/* The name of the program, worked out from a value of $OS2_PROGRAM (null
 * or empty when unset) and the host program's base name. */
std::string program_name_of(const char* os2_program, const char* host_name);

/* The name of this process's program. */
const std::string& program_name();
