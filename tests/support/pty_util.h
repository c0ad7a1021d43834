/* Running a program on a pseudo terminal and reading what it sends there. */
#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct PtyChild {
    int fd = -1; /* master side */
    pid_t pid = -1;
};

/* Starts argv on a new pty of rows x cols with env added (TERM included). */
PtyChild pty_spawn(const std::vector<std::string>& argv,
                   const std::vector<std::pair<std::string, std::string>>& env, int rows, int cols);

/*
 * Reads what the program sends until `want` has been seen (empty: at once)
 * and then nothing more came for quiet_ms, or until the program closed the
 * pty or max_ms passed. Returns the bytes read.
 */
std::string pty_read(PtyChild& c, const std::string& want, int quiet_ms = 300, int max_ms = 20000);

/* Sends bytes as typed keys. */
void pty_type(PtyChild& c, const std::string& bytes);

/* Waits for the program; the wait status. */
int pty_wait(PtyChild& c);
