/*
 * The lines of an OS2_TRACE file, one a call: the call's name (the
 * line's first word), which call of that name it is, and the line for
 * what else a test reads from it (the names and handles it was given).
 */
#pragma once

#include <string>
#include <vector>

struct TraceLine {
    std::string name;
    int nth = 0;      /* 1 for the first call of this name, and so on */
    std::string text; /* the whole line */
};

/* The calls of a trace in order; a line that does not start with a name is left out. */
std::vector<TraceLine> trace_lines(const std::string& trace);
