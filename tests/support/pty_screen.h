/*
 * A program on a pseudo terminal whose screen a test reads as the user
 * would see it, and which says when the program is ready for a key.
 *
 * The installer discards keys typed ahead of a screen (it flushes the
 * keyboard before each wait). The pty is in packet mode, which reports
 * every flush of its input: a key typed after the flush of the wait it
 * answers is never discarded. A test therefore types each key once the
 * screen shows the text of that wait and, for a key that starts a new
 * wait, a flush has come since the key before.
 */
#pragma once

#include "pty_util.h"
#include "term_screen.h"

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct PtyScreen {
    PtyChild child;
    TermScreen screen{25, 80};
    std::string output;  /* every byte the program sent */
    int flushes = 0;     /* times the program discarded its pending input */
    bool closed = false; /* the program closed the pty (it ended) */
};

/* Starts argv on a new pty of rows x cols in packet mode, with env added. */
PtyScreen pty_screen_spawn(const std::vector<std::string>& argv,
                           const std::vector<std::pair<std::string, std::string>>& env, int rows,
                           int cols);

/*
 * Reads what the program sends until ready() holds (checked after each
 * read and at the start), the program closed the pty, or the deadline
 * passed; true when ready() holds. Never sleeps longer than it must:
 * it waits in poll() for the program's next output.
 */
bool pty_screen_until(PtyScreen& s, const std::function<bool()>& ready,
                      std::chrono::steady_clock::time_point deadline);

/* Reads until the program closed the pty or the deadline passed; true when closed. */
bool pty_screen_until_closed(PtyScreen& s, std::chrono::steady_clock::time_point deadline);
