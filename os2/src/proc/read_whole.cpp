/*
 * Whole-file reads (see read_whole.h), kept free of the C++ stream library
 * so that the programs carrying the layer stay small.
 */
#include "proc/read_whole.h"

#include <cerrno>
#include <unistd.h>

bool read_whole_fd(int fd, size_t max, std::string& out, bool* too_long) {
    *too_long = false;
    char buf[16384];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buf, static_cast<size_t>(n));
        if (out.size() > max) {
            *too_long = true;
            return true;
        }
    }
}
