/*
 * The roads and starting states of the broad sweeps, their worlds and the
 * tree comparison with a clean run.
 */
#include "sweep_roads.h"

#include "host_files.h"
#include "run_util.h"
#include "sweep_machine.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

/* Keys of the roads run on a machine the run may find otherwise than the clean run did. */
constexpr int SPARE_ENTERS = 12;

/*
 * What a second run legitimately changes in the tree of a clean run: the
 * folder step adds the program's entry to the user profile once more with
 * each run that takes it.
 */
const std::set<std::string> SECOND_RUN_CHANGES = {"drives/C/OS2/OS2.INI"};

// These lie outside the directories of the roads, so road_tree has to add them by name. make_world
// also guards them on each road.
const std::vector<std::string> SYSTEM_FILES = {"C:\\CONFIG.SYS", "C:\\STARTUP.CMD",
                                               "C:\\OS2\\OS2.INI", "C:\\OS2\\OS2SYS.INI"};

/* A user's own sheet in the work directory of an earlier installation. */
const char USER_SHEET[] = "the user's own sheet, never touched by an installation\r\n";

// Used to compare paths without regard to case. The cast matters because toupper is undefined for
// a negative char.
std::string upper(std::string s) {
    for (char& c : s)
        c = (char)toupper((unsigned char)c);
    return s;
}

// Only files directly in the directory count: one that holds nothing but an empty WORK folder
// gives false. road_keys decides by this whether the script needs one more key.
bool holds_files(const std::string& host_dir) {
    if (!fs::is_directory(host_dir))
        return false;
    for (const auto& e : fs::directory_iterator(host_dir))
        if (e.is_regular_file() && e.path().filename().string()[0] != '.')
            return true;
    return false;
}

// Replaces the target as a whole, so nothing of an older folder mixes with the copy. It returns
// the target path so that a call can name and copy a machine in one step.
std::string copy_machine(const std::string& from, const std::string& to) {
    fs::remove_all(to);
    fs::create_directories(fs::path(to).parent_path());
    fs::copy(from, to, fs::copy_options::recursive);
    return to;
}

/* Adds the network drive D: (an empty remote drive) to a machine. */
void add_network_drive(const std::string& machine) {
    // host_path looks for D: in this same folder. The table goes at the end of machine.toml on a
    // line of its own, so the keys already there stay in their own tables. The capacity is 200
    // times 1048576 bytes.
    fs::create_directories(machine + "/drives/D");
    std::string toml = read_file(machine + "/machine.toml");
    write_file(machine + "/machine.toml",
               toml + "\n[drive.D]\nkind = \"remote\"\nroot = "
                      "\"drives/D\"\ncapacity = 209715200\ncluster = 2048\n");
}

// Reads the screens of the run through last_error, so the machine folder must still be there when
// the message is built.
std::string ended(const std::string& what, const SweepRun& r, const std::string& machine) {
    return what + " ended with " + std::to_string(r.code) + last_error(machine) + ": " + r.err;
}

/* The tree differences of two trees, one line each ("" when the same). */
std::string differences(const Tree& tree, const Tree& clean, const Tree* second) {
    // The paths of both trees are joined, so that a file missing from one side is found as well as
    // one left over on the other. The set also gives the lines a fixed order.
    std::set<std::string> paths;
    for (const auto& [p, b] : tree)
        paths.insert(p);
    for (const auto& [p, b] : clean)
        paths.insert(p);
    std::string out;
    for (const std::string& p : paths) {
        auto t = tree.find(p), c = clean.find(p);
        bool same = t != tree.end() && c != clean.end() && t->second == c->second;
        if (!same && t == tree.end() && c == clean.end())
            same = true;
        // For the listed paths the state after a second run is accepted beside the clean one. An
        // OS2.INI with one more entry differs from clean but equals second, and passes; a path
        // missing from both tree and second passes too. Without second, only the clean form
        // counts.
        if (!same && second != nullptr && SECOND_RUN_CHANGES.count(p)) {
            auto s = second->find(p);
            same = s != second->end() ? t != tree.end() && t->second == s->second : t == tree.end();
        }
        if (same)
            continue;
        if (t == tree.end())
            out += p + " is missing\n";
        else if (c == clean.end())
            out += p + " is left over\n";
        else
            out += p + " differs from the clean run's (" + std::to_string(t->second.size()) +
                   " bytes, clean " + std::to_string(c->second.size()) + ")\n";
    }
    return out;
}

// Builds the start machine, then runs the installer on a copy twice: the first run gives the
// calls, new forms and clean tree, the second shows what a repeat changes. A failure while the
// start is prepared throws, one in the two runs goes into w.problem, and road_world turns both
// into w.problem.
void make_world(RoadWorld& w) {
    const RoadSpec& road = *w.road;
    w.base = make_temp_dir();
    bool node = road.server[0] != '\0';
    // A node is installed by the INSTALL.EXE on its server, with the server directory as current
    // directory. This is set once in w.run, which the sweep also passes to the runs of its points.
    if (node) {
        w.run.program = std::string(road.server) + "\\INSTALL.EXE";
        w.run.cwd = road.server;
    }
    std::string empty = w.base + "/empty";
    const RoadWorld* from_empty = nullptr;
    if (w.state == StartState::Empty) {
        make_set_machine(w.base, road.product, empty);
        add_network_drive(empty);
        if (node) {
            // The server is installed without w.run, whose program this very run has yet to put on
            // D:. Worlds of the other states copy this machine and so get the server with it.
            SweepRun r = run_installer(empty, read_file(road.server_keys), "", "");
            if (r.code != 0)
                throw std::runtime_error(ended("the server installation", r, empty));
        }
    } else {
        from_empty = &road_world(road, StartState::Empty);
        // Only the clean tree is needed here. A world whose second run failed still has one and
        // can serve, though its second tree may be empty.
        if (from_empty->clean.empty())
            throw std::runtime_error("no clean run from an empty machine: " + from_empty->problem);
        /* Beside this world's machines, as the changer names the disk set relatively. */
        fs::copy(from_empty->base + "/set-" + road.product, w.base + "/set-" + road.product,
                 fs::copy_options::recursive);
        copy_machine(from_empty->start, empty);
    }

    w.start = w.base + "/start";
    copy_machine(empty, w.start);
    // The installation is completed on a copy, and only the road's directory is carried over.
    // CONFIG.SYS, STARTUP.CMD and the profiles of the start machine stay as they were before it.
    if (w.state == StartState::Earlier) {
        std::string done = copy_machine(empty, w.base + "/done");
        SweepRun r = run_installer(done, answer_script(road_keys(road, done), 0, "", SPARE_ENTERS),
                                   "", w.run);
        if (r.code != 0)
            throw std::runtime_error(ended("the earlier installation", r, done));
        // fs::copy makes the target directory but not those above it, and D:\VORLA is not there
        // yet on a server road.
        fs::create_directories(fs::path(host_path(w.start, road.dir)).parent_path());
        fs::copy(host_path(done, road.dir), host_path(w.start, road.dir),
                 fs::copy_options::recursive);
        std::string work = std::string(road.dir) + "\\WORK";
        if (fs::is_directory(host_path(w.start, work)))
            write_file(host_path(w.start, work + "\\MINE.QB2"), USER_SHEET);
        remove_tree(done);
    } else if (w.state == StartState::HalfWay) {
        SweepRun r =
            run_installer(w.start, answer_script(road_keys(road, w.start), 0, "", SPARE_ENTERS),
                          road.half_rule, w.run);
        // A run that got past its rule would end with another code, and its finished tree must not
        // pass as a half-way state. Here the start machine itself is run, so changes outside the
        // road's directory stay in it too.
        if (r.code != KILLED)
            throw std::runtime_error(
                ended(std::string("the run ended at ") + road.half_rule, r, w.start));
    }
    // The script depends on what the road's directory holds, so it can be read only once the start
    // machine is in its final state.
    w.keys = road_keys(road, w.start);

    std::vector<std::string> guarded = SYSTEM_FILES;
    guarded.push_back(std::string(road.dir) + "\\KRYX.SET");
    for (const char* name : road.kept)
        guarded.push_back(std::string(road.dir) + "\\" + name);
    guarded.push_back(std::string(road.dir) + "\\WORK\\MINE.QB2");
    // The list names files that a road may not have. Those absent now get no old form, and
    // check_file_forms then lets them be missing after a point.
    for (const std::string& f : guarded)
        if (fs::exists(host_path(w.start, f)))
            w.old_form[f] = read_file(host_path(w.start, f));

    std::string clean = copy_machine(w.start, w.base + "/clean");
    RunOptions traced = w.run;
    traced.trace = w.base + "/clean.trace";
    SweepRun r = run_installer(clean, answer_script(w.keys, 0, "", SPARE_ENTERS), "", traced);
    if (r.code != 0) {
        w.problem = ended("the clean run", r, clean);
        return;
    }
    w.calls = parse_trace(read_file(traced.trace), w.run.cwd);
    // The sweep places its signals by this length: with a trace of 200000 bytes, the first SIGKILL
    // is due at 0.15 of it, about 30000 bytes.
    w.trace_bytes = (long)fs::file_size(traced.trace);
    for (const std::string& f : guarded)
        if (fs::exists(host_path(clean, f))) {
            w.new_form[f] = read_file(host_path(clean, f));
            w.user_files.push_back(f);
        }
    // Must be taken before the second run below, which works on the same machine.
    w.clean = road_tree(w, clean);
    if (from_empty != nullptr) {
        /* Over an earlier installation, complete or not, a run leaves what a run on an empty
         * machine leaves (and the user's own sheet). */
        Tree expected = from_empty->clean;
        std::string sheet = host_path(clean, std::string(road.dir) + "\\WORK\\MINE.QB2");
        // The key has to look like those of road_tree, relative to the machine folder:
        // drives/C/KRYX/WORK/MINE.QB2 for a road in C:\KRYX.
        if (w.old_form.count(std::string(road.dir) + "\\WORK\\MINE.QB2"))
            expected[sheet.substr(clean.size() + 1)] = USER_SHEET;
        // A second tree is there only if the second run of the empty machine's world completed.
        // Passing an empty one would make a present OS2.INI count as wrong, so it is left out
        // then.
        std::string d = differences(w.clean, expected,
                                    from_empty->second.empty() ? nullptr : &from_empty->second);
        if (!d.empty()) {
            w.problem = "the clean run leaves another tree than a run on an empty machine:\n" + d;
            return;
        }
    }

    // The keys are read anew because the directory now holds files, even when the first run began
    // on an empty machine and needed no extra key.
    r = run_installer(clean, answer_script(road_keys(road, clean), 0, "", SPARE_ENTERS), "", w.run);
    if (r.code != 0) {
        w.problem = ended("a second run after the clean run", r, clean);
        return;
    }
    w.second = road_tree(w, clean);
    /* Compared with itself where a second run may change a file: anything else it changed. */
    std::string changed = differences(w.second, w.clean, &w.second);
    if (!changed.empty())
        w.problem = "a second run after the clean run changes more than the profile:\n" + changed;
    remove_tree(clean);
}

} // namespace

/* The error lines of the last screen a run left (what stopped it), joined. */
std::string last_error(const std::string& machine) {
    std::vector<Screen> screens = parse_screens(read_file(machine + "/sweep.screens"));
    std::string out;
    // Goes back from the last screen to the nearest one with an error row and takes all such rows
    // from it. Testing i before it is lowered lets the unsigned index reach 0 without wrapping.
    for (size_t i = screens.size(); i-- > 0 && out.empty();)
        for (const std::string& row : screens[i].rows)
            if (row.find("Cannot") != std::string::npos || row.find("rror") != std::string::npos) {
                // The three bytes are the UTF-8 form of the vertical frame line; each is trimmed
                // on its own, together with blanks. A row that gets here holds letters, so both
                // searches find something.
                size_t a = row.find_first_not_of(" \xe2\x94\x82");
                size_t b = row.find_last_not_of(" \xe2\x94\x82");
                out += (out.empty() ? "" : " / ") + row.substr(a, b + 1 - a);
            }
    return out.empty() ? "" : " [" + out + "]";
}

const std::vector<RoadSpec>& sweep_roads() {
    // The list is built once and not changed, so the pointers that RoadWorld and StateCase keep to
    // its entries stay good. An empty server directory marks a road that is not a node, and
    // make_world tests just that.
    static const std::vector<RoadSpec> roads = {
        {"StandardKryx",
         "kryx",
         SWEEP_DIST_KEYS "/kryx-standard.keys",
         5,
         "C:\\KRYX",
         "",
         "",
         "DosMkDir@C:\\KRYX\\WORK:1=kill",
         {"VRLUSER1.DIC"}},
        {"StandardVistrel",
         "vtl",
         SWEEP_DIST_KEYS "/vtl-standard.keys",
         5,
         "C:\\VTL",
         "",
         "",
         "DosMkDir@C:\\VTL\\BACKUP:1=kill",
         {"VRLUSER1.DIC"}},
        {"KryxServer",
         "kryx",
         SWEEP_ROAD_KEYS "/kryx-server.keys",
         6,
         "D:\\VORLA\\KRYX",
         "",
         "",
         "DosOpen@D:\\VORLA\\KRYX\\*:20=kill",
         {"VRLUSER1.DIC"}},
        {"VistrelServer",
         "vtl",
         SWEEP_ROAD_KEYS "/vtl-server.keys",
         6,
         "D:\\VORLA\\VTL",
         "",
         "",
         "DosMkDir@D:\\VORLA\\VTL\\MASTERS:1=kill",
         {"VRLUSER1.DIC"}},
        {"KryxNode",
         "kryx",
         SWEEP_ROAD_KEYS "/node.keys",
         3,
         "C:\\KRYX",
         "D:\\VORLA\\KRYX",
         SWEEP_ROAD_KEYS "/kryx-server.keys",
         "DosMkDir@C:\\KRYX\\WORK:1=kill",
         {"KRYX.DSX", "SAMPLES.DSX"}},
        {"VistrelNode",
         "vtl",
         SWEEP_ROAD_KEYS "/node.keys",
         3,
         "C:\\VTL",
         "D:\\VORLA\\VTL",
         SWEEP_ROAD_KEYS "/vtl-server.keys",
         "DosMkDir@C:\\VTL\\TEMP:1=kill",
         {"VRLUSER1.DIC", "VTL.DSX"}},
    };
    return roads;
}

// The name goes into the key of road_world's map as well as the test names, so two states must not
// share one.
const char* state_name(StartState s) {
    switch (s) {
    case StartState::Empty:
        return "Empty";
    case StartState::Earlier:
        return "Earlier";
    case StartState::HalfWay:
        return "HalfWay";
    }
    return "?";
}

RoadWorld::~RoadWorld() {
    if (!base.empty() && !keep)
        remove_tree(base);
}

RoadWorld& road_world(const RoadSpec& road, StartState state) {
    /* Recursive: the worlds of the other states take the empty machine's world first. */
    static std::recursive_mutex mutex;
    static std::map<std::string, std::unique_ptr<RoadWorld>> worlds;
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // The key is road and state, such as KryxNode/Earlier. Making that world adds KryxNode/Empty
    // to the map while this reference is in use, which is allowed because inserting into a
    // std::map leaves references to its elements valid.
    std::unique_ptr<RoadWorld>& w = worlds[std::string(road.name) + "/" + state_name(state)];
    if (!w) {
        w = std::make_unique<RoadWorld>();
        w->road = &road;
        w->state = state;
        // A world that could not be made stays in the map with its problem, so later callers get
        // the same message and the slow runs are not repeated.
        try {
            make_world(*w);
        } catch (const std::exception& e) {
            w->problem = e.what();
        }
        if (!w->problem.empty()) {
            w->problem += "\n(folders " + keep_for_a_look(w->base) + ")";
            w->keep = true;
        }
    }
    return *w;
}

bool on_road_files(const RoadWorld& w, const std::string& os2_path) {
    if (os2_path.empty())
        return false;
    std::string path = upper(os2_path);
    for (const char* dir : {w.road->dir, w.road->server}) {
        std::string d = upper(dir);
        // The added backslash keeps C:\KRYX2 from counting as part of C:\KRYX. An empty server
        // directory has to be skipped, or each path that begins with a backslash would match.
        if (!d.empty() && (path == d || path.rfind(d + "\\", 0) == 0))
            return true;
    }
    return user_file_name(os2_path);
}

std::vector<ScriptKey> road_keys(const RoadSpec& road, const std::string& machine) {
    std::vector<ScriptKey> keys = split_key_script(read_file(road.keys));
    // A directory that already holds files makes the installer stop for one more Enter. With
    // note_after 5 it is put in as the sixth key, so the script must have at least that many keys
    // before it.
    if (holds_files(host_path(machine, road.dir)))
        keys.insert(keys.begin() + (long)road.note_after, ScriptKey{"", "<Enter>"});
    return keys;
}

Tree road_tree(const RoadWorld& w, const std::string& machine) {
    Tree tree;
    size_t cut = machine.size() + 1;
    // The server directory is compared too, so a node run that changes its server shows up as a
    // difference.
    for (const char* dir : {w.road->dir, w.road->server}) {
        if (dir[0] == '\0' || !fs::is_directory(host_path(machine, dir)))
            continue;
        std::string top = host_path(machine, dir);
        // Keys leave out the machine folder, so trees of different machines can be compared. A
        // directory is entered with a closing slash and no bytes: an empty one still counts, and
        // it cannot be mistaken for a file of the same name.
        tree[top.substr(cut) + "/"] = "";
        for (const auto& e : fs::recursive_directory_iterator(top)) {
            std::string p = e.path().string();
            if (e.path().filename().string()[0] == '.')
                continue;
            if (e.is_directory())
                tree[p.substr(cut) + "/"] = "";
            else
                tree[p.substr(cut)] = read_file(p);
        }
    }
    for (const std::string& f : SYSTEM_FILES) {
        std::string p = host_path(machine, f);
        if (fs::exists(p))
            tree[p.substr(cut)] = read_file(p);
    }
    return tree;
}

// Needs a world without a problem, since w.second is filled only after the clean run and the
// second run have both completed.
std::string compare_with_clean(const RoadWorld& w, const Tree& tree) {
    return differences(tree, w.clean, &w.second);
}

std::string copy_road_start(const RoadWorld& w, const std::string& point) {
    /* Beside the start machine: the changer names the disk sets relative to the machine folder. */
    return copy_machine(w.start, w.base + "/point-" + point);
}

int road_spare_enters() {
    return SPARE_ENTERS;
}
