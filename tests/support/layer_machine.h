/*
 * A machine in a fresh temporary folder for the file system tests: drive
 * C: (fixed), D: (remote) and a floppy A: with a changer of disk folders.
 * The machine becomes the process's machine through machine_use.
 */
#pragma once

#include "host_files.h"

#include <cstdint>
#include <string>

struct TestMachine {
    std::string dir; /* the machine folder */

    /* Writes machine.toml with `extra` appended and loads it. C: holds
     * `capacity` bytes in clusters of `cluster`. */
    explicit TestMachine(const std::string& extra = "", uint64_t capacity = 1048576,
                         uint32_t cluster = 512);
    ~TestMachine();

    /* Host path of a file below the machine folder. */
    std::string host(const std::string& rel) const { return dir + "/" + rel; }
    /* Writes a host file (folders made on the way). */
    void put(const std::string& rel, const std::string& data) const;
    /* Reads a host file; "" when missing. */
    std::string get(const std::string& rel) const;
    bool exists(const std::string& rel) const;
};

/* Sets the host xattr that carries a file's OS/2 attributes. 0 on success. */
int setxattr_for_test(const std::string& path, unsigned char attr);
