/*
 * What the kill runs of the transfer share: the trees of files a run
 * leaves in a program directory, compared byte for byte; the disk sets of
 * mkdisks (with a stand-in for INSTALL.EXE, so that the sets fit whatever
 * the build's installer weighs); copies of a start machine for each
 * point; and the points themselves, taken from a clean run's call trace.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "sweep_script.h"

/* Every file below a host folder by its relative path (folders end with "/", no bytes). */
using Tree = std::map<std::string, std::string>;

/* The tree below a host folder (empty when it does not exist). */
Tree tree_of(const std::string& host_dir);

/* One line per path that is missing, extra or different in got; "" when the trees match. */
std::string tree_diff(const Tree& want, const Tree& got);

/* True for the temporary name a copy is written under ("VORLACPY.$$$", any case). */
bool copy_temporary(const std::string& path);

/*
 * Makes the product's 1.44 MB set in base/set-PRODUCT (once) and returns
 * the folders of its disks in order.
 */
std::vector<std::string> make_set(const std::string& base, const std::string& product);

/* A copy of the machine folder from at to (to is replaced). */
void copy_machine(const std::string& from, const std::string& to);

/* Host path of an OS/2 path on a machine's fixed drive. */
std::string machine_host(const std::string& machine, const std::string& os2_path);

/* A point of a sweep: a call of the clean run and the fault code put on it. */
struct KillPoint {
    TracedCall call;
    std::string code; /* "kill" or "torn" */
    std::string rule() const;
    std::string where() const;
};

/*
 * The points of a clean run's calls on the files below dir (an OS/2
 * directory, no trailing backslash): kill before every call that opens,
 * dates, closes, deletes or renames one of them, and kill and torn on the
 * first and the last write of each file's copy.
 */
std::vector<KillPoint> copy_points(const std::vector<TracedCall>& calls, const std::string& dir);
