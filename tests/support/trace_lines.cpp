/* Reading OS2_TRACE files (see trace_lines.h). */
#include "trace_lines.h"

#include <map>

std::vector<TraceLine> trace_lines(const std::string& trace) {
    std::vector<TraceLine> lines;
    std::map<std::string, int> counts;
    size_t at = 0;
    while (at < trace.size()) {
        size_t end = trace.find('\n', at);
        if (end == std::string::npos)
            end = trace.size();
        TraceLine l;
        l.text = trace.substr(at, end - at);
        at = end + 1;
        // Without a space, find gives npos and the whole line becomes the name.
        l.name = l.text.substr(0, l.text.find(' '));
        // An empty line or one starting with a space is dropped before counting, so it never
        // shifts the numbers of later calls.
        if (l.name.empty())
            continue;
        l.nth = ++counts[l.name];
        lines.push_back(std::move(l));
    }
    return lines;
}
