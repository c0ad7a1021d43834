/*
 * Every road (standard Kryx and Vistrel, their servers, a node of each
 * server) from every starting state (no earlier installation, an earlier
 * completed one, one ended half way) ended at points sampled per call
 * name over the calls on the user files and the road's directories: a
 * kill right before the call, a write torn in half, the call failed and
 * answered with retry or with quit, and SIGKILL, SIGTERM and SIGHUP sent
 * from outside at points spread over the run. After each end every user
 * file is whole in its old or new form, and a second run completes with
 * exit 0 and leaves the tree a clean run leaves (the profile may carry the
 * program's entry once more, as after any second run).
 */
#include <gtest/gtest.h>

#include "host_files.h"
#include "sweep_faults.h"
#include "sweep_machine.h"
#include "sweep_report.h"
#include "sweep_roads.h"

#include <signal.h>

#include <map>
#include <ostream>
#include <set>

namespace {

/*
 * Points per call name: kills, and one failed call answered with retry and
 * one with quit. A sanitizer build runs each point several times slower:
 * it takes one kill per name and one failed call (retry or quit in turn),
 * so that every name is still covered within the test command's time.
 */
#ifdef SWEEP_INSTALLER_STAND_IN
constexpr int KILLS_PER_NAME = 1;
constexpr int TORN_WRITES = 2;
constexpr bool BOTH_ANSWERS = false;
constexpr int SIGNALS_EACH = 1;
#else
constexpr int KILLS_PER_NAME = 2;
constexpr int TORN_WRITES = 3;
constexpr bool BOTH_ANSWERS = true;
constexpr int SIGNALS_EACH = 2;
#endif

struct Point {
    std::string kind; /* kill, torn, retry, quit or the signal's name */
    std::string rule; /* fault rule ("" for a signal) */
    size_t keys_read = 0;
    int signal = 0;
    long signal_at = 0;
    std::string where;
};

/* Indices of count points spread over n calls, shifted by offset (0..1) of a step. */
std::set<size_t> spread(size_t n, int count, double offset) {
    std::set<size_t> at;
    for (int j = 0; j < count && n > 0; j++)
        at.insert(std::min(n - 1, (size_t)((j + offset) * (double)n / count)));
    return at;
}

std::string named(const TracedCall& c) {
    return c.name + ":" + std::to_string(c.nth) + " (" + c.file +
           (c.to.empty() ? "" : " -> " + c.to) + ")";
}

bool on_profile(const std::string& call) {
    return call.rfind("Prf", 0) == 0 || call == "WinQueryProgramTitles";
}

std::vector<Point> sweep_points(const RoadWorld& w, std::map<std::string, int>* per_kind) {
    std::map<std::string, std::vector<const TracedCall*>> names;
    for (const TracedCall& c : w.calls)
        if (c.name != "DosExit" &&
            (on_road_files(w, c.file) || on_road_files(w, c.to) || on_profile(c.name)))
            names[c.name].push_back(&c);
    std::vector<Point> points;
    auto add = [&](Point p) {
        (*per_kind)[p.kind]++;
        points.push_back(p);
    };
    size_t turn = 0;
    for (const auto& [name, calls] : names) {
        for (size_t i : spread(calls.size(), KILLS_PER_NAME, 0.5))
            add({"kill", name + ":" + std::to_string(calls[i]->nth) + "=kill", 0, 0, 0,
                 named(*calls[i])});
        std::string code = std::to_string(fault_code(name));
        bool retry_turn = turn++ % 2 == 0;
        for (auto [kind, offset] : {std::pair{"retry", 0.3}, std::pair{"quit", 0.8}}) {
            if (!BOTH_ANSWERS && (std::string(kind) == "retry") != retry_turn)
                continue;
            const TracedCall& c = *calls[*spread(calls.size(), 1, offset).begin()];
            add({kind, name + ":" + std::to_string(c.nth) + "=" + code, c.keys_read, 0, 0,
                 named(c)});
        }
        if (name == "DosWrite")
            for (size_t i : spread(calls.size(), TORN_WRITES, 0.5))
                add({"torn", name + ":" + std::to_string(calls[i]->nth) + "=torn", 0, 0, 0,
                     named(*calls[i])});
    }
    for (auto [sig, kind, first] :
         {std::tuple{SIGKILL, "SIGKILL", 0.15}, std::tuple{SIGTERM, "SIGTERM", 0.3},
          std::tuple{SIGHUP, "SIGHUP", 0.45}})
        for (double at : {first, first + 0.4}) {
            if (at > first && SIGNALS_EACH < 2)
                continue;
            long bytes = (long)(at * (double)w.trace_bytes);
            add({kind, "", 0, sig, bytes,
                 std::string(kind) + " at " + std::to_string(bytes) + " bytes of trace"});
        }
    (*per_kind)["names"] = (int)names.size();
    return points;
}

/* The first run of a point: its key script and rule, and whether it ended as it must. */
bool first_run(const RoadWorld& w, const Point& p, const std::string& machine,
               SweepReport& report) {
    int spare = road_spare_enters();
    std::string keys = p.kind == "retry"  ? answer_script(w.keys, p.keys_read, "<Enter>", spare)
                       : p.kind == "quit" ? splice_keys(w.keys, p.keys_read, "<F3> <F3>")
                                          : answer_script(w.keys, 0, "", spare);
    RunOptions options = w.run;
    if (p.signal != 0) {
        options.trace = machine + "/sweep.trace";
        options.signal = p.signal;
        options.signal_at = p.signal_at;
    }
    SweepRun r = run_installer(machine, keys, p.rule, options);
    std::string code = std::to_string(r.code);
    if (p.signal != 0) {
        if (r.code == 0) {
            report.count(p.kind + " came after the end");
            return true;
        }
        report.count(p.kind + " ended the run");
        if (r.code == 128 + p.signal)
            return true;
    } else if (p.kind == "kill" || p.kind == "torn") {
        if (r.code == KILLED)
            return true;
    } else {
        report.count(p.kind + " exit " + code);
        if (r.code == 0 || r.code == 1 || r.code == 125 || (r.code == 3 && given_assertion(r.err)))
            return true;
    }
    report.problem(p.where, p.kind + ": the run ended with " + code + ": " + r.err);
    return false;
}

struct StateCase {
    const RoadSpec* road;
    StartState state;
};
void PrintTo(const StateCase& c, std::ostream* os) {
    *os << c.road->name << state_name(c.state);
}

class StatesSweep : public ::testing::TestWithParam<StateCase> {};

TEST_P(StatesSweep, EveryEndRecoveredByASecondRun) {
    const RoadSpec& road = *GetParam().road;
    StartState state = GetParam().state;
    RoadWorld& w = road_world(road, state);
    ASSERT_TRUE(w.problem.empty())
        << road.name << " from " << state_name(state) << ": " << w.problem;
    std::map<std::string, int> per_kind;
    std::vector<Point> points = sweep_points(w, &per_kind);
    SweepReport report;
    run_parallel(points.size(), [&](size_t i) {
        const Point& p = points[i];
        std::string machine = copy_road_start(w, p.kind + "-" + std::to_string(i));
        bool failed = !first_run(w, p, machine, report);
        FileCounts counts;
        std::string files = check_file_forms(machine, w.user_files, w.old_form, w.new_form,
                                             p.kind == "retry" || p.kind == "quit", &counts);
        if (!files.empty()) {
            report.problem(p.where, p.kind + ": " + files);
            failed = true;
        }
        SweepRun again = run_installer(
            machine, answer_script(road_keys(road, machine), 0, "", road_spare_enters()), "",
            w.run);
        if (again.code != 0) {
            report.problem(p.where, p.kind + ": the second run ended with " +
                                        std::to_string(again.code) + last_error(machine) + ": " +
                                        again.err);
            failed = true;
        } else {
            std::string tree = compare_with_clean(w, road_tree(w, machine));
            if (!tree.empty()) {
                report.problem(p.where, p.kind + ": after the second run " + tree);
                failed = true;
            }
        }
        if (failed) {
            report.problem(p.where, "machine " + keep_for_a_look(machine));
            w.keep = true;
        } else {
            remove_tree(machine);
        }
    });
    std::cout << road.name << " from " << state_name(state) << ": " << points.size()
              << " points over " << per_kind["names"] << " call names (";
    for (const char* kind : {"kill", "torn", "retry", "quit", "SIGKILL", "SIGTERM", "SIGHUP"})
        std::cout << kind << " " << per_kind[kind]
                  << (kind[1] == 'I' && kind[3] == 'H' ? "" : ", ");
    std::cout << "); " << report.summary() << "\n";
    EXPECT_TRUE(report.problems().empty()) << report.first_problems();
}

std::vector<StateCase> all_cases() {
    std::vector<StateCase> cases;
    for (const RoadSpec& r : sweep_roads())
        for (StartState s : {StartState::Empty, StartState::Earlier, StartState::HalfWay})
            cases.push_back({&r, s});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Roads, StatesSweep, ::testing::ValuesIn(all_cases()),
                         [](const auto& info) {
                             return std::string(info.param.road->name) +
                                    state_name(info.param.state);
                         });

} // namespace
