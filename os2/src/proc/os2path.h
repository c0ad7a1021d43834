/*
 * OS/2 path text helpers of the process area: making a path full
 * ("X:\DIR\NAME") against the current drive and directories, and joining
 * a directory and a name. They work on the text only; whether the path
 * exists is asked of the file system calls.
 */
#pragma once

#include <string>

/* dir and name joined by one backslash ("C:" + "A" gives "C:A"). */
std::string os2path_join(const std::string& dir, const std::string& name);

/* The full form "X:\A\B" of path, "." and ".." resolved, never above the root. */
std::string os2path_full(const std::string& path);
