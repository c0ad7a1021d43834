/*
 * Headless installer runs with a time limit, and a thread pool (one thread a core) over
 * them: each thread starts one child at a time and waits for it.
 */
#include "sweep_run.h"

#include "host_files.h"
#include "run_util.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

// Runs the installer as a child process on one machine folder, and spreads numbered jobs over a
// few threads. run_installer writes the key script, passes its settings as OS2_ environment
// variables and polls the child until it ends or the limit passes. The threads of run_parallel
// share just a counter.
extern char** environ;

namespace {

/* A run that takes this long is a hang (the slowest clean run takes well under a second). */
constexpr auto TIME_LIMIT = std::chrono::seconds(60);

} // namespace

SweepRun run_installer(const std::string& machine, const std::string& keys,
                       const std::string& faults, const std::string& trace) {
    RunOptions options;
    options.trace = trace;
    return run_installer(machine, keys, faults, options);
}

SweepRun run_installer(const std::string& machine, const std::string& keys,
                       const std::string& faults, const RunOptions& options) {
    const std::string& trace = options.trace;
    std::string keys_path = machine + "/sweep.keys";
    std::string err_path = machine + "/sweep.err";
    write_file(keys_path, keys);

    std::vector<std::string> vars;
    for (char** e = environ; *e != nullptr; e++)
        if (strncmp(*e, "OS2_", 4) != 0)
            vars.emplace_back(*e);
    vars.push_back("OS2_MACHINE=" + machine);
    vars.push_back("OS2_PROGRAM=" + options.program);
    vars.push_back("OS2_CWD=" + options.cwd);
    vars.push_back("OS2_KEYS=" + keys_path);
    vars.push_back("OS2_SCREENS=" + machine + "/sweep.screens");
    if (!faults.empty())
        vars.push_back("OS2_FAULTS=" + faults);
    if (!trace.empty())
        vars.push_back("OS2_TRACE=" + trace);
    std::vector<char*> envp;
    for (std::string& v : vars)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string program = INSTALL_BIN;
    char* argv[] = {program.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        throw std::runtime_error(std::string("cannot start the installer: ") + strerror(failed));

    SweepRun r;
    auto deadline = std::chrono::steady_clock::now() + TIME_LIMIT;
    int status = 0;
    bool signalled = options.signal == 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        struct stat st;
        if (!signalled && stat(trace.c_str(), &st) == 0 && st.st_size >= options.signal_at) {
            kill(pid, options.signal);
            signalled = true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            r.err = read_file(err_path);
            return r;
        }
        usleep(signalled ? 1000 : 200);
    }
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.err = read_file(err_path);
    return r;
}

void run_parallel(size_t count, const std::function<void(size_t)>& job) {
    // As many runs at once as the host has cores: each run is one process
    // that mostly waits on its own file calls.
    unsigned threads = std::max(std::thread::hardware_concurrency(), 1u);
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; t++)
        pool.emplace_back([&] {
            for (size_t i; (i = next++) < count;)
                job(i);
        });
    for (std::thread& t : pool)
        t.join();
}
