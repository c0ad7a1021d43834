/*
 * The folder a tool's own program file lies in, so that an installed tool
 * finds the programs and data installed with it relative to itself, under
 * any prefix.
 */
#pragma once

#include <string>

/* The folder of the running program ("" when the system cannot tell). */
std::string tool_program_dir();

/* A host path as a clean absolute path (".." and "." taken out); the
 * path itself when it cannot be made one. */
std::string tool_clean_path(const std::string& path);
