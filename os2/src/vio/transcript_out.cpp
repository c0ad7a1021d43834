/* The screen transcript's writer (see transcript_out.h). */
#include "vio/transcript_out.h"

#include "fault/stream_write.h"
#include "proc/program_name.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/* A stream transcript kept open. Reached through a function: the first
 * use may come before main, from the start-up checks. */
struct StreamOut {
    int fd = -1;
    std::string path;    /* the path it was opened by */
    bool failed = false; /* set before ending: the exit hooks write nothing more */
};

StreamOut& out() {
    static StreamOut s;
    return s;
}

[[noreturn]] void transcript_fails(const std::string& path, const char* why) {
    out().failed = true;
    std::fprintf(stderr, "%s: the screen transcript %s cannot be written: %s\n",
                 program_name().c_str(), path.c_str(), why);
    std::fflush(stderr);
    std::exit(1);
}

/* Opens the transcript without waiting for a reader, then for blocking writes. */
int transcript_open(const std::string& path) {
    int fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) {
        transcript_fails(path, errno == ENXIO ? "no process reads it" : std::strerror(errno));
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) {
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return fd;
}

} // namespace

void transcript_append(const std::string& path, const std::string& text) {
    StreamOut& s = out();
    if (s.failed || path.empty()) {
        return;
    }
    int fd = s.fd >= 0 && s.path == path ? s.fd : transcript_open(path);
    if (int err = os2::stream_write_all(fd, text.data(), text.size()); err != 0) {
        transcript_fails(path, std::strerror(err));
    }
    if (fd == s.fd) {
        return;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        if (s.fd >= 0) {
            close(s.fd);
        }
        s.fd = fd;
        s.path = path;
        return;
    }
    if (close(fd) != 0) {
        transcript_fails(path, std::strerror(errno));
    }
}
