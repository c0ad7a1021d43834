/*
 * The roads and starting states the broad sweeps run from. A road is one
 * kind of installation (standard, server, node; Kryx or Vistrel) with its
 * key script; a state is what the machine holds before the run: nothing
 * of the products, an earlier completed installation, or an earlier
 * installation ended half way. Each (road, state) gets a world, made once
 * per test program: its start machine, the clean run's trace and files,
 * and the tree a clean run leaves (and a second clean run after it).
 */
#pragma once

#include "sweep_run.h"
#include "sweep_script.h"

#include <map>
#include <string>
#include <vector>

enum class StartState { Empty, Earlier, HalfWay };

struct RoadSpec {
    const char* name;
    const char* product;           /* mkdisks --product */
    const char* keys;              /* key script of a run from an empty machine */
    size_t note_after;             /* keys read before the note that the directory holds files */
    const char* dir;               /* the program (for a node the personal) directory */
    const char* server;            /* a node's server directory ("" for none) */
    const char* server_keys;       /* the server installation a node starts from */
    const char* half_rule;         /* the fault rule that ends a run half way */
    std::vector<const char*> kept; /* the user's files in dir besides KRYX.SET */
};

/* The six roads: standard Kryx and Vistrel, their servers, a node of each server. */
const std::vector<RoadSpec>& sweep_roads();
const char* state_name(StartState s);

/* A tree as the sweeps compare it: host path below the machine folder -> bytes ("/" ends a
 * directory, whose value is empty). */
using Tree = std::map<std::string, std::string>;

struct RoadWorld {
    const RoadSpec* road = nullptr;
    StartState state = StartState::Empty;
    std::string base;            /* temporary folder holding everything */
    std::string start;           /* the machine every point copies */
    RunOptions run;              /* where the installer starts */
    std::vector<ScriptKey> keys; /* the clean run's key script */
    std::vector<TracedCall> calls;
    long trace_bytes = 0;                /* size of the clean run's trace */
    std::vector<std::string> user_files; /* OS/2 paths of the files guarded */
    std::map<std::string, std::string> old_form, new_form;
    Tree clean, second;  /* after a clean run, and after a second run over it */
    std::string problem; /* why the world could not be made ("" when it was) */
    bool keep = false;
    ~RoadWorld();
};

/* The world of a road and state, made on first use. */
RoadWorld& road_world(const RoadSpec& road, StartState state);

/* True for a path on the road's program (or server) directories, or a user file's name. */
bool on_road_files(const RoadWorld& w, const std::string& os2_path);

/* The key script of a run on machine: the road's keys, with an Enter for the note when the
 * program directory holds files, and spare Enters before the last key. */
std::vector<ScriptKey> road_keys(const RoadSpec& road, const std::string& machine);

/* The tree of the road's directories and the system files on machine. */
Tree road_tree(const RoadWorld& w, const std::string& machine);

/* "" when tree is the clean run's, file by file (the files a second run legitimately
 * changes may be as the second run left them); else one line per difference. */
std::string compare_with_clean(const RoadWorld& w, const Tree& tree);

/* " [the error lines of the last screen a run on machine left]", or "" when none. */
std::string last_error(const std::string& machine);

/* The spare Enters put before the last key of every run's script. */
int road_spare_enters();

/* A fresh copy of the world's start machine for point i of a sweep. */
std::string copy_road_start(const RoadWorld& w, const std::string& point);
