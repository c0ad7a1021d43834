/*
 * The launcher tests' helpers: temporary folders, files and child
 * processes (fork and exec, output captured in files of the test folder).
 */
#include "vtl_test_util.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

/* Make a fresh folder under the system's temporary folder. */
/* Remove the folder and everything in it. */
bool file_exists(const std::string& path) {
    return std::filesystem::exists(path);
}

/* Copy a file, keeping its permission bits. */
void copy_file(const std::string& from, const std::string& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

/* Run a program and collect its exit code and output. */
RunResult run_program(const std::string& file, const std::vector<std::string>& argv,
                      const std::vector<std::pair<std::string, std::string>>& env,
                      const std::string& cwd) {
    TempDir io;
    std::string out_path = io / "out", err_path = io / "err";
    std::vector<std::string> envs;
    for (char** e = environ; *e != nullptr; e++)
        if (std::strncmp(*e, "KV2CORE_LOG=", 12) != 0 && std::strncmp(*e, "OS2_", 4) != 0)
            envs.push_back(*e);
    for (const auto& [name, value] : env)
        envs.push_back(name + "=" + value);
    std::vector<char*> av, ev;
    for (const std::string& a : argv)
        av.push_back(const_cast<char*>(a.c_str()));
    av.push_back(nullptr);
    for (const std::string& e : envs)
        ev.push_back(const_cast<char*>(e.c_str()));
    ev.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        int o = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(cwd.c_str()) != 0)
            _exit(126);
        execve(file.c_str(), av.data(), ev.data());
        _exit(126);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
        ;
    RunResult r;
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    return r;
}
