/*
 * The transfer step (transfer_driver) ended as by a power failure right
 * before each call that opens, writes, dates, closes, deletes or renames
 * a file of the program directory, and torn in the first and the last
 * write of every copy; on the roads of the Kryx and Vistrel disk sets and
 * of a node's personal files, into an empty directory and over an earlier
 * installation whose settings file, dictionary and template indexes are
 * the user's. After each end every file under its own name is whole (the
 * clean run's form, or its form before the run), no file the user keeps
 * is gone, and the next run leaves exactly the tree of a clean run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <ostream>

#include "host_files.h"
#include "kill_world.h"
#include "run_util.h"
#include "sweep_run.h"

namespace fs = std::filesystem;

namespace {

/* A road of the transfer and the state of its directory at the start. */
struct RoadCase {
    const char* name;
    const char* product; /* the disk set, or "" for a node started from C:\SERVER */
    const char* type;    /* the install type the driver is given */
    const char* dir;     /* the program (or personal) directory */
    bool earlier;        /* the directory holds an earlier installation */
};
void PrintTo(const RoadCase& c, std::ostream* os) {
    *os << c.name;
}

/* Bytes that depend on seed, not a repeated pattern. */
std::string varied(size_t n, unsigned seed) {
    std::string s(n, '\0');
    unsigned x = seed * 2654435761u + 7;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = (char)(x >> 16);
    }
    return s;
}

class KillRoad : public ::testing::TestWithParam<RoadCase> {
  protected:
    void SetUp() override {
        const RoadCase& c = GetParam();
        base_ = make_temp_dir();
        start_ = base_ + "/start";
        RunResult made = run_program({OS2VM_BIN, "new", start_}, {}, "", base_);
        ASSERT_EQ(made.code, 0) << made.err;
        if (*c.product) {
            std::vector<std::string> disks = make_set(base_, c.product);
            for (const std::string& d : disks)
                ASSERT_EQ(run_program({OS2VM_BIN, "insert", start_, "A:", d}, {}, "", base_).code,
                          0);
            ASSERT_EQ(
                run_program({OS2VM_BIN, "insert", start_, "A:", disks[0]}, {}, "", base_).code, 0);
            for (size_t i = 1; i < disks.size(); i++)
                keys_ += "<insert A: " + std::to_string(i) + "> <Enter> ";
        } else {
            put("C:\\SERVER\\KRYXVTL.SET", varied(1013, 1));
            put("C:\\SERVER\\SPEED.EXE", varied(90000, 2));
            put("C:\\SERVER\\A.DSX", varied(70000, 3));
            put("C:\\SERVER\\B.DSX", varied(3000, 4));
            put("C:\\SERVER\\VRLUSER1.DIC", varied(36000, 5));
            keys_ = "# the personal files ask for nothing\n";
        }
        if (c.earlier) {
            std::string dir = std::string(c.dir) + "\\";
            put(dir + "KRYX.SET", "the user's settings");
            put(dir + "VRLUSER1.DIC", "the user's words");
            put(dir + (*c.product ? "KRYX.EXE" : "A.DSX"), "an earlier file");
            put(dir + "SPEED.EXE", "an earlier speed program");
        }
        old_ = tree_of(machine_host(start_, c.dir));

        std::string clean = base_ + "/clean";
        copy_machine(start_, clean);
        RunResult r = drive(clean, "", base_ + "/clean.trace");
        ASSERT_EQ(r.code, 0) << r.err;
        ASSERT_NE(r.out.find("transfer 0"), std::string::npos) << r.out;
        clean_ = tree_of(machine_host(clean, c.dir));
        calls_ = parse_trace(read_file(base_ + "/clean.trace"));
        remove_tree(clean);
        remove_tree(clean + ".run");
    }
    void TearDown() override { remove_tree(base_); }

    void put(const std::string& os2_path, const std::string& bytes) const {
        write_file(machine_host(start_, os2_path), bytes);
    }
    /* One run of the transfer on machine with fault rules (and a trace). */
    RunResult drive(const std::string& machine, const std::string& faults,
                    const std::string& trace = "") const {
        const RoadCase& c = GetParam();
        bool node = *c.product == '\0';
        std::vector<std::string> env = {"OS2_MACHINE=" + machine,
                                        std::string("OS2_PROGRAM=") +
                                            (node ? "C:\\SERVER\\INSTALL.EXE" : "A:\\INSTALL.EXE"),
                                        std::string("OS2_CWD=") + (node ? "C:\\SERVER" : "A:\\")};
        if (!faults.empty())
            env.push_back("OS2_FAULTS=" + faults);
        if (!trace.empty())
            env.push_back("OS2_TRACE=" + trace);
        /* A folder of its own for the run's files: runs go side by side. */
        std::string work = machine + ".run";
        fs::create_directories(work);
        return run_program({TRANSFER_DRIVER_BIN, c.type, c.dir}, env, keys_, work);
    }
    /* What a run ended at the point left: files cut short or lost (one line each). */
    std::string check_ended(const Tree& now) const {
        std::string problems;
        for (const auto& [path, bytes] : now) {
            if (path.back() == '/' || copy_temporary(path))
                continue;
            auto fresh = clean_.find(path);
            auto before = old_.find(path);
            bool whole = (fresh != clean_.end() && fresh->second == bytes) ||
                         (before != old_.end() && before->second == bytes);
            if (!whole)
                problems += path +
                            " stands under its name but is neither its old nor its new form (" +
                            std::to_string(bytes.size()) + " bytes)\n";
        }
        for (const auto& [path, bytes] : old_) {
            auto fresh = clean_.find(path);
            bool kept = fresh != clean_.end() && fresh->second == bytes;
            if (kept && now.find(path) == now.end())
                problems += path + ", a file the run keeps, is gone\n";
        }
        return problems;
    }

    std::string base_, start_, keys_;
    Tree old_, clean_;
    std::vector<TracedCall> calls_;
};

TEST_P(KillRoad, EveryFileWholeAndTheNextRunAsClean) {
    const RoadCase& c = GetParam();
    std::vector<KillPoint> points = copy_points(calls_, c.dir);
    ASSERT_GT(points.size(), 10u);
    std::mutex lock;
    std::vector<std::string> problems;
    int with_temporary = 0;
    run_parallel(points.size(), [&](size_t i) {
        const KillPoint& p = points[i];
        /* Beside the start machine, as its changer names the set relative to it. */
        std::string machine = base_ + "/point-" + std::to_string(i);
        copy_machine(start_, machine);
        std::string found;
        RunResult ended = drive(machine, p.rule());
        if (ended.code != 128 + 9)
            found += "the run was not ended there (" + std::to_string(ended.code) + ")\n";
        Tree now = tree_of(machine_host(machine, c.dir));
        found += check_ended(now);
        bool temporary = false;
        for (const auto& entry : now)
            temporary = temporary || copy_temporary(entry.first);

        RunResult again = drive(machine, "");
        if (again.code != 0 || again.out.find("transfer 0") == std::string::npos)
            found += "the next run ended with " + std::to_string(again.code) + ": " + again.out +
                     again.err + "\n";
        std::string diff = tree_diff(clean_, tree_of(machine_host(machine, c.dir)));
        if (!diff.empty())
            found += "after the next run:\n" + diff;
        remove_tree(machine);
        remove_tree(machine + ".run");
        std::lock_guard<std::mutex> hold(lock);
        with_temporary += temporary ? 1 : 0;
        if (!found.empty())
            problems.push_back(p.where() + ":\n" + found);
    });
    std::cout << c.name << ": " << points.size() << " points, " << with_temporary
              << " ended with a temporary copy, " << problems.size() << " with problems\n";
    std::string first;
    for (size_t i = 0; i < problems.size() && i < 5; i++)
        first += problems[i];
    EXPECT_TRUE(problems.empty()) << problems.size() << " points failed; the first:\n" << first;
    EXPECT_GT(with_temporary, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, KillRoad,
    ::testing::Values(RoadCase{"KryxStandardFresh", "kryx", "1", "C:\\KRYX", false},
                      RoadCase{"KryxStandardOverEarlier", "kryx", "1", "C:\\KRYX", true},
                      RoadCase{"KryxServerFresh", "kryx", "3", "C:\\VORLA\\KRYX", false},
                      RoadCase{"VistrelServerFresh", "vtl", "16", "C:\\VORLA\\VTL", false},
                      RoadCase{"NodeBothFresh", "", "10", "C:\\KRYX", false},
                      RoadCase{"NodeBothOverEarlier", "", "10", "C:\\KRYX", true}),
    [](const ::testing::TestParamInfo<RoadCase>& i) { return i.param.name; });

} // namespace
