/*
 * The module table: the system's loaded modules (machine.toml
 * `system.modules`) and those this process loaded with DosLoadModule,
 * each with a handle, its name (upper case, without ".DLL") and its full
 * OS/2 path.
 */
#pragma once

#include <string>
#include <vector>

/* The module name of a module reference: the last path part, upper case, ".DLL" dropped. */
std::string mod_base_name(const std::string& ref);

/* The directories of the LIBPATH statement of a CONFIG.SYS text (empty when none). */
std::vector<std::string> mod_libpath(const std::string& config_text);

/* Forgets every module (tests that change the machine). */
void mod_reset();
