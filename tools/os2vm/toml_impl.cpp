/*
 * The TOML reader's own code, built into os2vm rather than taken from the
 * shared library: with it and the C++ runtime linked in, os2vm starts
 * without loading either (it runs before every program of a machine).
 */
#define TOML_IMPLEMENTATION
#include <toml++/toml.h>
