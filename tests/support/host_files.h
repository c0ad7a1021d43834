/*
 * Host files and folders for the tests: fresh temporary folders, their
 * removal, whole files read and written.
 */
#pragma once

#include <string>

/* Removes a folder tree, read-only files in it too. */
void remove_tree(const std::string& dir);

/* A fresh folder "TAG-XXXXXX" under $TMPDIR (or /tmp); throws when none can be
 * made. Whatever of it is left when the test program ends is removed then, so
 * that a test that fails before its own clean-up leaves nothing behind. */
std::string make_temp_dir(const char* tag = "os2test");

/* For a test that failed: with KEEP_TEST_DIRS=1 the temporary folder holding
 * PATH is left for a look when the program ends ("kept in PATH"); otherwise it
 * is removed as always, and the text says how to keep it. Any other value of
 * KEEP_TEST_DIRS throws. */
std::string keep_for_a_look(const std::string& path);

/* A fresh temporary folder for the lifetime of the object. */
struct TempDir {
    std::string path;
    explicit TempDir(const char* tag = "os2test") : path(make_temp_dir(tag)) {}
    ~TempDir() { remove_tree(path); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};
/* Whole file as bytes ("" when missing). */
std::string read_file(const std::string& path);
/* Writes bytes to a host file, making its folders. */
void write_file(const std::string& path, const std::string& bytes);
/* The OS/2 attributes of a machine's host file: read-only is the write bit, hidden, system
 * and archive the byte of the extended attribute user.os2.attr. */
unsigned os2_attributes(const std::string& path);
/* Gives a machine's host file those attributes; false when the host refuses. */
bool set_os2_attributes(const std::string& path, unsigned attr);
