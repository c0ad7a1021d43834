/*
 * Measures what the terminal back end writes to a terminal: the probe
 * program runs on a 25 x 80 pseudo terminal; the figures are the bytes
 * of its first full screen, of one character typed into its field, of a
 * full-screen change of every cell, and of leaving the terminal.
 *
 *   bench_term [TERM]                          the probe program
 *   bench_term TERM --installer OS2VM MACHINE  the installer's first screen
 */
#include "host_files.h"
#include "pty_util.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

/* The installer's first screen and its one-letter answer field, on a
 * machine that scripts/bench-terminal.sh prepared. */
static int bench_installer(const char* term, const char* os2vm, const char* machine) {
    PtyChild c = pty_spawn({os2vm, "run", machine, "A:\\INSTALL.EXE"}, {{"TERM", term}}, 25, 80);
    std::string start = pty_read(c, "system?", 500);
    if (start.find("system?") == std::string::npos) {
        std::fprintf(stderr, "bench_term: the installer did not show its first screen\n");
        kill(c.pid, SIGTERM);
        pty_wait(c);
        return 1;
    }
    size_t typed_total = 0;
    const int rounds = 8;
    for (int i = 0; i < rounds; i++) {
        const char* k = i % 2 ? "s" : "n";
        pty_type(c, k);
        typed_total += pty_read(c, i % 2 ? "S" : "N", 200).size();
    }
    kill(c.pid, SIGTERM);
    size_t leave = pty_read(c, "", 300).size();
    pty_wait(c);
    std::printf("installer on %s, 25 x 80\n", term);
    std::printf("first screen:               %zu bytes\n", start.size());
    std::printf("one typed answer letter:    %.1f bytes (mean of %d; target <= 64)\n",
                static_cast<double>(typed_total) / rounds, rounds);
    std::printf("leaving the terminal:       %zu bytes\n", leave);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[2]) == "--installer")
        return bench_installer(argv[1], argv[3], argv[4]);
    const char* term = argc > 1 ? argv[1] : "xterm-256color";
    TempDir dir("benchterm");
    std::string toml = dir / "machine.toml";
    if (FILE* f = std::fopen(toml.c_str(), "w")) {
        std::fputs("[system]\nrows = 25\ncols = 80\n", f);
        std::fclose(f);
    }
    PtyChild c = pty_spawn({VIO_PROBE}, {{"TERM", term}, {"OS2_MACHINE", dir.path}}, 25, 80);
    std::string start = pty_read(c, "adapter");
    if (start.find("adapter") == std::string::npos) {
        std::fprintf(stderr, "bench_term: the probe did not start: %s\n", start.c_str());
        return 1;
    }
    size_t first = start.size();
    size_t typed_total = 0;
    std::string last;
    const int rounds = 8;
    for (int i = 0; i < rounds; i++) {
        std::string k(1, static_cast<char>('a' + i));
        pty_type(c, k);
        last = pty_read(c, k, 200);
        typed_total += last.size();
    }
    pty_type(c, "\x1b[17~"); /* F6: every cell changes */
    size_t full = pty_read(c, "", 300).size();
    pty_type(c, "\r");
    size_t leave = pty_read(c, "", 300).size();
    pty_wait(c);
    std::printf("terminal: %s, 25 x 80\n", term);
    std::printf("first full screen:          %zu bytes\n", first);
    std::printf("one typed character:        %.1f bytes (mean of %d; target <= 64)\n",
                static_cast<double>(typed_total) / rounds, rounds);
    std::printf("full-screen change:         %zu bytes\n", full);
    std::printf("leaving the terminal:       %zu bytes\n", leave);
    std::string shown;
    for (char ch : last)
        shown += ch == 0x1b ? std::string("\\e") : std::string(1, ch);
    std::printf("bytes of the last typed character: %s\n", shown.c_str());
    return static_cast<double>(typed_total) / rounds <= 64 ? 0 : 1;
}
