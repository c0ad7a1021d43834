/*
 * The end of a run whose keys have run out: a key script with no key left
 * at a wait (or whose sync point the screen does not show), or a standard
 * input that has ended. The run ends with its own exit code, so that a
 * caller can tell it from the program's own ends.
 */
#pragma once

#include <string>

/* The exit code of a run whose keys have run out. */
constexpr int EXIT_KEYS_ENDED = 125;

/* Writes message as one line to standard error and ends the process with
 * EXIT_KEYS_ENDED. The caller gives the terminal back first. */
[[noreturn]] void vio_keys_ended(const std::string& message);
