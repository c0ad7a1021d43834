/*
 * Measures what the terminal back end writes to a terminal: the probe
 * program runs on a 25 x 80 pseudo terminal; the figures are the bytes
 * of its first full screen, of one character typed into its field, of a
 * full-screen change of every cell, and of leaving the terminal.
 */
#include "pty_util.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* term = argc > 1 ? argv[1] : "xterm-256color";
    char dir[] = "/tmp/benchterm.XXXXXX";
    if (!mkdtemp(dir))
        return 1;
    PtyChild c = pty_spawn({VIO_PROBE}, {{"TERM", term}, {"OS2_MACHINE", dir}}, 25, 80);
    size_t first = pty_read(c, "adapter").size();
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
    rmdir(dir);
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
