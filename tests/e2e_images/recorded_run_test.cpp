/*
 * A standard Kryx installation typed in a terminal (a pseudo terminal,
 * Ctrl+F4 for each disk swap) with OS2_RECORD set, and the recorded key
 * script replayed headless on a fresh machine with the same disks: the
 * recording holds the keys as they were pressed, and the replay leaves
 * the same files with the same dates as the terminal run.
 */
#include "child_run.h"
#include "host_files.h"
#include "pty_util.h"
#include "tree_compare.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const ENTER = "\r";
const char* const F3 = "\x1bOR";
const char* const CTRL_F4 = "\x1b[1;5S";

/* A fresh machine holding the five disks of a Kryx set, the first in A:. */
std::string machine_with_disks(const std::string& work, const std::string& name,
                               const std::string& set) {
    std::string dir = work + "/" + name;
    RunResult made = run_program({OS2VM_BIN, "new", dir, "--version", "20.10"}, {}, work);
    EXPECT_EQ(made.exit_code, 0) << made.err;
    for (int n : {1, 2, 3, 4, 5, 1}) {
        RunResult in = run_program(
            {OS2VM_BIN, "insert", dir, "A:", set + "/kryx-" + std::to_string(n)}, {}, work);
        EXPECT_EQ(in.exit_code, 0) << in.err;
    }
    return dir;
}

/* Waits for the program to end, at most limit_s seconds; kills it after that. */
int wait_bounded(PtyChild& c, int limit_s) {
    int status = 0;
    for (int waited = 0; waited < limit_s * 10; waited++) {
        if (waitpid(c.pid, &status, WNOHANG) == c.pid)
            return status;
        pty_read(c, "", 100, 100);
    }
    kill(c.pid, SIGKILL);
    waitpid(c.pid, &status, 0);
    return status;
}

/* The same tree with what the runs wrote themselves given one time: a
 * file written during a run carries the second of its run. */
void same_run_times(std::map<std::string, TreeItem>& got,
                    const std::map<std::string, TreeItem>& want, int64_t start) {
    for (auto& [path, item] : got) {
        auto it = want.find(path);
        if (it != want.end() && item.mtime >= start && it->second.mtime >= start)
            item.mtime = it->second.mtime;
    }
}

} // namespace

TEST(RecordedRun, ReplayedHeadlessLeavesTheSameFiles) {
    std::string work = make_temp_dir();
    std::string stand_in = work + "/stand-in";
    write_file(stand_in, "stand-in for the installer\n");
    RunResult set = run_program({MKDISKS_BIN, "--product", "kryx", "--format", "1.44", "--out",
                                 work + "/set", "--installer", stand_in},
                                {}, work);
    ASSERT_EQ(set.exit_code, 0) << set.err;
    /* Files the runs write carry FAT times (2 s steps, rounded down). */
    int64_t start = time(nullptr) - 10;

    std::string typed = machine_with_disks(work, "typed", work + "/set");
    std::string rec = work + "/rec.keys";
    PtyChild c = pty_spawn({INSTALL_BIN},
                           {{"TERM", "xterm-256color"},
                            {"OS2_MACHINE", typed},
                            {"OS2_PROGRAM", "A:\\INSTALL.EXE"},
                            {"OS2_CWD", "A:\\"},
                            {"OS2_RECORD", rec}},
                           25, 80);
    ASSERT_GT(c.pid, 0);
    /* The standard installation's keys, each typed once the screen before it
     * is drawn and quiet (the installer drops keys typed ahead of a screen). */
    std::vector<const char*> keys = {"S", ENTER, ENTER, ENTER, ENTER};
    for (int disk = 1; disk <= 4; disk++) {
        keys.push_back(CTRL_F4);
        keys.push_back(ENTER);
    }
    for (int i = 0; i < 14; i++)
        keys.push_back(ENTER);
    keys.push_back(F3);
    pty_read(c, "Install", 400, 30000);
    std::string screen_log;
    for (const char* k : keys) {
        pty_type(c, k);
        screen_log = pty_read(c, "", 400, 30000);
    }
    int st = wait_bounded(c, 60);
    close(c.fd);
    ASSERT_TRUE(WIFEXITED(st)) << "the terminal run did not end by itself; keys recorded:\n"
                               << read_file(rec) << "\nlast output:\n"
                               << screen_log;
    EXPECT_EQ(WEXITSTATUS(st), 0);

    /* The recording: the keys by name, each disk swap as the insert it made. */
    std::string want_rec = "\"S\"\n<Enter>\n<Enter>\n<Enter>\n<Enter>\n";
    for (int disk = 1; disk <= 4; disk++)
        want_rec += "<insert A: " + std::to_string(disk) + ">\n<Enter>\n";
    for (int i = 0; i < 14; i++)
        want_rec += "<Enter>\n";
    want_rec += "<F3>\n";
    /* Between the keys, a sync point with the heading of each new screen. */
    std::string got_rec = read_file(rec), keys_only;
    for (size_t at = 0, end; at < got_rec.size(); at = end + 1) {
        end = got_rec.find('\n', at);
        if (end == std::string::npos)
            end = got_rec.size();
        if (got_rec.compare(at, 8, "<expect ") != 0)
            keys_only += got_rec.substr(at, end - at) + "\n";
    }
    EXPECT_NE(keys_only.find(want_rec), std::string::npos) << got_rec;
    EXPECT_NE(got_rec.find("<Enter>\n<expect \"Specifying Your Hard-Disk Drive\">\n<Enter>\n"),
              std::string::npos)
        << got_rec;

    std::string replayed = machine_with_disks(work, "replayed", work + "/set");
    RunResult r = run_program({"/usr/bin/timeout", "-k", "5", "180", INSTALL_BIN},
                              {{"OS2_MACHINE", replayed},
                               {"OS2_PROGRAM", "A:\\INSTALL.EXE"},
                               {"OS2_CWD", "A:\\"},
                               {"OS2_KEYS", rec},
                               {"OS2_SCREENS", work + "/replay.screens"}},
                              work);
    EXPECT_EQ(r.exit_code, 0) << r.err;

    std::map<std::string, TreeItem> want = tree_snapshot(typed + "/drives/C");
    std::map<std::string, TreeItem> got = tree_snapshot(replayed + "/drives/C");
    ASSERT_EQ(want.count("KRYX/KRYX.EXE"), 1u);
    same_run_times(got, want, start);
    EXPECT_EQ(tree_difference(want, got), "");
    remove_tree(work);
}
