/*
 * Host files and folders for the tests: fresh temporary folders, their
 * removal, whole files read and written.
 */
#pragma once

#include <string>

/* A fresh folder under $TMPDIR (or /tmp); throws when none can be made. */
std::string make_temp_dir();
/* Removes a folder tree, read-only files in it too. */
void remove_tree(const std::string& dir);
/* Whole file as bytes ("" when missing). */
std::string read_file(const std::string& path);
/* Writes bytes to a host file, making its folders. */
void write_file(const std::string& path, const std::string& bytes);
