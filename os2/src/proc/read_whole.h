/*
 * Reading a host file whole into memory with plain read calls (machine.toml,
 * key scripts, the process's own command line), bounded by a size limit.
 */
#pragma once

#include <cstddef>
#include <string>

/* Appends what the open file fd holds from its position to its end to
 * out. More than max bytes sets *too_long and stops there; a read error
 * returns false with errno set. Interrupted reads are made again. */
bool read_whole_fd(int fd, size_t max, std::string& out, bool* too_long);
