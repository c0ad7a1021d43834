/* Pseudo-terminal helpers (see pty_util.h). */
#include "pty_util.h"

#include "child_run.h"

#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a program on a pseudo terminal and talks to it through the master side. pty_spawn returns
// in the parent only, as exec_with_env does not return in the child; after that pty_type and
// pty_read alternate on the same descriptor, and pty_wait collects the process at the end.
PtyChild pty_spawn(const std::vector<std::string>& argv,
                   const std::vector<std::pair<std::string, std::string>>& env, int rows,
                   int cols) {
    PtyChild c;
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    c.pid = forkpty(&c.fd, nullptr, nullptr, &ws);
    if (c.pid == 0)
        exec_with_env(argv, env);
    return c;
}

std::string pty_read(PtyChild& c, const std::string& want, int quiet_ms, int max_ms) {
    using clock = std::chrono::steady_clock;
    auto start = clock::now();
    std::string got;
    // An empty want counts as seen, so only the quiet time ends the reading.
    bool seen = want.empty();
    for (;;) {
        int left = max_ms - static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 clock::now() - start)
                                                 .count());
        if (left <= 0)
            return got;
        struct pollfd p {
            c.fd, POLLIN, 0
        };
        // Before want is seen the poll may use all the time left; afterwards each new piece of
        // output starts a fresh wait of quiet_ms.
        int r = poll(&p, 1, seen ? quiet_ms : left);
        if (r == 0) {
            if (seen)
                return got;
            continue;
        }
        char buf[4096];
        ssize_t n = read(c.fd, buf, sizeof buf);
        // On Linux a read from the master fails with EIO once the other side is closed, so an
        // error ends the reading just as 0 does.
        if (n <= 0)
            return got; /* the program closed the pty */
        got.append(buf, static_cast<size_t>(n));
        // Searches all the bytes so far, so a want split over two reads is still found.
        if (!seen && got.find(want) != std::string::npos)
            seen = true;
    }
}

void pty_type(PtyChild& c, const std::string& bytes) {
    ssize_t w = write(c.fd, bytes.data(), bytes.size());
    (void)w;
}

int pty_wait(PtyChild& c) {
    int status = 0;
    waitpid(c.pid, &status, 0);
    return status;
}
