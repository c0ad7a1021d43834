/* The transcript (OS2_SCREENS) and the trace (OS2_TRACE) may be streams: a
 * FIFO with a reader gets the output, one that nobody reads fails at once
 * instead of blocking the program, and a stream that takes no more
 * (/dev/full) ends the run with exit code 1 and one line. */
#include "child_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

/* Reads a FIFO from its own thread until told to stop and the FIFO is drained. */
struct FifoReader {
    int fd = -1;
    std::string got;
    std::atomic<bool> stop{false};
    std::thread thread;
    explicit FifoReader(const std::string& path) {
        fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        thread = std::thread([this] {
            char buf[4096];
            for (;;) {
                struct pollfd p = {fd, POLLIN, 0};
                poll(&p, 1, 50);
                ssize_t n = read(fd, buf, sizeof buf);
                if (n > 0)
                    got.append(buf, static_cast<size_t>(n));
                else if (stop)
                    break;
            }
        });
    }
    std::string finish() {
        stop = true;
        thread.join();
        close(fd);
        return got;
    }
};

TEST(OutputStreams, TranscriptAndTraceAsStreams) {
    struct Case {
        const char* var;
        const char* target; /* "fifo": a FIFO, else a path */
        bool reader;
        int code;
        const char* says;   /* in the one line on standard error; "" none */
        const char* output; /* in what the reader got */
    } cases[] = {
        {"OS2_SCREENS", "fifo", true, 0, "", "=== screen 1\n Probe"},
        {"OS2_SCREENS", "fifo", false, 1, "cannot be written: no process reads it", ""},
        {"OS2_SCREENS", "/dev/full", false, 1, "cannot be written: No space left on device", ""},
        {"OS2_TRACE", "fifo", true, 0, "", "KbdCharIn"},
        {"OS2_TRACE", "fifo", false, 1, "cannot be opened (no process reads it)", ""},
        {"OS2_TRACE", "/dev/full", false, 1, "cannot be written (No space left on device)", ""},
    };
    for (const Case& c : cases) {
        std::string what = std::string(c.var) + "=" + c.target + (c.reader ? " read" : "");
        ProbeMachine dir;
        write_file((dir / "keys"), "\"ab\" <Enter>");
        std::string target = c.target;
        if (target == "fifo") {
            target = (dir / "fifo");
            ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
        }
        std::unique_ptr<FifoReader> reader;
        if (c.reader)
            reader = std::make_unique<FifoReader>(target);
        std::vector<std::pair<std::string, std::string>> env = {
            {"OS2_MACHINE", dir.path}, {"OS2_KEYS", (dir / "keys")}, {c.var, target}};
        RunResult r = run_program({"/usr/bin/timeout", "20", VIO_PROBE}, env, dir.path);
        std::string got = reader ? reader->finish() : "";
        EXPECT_EQ(r.exit_code, c.code) << what << ": " << r.err;
        if (*c.says) {
            EXPECT_NE(r.err.find(c.says), std::string::npos) << what << ": " << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << what << ": one line: " << r.err;
        } else {
            EXPECT_EQ(r.err, "") << what;
        }
        EXPECT_NE(got.find(c.output), std::string::npos) << what << ": " << got;
    }
}

} // namespace
