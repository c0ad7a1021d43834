/*
 * The call trace ($OS2_TRACE): one line per OS/2 call, "NAME ARGS = RC",
 * appended to the file with a single write so that a process that is
 * killed leaves only whole lines and processes sharing the file do not
 * mix their lines. A trace file that cannot be opened ends the program
 * before its first call, as a bad fault rule does, and one that cannot
 * be written to ends it there: a run that was meant to be traced never
 * goes by without its trace.
 */
#include "fault/fault_rules.h"
#include "fault/stream_write.h"

#include "machine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace os2 {

namespace {

int g_fd = -1;
bool g_opened = false;

/* Ends the process with one line: the trace cannot be written. */
[[noreturn]] void trace_fails(const char* path, const char* what, int e) {
    g_fd = -1; /* the exit hooks' own calls trace nothing */
    std::fprintf(stderr, "OS2_TRACE: %s: %s (%s)\n", path, what, std::strerror(e));
    std::fflush(stderr);
    std::exit(1);
}

/*
 * Opens $OS2_TRACE for appending; the process ends when it cannot. The
 * trace may be a stream (/dev/stderr, a pipe): it is opened without
 * waiting, so a FIFO that nobody reads fails at once instead of blocking
 * the program, and is written with waiting after that.
 */
void open_trace() {
    g_opened = true;
    const char* path = std::getenv("OS2_TRACE");
    if (path != nullptr && *path != 0) {
        g_fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
        if (g_fd < 0 && errno == ENXIO) {
            std::fprintf(stderr, "OS2_TRACE: %s: cannot be opened (no process reads it)\n", path);
            std::fflush(stderr);
            std::_Exit(1);
        }
        if (g_fd < 0) {
            std::fprintf(stderr, "OS2_TRACE: %s: cannot be opened (%s)\n", path,
                         std::strerror(errno));
            std::fflush(stderr);
            std::_Exit(1);
        }
        int flags = fcntl(g_fd, F_GETFL);
        if (flags >= 0) {
            fcntl(g_fd, F_SETFL, flags & ~O_NONBLOCK);
        }
    }
}

/* Writes all of line; a trace that takes no more (a full disk, /dev/full,
 * a pipe whose reader left) ends the run, which would otherwise go on
 * untraced. */
void trace_put(const std::string& line) {
    int err = stream_write_all(g_fd, line.data(), line.size());
    if (err != 0) {
        const char* path = std::getenv("OS2_TRACE");
        trace_fails(path ? path : "", "cannot be written", err);
    }
}

} // namespace

/* Reopens the trace file. */
void trace_reload() {
    if (g_fd >= 0) {
        close(g_fd);
    }
    g_fd = -1;
    open_trace();
}

/* Appends one line to the trace. */
void trace_write(const char* call, const std::string& args, const std::string& result) {
    if (!g_opened) {
        open_trace();
    }
    if (g_fd < 0) {
        return;
    }
    std::string line = call;
    if (!args.empty()) {
        line += ' ';
        /* One call, one line: line breaks in arguments are written as \n. */
        for (char c : args) {
            if (c == '\n') {
                line += "\\n";
            } else if (c == '\r') {
                line += "\\r";
            } else {
                line += c;
            }
        }
    }
    line += " = ";
    line += result;
    line += '\n';
    trace_put(line);
}

} // namespace os2

namespace os2 {

/* True when a trace file is open. */
bool call_trace_enabled() {
    if (!g_opened) {
        open_trace();
    }
    return g_fd >= 0;
}

/* Traces one call with its return code. */
void call_trace(const char* call, const std::string& args, uint16_t rc) {
    trace_write(call, args, std::to_string(rc));
}

} // namespace os2
