/*
 * os2vm run: starts a program of the machine on the host. The OS/2 path
 * is resolved on the machine's drives, the interface variables
 * (OS2_MACHINE, OS2_PROGRAM, OS2_CWD) are set and the host file is
 * executed directly, never through a shell, with the words as its
 * arguments. A program on a disk image is read through the layer's file
 * calls into an anonymous memory file and executed from there.
 */
#include "commands.h"
#include "host_path.h"
#include "run_changes.h"

#include "machine.h"
#include "os2.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

/* True for "X:\..." (an OS/2 drive and directory). */
bool run_is_os2_dir(const std::string& p) {
    return p.size() >= 3 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) &&
           p[1] == ':' && (p[2] == '\\' || p[2] == '/');
}

/*
 * The fault rules and the trace belong to the program: while os2vm itself
 * reads the machine through the layer they are put aside.
 */
class RunQuietLayer {
  public:
    RunQuietLayer() {
        const char* f = std::getenv("OS2_FAULTS");
        const char* t = std::getenv("OS2_TRACE");
        faults_ = f ? f : "";
        trace_ = t ? t : "";
        unsetenv("OS2_FAULTS");
        unsetenv("OS2_TRACE");
    }
    ~RunQuietLayer() {
        if (!faults_.empty())
            setenv("OS2_FAULTS", faults_.c_str(), 1);
        if (!trace_.empty())
            setenv("OS2_TRACE", trace_.c_str(), 1);
    }
    RunQuietLayer(const RunQuietLayer&) = delete;
    RunQuietLayer& operator=(const RunQuietLayer&) = delete;

  private:
    std::string faults_, trace_;
};

/* Reads an OS/2 file of the machine through the layer; false with err. */
bool run_read_os2_file(const std::string& machine_dir, const std::string& path, std::string& data,
                       std::string& err) {
    RunQuietLayer quiet;
    setenv("OS2_MACHINE", machine_dir.c_str(), 1);
    HFILE hf = 0;
    USHORT action = 0;
    USHORT rc = DosOpen(path.c_str(), &hf, &action, 0, FILE_NORMAL, FILE_OPEN,
                        OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0);
    if (rc == NO_ERROR) {
        char buf[32768];
        USHORT got = 0;
        while ((rc = DosRead(hf, buf, sizeof buf, &got)) == NO_ERROR && got > 0)
            data.append(buf, got);
        DosClose(hf);
    }
    if (rc != NO_ERROR) {
        err = "cannot read " + path + " (OS/2 error " + std::to_string(rc) + ")";
        return false;
    }
    return true;
}

/* Takes a snapshot of the machine's drives as they are now; false with err. */
bool run_snapshot(const std::string& dir, ChangeSnapshot& out, std::string& err,
                  const ChangeSnapshot* before = nullptr) {
    RunQuietLayer quiet;
    os2::MachineConfig cfg;
    if (!os2::machine_load(dir, cfg, err))
        return false;
    return changes_snapshot(cfg, out, err, before);
}

/*
 * Runs the program as a child (start() execs it) and reports what it
 * changed; returns the program's exit code (128 + signal when a signal
 * ended it), or 1 when a snapshot could not be taken.
 */
template <typename Start>
int run_with_changes(const std::string& dir, bool json, Start start) {
    ChangeSnapshot before, after;
    std::string err;
    if (!run_snapshot(dir, before, err)) {
        std::fprintf(stderr, "os2vm run: --changes: %s\n", err.c_str());
        return 1;
    }
    std::fflush(nullptr);
    /* Like system(): the terminal's interrupt keys are the program's, not ours. */
    struct sigaction ignore = {}, old_int = {}, old_quit = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    pid_t pid = fork();
    if (pid < 0) {
        std::fprintf(stderr, "os2vm run: cannot start the program: %s\n", std::strerror(errno));
        return 1;
    }
    if (pid == 0) {
        sigaction(SIGINT, &old_int, nullptr);
        sigaction(SIGQUIT, &old_quit, nullptr);
        _exit(start());
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (!run_snapshot(dir, after, err, &before)) {
        std::fprintf(stderr, "os2vm run: --changes: %s\n", err.c_str());
        return code != 0 ? code : 1;
    }
    std::fflush(nullptr);
    /* The program's last line may lack its line end (a wait line that its screen covered). */
    std::fputc('\n', stdout);
    changes_report(before, after, json);
    std::fflush(stdout);
    return code;
}

/* Executes a program held in memory; returns only on failure. */
void run_exec_memory(const std::string& data, char** args) {
    int fd = memfd_create("os2vm-program", MFD_CLOEXEC);
    if (fd < 0)
        return;
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n <= 0) {
            close(fd);
            return;
        }
        done += static_cast<size_t>(n);
    }
    fexecve(fd, args, environ);
    int e = errno;
    close(fd);
    errno = e;
}

} // namespace

/* os2vm run DIR [--changes [--json]] [--cwd X:\PATH] X:\PATH\PROGRAM.EXE [WORDS...] */
int cmd_run(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: os2vm run DIR [--changes [--json]] [--cwd X:\\PATH] "
                             "X:\\PATH\\PROGRAM.EXE [WORDS...]\n");
        return 1;
    }
    std::string dir = argv[0];
    int i = 1;
    std::string cwd;
    bool changes = false, json = false;
    for (; i < argc; i++) {
        if (std::strcmp(argv[i], "--changes") == 0)
            changes = true;
        else if (std::strcmp(argv[i], "--json") == 0)
            json = true;
        else
            break;
    }
    if (json && !changes) {
        std::fprintf(stderr, "os2vm run: --json goes with --changes\n");
        return 1;
    }
    if (i < argc && std::strcmp(argv[i], "--cwd") == 0) {
        if (i + 1 >= argc) {
            std::fprintf(stderr, "os2vm run: --cwd needs a directory such as A:\\\n");
            return 1;
        }
        cwd = host_os2_form(argv[i + 1]);
        if (!run_is_os2_dir(cwd)) {
            std::fprintf(stderr,
                         "os2vm run: --cwd: '%s' is not a drive and directory such as A:\\\n",
                         argv[i + 1]);
            return 1;
        }
        i += 2;
    }
    if (i >= argc) {
        std::fprintf(stderr, "os2vm run: no program given\n");
        return 1;
    }
    os2::MachineConfig cfg;
    std::string err;
    if (!os2::machine_load(dir, cfg, err)) {
        std::fprintf(stderr, "os2vm run: %s\n", err.c_str());
        return 1;
    }
    std::string program = host_os2_form(argv[i]);
    std::string host;
    bool on_image = false;
    if (!host_path_of(cfg, program, host, &on_image, err)) {
        std::fprintf(stderr, "os2vm run: %s\n", err.c_str());
        return 1;
    }
    std::string image_data;
    if (on_image) {
        if (!run_read_os2_file(cfg.dir, program, image_data, err)) {
            std::fprintf(stderr, "os2vm run: %s\n", err.c_str());
            return 1;
        }
        /* A file on an image has no execute bit: a host program is an ELF file. */
        if (image_data.compare(0, 4,
                               "\x7f"
                               "ELF") != 0) {
            std::fprintf(stderr, "os2vm run: %s is not a program this host can run\n",
                         program.c_str());
            return 1;
        }
        host = program + " on the disk image";
    } else {
        struct stat st;
        if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            std::fprintf(stderr, "os2vm run: %s (%s) is not a program this host can run\n",
                         program.c_str(), host.c_str());
            return 1;
        }
        /* A program copied by an OS/2 program (a server's INSTALL.EXE) has no
         * execute bit: a host program without one is told by its content and
         * run from memory, as one on an image is. */
        if (access(host.c_str(), X_OK) != 0) {
            if (!run_read_os2_file(cfg.dir, program, image_data, err) ||
                image_data.compare(0, 4,
                                   "\x7f"
                                   "ELF") != 0) {
                std::fprintf(stderr, "os2vm run: %s (%s) is not a program this host can run\n",
                             program.c_str(), host.c_str());
                return 1;
            }
            on_image = true;
        }
    }
    std::error_code ec;
    std::string machine_dir = std::filesystem::absolute(dir, ec).lexically_normal().string();
    setenv("OS2_MACHINE", machine_dir.c_str(), 1);
    setenv("OS2_PROGRAM", program.c_str(), 1);
    if (cwd.empty())
        unsetenv("OS2_CWD"); /* the layer starts in the program's directory */
    else
        setenv("OS2_CWD", cwd.c_str(), 1);
    std::vector<char*> args;
    args.push_back(program.data());
    for (int k = i + 1; k < argc; k++)
        args.push_back(argv[k]);
    args.push_back(nullptr);
    auto start = [&]() {
        std::fflush(nullptr);
        if (on_image)
            run_exec_memory(image_data, args.data());
        else
            execv(host.c_str(), args.data());
        int e = errno;
        if (e == ENOEXEC || e == EACCES)
            std::fprintf(stderr, "os2vm run: %s (%s) is not a program this host can run\n",
                         program.c_str(), host.c_str());
        else
            std::fprintf(stderr, "os2vm run: cannot start %s: %s\n", host.c_str(),
                         std::strerror(e));
        return 1;
    };
    if (changes)
        return run_with_changes(machine_dir, json, start);
    return start();
}
