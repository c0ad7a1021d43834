/*
 * Roads that start from a machine an earlier run left in some state: a
 * fresh installation ended between the settings file's arrival and the
 * work directories (by a power failure at each call on the way, or by F3
 * at the transfer's end), a graphics server ended between its template
 * subdirectories, a completed installation whose template directory was
 * deleted since; directory answers that name a drive; a set without one
 * of its templates. Each second run must complete and leave the tree a
 * clean run leaves.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "e2e_fixture.h"
#include "host_files.h"
#include "trace_lines.h"
#include "tree_compare.h"

namespace fs = std::filesystem;

namespace {

/* The part of a standard road after the work directories: templates, country, keyboard
 * speed and its note, CONFIG.SYS and its note, the folder (3); then `spare` Enters for the
 * screens a second run may skip, and the completion screen's F3. */
std::string closing_keys(bool country, int spare) {
    std::string keys = country ? "<Enter> <Enter> " : "<Enter> ";
    keys += "<Enter> <Enter> <Enter> <Enter> <Enter> <Enter> <Enter> ";
    for (int i = 0; i < spare; i++)
        keys += "<Enter> ";
    return keys + "<F3>";
}

/* A standard road from a set of `disks` disks after the first, every proposal taken; the
 * warning that the directory holds files comes when `over` is set. */
std::string standard_keys(int disks, bool over, int spare) {
    std::string keys = "\"S\" <Enter> <Enter> <Enter> <Enter> ";
    if (over)
        keys += "<Enter> ";
    for (int disk = 1; disk <= disks; disk++)
        keys += "<insert A: " + std::to_string(disk) + "> <Enter> ";
    keys += "<Enter> ";                         /* the transfer's end */
    keys += "<Enter> <Enter> <Enter> <Enter> "; /* work, template, backup, temporary */
    return keys + closing_keys(true, spare);
}

std::string kryx_keys(bool over, int spare = 0) {
    return standard_keys(4, over, spare);
}

std::string vtl_keys(bool over, int spare = 0) {
    return standard_keys(5, over, spare);
}

/* A node from the server's directory into \KRYX, every proposal taken. */
std::string node_keys(bool over, int spare = 0) {
    std::string keys = "<Enter> <Enter> <Enter> ";
    if (over)
        keys += "<Enter> ";
    keys += "<Enter> <Enter> <Enter> <Enter> <Enter> "; /* the transfer's end, the directories */
    return keys + closing_keys(false, spare);
}

/* The Vistrel server road on D:, with the same options. */
std::string vtl_server_keys(bool over, int spare = 0) {
    std::string keys = "\"N\" <Enter> <Enter> \"D\" <Enter> <Enter> ";
    if (over)
        keys += "<Enter> ";
    for (int disk = 1; disk <= 5; disk++)
        keys += "<insert A: " + std::to_string(disk) + "> <Enter> ";
    keys += "<Enter> <Enter> ";
    for (int i = 0; i < spare; i++)
        keys += "<Enter> ";
    return keys + "<F3>";
}

/* One OS/2 call of a trace: its name, which call of that name it is, the files it names. */
struct Call {
    std::string name;
    int nth = 0;
    std::string file, to;
    int handle = -1; /* DosOpen: the handle it gave; DosClose: the handle closed */
};

std::vector<Call> parse_calls(const std::string& trace) {
    std::vector<Call> calls;
    for (const TraceLine& l : trace_lines(trace)) {
        const std::string& line = l.text;
        Call c;
        c.name = l.name;
        c.nth = l.nth;
        size_t q1 = line.find('"');
        if (q1 != std::string::npos) {
            size_t q2 = line.find('"', q1 + 1);
            c.file = line.substr(q1 + 1, q2 - q1 - 1);
            size_t q3 = line.find('"', q2 + 1);
            if (q3 != std::string::npos && c.name == "DosMove")
                c.to = line.substr(q3 + 1, line.find('"', q3 + 1) - q3 - 1);
        }
        size_t hf = line.find("-> hf=");
        if (c.name == "DosOpen" && hf != std::string::npos)
            c.handle = std::stoi(line.substr(hf + 6));
        if (c.name == "DosClose")
            c.handle = std::stoi(line.substr(9));
        calls.push_back(c);
    }
    return calls;
}

/* True for a file the transfer keeps when the target already holds it (the settings file
 * aside, which the road's range begins after). */
bool kept_by_transfer(const std::string& os2_path) {
    std::string base = os2_path.substr(os2_path.rfind('\\') + 1);
    return base == "KRYX.DSX" || base == "SAMPLES.DSX" || base == "VRLUSER1.DIC";
}

class Recovery : public Road {
  protected:
    /* A run on machine folder `dir` with extra environment entries. */
    RunResult run_on(const std::string& dir, const std::string& keys,
                     const std::vector<std::string>& env) const {
        /* The run's own files (keys, transcript, output) beside the machine folder. */
        std::string files = dir + ".run";
        fs::create_directories(files);
        const std::string& cwd = cwd_;
        const std::string& program = program_;
        if (direct_) {
            std::vector<std::string> all = {"OS2_MACHINE=" + dir, "OS2_PROGRAM=" + program,
                                            "OS2_CWD=" + cwd};
            all.insert(all.end(), env.begin(), env.end());
            return run_program({INSTALL_BIN}, all, keys, files);
        }
        return run_program({OS2VM_BIN, "run", dir, "--cwd", cwd, program}, env, keys, files);
    }
    /* Removes a machine copy and its run's files. */
    static void drop(const std::string& dir) {
        fs::remove_all(dir);
        fs::remove_all(dir + ".run");
    }
    /* A copy of the fixture's machine (the set in drive A:, disk 0 inserted). */
    std::string copy_machine(const std::string& name) const {
        std::string dir = work_ + "/" + name;
        drop(dir);
        fs::copy(machine_.dir(), dir, fs::copy_options::recursive);
        return dir;
    }
    /* The first diskette back in the drive, as the user puts it for the next start. */
    static void first_disk_in(const std::string& dir) {
        std::string toml = read_file(dir + "/machine.toml");
        size_t at = toml.find("\ninserted = ");
        ASSERT_NE(at, std::string::npos);
        size_t end = toml.find('\n', at + 1);
        toml.replace(at, end - at, "\ninserted = 0");
        write_file(dir + "/machine.toml", toml);
    }
    /* The drives' trees; files the runs wrote carry the time of their run. */
    static std::map<std::string, TreeItem> drives(const std::string& dir) {
        std::map<std::string, TreeItem> tree;
        for (const char* d : {"C", "D"})
            for (auto& [path, item] : tree_snapshot(dir + "/drives/" + d))
                tree[std::string(d) + ":/" + path] = item;
        return tree;
    }
    /* "" when got is the tree want, apart from the times of what the runs wrote. */
    std::string difference(const std::map<std::string, TreeItem>& want,
                           std::map<std::string, TreeItem> got) const {
        for (auto& [path, item] : got) {
            auto it = want.find(path);
            if (it != want.end() && item.mtime >= start_ && it->second.mtime >= start_)
                item.mtime = it->second.mtime;
        }
        return tree_difference(want, got);
    }
    /* Runs keys on a fresh copy; returns the tree it leaves (its run must end with 0). */
    std::map<std::string, TreeItem> clean_run(const std::string& keys,
                                              const std::string& trace = "") {
        std::string dir = copy_machine("clean");
        std::vector<std::string> env;
        if (!trace.empty())
            env.push_back("OS2_TRACE=" + trace);
        RunResult r = run_on(dir, keys, env);
        EXPECT_EQ(r.code, 0) << r.err;
        std::map<std::string, TreeItem> tree = drives(dir);
        drop(dir);
        return tree;
    }

    /* Files the runs write carry FAT times (2 s steps, rounded down). */
    int64_t start_ = time(nullptr) - 10;
    /* Where the runs start Install: the first diskette, or a server directory for a node. */
    std::string cwd_ = "A:\\";
    std::string program_ = "A:\\INSTALL.EXE";

    /* A road from an empty program directory, and where its settings file lands. */
    /* How a first run is ended: its keys, one environment entry (fault rules), its code. */
    struct Ending {
        std::string what;
        std::string keys;
        std::string faults;
        int code;
    };
    struct FreshRoad {
        std::string (*keys)(bool over, int spare);
        std::string settings;       /* the settings file's OS/2 path */
        std::vector<Ending> others; /* endings besides the power failures */
    };
    void fresh_installation_ended(const FreshRoad& road);
};

/*
 * A fresh installation ended at each call from the moment its
 * settings file lies whole in the program directory until the last work
 * directory is made - by a power failure before the call, and by F3 at the
 * transfer's end - is finished by the next run, which leaves the tree of
 * a clean run: the work directories exist and the settings file names
 * them.
 */
void Recovery::fresh_installation_ended(const FreshRoad& road) {
    std::string trace_file = work_ + "/clean.trace";
    std::map<std::string, TreeItem> clean = clean_run(road.keys(false, 0), trace_file);
    std::string dir = road.settings.substr(0, road.settings.rfind('\\'));
    std::string tree_dir = "C:/" + dir.substr(3);
    ASSERT_EQ(clean.count(tree_dir + "/TEMPLATE"), 1u);
    ASSERT_EQ(clean.count(tree_dir + "/INSTALL.END"), 1u) << "the completed installation's mark";
    std::vector<Call> calls = parse_calls(read_file(trace_file));
    fs::remove(trace_file);

    /* From the call after the settings file is whole under its name ... */
    size_t first = 0;
    int handle = -1;
    for (size_t i = 0; i < calls.size() && first == 0; i++) {
        const Call& c = calls[i];
        if (c.name == "DosMove" && c.to == road.settings)
            first = i + 1;
        if (c.name == "DosOpen" && c.file == road.settings)
            handle = c.handle;
        if (c.name == "DosClose" && handle >= 0 && c.handle == handle)
            first = i + 1;
    }
    ASSERT_GT(first, 0u) << "the settings file never arrived";
    /* ... to the last directory made before the settings file is written. */
    size_t last = 0;
    for (size_t i = first; i < calls.size(); i++) {
        if (calls[i].name == "DosOpen" && calls[i].file.find("$$N") != std::string::npos)
            break;
        if (calls[i].name == "DosMkDir")
            last = i;
    }
    ASSERT_GT(last, first);

    /* Every call of the settings stage, and of the transfer's rest every call name once and
     * every sixteenth call besides. */
    std::vector<size_t> points;
    std::set<std::string> named;
    size_t stage = last;
    while (stage > first && calls[stage].name != "KbdCharIn")
        stage--;
    /* Left out: an end while a file the transfer keeps as the user's (a node's template
     * indexes, the dictionary) is open under its own name. Such a cut copy is the copy's
     * concern (a copy stands under its name only when whole), not this road's. */
    int kept_open = -1;
    for (size_t i = first; i <= last; i++) {
        const Call& c = calls[i];
        if (kept_open >= 0) {
            if (c.name == "DosClose" && c.handle == kept_open)
                kept_open = -1;
            continue;
        }
        if (c.name == "DosOpen" && c.file.rfind("C:\\", 0) == 0 && kept_by_transfer(c.file))
            kept_open = c.handle;
        bool fresh_name = named.insert(c.name).second;
        if (i >= stage || fresh_name || (i - first) % 16 == 0)
            points.push_back(i);
    }

    std::vector<Ending> endings;
    for (size_t i : points) {
        const Call& c = calls[i];
        endings.push_back({c.name + ":" + std::to_string(c.nth) + " " + c.file, road.keys(false, 0),
                           "OS2_FAULTS=" + c.name + ":" + std::to_string(c.nth) + "=kill", 137});
    }
    /* The user quits at the transfer's end: every file is there, no directory is made. A
     * fault given as "copy of NAME" fails the opening of the temporary copy that becomes
     * NAME (copies are written under one temporary name and renamed when whole). */
    for (Ending e : road.others) {
        const std::string mark = "copy of ";
        size_t at = e.faults.find(mark);
        if (at != std::string::npos) {
            std::string name = e.faults.substr(at + mark.size());
            std::string temp = dir + "\\VORLACPY.$$$";
            int opens = 0, found = 0;
            for (const Call& c : calls) {
                if (c.name == "DosOpen" && c.file == temp)
                    opens++;
                if (c.name == "DosMove" && c.file == temp && c.to == dir + "\\" + name)
                    found = opens;
            }
            ASSERT_GT(found, 0) << "no copy of " << name << " in the clean run";
            e.faults =
                e.faults.substr(0, at) + "DosOpen@" + temp + ":" + std::to_string(found) + "+=112";
        }
        endings.push_back(e);
    }

    std::atomic<size_t> next{0};
    std::mutex lock;
    std::vector<std::string> problems;
    auto worker = [&](int w) {
        for (size_t k = next++; k < endings.size(); k = next++) {
            const Ending& e = endings[k];
            std::string machine = work_ + "/point-" + std::to_string(w);
            std::string problem;
            try { /* a host file error ends this point, not the test program */
                copy_machine("point-" + std::to_string(w));
                RunResult ended = run_on(machine, e.keys, {e.faults});
                if (ended.code != e.code) {
                    problem = "the first run ended with " + std::to_string(ended.code);
                } else {
                    first_disk_in(machine);
                    RunResult again = run_on(machine, road.keys(true, 4), {});
                    if (again.code != 0)
                        problem = "the second run ended with " + std::to_string(again.code) + ": " +
                                  again.err;
                    else
                        problem = difference(clean, drives(machine));
                }
            } catch (const std::exception& ex) {
                problem = ex.what();
            }
            std::error_code ignored;
            fs::remove_all(machine, ignored);
            fs::remove_all(machine + ".run", ignored);
            if (!problem.empty()) {
                std::lock_guard<std::mutex> hold(lock);
                problems.push_back(e.what + ": " + problem);
            }
        }
    };
    std::vector<std::thread> pool;
    for (int w = 0; w < 6; w++)
        pool.emplace_back(worker, w);
    for (std::thread& t : pool)
        t.join();
    std::cout << road.settings << ": " << endings.size()
              << " endings between the settings file and the work directories (" << calls.size()
              << " calls in a clean run); " << problems.size() << " problems\n";
    std::string listed;
    for (size_t i = 0; i < problems.size() && i < 10; i++)
        listed += problems[i] + "\n";
    EXPECT_TRUE(problems.empty()) << listed;
}

/* The keys of a standard road up to its last disk, then keys. */
std::string until_last_disk(const std::string& road, int disks, const std::string& keys) {
    std::string last = "<insert A: " + std::to_string(disks) + "> <Enter> ";
    return road.substr(0, road.find(last) + last.size()) + keys;
}

/* F3 at the transfer's end; a full disk during a copy after the settings file, Enter at its
 * error, then F3 at the question whether to copy again (room is given back for the next). */
TEST_F(Recovery, FreshKryxInstallationEndedBeforeItsWorkDirectoriesIsFinished) {
    load_set("kryx");
    std::string road = kryx_keys(false);
    fresh_installation_ended(
        {kryx_keys,
         "C:\\KRYX\\KRYX.SET",
         {{"F3 after the transfer", until_last_disk(road, 4, "<F3> <F3>"), "RECOVERY_ENDING=F3", 1},
          {"disk full", until_last_disk(road, 4, "<Enter> <F3>"), "OS2_FAULTS=copy of DEFAULT.GPH",
           1}}});
}

TEST_F(Recovery, FreshVistrelInstallationEndedBeforeItsWorkDirectoriesIsFinished) {
    load_set("vtl");
    std::string quit = until_last_disk(vtl_keys(false), 5, "<F3> <F3>");
    fresh_installation_ended({vtl_keys,
                              "C:\\VTL\\KRYX.SET",
                              {{"F3 after the transfer", quit, "RECOVERY_ENDING=F3", 1}}});
}

/* The node from a Kryx server on D: (installed first), into the personal directory C:\KRYX. */
TEST_F(Recovery, FreshNodeInstallationEndedBeforeItsWorkDirectoriesIsFinished) {
    load_set("kryx");
    RunResult server = run("kryx-server.keys");
    ASSERT_EQ(server.code, 0) << server.err;
    cwd_ = "D:\\VORLA\\KRYX";
    program_ = cwd_ + "\\INSTALL.EXE";
    fresh_installation_ended({node_keys,
                              "C:\\KRYX\\KRYX.SET",
                              {{"F3 after the transfer", "<Enter> <Enter> <Enter> <F3> <F3>",
                                "RECOVERY_ENDING=F3", 1}}});
}

/*
 * A Vistrel server ended between its template subdirectories: PALETTES
 * (and MASTERS) already made is no failure for the next run, which makes
 * the missing ones and routes the templates into them as a clean run does.
 */
TEST_F(Recovery, GraphicsServerEndedBetweenItsTemplateDirectoriesIsFinished) {
    load_set("vtl");
    std::map<std::string, TreeItem> clean = clean_run(vtl_server_keys(false));
    ASSERT_EQ(clean.count("D:/VORLA/VTL/MASTERS"), 1u);
    for (const char* rule : {"DosMkDir@*\\MASTERS:1=kill", "DosMkDir@*\\SYMBOLS:1=kill"}) {
        SCOPED_TRACE(rule);
        std::string dir = copy_machine("ended");
        RunResult ended = run_on(dir, vtl_server_keys(false), {std::string("OS2_FAULTS=") + rule});
        ASSERT_EQ(ended.code, 137) << ended.err;
        ASSERT_TRUE(fs::is_directory(dir + "/drives/D/VORLA/VTL/PALETTES"));
        first_disk_in(dir);
        /* The directory holds only subdirectories: no warning that it holds files. */
        RunResult again = run_on(dir, vtl_server_keys(false, 2), {});
        EXPECT_EQ(again.code, 0) << again.err;
        EXPECT_EQ(again.transcript.find("Cannot create directory"), std::string::npos);
        EXPECT_EQ(difference(clean, drives(dir)), "");
        drop(dir);
    }
}

/*
 * A reinstallation over a completed installation whose template directory
 * was deleted since: the kept directory is made again as the screen made
 * it, the templates go into it, and the run ends as a clean one.
 */
TEST_F(Recovery, DeletedTemplateDirectoryOfAnEarlierInstallationIsMadeAgain) {
    load_set("kryx");
    ASSERT_EQ(run_keys(kryx_keys(false)).code, 0);
    std::string settings = bytes("C:\\KRYX\\KRYX.SET");
    fs::remove_all(machine_.host("C:\\KRYX\\TEMPLATE"));
    first_disk_in(machine_.dir());
    /* The kept directories skip the work-directories screen: its four Enters fall to the
     * later screens and the completion screen. */
    RunResult again = run_keys(kryx_keys(true));
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.transcript.find("Cannot find"), std::string::npos);
    EXPECT_EQ(again.transcript.find("Work Directory:"), std::string::npos);
    EXPECT_TRUE(exists("C:\\KRYX\\TEMPLATE\\DEFAULT.QB2"));
    EXPECT_TRUE(exists("C:\\KRYX\\TEMPLATE\\DEFAULT.GPH"));
    std::map<std::string, std::string> env = settings_env("C:\\KRYX\\KRYX.SET");
    EXPECT_EQ(env["vorlatemplate"], "C:\\KRYX\\TEMPLATE");
}

/*
 * Program directory answers that name a drive: the target drive's letter
 * is dropped (the run is the clean run into \KRYX); another drive, or a
 * colon anywhere else, is refused with INSERROR 12 before anything is
 * made, and the field is asked again with the proposal.
 */
TEST_F(Recovery, DriveInTheProgramDirectoryAnswer) {
    load_set("kryx");
    std::map<std::string, TreeItem> clean = clean_run(kryx_keys(false));
    struct Case {
        const char* typed;
        bool refused;
    } cases[] = {
        {"C:\\\\KRYX", false}, {"c:\\\\kryx", false},         {"C:KRYX", false},
        {"D:\\\\KRYX", true},  {"\\\\KRYX\\\\C:\\\\X", true}, {"KRYX\\\\D:", true},
    };
    const std::string head = "\"S\" <Enter> <Enter> <Enter> ";
    std::string rest = kryx_keys(false);
    rest = rest.substr(head.size() + std::string("<Enter> ").size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string dir = copy_machine("answer");
        std::string keys = head + "<Esc> \"" + c.typed + "\" <Enter> ";
        if (c.refused)
            keys += "<Enter> <Enter> "; /* the error, then the proposal \KRYX */
        RunResult r = run_on(dir, keys + rest, {});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(difference(clean, drives(dir)), "");
        std::string shown = std::string("Path is invalid -- ");
        EXPECT_EQ(r.transcript.find(shown) != std::string::npos, c.refused);
        EXPECT_EQ(r.transcript.find("C:\\C:"), std::string::npos);
        drop(dir);
    }
}

/*
 * The refused answer is asked again before anything is made: the screen
 * after the error is the program directory screen, and neither drive
 * holds the directory.
 */
TEST_F(Recovery, RefusedDriveMakesNothing) {
    load_set("kryx");
    RunResult r = run_keys("\"S\" <Enter> <Enter> <Enter> <Esc> \"D:\\\\KRYX\" <Enter> <Enter>");
    EXPECT_EQ(r.code, 125) << r.err;
    expect_screens_in_order(r.transcript,
                            {"Path is invalid", "D:\\KRYX", "Specifying Your Kryx for OS/2"});
    std::vector<Screen> screens = parse_screens(r.transcript);
    ASSERT_FALSE(screens.empty());
    EXPECT_NE(screens.back().text().find("C:\\KRYX"), std::string::npos)
        << "the field shows the proposal again";
    EXPECT_FALSE(exists("C:\\KRYX"));
    EXPECT_FALSE(exists("D:\\KRYX"));
    EXPECT_FALSE(exists("C:\\D:"));
}

} // namespace

namespace {

/*
 * A set without DEFAULT.GPH: the template step shows INSERROR 67 and closes
 * with INSTEXT 243, not with the line that every file was transferred.
 */
TEST_F(Recovery, MissingTemplateIsNotReportedAsTransferred) {
    load_set("kryx");
    int removed = 0;
    for (const auto& disk : fs::directory_iterator(work_ + "/set-kryx-1.44"))
        removed += fs::remove(disk.path() / "DEFAULT.GPH") ? 1 : 0;
    ASSERT_EQ(removed, 1);
    RunResult r = run_keys(kryx_keys(false, 1));
    EXPECT_EQ(r.code, 0) << r.err;
    std::vector<Screen> screens = parse_screens(r.transcript);
    bool closing = false;
    for (const Screen& s : screens) {
        std::string text = s.text();
        if (text.find("Transferring the Kryx Template Files") == std::string::npos ||
            text.find("Press [Enter] to continue") == std::string::npos)
            continue;
        if (text.find("ERROR") != std::string::npos) {
            EXPECT_NE(text.find("The graph template file"), std::string::npos) << text;
            continue;
        }
        closing = true;
        EXPECT_NE(text.find("Not all of the template files could be transferred;"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("All files have been transferred successfully."), std::string::npos)
            << text;
    }
    EXPECT_TRUE(closing) << "the template step's closing screen";
    EXPECT_TRUE(exists("C:\\KRYX\\TEMPLATE\\DEFAULT.QB2"));
    EXPECT_FALSE(exists("C:\\KRYX\\TEMPLATE\\DEFAULT.GPH"));
}

} // namespace
