/*
 * Whole installer runs around the transfer: Kryx server and standard
 * installations ended as by a power failure in the copies of the files a
 * later run keeps when it finds them (the settings file, the dictionary),
 * after which the next run completes and leaves the clean run's drive
 * with a settings file that reads to its end; and a start from diskettes
 * of a size the sets are not made for, refused before anything is made
 * on any drive.
 */
#include <gtest/gtest.h>

#include <strings.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <sstream>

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

/*
 * The calls that copy one of the named files into dir: its calls on files
 * there from the opening of the file the copy writes to the rename that
 * gives it its name (or to the next opening in dir, for a copy that
 * writes under the name itself).
 */
std::vector<TracedCall> copy_calls_of(const std::vector<TracedCall>& calls, const std::string& dir,
                                      const std::set<std::string>& names) {
    std::vector<TracedCall> out, group;
    std::string opened, final_name;
    auto in_dir = [&](const std::string& p) {
        return p.size() > dir.size() && strncasecmp(p.c_str(), dir.c_str(), dir.size()) == 0;
    };
    auto flush = [&] {
        if (names.count(base_name(final_name)) != 0)
            out.insert(out.end(), group.begin(), group.end());
        group.clear();
        opened.clear();
        final_name.clear();
    };
    for (const TracedCall& c : calls) {
        if (c.name == "DosOpen" && in_dir(c.file)) {
            flush();
            opened = final_name = c.file;
        }
        if (opened.empty())
            continue;
        bool named = c.name == "DosMove" && c.file == opened && in_dir(c.to);
        if (named)
            final_name = c.to;
        if (in_dir(c.file) || in_dir(c.to))
            group.push_back(c);
        if (named)
            flush();
    }
    flush();
    return out;
}

/* A whole road of the installer and the copies ended on it. */
struct KeptCase {
    const char* name;
    const char* keys;  /* the road, every proposal taken */
    size_t note_at;    /* keys before the note on a program directory that holds files */
    const char* dir;   /* the program directory */
    const char* files; /* the files whose copies are ended, blank-separated */
};
void PrintTo(const KeptCase& c, std::ostream* os) {
    *os << c.name;
}

class KeptFiles : public InstallerRun, public ::testing::WithParamInterface<KeptCase> {};

/*
 * Ended before each call of the copies of files a later run keeps when it
 * finds them (torn in each of their writes): the next run completes, and
 * drive C: is then byte for byte what a clean run leaves, with a settings
 * file that reads to its end.
 */
TEST_P(KeptFiles, TheNextRunLeavesTheCleanTree) {
    const KeptCase& c = GetParam();
    std::vector<ScriptKey> keys = split_key_script(c.keys);
    std::string clean = base_ + "/clean";
    copy_machine(start_, clean);
    SweepRun first = run_installer(clean, c.keys, "", base_ + "/clean.trace");
    ASSERT_EQ(first.code, 0) << first.err;
    Tree want = tree_of(clean + "/drives/C");
    std::string settings = std::string(c.dir) + "\\KRYX.SET";

    std::set<std::string> names;
    std::istringstream words(c.files);
    for (std::string w; words >> w;)
        names.insert(w);
    std::vector<TracedCall> calls =
        copy_calls_of(parse_trace(read_file(base_ + "/clean.trace")), c.dir, names);
    ASSERT_GE(calls.size(), 6u * names.size()) << calls.size();
    std::vector<std::string> problems;
    size_t points = 0;
    for (const TracedCall& call : calls) {
        for (const char* code : {"kill", "torn"}) {
            if (std::string(code) == "torn" && call.name != "DosWrite")
                continue;
            points++;
            KillPoint p{call, code};
            std::string machine = base_ + "/point";
            copy_machine(start_, machine);
            SweepRun ended = run_installer(machine, c.keys, p.rule());
            std::string found;
            if (ended.code != KILLED)
                found += "not ended there (" + std::to_string(ended.code) + ")\n";
            bool has_files = !tree_of(machine_host(machine, c.dir)).empty();
            std::string again_keys =
                has_files ? insert_keys(keys, c.note_at, "<Enter>") : std::string(c.keys);
            SweepRun again = run_installer(machine, again_keys, "");
            if (again.code != 0)
                found += "the next run ended with " + std::to_string(again.code) + ": " +
                         again.err + "\n";
            found += tree_diff(want, tree_of(machine + "/drives/C"));
            RunResult decoded = run_program(
                {OS2VM_BIN, "settings", machine_host(machine, settings), "--json"}, {}, "", base_);
            if (decoded.code != 0)
                found += "its settings file does not read: " + decoded.err + "\n";
            if (!found.empty())
                problems.push_back(p.where() + ":\n" + found);
        }
    }
    std::cout << c.name << ": " << points << " points, " << problems.size() << " with problems\n";
    std::string first_ones;
    for (size_t i = 0; i < problems.size() && i < 3; i++)
        first_ones += problems[i];
    EXPECT_TRUE(problems.empty()) << problems.size() << " of " << points
                                  << " points failed; the first:\n"
                                  << first_ones;
}

INSTANTIATE_TEST_SUITE_P(
    Roads, KeptFiles,
    ::testing::Values(
        /* Edition N, introduction, drive C:, \VORLA\KRYX, the disks, transferred, country. */
        KeptCase{"KryxServer",
                 "\"N\" <Enter> <Enter> <Enter> <Enter> <insert A: 1> <Enter> <insert A: 2> "
                 "<Enter> <insert A: 3> <Enter> <insert A: 4> <Enter> <Enter> <Enter> <F3>\n",
                 5, "C:\\VORLA\\KRYX", "KRYX.SET VRLUSER1.DIC"},
        /*
         * The standard road: only the settings file's copy, as an end after
         * it is whole leaves a fresh installation the next run takes for a
         * completed one (a matter of the settings step, not of the copy).
         */
        KeptCase{"KryxStandard",
                 "\"S\" <Enter> <Enter> <Enter> <Enter> <insert A: 1> <Enter> <insert A: 2> "
                 "<Enter> <insert A: 3> <Enter> <insert A: 4> <Enter> <Enter> "
                 "<Enter> <Enter> <Enter> <Enter> <Enter> <Enter> <Enter> <Enter> <Enter> <Enter> "
                 "<Enter> <Enter> <Enter> <F3>\n",
                 5, "C:\\KRYX", "KRYX.SET"}),
    [](const ::testing::TestParamInfo<KeptCase>& i) { return i.param.name; });

} // namespace
