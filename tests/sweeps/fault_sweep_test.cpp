/*
 * Every call the standard installation over an earlier one makes is
 * failed in turn (the Nth call of its name, N from 1 to the number of
 * such calls the clean run made; names with very many calls are sampled
 * evenly, and the calls on the user files are all taken, their reads and
 * seeks sampled per file), once answered with Enter (retry) and once with
 * F3 (quit). No run may end by a signal or leave a user file broken: each
 * is whole in its old or its new form, or in a whole form of its own
 * where the failure took the run another way.
 *
 * A probe run first takes the clean run's keys up to the failed call and
 * no more, so that it stops at the first screen the run waits at after
 * the failure. With retry, every wait the failure adds (its error boxes,
 * a step shown again) is answered as a user goes on (probing again after
 * each), so that the rest of the script meets the screens it was written
 * for; where the failure changes the road later on, the script is walked
 * along the whole run (walk_script). Each run must then reach an end
 * named below (end_of); the key script running out is such an end only
 * for the quit answer at a box that takes nothing but Enter, the one the
 * probe stopped at. A run that goes out of step with its script, by an
 * answer too many or too few, reaches none of them.
 */
#include <gtest/gtest.h>

#include "host_files.h"
#include "sweep_faults.h"
#include "sweep_machine.h"
#include "sweep_report.h"
#include "sweep_screens.h"

#include <map>

namespace {

/* At most this many points per call name (or per user file and name): thousands of calls are
 * sampled. */
constexpr int POINTS_PER_NAME = 40;
/* More waits than this added by one failed call, each answered with retry, is a loop. */
constexpr int MOST_WAITS = 8;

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

/* The keys of the clean run in the order it read them (its spare Enters included), so that the
 * clean run's count of keys read before a call says where to cut. */
const std::vector<ScriptKey>& clean_keys() {
    static const std::vector<ScriptKey> keys =
        split_key_script(answer_script(sweep_world().keys, 0, ""));
    return keys;
}

/* One run of a point: how it ended and the last screen it showed. */
struct PointRun {
    SweepRun run;
    Screen last;
    FrontBox box;
};

/* The machine is removed after the run unless kept_machine is given, which then names it. */
PointRun run_point(const std::string& name, const std::string& keys, const std::string& rule,
                   std::string* kept_machine = nullptr) {
    std::string machine = copy_start_machine(name);
    PointRun p;
    p.run = run_installer(machine, keys, rule);
    p.last = last_shown_screen(read_file(machine + "/sweep.screens"));
    p.box = front_box(p.last);
    if (kept_machine != nullptr)
        *kept_machine = machine;
    else
        remove_tree(machine);
    return p;
}

/* A box the failure brought up (the clean run shows notes, never these). */
bool fault_box(const FrontBox& box) {
    return box.title == "ERROR" || box.title == "WARNING";
}

bool shows(const Screen& screen, const char* text) {
    return screen.text().find(text) != std::string::npos;
}

/* The clean run's screen at its key wait number n (from 1). */
const Screen* clean_screen(size_t n) {
    static const std::vector<Screen> screens = parse_screens(sweep_world().clean_screens);
    return n >= 1 && n <= screens.size() ? &screens[n - 1] : nullptr;
}

/* The key a user goes on with at a wait the clean run did not have: Enter, or F3 where a box
 * offers nothing else. */
std::string answer_to(const FrontBox& box) {
    bool f3_only =
        box.text.find("[F3]") != std::string::npos && box.text.find("[Enter]") == std::string::npos;
    return f3_only ? "<F3>" : "<Enter>";
}

/* What the probe found: the run stopped at a wait (code 125) or ended by itself. */
struct Probe {
    PointRun stop;
    std::string answers; /* retry: the keys for the waits the failure added */
};

/*
 * With retry, each wait the failure adds - its error boxes, or a screen the
 * clean run did not show at that point (the failure took the run back to
 * a step, or another way) - is answered as the user would go on: Enter,
 * or F3 where a box offers nothing else. The run is back in step once it
 * waits at the screen the clean run waited at after the same keys.
 */
Probe probe(const std::string& name, const FaultPoint& p, const std::string& rule, bool retry) {
    Probe pr;
    for (int added = 0;; added++) {
        pr.stop =
            run_point(name + "-probe", splice_keys(clean_keys(), p.keys_read, pr.answers), rule);
        const Screen* clean = clean_screen(p.keys_read + 1);
        bool in_step = clean != nullptr && clean->rows == pr.stop.last.rows;
        if (!retry || pr.stop.run.code != EXIT_KEYS_ENDED || in_step || added == MOST_WAITS)
            return pr;
        pr.answers += answer_to(pr.stop.box) + " ";
    }
}

/*
 * The whole script for a failure that takes the run another way later on
 * (a note it no longer shows, directories it asks for after all): the run
 * is walked wait by wait from the failed call. A wait that shows the
 * clean run's screen for the next key gets that key; one that shows the
 * screen after it skipped a wait (the skipped key's disk changes go with
 * the next key); any other gets the user's answer (answer_to).
 */
std::string walk_script(const std::string& name, const FaultPoint& p, const std::string& rule) {
    const std::vector<ScriptKey>& keys = clean_keys();
    std::string script = splice_keys(keys, p.keys_read, "");
    std::string carried;
    size_t next = p.keys_read;
    for (size_t runs = 0; runs < keys.size() + MOST_WAITS; runs++) {
        PointRun at = run_point(name + "-walk", script, rule);
        if (at.run.code != EXIT_KEYS_ENDED || next >= keys.size())
            break;
        const Screen* expected = clean_screen(next + 1);
        const Screen* after_skip = clean_screen(next + 2);
        if (expected != nullptr && expected->rows == at.last.rows) {
            script += carried + keys[next].before + keys[next].key + "\n";
            carried.clear();
            next++;
        } else if (after_skip != nullptr && after_skip->rows == at.last.rows) {
            carried += keys[next].before;
            next++;
        } else {
            script += answer_to(at.box) + "\n";
        }
    }
    return script;
}

/*
 * The name of the end a run reached, or "" when it reached none that the
 * point allows. Every answer: completion (exit 0 at the completion
 * screen), an assertion exit the installer is built to give, the
 * installer ending on a failure it cannot go on from (exit 1 at an error
 * box, a failed keyboard read, or before its first screen). Quit also: the
 * quit confirmation answered (exit 1), and the script ended at the box
 * the probe stopped at when that box takes only Enter.
 */
std::string end_of(const PointRun& r, const FaultPoint& p, const Probe& pr, bool retry) {
    int code = r.run.code;
    if (code == 0 && shows(r.last, "Installation Completed"))
        return "completed";
    if (code == 3 && given_assertion(r.run.err))
        return "assertion exit the installer is built to give";
    if (code == 1 && p.call.rfind("Kbd", 0) == 0 &&
        r.run.err.find("the keyboard cannot be read") != std::string::npos)
        return "exit 1: the keyboard cannot be read";
    if (code == 1 && r.last.rows.empty())
        return "exit 1 before the first screen";
    if (!retry && code == 1 && fault_box(r.box))
        return "exit 1: quit at an error box";
    if (retry && code == 1 && pr.stop.run.code == 1 && !pr.answers.empty())
        return "exit 1 after the boxes of a failure the installer cannot go on from";
    if (!retry && code == 1 && shows(r.last, "You must complete the Install program"))
        return "exit 1: quit confirmed";
    if (!retry && code == EXIT_KEYS_ENDED && pr.stop.run.code == EXIT_KEYS_ENDED &&
        enter_only(pr.stop.box) && r.box.text == pr.stop.box.text)
        return "keys ended at a box only Enter answers";
    return "";
}

/* Runs one point with its answer and judges its end; "" when it reached an accepted end. */
std::string run_and_judge(const std::string& name, const FaultPoint& p, const std::string& rule,
                          const std::string& keys, const Probe& pr, bool retry,
                          std::string* end_name, std::string* machine_out) {
    PointRun r = run_point(name, keys, rule, machine_out);
    *end_name = end_of(r, p, pr, retry);
    if (!end_name->empty())
        return "";
    std::string box = r.box.title.empty() ? "no box" : r.box.title + " \"" + r.box.text + "\"";
    return "ended with " + std::to_string(r.run.code) + " at " + box + ": " + r.run.err;
}

void sweep(const char* answer, const std::string& tokens, bool retry) {
    SweepWorld& w = sweep_world();
    std::vector<FaultPoint> points = fault_points();
    SweepReport report;
    run_parallel(points.size(), [&](size_t i) {
        const FaultPoint& p = points[i];
        std::string rule =
            p.call + ":" + std::to_string(p.nth) + "=" + std::to_string(fault_code(p.call));
        std::string name = std::string(answer) + "-" + std::to_string(i);
        Probe pr = probe(name, p, rule, retry);
        std::string keys = retry ? insert_keys(clean_keys(), p.keys_read, pr.answers)
                                 : splice_keys(clean_keys(), p.keys_read, tokens);
        std::string end, machine;
        std::string problem = run_and_judge(name, p, rule, keys, pr, retry, &end, &machine);
        if (!problem.empty() && retry) {
            remove_tree(machine);
            problem =
                run_and_judge(name, p, rule, walk_script(name, p, rule), pr, retry, &end, &machine);
            if (problem.empty())
                end += ", its script walked along";
        }
        bool failed = !problem.empty();
        if (failed)
            report.problem(rule, problem);
        else
            report.count(end);
        FileCounts counts;
        std::string files = check_user_files(machine, true, &counts);
        if (counts.other > 0)
            report.count("a user file whole in a form of its own");
        if (!files.empty()) {
            report.problem(rule, files);
            failed = true;
        }
        if (failed)
            report.problem(rule, "machine " + keep_for_a_look(machine));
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

/*
 * The check itself: a failed beep shows nothing, so an Enter put in as
 * its answer is a key too many, the disk changes of the script come a
 * screen early and the run waits for a diskette it is never given. That
 * run reaches no accepted end, and without the stray Enter it completes.
 */
TEST(FaultSweep, ARunOutOfStepWithItsScriptFails) {
    const std::vector<TracedCall>& calls = sweep_world().calls;
    auto beep = std::find_if(calls.begin(), calls.end(),
                             [](const TracedCall& c) { return c.name == "DosBeep"; });
    ASSERT_NE(beep, calls.end()) << "the clean run beeps at a disk prompt";
    FaultPoint p{beep->name, beep->nth, beep->keys_read};
    std::string rule =
        p.call + ":" + std::to_string(p.nth) + "=" + std::to_string(fault_code(p.call));
    Probe pr = probe("step", p, rule, true);
    EXPECT_EQ(pr.answers, "") << "a failed beep brings up no box";

    std::string end, machine;
    std::string problem =
        run_and_judge("step-extra", p, rule, insert_keys(clean_keys(), p.keys_read, "<Enter>"), pr,
                      true, &end, &machine);
    remove_tree(machine);
    EXPECT_NE(problem, "") << "a key too many still reached: " << end;

    problem = run_and_judge("step-in", p, rule, insert_keys(clean_keys(), p.keys_read, ""), pr,
                            true, &end, &machine);
    remove_tree(machine);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(end, "completed");
}

} // namespace
