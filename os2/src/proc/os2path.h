/*
 * OS/2 paths as the process area's own lookups need them: joining a
 * directory and a name, the full form of a path, whether a path names a
 * file, and reading a whole file. These go to the file system's internals
 * directly, not through its calls: a module search or a path search is
 * one call of the program, and its inner lookups must neither be traced
 * nor count for the program's fault rules.
 */
#pragma once

#include <string>

/* dir and name joined by one backslash ("C:" + "A" gives "C:A"). */
std::string os2path_join(const std::string& dir, const std::string& name);

/* The full form "X:\A\B" of path against the current drive and directories
 * ("." and ".." resolved, never above the root); "" for a path that is not valid. */
std::string os2path_full(const std::string& path);

/* True when path names an existing file (not a directory). */
bool os2path_is_file(const std::string& path);

/* The whole content of a file (at most max bytes); false when it cannot be read. */
bool os2path_read(const std::string& path, std::string& out, size_t max);
