/*
 * The profiles of a new machine: \OS2\OS2.INI with a few program groups
 * and entries, and \OS2\OS2SYS.INI, in the layout of docs/profile.md.
 */
#pragma once

#include "new_machine.h"

#include <filesystem>
#include <string>

/* The default user profile's program list. */
std::string new_user_profile(const NewMachine& m);

/* The system profile: the same layout without groups. */
std::string new_system_profile(const NewMachine& m);

/* Writes both profiles into the machine folder root's drive C:. */
bool new_profiles_write(const std::filesystem::path& root, const NewMachine& m, std::string& err);
