/*
 * The user profile on the boot drive: read whole through the layer's own
 * file calls (so fault rules and the trace see every step), and replaced
 * whole: the new profile is written as \OS2\OS2INI.NEW, the old one
 * renamed to OS2INI.OLD, the new one renamed to OS2.INI and the old one
 * deleted. profile_read first puts right what a replacement ended between
 * those steps left behind.
 */
#pragma once

#include "pm/profile_file.h"

#include <cstdint>
#include <string>

namespace os2 {

/* The outcome of a profile operation: 0, or a PMERR_* code with a message. */
struct ProfileResult {
    uint16_t error = 0;
    std::string message;
};

/* Reads the boot drive's OS2.INI into out. */
ProfileResult profile_read(Profile& out);

/* Replaces the boot drive's OS2.INI by profile. */
ProfileResult profile_write(const Profile& profile);

} // namespace os2
