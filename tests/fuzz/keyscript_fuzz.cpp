/*
 * libFuzzer target for the key-script reader: each input is read as an
 * OS2_KEYS script. A script that does not parse must name a place inside
 * it (line and column from 1, no further than one past its end) and say
 * what was expected; one that parses is written back as OS2_RECORD would
 * write it, and that text must parse to the very same events (a sync
 * point's text included).
 */
#include "kbd/keyscript.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

/* True when both lists hold the same events in the same order. */
bool same_events(const std::vector<KeyEvent>& a, const std::vector<KeyEvent>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i].kind != b[i].kind || a[i].drive != b[i].drive || a[i].disk != b[i].disk ||
            a[i].key.ch != b[i].key.ch || a[i].key.scan != b[i].key.scan || a[i].text != b[i].text)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<KeyEvent> events;
    KeyScriptError err;
    if (!keyscript_parse(text, events, err)) {
        long lines = 1 + std::count(text.begin(), text.end(), '\n');
        if (err.line < 1 || err.line > lines || err.column < 1 ||
            static_cast<size_t>(err.column) > size + 1 || err.expected.empty())
            abort();
        return 0;
    }
    for (const KeyEvent& ev : events) {
        if (ev.kind != KeyEvent::Key && (ev.drive < 0 || ev.drive > 25))
            abort();
    }
    std::string written = keyscript_format(events);
    std::vector<KeyEvent> again;
    KeyScriptError err2;
    if (!keyscript_parse(written, again, err2) || !same_events(events, again))
        abort();
    for (const KeyEvent& ev : events) {
        std::vector<KeyEvent> one;
        if (!keyscript_parse(keyscript_token(ev), one, err2) || !same_events({ev}, one))
            abort();
    }
    return 0;
}
