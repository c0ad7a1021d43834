/*
 * The process environment block, as a program finds it in its
 * environment segment: NAME=VALUE strings (from the machine's [env]),
 * an empty string, the program's OS/2 path ($OS2_PROGRAM), and then the
 * command line: the program name, a NUL, the arguments joined by blanks,
 * and two NULs.
 */
#pragma once

#include "os2.h"

#include <string>
#include <utility>
#include <vector>

/* Builds a block from its parts (pure; the tests check the layout). */
std::string env_block_build(const std::vector<std::pair<std::string, std::string>>& vars,
                            const std::string& program, const std::vector<std::string>& args,
                            size_t* cmd_offset);

/* The environment segment of this process, built at first use; 0 when it cannot be. */
SEL env_selector(USHORT* cmd_offset);

/* The value of a variable in the block (names without regard to case), or null. */
const char* env_lookup(const char* name);

/* Drops the block so the next use builds it again (tests that change [env]). */
void env_reset();
