/*
 * The process ends as by a power failure (fault rule kill) right before
 * each file call that changes a user file or its temporary and backup
 * copies - CONFIG.SYS, STARTUP.CMD, the settings file, the profiles - and,
 * with torn, in the middle of each of their writes (half the bytes, then
 * the end). After each end every user file is whole in its old or its new
 * form (or, between the two renames of a replacement, the old one lies
 * whole under its backup name), and a second run of the installer on the
 * same machine completes and leaves the files of a complete installation
 * (the profile readable to its end).
 */
#include <gtest/gtest.h>

#include "sweep_machine.h"
#include "host_files.h"
#include "sweep_report.h"

namespace {

bool changes_files(const std::string& call) {
    return call == "DosOpen" || call == "DosWrite" || call == "DosClose" || call == "DosMove" ||
           call == "DosDelete" || call == "DosSetFileInfo" || call == "DosNewSize";
}

/* The calls of the clean run a kill (or, for writes only, torn) rule is put on. */
std::vector<const TracedCall*> kill_points(bool writes_only) {
    std::vector<const TracedCall*> points;
    for (const TracedCall& c : sweep_world().calls) {
        bool ours = c.name == "PrfAddProgram" ||
                    (changes_files(c.name) && (user_file_name(c.file) || user_file_name(c.to)));
        if (ours && (!writes_only || c.name == "DosWrite"))
            points.push_back(&c);
    }
    return points;
}

void sweep(const char* code, bool writes_only) {
    SweepWorld& w = sweep_world();
    std::vector<const TracedCall*> points = kill_points(writes_only);
    SweepReport report;
    run_parallel(points.size(), [&](size_t i) {
        const TracedCall& p = *points[i];
        std::string rule = p.name + ":" + std::to_string(p.nth) + "=" + code;
        std::string where = rule + " (" + p.file + (p.to.empty() ? "" : " -> " + p.to) + ")";
        std::string machine = copy_start_machine(std::string(code) + "-" + std::to_string(i));
        bool failed = false;
        SweepRun r = run_installer(machine, answer_script(w.keys, 0, ""), rule);
        if (r.code != KILLED) {
            report.problem(where, "the run was not ended there (" + std::to_string(r.code) +
                                      "): " + r.err);
            failed = true;
        }
        FileCounts counts;
        std::string files = check_user_files(machine, false, &counts);
        if (!files.empty()) {
            report.problem(where, files);
            failed = true;
        }
        report.count(counts.renamed > 0 ? "kept under a backup name" : "whole under its name");

        SweepRun again = run_installer(machine, answer_script(w.keys, 0, ""), "");
        if (again.code != 0) {
            report.problem(where, "the second run ended with " + std::to_string(again.code) + ": " +
                                      again.err);
            failed = true;
        }
        for (const std::string& f : user_files()) {
            std::string path = host_path(machine, f);
            /* The profile gains the program title once more with each run. */
            bool done = base_name(f) == "OS2.INI" ? profile_decodes(machine)
                                                  : read_file(path) == w.new_form.at(f);
            if (!done) {
                report.problem(where, "after the second run " + f + " is not as installed");
                failed = true;
            }
        }
        if (failed)
            report.problem(where, "machine " + keep_for_a_look(machine));
        drop_point(machine, failed);
    });
    std::cout << code << ": " << points.size() << " points; " << report.summary() << "\n";
    EXPECT_TRUE(report.problems().empty()) << report.first_problems();
}

TEST(KillSweep, EndedBeforeEachFileCallOnTheUserFiles) {
    sweep("kill", false);
}

TEST(KillSweep, EachWriteOfTheUserFilesTorn) {
    sweep("torn", true);
}

} // namespace
