/*
 * Fault rules ($OS2_FAULTS): make chosen OS/2 calls fail, or end the
 * process as a power failure would, so that a program's handling of
 * failures can be tried. RULE[,RULE...] with RULE = CALL[@PATTERN]:N[+]=CODE;
 * the pattern runs to the rule's last colon, so drive names and paths need
 * no escaping. Each rule counts the calls it matches from 1; the N-th (and
 * with "+" every later one) returns CODE without doing anything, or with
 * CODE "kill" ends the process before the call; CODE "torn" (DosWrite
 * only) lets the write put down half its bytes and then ends the process.
 * A rule naming no call of the layer is refused: a fault test must never
 * pass because nothing was injected.
 */
#include "fault/fault_rules.h"
#include "fs/fs_state.h"

#include "machine.h"
#include "os2.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace os2 {

namespace {

struct FaultRule {
    std::string call;
    std::string pattern; /* empty: every call of that name */
    bool has_pattern = false;
    unsigned long nth = 0;
    bool and_later = false;
    bool kill = false;
    bool torn = false;
    uint16_t code = 0;
    unsigned long seen = 0;
};

std::vector<FaultRule> g_rules;
bool g_parsed = false;
void (*g_before_kill)() = nullptr;

/* The calls the layer provides (from its headers, by the build). */
const char* const call_names[] = {
#include "os2_call_names.inc"
};

/* Call names compared without regard to case. */
bool same_call(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; i++) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return i == a.size() && b[i] == 0;
}

/* Reports a bad rule and ends the process. */
[[noreturn]] void bad_rule(size_t number, const std::string& rule, const char* what) {
    std::fprintf(stderr, "OS2_FAULTS:%zu: %s: %s\n", number, rule.c_str(), what);
    std::fflush(stderr);
    std::_Exit(1);
}

/* Parses one rule; the process ends on a bad one. */
FaultRule parse_rule(size_t number, const std::string& text) {
    FaultRule r;
    size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        bad_rule(number, text, "no \":N=CODE\" part");
    }
    std::string left = text.substr(0, colon);
    std::string right = text.substr(colon + 1);
    size_t at = left.find('@');
    r.call = left.substr(0, at);
    if (at != std::string::npos) {
        r.has_pattern = true;
        r.pattern = left.substr(at + 1);
        if (r.pattern.empty()) {
            bad_rule(number, text, "empty pattern after \"@\"");
        }
    }
    if (r.call.empty()) {
        bad_rule(number, text, "no call name");
    }
    for (char c : r.call) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            bad_rule(number, text, "not a call name");
        }
    }
    bool known = false;
    for (const char* name : call_names) {
        known = known || same_call(r.call, name);
    }
    if (!known) {
        bad_rule(number, text, "no OS/2 call of that name");
    }
    size_t i = 0;
    while (i < right.size() && std::isdigit(static_cast<unsigned char>(right[i]))) {
        i++;
    }
    if (i == 0 || i > 9) {
        bad_rule(number, text, "the count N is not a number from 1");
    }
    r.nth = std::strtoul(right.substr(0, i).c_str(), nullptr, 10);
    if (r.nth == 0) {
        bad_rule(number, text, "the count N is not a number from 1");
    }
    if (i < right.size() && right[i] == '+') {
        r.and_later = true;
        i++;
    }
    if (i >= right.size() || right[i] != '=') {
        bad_rule(number, text, "no \"=CODE\" after the count");
    }
    std::string code = right.substr(i + 1);
    if (code == "kill") {
        r.kill = true;
        return r;
    }
    if (code == "torn") {
        if (!same_call(r.call, "DosWrite")) {
            bad_rule(number, text, "only DosWrite can be torn");
        }
        r.torn = true;
        return r;
    }
    if (code.empty() || code.size() > 5 ||
        code.find_first_not_of("0123456789") != std::string::npos) {
        bad_rule(number, text, "the code is neither a number nor \"kill\" nor \"torn\"");
    }
    unsigned long v = std::strtoul(code.c_str(), nullptr, 10);
    if (v == 0 || v > 65535) {
        bad_rule(number, text, "the code is not a return code from 1 to 65535");
    }
    r.code = static_cast<uint16_t>(v);
    return r;
}

/* Reads every rule of $OS2_FAULTS. */
void parse_rules() {
    g_parsed = true;
    g_rules.clear();
    const char* env = std::getenv("OS2_FAULTS");
    if (env == nullptr || *env == 0) {
        return;
    }
    std::string all = env;
    size_t start = 0, number = 1;
    while (start <= all.size()) {
        size_t comma = all.find(',', start);
        std::string rule = all.substr(start, comma == std::string::npos ? comma : comma - start);
        if (rule.empty()) {
            bad_rule(number, rule, "empty rule");
        }
        g_rules.push_back(parse_rule(number, rule));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
        number++;
    }
}

} // namespace

/* Pattern match for the rules (see fault_rules.h). */
bool fault_match(const char* pattern, const char* name) {
    /* Iterative matcher with one backtrack point for the last "*". */
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        unsigned char p = static_cast<unsigned char>(*pattern);
        unsigned char n = static_cast<unsigned char>(*name);
        if (p == '*') {
            star = pattern++;
            resume = name;
        } else if (p != 0 && (p == '?' || std::toupper(p) == std::toupper(n))) {
            pattern++;
            name++;
        } else if (star != nullptr) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') {
        pattern++;
    }
    return *pattern == 0;
}

/* The rules are checked before main, so that a bad one stops the run
 * before the program does anything. The rules in force are read at the
 * first call, so a process may still set $OS2_FAULTS before it. */
static bool check_rules_at_start() {
    parse_rules();
    g_parsed = false;
    return true;
}
static const bool rules_checked_at_start = check_rules_at_start();

/* Reads the rules again. */
void fault_reload() {
    parse_rules();
}

/* Ends the process as a power failure would: only the terminal is given back. */
[[noreturn]] void fault_kill(const char* call, const char* name, const char* how) {
    trace_write(call, name ? name : "", how);
    /* What the program wrote before is with the host, as it would be after
     * a real end at this call. */
    fs_flush_writes();
    if (g_before_kill) {
        g_before_kill();
    }
    _exit(137);
}

void fault_before_kill(void (*give_back)()) {
    g_before_kill = give_back;
}

/* The rules applied to one call; *torn (when given) set for a torn write. */
static bool apply_rules(const char* call, const char* name, uint16_t* code, bool* torn) {
    (void)rules_checked_at_start;
    if (!g_parsed) {
        parse_rules();
        /* The trace opens before the first call does anything. */
        call_trace_enabled();
    }
    bool hit = false;
    for (FaultRule& r : g_rules) {
        if (!same_call(r.call, call)) {
            continue;
        }
        if (r.has_pattern && (name == nullptr || !fault_match(r.pattern.c_str(), name))) {
            continue;
        }
        r.seen++;
        if (hit || !(r.seen == r.nth || (r.and_later && r.seen > r.nth))) {
            continue;
        }
        if (r.kill) {
            fault_kill(call, name, "kill");
        }
        if (r.torn) {
            if (torn == nullptr) {
                fault_kill(call, name, "torn");
            }
            *torn = true;
            *code = NO_ERROR;
            return true;
        }
        *code = r.code;
        hit = true;
    }
    return hit;
}

/* Applies the rules to one call (see machine.h). */
bool call_fault(const char* call, const char* name, uint16_t* code) {
    return apply_rules(call, name, code, nullptr);
}

bool call_fault_write(const char* name, uint16_t* code, bool* torn) {
    *torn = false;
    return apply_rules("DosWrite", name, code, torn);
}

} // namespace os2
