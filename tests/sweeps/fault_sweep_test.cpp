/*
 * Every call the standard installation over an earlier one makes is
 * failed in turn (the Nth call of its name, N from 1 to the number of
 * such calls the clean run made; names with very many calls are sampled
 * evenly, and the calls on the user files are all taken, their reads and
 * seeks sampled per file), once answered with Enter (retry) and once with
 * F3 (quit). The answer is spliced into the key script right where the
 * run waits next. Every run must end with exit code 0, 1 or 125 (keys ran
 * out in a box that waits) - never by a signal, and by an assertion only
 * where the installer is built to assert - and leave every user file
 * whole: in its old or its new form, or in a whole form of its own where
 * the failure took the run another way.
 */
#include <gtest/gtest.h>

#include "sweep_machine.h"
#include "sweep_faults.h"
#include "sweep_report.h"

#include <map>

namespace {

/* At most this many points per call name (or per user file and name): thousands of calls are
 * sampled. */
constexpr int POINTS_PER_NAME = 40;

struct FaultPoint {
    std::string call;
    int nth;
    size_t keys_read;
};

/* The calls of the clean run put together for sampling: the name, and for the user files the file
 * too. */
std::string sample_group(const TracedCall& c) {
    bool on_user_file = user_file_name(c.file) || user_file_name(c.to);
    if (!on_user_file)
        return c.name;
    /* Every call that changes a user file or opens, finds or moves one is a point of its own. */
    if (c.name != "DosRead" && c.name != "DosChgFilePtr")
        return c.name + "@" + c.file + "#" + std::to_string(c.nth);
    return c.name + "@" + c.file;
}

/*
 * The points of the clean run: each call name's calls 1..count, sampled
 * evenly when many; the calls on the user files are all taken, their
 * reads and seeks sampled per file.
 */
std::vector<FaultPoint> fault_points() {
    std::map<std::string, std::vector<const TracedCall*>> groups;
    for (const TracedCall& c : sweep_world().calls)
        if (c.name != "DosExit")
            groups[sample_group(c)].push_back(&c);
    std::vector<FaultPoint> points;
    for (const auto& [group, calls] : groups) {
        size_t step = (calls.size() + POINTS_PER_NAME - 1) / POINTS_PER_NAME;
        for (size_t i = 0; i < calls.size(); i++)
            if (i % step == 0 || i + 1 == calls.size())
                points.push_back({calls[i]->name, calls[i]->nth, calls[i]->keys_read});
    }
    return points;
}

void sweep(const char* answer, const std::string& tokens, bool retry) {
    SweepWorld& w = sweep_world();
    std::vector<FaultPoint> points = fault_points();
    SweepReport report;
    run_parallel(points.size(), [&](size_t i) {
        const FaultPoint& p = points[i];
        std::string rule =
            p.call + ":" + std::to_string(p.nth) + "=" + std::to_string(fault_code(p.call));
        std::string keys = retry ? answer_script(w.keys, p.keys_read, tokens)
                                 : splice_keys(w.keys, p.keys_read, tokens);
        std::string machine = copy_start_machine(std::string(answer) + "-" + std::to_string(i));
        SweepRun r = run_installer(machine, keys, rule);
        bool failed = false;
        if (r.code == 3 && given_assertion(r.err)) {
            report.count("assertion exit the installer is built to give");
        } else if (r.code != 0 && r.code != 1 && r.code != 125) {
            report.problem(rule, "ended with " + std::to_string(r.code) + ": " + r.err);
            failed = true;
        } else
            report.count("exit " + std::to_string(r.code));
        FileCounts counts;
        std::string files = check_user_files(machine, true, &counts);
        if (counts.other > 0)
            report.count("a user file whole in a form of its own");
        if (!files.empty()) {
            report.problem(rule, files);
            failed = true;
        }
        if (failed)
            report.problem(rule, "machine kept in " + machine);
        drop_point(machine, failed);
    });
    std::cout << answer << ": " << points.size() << " fault points over " << w.calls.size()
              << " calls; " << report.summary() << "\n";
    EXPECT_TRUE(report.problems().empty()) << report.first_problems();
}

TEST(FaultSweep, EveryFailedCallAnsweredWithRetry) {
    sweep("retry", "<Enter>", true);
}

TEST(FaultSweep, EveryFailedCallAnsweredWithQuit) {
    sweep("quit", "<F3> <F3>", false);
}

} // namespace
