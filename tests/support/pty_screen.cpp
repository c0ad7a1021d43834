/* Pseudo terminal in packet mode with an emulated screen (see pty_screen.h). */
#include "pty_screen.h"

#include "child_run.h"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utmp.h>

// Runs a program on a pseudo terminal, feeds its output to an emulated screen and counts its input
// flushes. After the spawn, pty_screen_until does the reading, so output, screen, flushes and
// closed move on only while a caller waits in it. A failed spawn leaves child.fd at -1, which ends
// a later wait at once unless its condition already holds.
PtyScreen pty_screen_spawn(const std::vector<std::string>& argv,
                           const std::vector<std::pair<std::string, std::string>>& env, int rows,
                           int cols) {
    PtyScreen s;
    s.screen = TermScreen(rows, cols);
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0)
        return s;
    /* Packet mode before the program starts, so that no flush goes unseen. */
    int on = 1;
    if (ioctl(master, TIOCPKT, &on) != 0) {
        close(master);
        close(slave);
        return s;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(master);
        // login_tty makes the slave the child's controlling terminal and its three standard
        // streams.
        if (login_tty(slave) != 0)
            _exit(127);
        exec_with_env(argv, env);
    }
    // If the parent kept its slave descriptor open, the master would not report the hang-up when
    // the program ends.
    close(slave);
    if (pid < 0) {
        close(master);
        return s;
    }
    s.child.fd = master;
    s.child.pid = pid;
    return s;
}

bool pty_screen_until(PtyScreen& s, const std::function<bool()>& ready,
                      std::chrono::steady_clock::time_point deadline) {
    using namespace std::chrono;
    while (!ready()) {
        if (s.closed || s.child.fd < 0)
            return false;
        auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0)
            return false;
        struct pollfd p {
            s.child.fd, POLLIN, 0
        };
        int r = poll(&p, 1, static_cast<int>(left));
        // A timeout or an interrupted poll goes back to the loop head, which checks the condition
        // and the remaining time again.
        if (r <= 0)
            continue;
        char buf[8192];
        ssize_t n = read(s.child.fd, buf, sizeof buf);
        if (n <= 0) {
            s.closed = true; /* EIO once the program's side is closed */
            continue;
        }
        /* Packet mode: a zero byte before data, else one status byte. */
        if (buf[0] == TIOCPKT_DATA) {
            // The status byte is not program output: a read of 5 bytes adds 4.
            s.output.append(buf + 1, static_cast<size_t>(n - 1));
            s.screen.feed(buf + 1, static_cast<size_t>(n - 1));
        } else if (buf[0] & TIOCPKT_FLUSHREAD) {
            s.flushes++;
        }
    }
    return true;
}

bool pty_screen_until_closed(PtyScreen& s, std::chrono::steady_clock::time_point deadline) {
    pty_screen_until(
        s, [&] { return s.closed; }, deadline);
    return s.closed;
}
