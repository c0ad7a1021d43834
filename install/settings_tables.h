/*
 * Releasing the settings tables that live in the install state: the item
 * list, the environment entries of the settings file and the environment
 * saved before the work-directories screen. They need only the state and
 * the memory operations, so the screen kit can release them on every way
 * out (restore_user_screen) without depending on the settings file code.
 */
#pragma once

#include "os2.h"
#include "state.h"

/* Releases every item's data and the item array; the count becomes 0. */
void settings_release_items();

/* Releases the name and value of each of the *count entries and sets *count to 0. */
void settings_clear_env(USHORT* count, EnvEntry* envs);

/* Releases the item list and both environment tables (the file's and the saved one). */
void release_settings_tables();
