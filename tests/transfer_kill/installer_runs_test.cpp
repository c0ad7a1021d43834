/*
 * Whole installer runs around the transfer: a Kryx server installation
 * ended as by a power failure in the copies of its settings file and its
 * dictionary (files a later run keeps when it finds them), after which
 * the next run completes and leaves the clean run's tree with a settings
 * file that reads to its end; and a start from diskettes of a size the
 * sets are not made for, refused before anything is made on any drive.
 */
#include <gtest/gtest.h>

#include <strings.h>

#include <filesystem>
#include <set>

#include "host_files.h"
#include "kill_world.h"
#include "run_util.h"
#include "sweep_run.h"

namespace fs = std::filesystem;

namespace {

/* A machine of os2vm new with the Kryx set in drive A:, its first disk inserted. */
class InstallerRun : public ::testing::Test {
  protected:
    void SetUp() override {
        base_ = make_temp_dir();
        start_ = base_ + "/start";
        ASSERT_EQ(run_program({OS2VM_BIN, "new", start_}, {}, "", base_).code, 0);
        std::vector<std::string> disks = make_set(base_, "kryx");
        disks.push_back(disks.front());
        for (const std::string& d : disks)
            ASSERT_EQ(run_program({OS2VM_BIN, "insert", start_, "A:", d}, {}, "", base_).code, 0);
    }
    void TearDown() override { remove_tree(base_); }

    std::string base_, start_;
};

/* Diskettes of 720 KB and 360 KB: the box, exit code 1, and drive C: exactly as it was. */
TEST_F(InstallerRun, AnUnsuppliedDisketteSizeIsRefusedBeforeAnythingIsMade) {
    for (const char* capacity : {"730112", "362496"}) {
        SCOPED_TRACE(capacity);
        std::string machine = base_ + "/m" + capacity;
        copy_machine(start_, machine);
        std::string toml = read_file(machine + "/machine.toml");
        size_t at = toml.find("capacity = 1457664");
        ASSERT_NE(at, std::string::npos);
        toml.replace(at, 18, std::string("capacity = ") + capacity);
        write_file(machine + "/machine.toml", toml);
        Tree before = tree_of(machine + "/drives/C");

        /* Edition and introduction; then Enters for every screen a run that went on would show. */
        SweepRun r = run_installer(
            machine, "\"S\" <Enter> <Enter> <Enter> <Enter> <Enter> <Enter> <Enter> <Enter>\n", "");
        EXPECT_EQ(r.code, 1) << r.err;
        std::string shown = read_file(machine + "/sweep.screens");
        EXPECT_NE(shown.find("The program files are not supplied on diskettes of this"),
                  std::string::npos);
        EXPECT_EQ(shown.find("Install is transferring"), std::string::npos);
        EXPECT_EQ(tree_diff(before, tree_of(machine + "/drives/C")), "");
    }
}

/* The Kryx server road on C:, every proposal taken. */
const char SERVER_KEYS[] = "\"N\" <Enter> <Enter> <Enter> <Enter> "
                           "<insert A: 1> <Enter> <insert A: 2> <Enter> <insert A: 3> <Enter> "
                           "<insert A: 4> <Enter> <Enter> <Enter> <F3>\n";
/* The same road when the program directory already holds files: one more note to pass. */
const char SERVER_KEYS_AGAIN[] = "\"N\" <Enter> <Enter> <Enter> <Enter> <Enter> "
                                 "<insert A: 1> <Enter> <insert A: 2> <Enter> <insert A: 3> "
                                 "<Enter> <insert A: 4> <Enter> <Enter> <Enter> <F3>\n";
const char SERVER_DIR[] = "C:\\VORLA\\KRYX";

/*
 * The calls that copy one of the named files into dir: from the opening of
 * the file the copy writes to the next opening of a file in dir, taken
 * for its copy when a rename in it gives a file a name, or when it writes
 * under the name itself.
 */
std::vector<TracedCall> copy_calls_of(const std::vector<TracedCall>& calls, const std::string& dir,
                                      const std::set<std::string>& names) {
    std::vector<TracedCall> out, group;
    std::string final_name;
    auto in_dir = [&](const std::string& p) {
        return p.size() > dir.size() && strncasecmp(p.c_str(), dir.c_str(), dir.size()) == 0;
    };
    auto flush = [&] {
        if (names.count(base_name(final_name)) != 0)
            out.insert(out.end(), group.begin(), group.end());
        group.clear();
        final_name.clear();
    };
    for (const TracedCall& c : calls) {
        if (c.name == "DosOpen" && in_dir(c.file)) {
            flush();
            final_name = c.file;
        }
        if (final_name.empty())
            continue;
        if (c.name == "DosMove" && in_dir(c.to))
            final_name = c.to;
        if (in_dir(c.file) || in_dir(c.to))
            group.push_back(c);
    }
    flush();
    return out;
}

TEST_F(InstallerRun, AServerEndedInTheCopyOfAFileItKeepsIsCompletedByTheNextRun) {
    std::string clean = base_ + "/clean";
    copy_machine(start_, clean);
    SweepRun first = run_installer(clean, SERVER_KEYS, "", base_ + "/clean.trace");
    ASSERT_EQ(first.code, 0) << first.err;
    Tree want = tree_of(machine_host(clean, SERVER_DIR));
    ASSERT_NE(want.count("KRYX.SET"), 0u);
    ASSERT_NE(want.count("VRLUSER1.DIC"), 0u);

    std::vector<TracedCall> calls = copy_calls_of(parse_trace(read_file(base_ + "/clean.trace")),
                                                  SERVER_DIR, {"KRYX.SET", "VRLUSER1.DIC"});
    ASSERT_GE(calls.size(), 6u);
    std::vector<std::string> problems;
    for (const TracedCall& c : calls) {
        for (const char* code : {"kill", "torn"}) {
            if (std::string(code) == "torn" && c.name != "DosWrite")
                continue;
            KillPoint p{c, code};
            std::string machine = base_ + "/point";
            copy_machine(start_, machine);
            SweepRun ended = run_installer(machine, SERVER_KEYS, p.rule());
            std::string found;
            if (ended.code != KILLED)
                found += "not ended there (" + std::to_string(ended.code) + ")\n";
            bool has_files = !tree_of(machine_host(machine, SERVER_DIR)).empty();
            SweepRun again =
                run_installer(machine, has_files ? SERVER_KEYS_AGAIN : SERVER_KEYS, "");
            if (again.code != 0)
                found += "the next run ended with " + std::to_string(again.code) + ": " +
                         again.err + "\n";
            found += tree_diff(want, tree_of(machine_host(machine, SERVER_DIR)));
            RunResult decoded =
                run_program({OS2VM_BIN, "settings",
                             machine_host(machine, "C:\\VORLA\\KRYX\\KRYX.SET"), "--json"},
                            {}, "", base_);
            if (decoded.code != 0)
                found += "its settings file does not read: " + decoded.err + "\n";
            if (!found.empty())
                problems.push_back(p.where() + ":\n" + found);
        }
    }
    std::string first_ones;
    for (size_t i = 0; i < problems.size() && i < 3; i++)
        first_ones += problems[i];
    EXPECT_TRUE(problems.empty()) << problems.size() << " of " << calls.size()
                                  << " points failed; the first:\n"
                                  << first_ones;
}

} // namespace
