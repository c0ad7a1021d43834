/*
 * Message files bound into the program. The build turns each catalogue
 * source into a message file and links it in as data; a small object
 * registers it here before main. DosGetMessage searches these before any
 * file on disk.
 */
#pragma once

#include <cstddef>
#include <cstdint>

/* Registers a bound message file under its name ("INSTEXT.MSG"). */
void msg_bind(const char* name, const uint8_t* data, size_t size);

/* The bound message file of that name (without regard to ASCII case), or null. */
const uint8_t* msg_bound_find(const char* name, size_t* size);
