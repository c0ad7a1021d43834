/*
 * A standard Kryx installation typed in a terminal (a pseudo terminal,
 * Ctrl+F4 for each disk swap) with OS2_RECORD set, and the recorded key
 * script replayed headless on a fresh machine with the same disks: the
 * recording holds the keys as they were pressed, and the replay leaves
 * the same files with the same dates as the terminal run.
 */
#include "child_run.h"
#include "host_files.h"
#include "pty_screen.h"
#include "tree_compare.h"

#include <gtest/gtest.h>

#include <chrono>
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

/*
 * One key of the terminal run and what the screen shows at the wait it
 * answers: a text of the screen, or of the title for the key after a disk
 * swap (the title names the disk now in).
 */
struct Step {
    const char* key;
    const char* text;
    bool new_wait = true; /* false: the wait of the key before reads it too */
    bool in_title = false;
};

/* The standard installation as typed: every proposal taken, Ctrl+F4 for each disk. */
std::vector<Step> standard_steps() {
    const char* edition = "Install the [S]tandard or [N]etwork Edition";
    std::vector<Step> steps = {
        {"S", edition},
        {ENTER, edition, false},
        {ENTER, "Install Program"},
        {ENTER, "Specifying Your Hard-Disk Drive"},
        {ENTER, "Type a name for your Kryx program directory:"},
    };
    static const char* const disk_text[] = {"labeled System Disk 1 ", "labeled System Disk 2 ",
                                            "labeled System Disk 3 ", "labeled System Disk 4 "};
    static const char* const disk_title[] = {"A: kryx-2,", "A: kryx-3,", "A: kryx-4,",
                                             "A: kryx-5,"};
    for (int disk = 0; disk < 4; disk++) {
        steps.push_back({CTRL_F4, disk_text[disk]});
        steps.push_back({ENTER, disk_title[disk], false, true});
    }
    for (const char* text :
         {"Install has transferred the Kryx for OS/2 program files", "The work directory is where",
          "The template directory holds", "The backup directory receives",
          "The temporary directory holds", "Transferring the Kryx Template Files",
          "Selecting a Country Driver", "Do you want to set the keyboard speed to Fast?",
          "Created and updated C:\\STARTUP.CMD.",
          "Do you want Install to modify the file CONFIG.SYS?",
          "Your previous CONFIG file has been renamed CONFIG.000.",
          "Add Kryx to a Workplace Shell Folder?", "CREATE NEW FOLDER",
          "has been added to the folder Main Group"})
        steps.push_back({ENTER, text});
    steps.push_back({F3, "Installation Completed"});
    return steps;
}

/* What a failed wait of the terminal run shows: the screen, its title and the keys so far. */
std::string run_state(const PtyScreen& s, const std::string& rec) {
    return "the screen:\n" + s.screen.text() + "the title: " + s.screen.title() +
           "\nkeys recorded:\n" + read_file(rec);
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
    TempDir tmp;
    const std::string& work = tmp.path;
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
    PtyScreen s = pty_screen_spawn({INSTALL_BIN},
                                   {{"TERM", "xterm-256color"},
                                    {"OS2_MACHINE", typed},
                                    {"OS2_PROGRAM", "A:\\INSTALL.EXE"},
                                    {"OS2_CWD", "A:\\"},
                                    {"OS2_RECORD", rec}},
                                   25, 80);
    ASSERT_GT(s.child.pid, 0);
    /* Each key once its screen is there and the installer waits for it: a
     * key of a new wait only after the flush that starts the wait (keys
     * typed before it are dropped). The whole run within one generous
     * limit, for slow machines and sanitizer builds. */
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int flushes_before = 0;
    std::vector<Step> steps = standard_steps();
    for (size_t i = 0; i < steps.size(); i++) {
        const Step& step = steps[i];
        bool ready = pty_screen_until(
            s,
            [&] {
                if (step.new_wait && s.flushes == flushes_before)
                    return false;
                return step.in_title ? s.screen.title().find(step.text) != std::string::npos
                                     : s.screen.shows(step.text);
            },
            deadline);
        if (!ready) {
            kill(s.child.pid, SIGKILL);
            pty_wait(s.child);
            close(s.child.fd);
            FAIL() << "key " << i + 1 << " of the terminal run: "
                   << (s.closed ? "the installer ended before its" : "within the time limit, no")
                   << " wait for a key with \"" << step.text << "\" "
                   << (step.in_title ? "in the title" : "on the screen") << "; "
                   << run_state(s, rec);
        }
        flushes_before = s.flushes;
        pty_type(s.child, step.key);
    }
    bool ended = pty_screen_until_closed(s, deadline);
    if (!ended)
        kill(s.child.pid, SIGKILL);
    int st = pty_wait(s.child);
    close(s.child.fd);
    ASSERT_TRUE(ended && WIFEXITED(st))
        << "the terminal run did not end by itself after its last key; " << run_state(s, rec);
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
}
