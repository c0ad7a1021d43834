/*
 * The hold file of term_hold.h: a memory file (nothing is left on disk,
 * even when the process is killed) that standard output and standard
 * error are redirected into while the screen is taken over.
 */
#include "vio/term_hold.h"

#include <cerrno>
#include <fcntl.h>
#include <initializer_list>
#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>

namespace {

int hold_fd = -1;
/* The stream each redirected descriptor had before, -1 when not held. */
int saved_fd[3] = {-1, -1, -1};

void write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        p += w;
        n -= static_cast<size_t>(w);
    }
}

} // namespace

bool term_hold_begin() {
    if (hold_fd >= 0)
        return true;
    bool out = isatty(STDOUT_FILENO), err = isatty(STDERR_FILENO);
    if (!out && !err)
        return true;
    int fd = memfd_create("held-output", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    /* What is buffered belongs before the screen. */
    std::fflush(stdout);
    std::fflush(stderr);
    for (int s : {STDOUT_FILENO, STDERR_FILENO}) {
        if (!(s == STDOUT_FILENO ? out : err))
            continue;
        saved_fd[s] = fcntl(s, F_DUPFD_CLOEXEC, 3);
        if (saved_fd[s] >= 0 && dup2(fd, s) < 0) {
            close(saved_fd[s]);
            saved_fd[s] = -1;
        }
    }
    hold_fd = fd;
    /* Lines keep their order between the two streams in the file as well. */
    if (saved_fd[STDOUT_FILENO] >= 0)
        std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    return true;
}

void term_hold_release() {
    if (hold_fd < 0)
        return;
    int to = -1;
    for (int s : {STDOUT_FILENO, STDERR_FILENO}) {
        if (saved_fd[s] < 0)
            continue;
        dup2(saved_fd[s], s);
        close(saved_fd[s]);
        saved_fd[s] = -1;
        if (to < 0)
            to = s;
    }
    char buf[4096];
    off_t off = 0;
    for (;;) {
        ssize_t n = pread(hold_fd, buf, sizeof buf, off);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (to >= 0)
            write_all(to, buf, static_cast<size_t>(n));
        off += n;
    }
    close(hold_fd);
    hold_fd = -1;
}
