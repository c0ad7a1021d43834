/* Helpers of child_run.h for the tests that start programs. */
#include "child_run.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// Starts a program in a forked child and collects how it ended and what it printed. The child
// redirects its three standard streams and hands over to exec_with_env, which does not return; the
// parent waits for it before reading the two capture files.
void exec_with_env(const std::vector<std::string>& argv,
                   const std::vector<std::pair<std::string, std::string>>& env) {
    for (auto& [name, value] : env)
        setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // _exit skips the exit handlers and stdio buffers that fork copied from the parent.
    _exit(127);
}

RunResult run_program(const std::vector<std::string>& argv,
                      const std::vector<std::pair<std::string, std::string>>& env,
                      const std::string& workdir) {
    RunResult res;
    std::string out_path = workdir + "/.stdout", err_path = workdir + "/.stderr";
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        exec_with_env(argv, env);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A killed child leaves exit_code at -1, and one that exits leaves signal at 0.
    if (WIFEXITED(status))
        res.exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        res.signal = WTERMSIG(status);
    res.out = read_file(out_path);
    res.err = read_file(err_path);
    return res;
}
