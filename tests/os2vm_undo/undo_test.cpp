/*
 * Runs taken back: a whole installation made with an undo file (os2vm run
 * --undo), then os2vm undo, must leave every file and folder of the machine
 * as before the run - names, bytes, sizes, modes, extended attributes and
 * last-write times (the host's change and birth times cannot be set back
 * and are left out). Also after runs killed at points spread over the
 * installation, over an earlier installation, and for an undo itself cut
 * short; and an undo that would lose a later change, or that is given a
 * damaged or foreign file, must touch nothing.
 */
#include <gtest/gtest.h>

#include "e2e_fixture.h"
#include "host_files.h"
#include "run_undo.h"
#include "trace_lines.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

/* One entry of a tree as an undo puts it back. */
struct Entry {
    char type;
    mode_t mode;
    uint64_t size;
    int64_t mtime_ns;
    std::map<std::string, std::string> xattrs;
    std::string data;
    bool operator==(const Entry&) const = default;
};

using Tree = std::map<std::string, Entry>;

/* Every entry below root (root itself included), by relative path. */
Tree tree_of(const std::string& root) {
    Tree t;
    std::vector<std::string> todo{""};
    while (!todo.empty()) {
        std::string rel = todo.back();
        todo.pop_back();
        std::string path = rel.empty() ? root : root + "/" + rel;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
            continue;
        Entry e{S_ISDIR(st.st_mode)   ? 'd'
                : S_ISLNK(st.st_mode) ? 'l'
                                      : 'f',
                st.st_mode,
                S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size),
                static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                {},
                {}};
        char names[4096];
        ssize_t n = llistxattr(path.c_str(), names, sizeof names);
        for (ssize_t at = 0; n > 0 && at < n;) {
            std::string name = names + at;
            at += static_cast<ssize_t>(name.size()) + 1;
            char value[4096];
            ssize_t len = lgetxattr(path.c_str(), name.c_str(), value, sizeof value);
            e.xattrs[name] = len >= 0 ? std::string(value, static_cast<size_t>(len)) : "?";
        }
        if (e.type == 'f')
            e.data = read_file(path);
        t[rel] = e;
        if (e.type == 'd')
            for (const auto& c : fs::directory_iterator(path))
                todo.push_back((rel.empty() ? "" : rel + "/") + c.path().filename().string());
    }
    return t;
}

/* The first differences of two trees, one line each ("" when none). */
std::string differences(const Tree& want, const Tree& got) {
    std::string out;
    int n = 0;
    for (const auto& [path, e] : want) {
        auto it = got.find(path);
        if (it == got.end())
            out += "missing: " + path + "\n";
        else if (!(it->second == e))
            out += "differs: " + path + (it->second.data != e.data ? " (content)" : "") +
                   (it->second.mtime_ns != e.mtime_ns ? " (time)" : "") +
                   (it->second.mode != e.mode ? " (mode)" : "") +
                   (it->second.xattrs != e.xattrs ? " (attributes)" : "") + "\n";
        else
            continue;
        if (++n == 10)
            return out;
    }
    for (const auto& [path, e] : got)
        if (want.find(path) == want.end()) {
            out += "left over: " + path + "\n";
            if (++n == 10)
                return out;
        }
    return out;
}

class Undo : public Road {
  protected:
    /*
     * Runs the installer with an undo file written to file: through os2vm run
     * --undo, or in a sanitizer build (whose installer is started directly)
     * with the same undo file made and ended around the run.
     */
    RunResult run_with_undo(const std::string& keys_name, const std::string& file,
                            const std::string& cwd = "A:\\",
                            const std::string& program = "A:\\INSTALL.EXE") const {
        return run_with_undo_on(machine_.dir(), work_, keys_name, file, "", cwd, program);
    }
    /* The same on another machine, the run's own files (output, keys) in run_dir. */
    RunResult run_with_undo_on(const std::string& machine, const std::string& run_dir,
                               const std::string& keys_name, const std::string& file,
                               const std::string& faults, const std::string& cwd = "A:\\",
                               const std::string& program = "A:\\INSTALL.EXE") const {
        std::string keys = read_file(std::string(E2E_KEYS_DIR) + "/" + keys_name);
        std::vector<std::string> env;
        if (!faults.empty())
            env.push_back("OS2_FAULTS=" + faults);
        if (!direct_)
            return run_program({OS2VM_BIN, "run", machine, "--undo", file, "--cwd", cwd, program},
                               env, keys, run_dir);
        std::string abs, err;
        RunResult r;
        if (!undo_begin(file, machine, &abs, err)) {
            r.err = err;
            return r;
        }
        env.push_back("OS2_UNDO=" + abs);
        env.push_back("OS2_MACHINE=" + machine);
        env.push_back("OS2_PROGRAM=" + program);
        env.push_back("OS2_CWD=" + cwd);
        r = run_program({INSTALL_BIN}, env, keys, run_dir);
        EXPECT_TRUE(undo_finish(abs, r.code, err)) << err;
        return r;
    }
    RunResult undo(const std::string& file, bool force = false) const {
        std::vector<std::string> argv{OS2VM_BIN, "undo", machine_.dir(), file};
        if (force)
            argv.push_back("--force");
        return run_program(argv, {}, "", work_);
    }
    Tree tree() const { return tree_of(machine_.dir()); }
};

/* The roads taken back: each runs `before` first (without an undo file) where given. */
struct UndoCase {
    const char* name;
    const char* product;
    const char* before_keys; /* an earlier run, or "" */
    const char* keys;
    const char* cwd;
    const char* program;
};

void PrintTo(const UndoCase& c, std::ostream* os) {
    *os << c.name;
}

class UndoRoad : public Undo, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(UndoRoad, PutsEveryDriveBack) {
    const UndoCase& c = GetParam();
    load_set(c.product);
    if (*c.before_keys) {
        RunResult first = run(c.before_keys);
        ASSERT_EQ(first.code, 0) << first.err;
    }
    Tree before = tree();
    std::string file = work_ + "/run.undo";
    RunResult r = run_with_undo(c.keys, file, c.cwd, c.program);
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_FALSE(differences(before, tree()).empty()) << "the run changed nothing";
    RunResult u = undo(file);
    ASSERT_EQ(u.code, 0) << u.err;
    EXPECT_NE(u.out.find(" created, "), std::string::npos) << u.out;
    EXPECT_EQ(differences(before, tree()), "");
    /* Run again, it finds nothing left to do. */
    RunResult again = undo(file);
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_NE(again.out.find("0 created, 0 changed, 0 removed"), std::string::npos) << again.out;
    EXPECT_EQ(differences(before, tree()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Roads, UndoRoad,
    ::testing::Values(
        UndoCase{"KryxStandard", "kryx", "", "kryx-standard.keys", "A:\\", "A:\\INSTALL.EXE"},
        UndoCase{"VistrelStandard", "vtl", "", "vtl-standard.keys", "A:\\", "A:\\INSTALL.EXE"},
        UndoCase{"KryxServer", "kryx", "", "kryx-server.keys", "A:\\", "A:\\INSTALL.EXE"},
        UndoCase{"VistrelServer", "vtl", "", "vtl-server.keys", "A:\\", "A:\\INSTALL.EXE"},
        UndoCase{"KryxNode", "kryx", "kryx-server.keys", "node.keys", "D:\\VORLA\\KRYX",
                 "D:\\VORLA\\KRYX\\INSTALL.EXE"},
        UndoCase{"UpgradeOverEarlier", "kryx", "kryx-first-sheet.keys", "kryx-existing-dir.keys",
                 "A:\\", "A:\\INSTALL.EXE"}),
    [](const ::testing::TestParamInfo<UndoCase>& i) { return i.param.name; });

/* The calls of a clean run that change files, each as the fault rule that ends the run there. */
std::vector<std::string> kill_points(const std::string& trace) {
    static const char* const changing[] = {
        "DosOpen",        "DosWrite",   "DosClose", "DosMove",       "DosDelete",
        "DosSetFileInfo", "DosNewSize", "DosMkDir", "PrfAddProgram", "DosSetFileMode"};
    std::vector<std::string> points;
    for (const TraceLine& l : trace_lines(trace))
        for (const char* c : changing)
            if (l.name == c) {
                const std::string& line = l.text;
                /* Every call on the system files, every sixteenth of the rest. */
                bool system = line.find("CONFIG.") != std::string::npos ||
                              line.find("STARTUP.") != std::string::npos ||
                              line.find("\\OS2\\") != std::string::npos ||
                              l.name == "PrfAddProgram";
                if (system || l.nth % 16 == 1)
                    points.push_back(l.name + ":" + std::to_string(l.nth) + "=kill");
            }
    return points;
}

TEST_F(Undo, AfterARunKilledAnywhere) {
    load_set("kryx");
    /* The clean run's calls, from a copy of the machine. */
    std::string trace = work_ + "/clean.trace";
    {
        std::string keys = read_file(std::string(E2E_KEYS_DIR) + "/kryx-standard.keys");
        std::string copy = work_ + "/clean";
        fs::copy(machine_.dir(), copy, fs::copy_options::recursive);
        std::vector<std::string> env{"OS2_TRACE=" + trace};
        RunResult r =
            direct_ ? run_program({INSTALL_BIN},
                                  {"OS2_TRACE=" + trace, "OS2_MACHINE=" + copy,
                                   "OS2_PROGRAM=A:\\INSTALL.EXE", "OS2_CWD=A:\\"},
                                  keys, work_)
                    : run_program({OS2VM_BIN, "run", copy, "--cwd", "A:\\", "A:\\INSTALL.EXE"}, env,
                                  keys, work_);
        ASSERT_EQ(r.code, 0) << r.err;
        fs::remove_all(copy);
    }
    std::vector<std::string> points = kill_points(read_file(trace));
    ASSERT_GT(points.size(), 20u);
    /* The points side by side, each on a copy of the machine beside it (its changer names
     * the set relative to it), each taken back and compared with the machine before. */
    std::mutex lock;
    std::string problems;
    int undone = 0, failed = 0;
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i; (i = next++) < points.size();) {
            std::string copy = work_ + "/point-" + std::to_string(i);
            std::string file = copy + ".undo";
            std::string run_dir = copy + ".run";
            fs::copy(machine_.dir(), copy, fs::copy_options::recursive);
            fs::create_directories(run_dir);
            Tree start = tree_of(copy); /* a copy's times are its own */
            RunResult r = run_with_undo_on(copy, run_dir, "kryx-standard.keys", file, points[i]);
            std::string problem;
            if (r.code != 137) {
                problem = "the run was not ended there (" + std::to_string(r.code) + ")\n";
            } else {
                RunResult u = run_program({OS2VM_BIN, "undo", copy, file}, {}, "", run_dir);
                std::string diff = differences(start, tree_of(copy));
                if (u.code != 0 || !diff.empty())
                    problem = "undo " + std::to_string(u.code) + " " + u.err + diff;
            }
            remove_tree(copy);
            remove_tree(run_dir);
            fs::remove(file);
            std::lock_guard<std::mutex> hold(lock);
            if (problem.empty())
                undone++;
            else if (++failed <= 5)
                problems += points[i] + ": " + problem;
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < std::max(std::thread::hardware_concurrency(), 1u); t++)
        pool.emplace_back(worker);
    for (std::thread& t : pool)
        t.join();
    std::cout << points.size() << " kill points, " << undone << " taken back\n";
    EXPECT_EQ(problems, "");
}

TEST_F(Undo, RefusesToLoseALaterChangeUnlessForced) {
    load_set("kryx");
    Tree before = tree();
    std::string file = work_ + "/run.undo";
    ASSERT_EQ(run_with_undo("kryx-standard.keys", file).code, 0);
    /* The user edits a file the run changed and adds one to a folder the run made. */
    write_file(machine_.host("C:\\CONFIG.SYS"), "REM mine\r\n");
    write_file(machine_.host("C:\\KRYX\\WORK\\MINE.TXT"), "my work");
    Tree edited = tree();
    RunResult u = undo(file);
    EXPECT_EQ(u.code, 1);
    EXPECT_NE(u.err.find("C:\\CONFIG.SYS"), std::string::npos) << u.err;
    EXPECT_NE(u.err.find("MINE.TXT"), std::string::npos) << u.err;
    EXPECT_EQ(differences(edited, tree()), "") << "a refused undo touched the machine";
    RunResult forced = undo(file, true);
    EXPECT_EQ(forced.code, 0) << forced.err;
    EXPECT_EQ(differences(before, tree()), "");
}

TEST_F(Undo, AnUndoCutShortFinishesWhenRunAgain) {
    load_set("kryx");
    Tree before = tree();
    /* Each time: a run, its undo killed after a growing time, and the undo run again. */
    for (int delay_us : {200, 1000, 3000, 10000}) {
        std::string file = work_ + "/run-" + std::to_string(delay_us) + ".undo";
        ASSERT_EQ(run_with_undo("kryx-standard.keys", file).code, 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl(OS2VM_BIN, OS2VM_BIN, "undo", machine_.dir().c_str(), file.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        usleep(static_cast<useconds_t>(delay_us));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        RunResult u = undo(file);
        ASSERT_EQ(u.code, 0) << delay_us << " us: " << u.err;
        ASSERT_EQ(differences(before, tree()), "") << delay_us << " us";
    }
}

/* Undo files that must be refused whole: nothing on the machine moves. */
TEST_F(Undo, RefusesADamagedOrForeignFile) {
    load_set("kryx");
    std::string file = work_ + "/run.undo";
    ASSERT_EQ(run_with_undo("kryx-standard.keys", file).code, 0);
    std::string good = read_file(file);
    Tree after = tree();
    std::string flipped = good;
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x40);
    TestMachine other;
    struct Bad {
        const char* what;
        std::string bytes;
        std::string machine;
        const char* says;
    } cases[] = {
        {"not an undo file", "# a README\n", machine_.dir(), "not an undo file"},
        {"a record damaged inside", flipped, machine_.dir(), "damaged"},
        {"the magic alone", good.substr(0, 8), machine_.dir(), "damaged"},
        {"another machine", good, other.dir(), "was on the machine"},
    };
    for (const Bad& c : cases) {
        std::string path = work_ + "/bad.undo";
        write_file(path, c.bytes);
        RunResult u = run_program({OS2VM_BIN, "undo", c.machine, path}, {}, "", work_);
        EXPECT_EQ(u.code, 1) << c.what;
        EXPECT_NE(u.err.find(c.says), std::string::npos) << c.what << ": " << u.err;
        EXPECT_EQ(differences(after, tree()), "") << c.what;
    }
    /* A last record cut short (a run ended while writing it) is dropped, not refused. */
    write_file(file, good + std::string("B\x40\0\0\0\0\0\0\0partial", 16));
    RunResult u = undo(file);
    EXPECT_EQ(u.code, 0) << u.err;
}

TEST_F(Undo, TheUndoFileStaysOffTheMachine) {
    /* A small host program of the machine: the refusals come before it runs. */
    machine_.put("C:\\TOOL.EXE", "#!/bin/sh\nexit 0\n");
    chmod(machine_.host("C:\\TOOL.EXE").c_str(), 0755);
    for (const std::string& place : {machine_.host("C:\\RUN.UND"), machine_.dir() + "/run.undo"}) {
        RunResult r = run_program(
            {OS2VM_BIN, "run", machine_.dir(), "--undo", place, "C:\\TOOL.EXE"}, {}, "", work_);
        if (place.find("/drives/") != std::string::npos) {
            EXPECT_EQ(r.code, 1) << place;
            EXPECT_NE(r.err.find("lies on a drive"), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(place));
        } else {
            EXPECT_EQ(r.code, 0) << r.err; /* the machine folder itself is no drive */
        }
        fs::remove(place);
    }
    std::string file = work_ + "/taken.undo";
    write_file(file, "x");
    RunResult r = run_program({OS2VM_BIN, "run", machine_.dir(), "--undo", file, "C:\\TOOL.EXE"},
                              {}, "", work_);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("exists already"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(file), "x");
}

} // namespace
