/*
 * The machine every sweep point starts from, made once per test program:
 * a machine of OS/2 2.1 with a STARTUP.CMD and an earlier Kryx
 * installation (its settings file and directories) on C:, the 1.44 MB
 * Kryx disk set in drive A:, and a clean run of the installer over it
 * whose trace tells the points and whose files are the "new" forms.
 */
#pragma once

#include "sweep_run.h"
#include "sweep_script.h"

#include <map>
#include <string>
#include <vector>

struct SweepWorld {
    std::string base;              /* temporary folder holding everything */
    std::string start;             /* the machine folder every point copies */
    std::vector<ScriptKey> keys;   /* the standard installation over the earlier one */
    std::vector<TracedCall> calls; /* the clean run's calls */
    std::string clean_screens;     /* the clean run's screen transcript, one screen a key wait */
    std::map<std::string, std::string> old_form; /* user file -> bytes before the run */
    std::map<std::string, std::string> new_form; /* user file -> bytes after the clean run */
    bool keep = false;                           /* a point failed: leave the folders for a look */
    ~SweepWorld();
};

/*
 * A machine of OS/2 2.1 in folder machine with the user's own STARTUP.CMD on
 * C: and the product's 1.44 MB set (made once under base) in the changer of
 * drive A:, the first disk inserted. Throws when a tool fails.
 */
void make_set_machine(const std::string& base, const std::string& product,
                      const std::string& machine);

/* The world, made on first use (throws when the clean run does not complete). */
SweepWorld& sweep_world();

/* The user files the sweeps guard, as OS/2 paths on C:. */
const std::vector<std::string>& user_files();

/*
 * True for a path on the hard disk naming a user file or a copy its
 * replacement goes through: the settings file and its $$N, $$O, $$C,
 * VORLATMP.XXX, STARTUP.*, CONFIG.*, the profiles and their backups.
 */
bool user_file_name(const std::string& os2_path);

/* A fresh copy of the start machine in its own folder, named after the point. */
std::string copy_start_machine(const std::string& point);

/* Host path of an OS/2 path on a fixed or remote drive of a machine folder. */
std::string host_path(const std::string& machine, const std::string& os2_path);

/* What check_user_files met besides files in their old or new form. */
struct FileCounts {
    int renamed = 0; /* missing under its name, its old form whole under a backup name */
    int other = 0;   /* whole in a form of its own (a fault took the run another way) */
};

/*
 * How the user files of a machine stand against their old and new forms:
 * "" when each is whole in one of them, else one line per file that is
 * neither. A file missing under its own name while its old form lies
 * whole under a backup name is counted (the second run must put it back).
 * With other_forms, a file that is whole in a form of its own also passes
 * (a failed call can change what the run writes: another display, country
 * or folder): a settings file or profile the decoder reads to its end, or
 * a text that ends with a line end and still has every statement of the
 * old text.
 */
std::string check_user_files(const std::string& machine, bool other_forms, FileCounts* counts);

/*
 * The same for the given files against their forms before and after a
 * clean run; a file without an old form had none (it may still be missing).
 */
std::string check_file_forms(const std::string& machine, const std::vector<std::string>& files,
                             const std::map<std::string, std::string>& old_form,
                             const std::map<std::string, std::string>& new_form, bool other_forms,
                             FileCounts* counts);

/* True when os2vm reads the machine's user profile to its end. */
bool profile_decodes(const std::string& machine);

/* Removes a point's folder unless something failed. */
void drop_point(const std::string& machine, bool failed);
