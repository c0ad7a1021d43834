/*
 * The list of exit hooks. atexit() runs them at a normal end of the
 * process; DosExit runs them itself before it ends. Each hook is taken
 * off the list before it runs, so a hook that exits again cannot run twice.
 */
#include "proc/exit_hooks.h"

#include <cstdlib>
#include <vector>

namespace {

/* The hooks not yet run (never destroyed: they run during exit). */
std::vector<void (*)()>& exit_hooks() {
    static std::vector<void (*)()>* hooks = new std::vector<void (*)()>;
    return *hooks;
}

bool exit_registered = false;

/* The atexit handler: runs what DosExit has not run. */
void exit_at_end() {
    os2_run_exit_hooks();
}

} // namespace

/* Adds a hook; the first call also arranges for the hooks to run at exit. */
void os2_add_exit_hook(void (*hook)()) {
    if (hook == nullptr)
        return;
    exit_hooks().push_back(hook);
    if (!exit_registered) {
        exit_registered = true;
        std::atexit(exit_at_end);
    }
}

/* Runs every hook not yet run, last added first. */
void os2_run_exit_hooks() {
    std::vector<void (*)()>& hooks = exit_hooks();
    while (!hooks.empty()) {
        void (*hook)() = hooks.back();
        hooks.pop_back();
        hook();
    }
}
