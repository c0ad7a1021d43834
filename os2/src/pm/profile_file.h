/*
 * The layout of the user profile \OS2\OS2.INI (docs/profile.md): the
 * program groups of the root list in order, each with its program
 * entries. profile_decode checks a file completely before anything of it
 * is used; profile_encode gives the bytes of a complete file. Both are
 * pure, for the shell calls, os2vm and the fuzz target.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace os2 {

/* Limits of the format. */
enum : size_t {
    PROFILE_TITLE_MAX = 60,   /* characters of a group or program title */
    PROFILE_TEXT_MAX = 259,   /* characters of an executable, parameters, directory or icon */
    PROFILE_ENTRIES_MAX = 900 /* groups in the root list, programs in one group */
};

struct ProfileProgram {
    std::string title;
    std::string executable;
    std::string parameters;
    std::string directory; /* startup directory */
    std::string icon;
    uint16_t category = 0;
    uint16_t visibility = 0;
};

struct ProfileGroup {
    std::string title;
    uint16_t visibility = 0;
    std::vector<ProfileProgram> programs;
};

struct Profile {
    std::vector<ProfileGroup> groups;
};

/* Reads a whole profile file; false with "offset N: what is wrong" in err. */
bool profile_decode(const uint8_t* data, size_t size, Profile& out, std::string& err);

/* The bytes of the profile file. The caller keeps to the limits above. */
std::string profile_encode(const Profile& profile);

/* The handle of group i (0-based) and of program j of that group. */
uint32_t profile_group_handle(size_t group);
uint32_t profile_program_handle(size_t group, size_t program);

/* The group index of a group handle, or -1 when no group of p has it. */
long profile_group_index(const Profile& p, uint32_t handle);

} // namespace os2
