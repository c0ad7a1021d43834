/*
 * Undo files of runs (docs/undo.md): `os2vm run --undo FILE` starts one
 * before the program runs and ends it when the program has ended;
 * `os2vm undo DIR FILE` puts the machine back.
 */
#pragma once

#include <string>

/*
 * Makes FILE for a run on the machine in machine_dir (an absolute path):
 * it must not exist yet nor lie on one of the machine's drives or disks.
 * Writes its header (the machine folder and machine.toml as they are now)
 * and gives in *abs the absolute path the program is to be given in
 * OS2_UNDO. False with err, FILE not made.
 */
bool undo_begin(const std::string& file, const std::string& machine_dir, std::string* abs,
                std::string& err);

/*
 * Ends FILE after the run: the state the run left every path it noted in,
 * then the program's exit code. False with err.
 */
bool undo_finish(const std::string& file, int exit_code, std::string& err);

/*
 * Puts the machine in machine_dir back as FILE says it was before its run,
 * printing what it restored. Refuses, touching nothing, a FILE that is
 * damaged, foreign or of another machine, and (unless force) one whose
 * paths were changed after the run. Returns the exit code: 0 done, 1
 * refused or failed (a message on standard error).
 */
int undo_apply(const std::string& machine_dir, const std::string& file, bool force);
