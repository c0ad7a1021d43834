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
#include "run_undo.h"

#include "machine.h"
#include "os2.h"

#include <fcntl.h>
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
#include <iterator>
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

/* The program os2vm run started with --changes, for the signal handler. */
volatile sig_atomic_t run_child = 0;

/* The signals passed on to the program: a signal that ends os2vm would
 * leave the program running on alone, with the terminal in its hands. */
const int RUN_PASSED_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

/* Passes a signal sent to os2vm on to the program. Interrupt and quit keys
 * of the terminal reach the program itself (both are in its foreground
 * group): only those sent from outside are passed on. */
void run_pass_signal(int sig, siginfo_t* info, void*) {
    if ((sig == SIGINT || sig == SIGQUIT) && info != nullptr && info->si_code == SI_KERNEL)
        return;
    int e = errno;
    if (run_child > 0)
        kill(static_cast<pid_t>(run_child), sig);
    errno = e;
}

/*
 * Writes the report to FILE, or to standard output when FILE is empty. A
 * file is written under a temporary name beside it and renamed when whole;
 * a stream (a pipe, /dev/stdout) is written directly. False with err.
 */
bool run_write_report(const ChangeSnapshot& before, const ChangeSnapshot& after, bool json,
                      const std::string& file, std::string& err) {
    std::fflush(stdout);
    if (file.empty()) {
        /* The program's last line may lack its line end (a wait line that its screen covered). */
        std::fputc('\n', stdout);
        changes_report(before, after, json);
        return std::fflush(stdout) == 0 && !std::ferror(stdout);
    }
    struct stat st;
    bool stream = stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    std::string tmp = file + ".XXXXXX";
    int fd = -1;
    if (stream) {
        fd = open(file.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0)
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    } else {
        fd = mkstemp(tmp.data());
        mode_t mask = umask(022);
        umask(mask);
        if (fd >= 0)
            fchmod(fd, 0666 & ~mask); /* as a file the shell makes, not mkstemp's 0600 */
    }
    if (fd < 0) {
        err = file + ": " + (errno == ENXIO ? "no process reads it" : std::strerror(errno));
        return false;
    }
    int saved = dup(STDOUT_FILENO);
    bool ok = saved >= 0 && dup2(fd, STDOUT_FILENO) >= 0;
    if (ok) {
        changes_report(before, after, json);
        ok = std::fflush(stdout) == 0 && !std::ferror(stdout);
    }
    int e = errno;
    std::clearerr(stdout);
    if (saved >= 0) {
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
    ok = (stream || fsync(fd) == 0) && ok;
    ok = close(fd) == 0 && ok;
    if (ok && !stream && std::rename(tmp.c_str(), file.c_str()) != 0) {
        e = errno;
        ok = false;
    }
    if (!ok) {
        if (!stream)
            std::remove(tmp.c_str());
        err = file + ": " + std::strerror(e);
    }
    return ok;
}

/* What os2vm does around a program it runs as its child. */
struct RunWatch {
    bool changes = false;  /* report what the run changed */
    bool json = false;     /* ... as one JSON line */
    std::string out_file;  /* ... into this file, else to standard output */
    std::string undo_file; /* keep an undo file of the run */
};

/*
 * Runs the program as a child (start() execs it), keeping an undo file of
 * the run and reporting what it changed, as asked; returns the program's
 * exit code (128 + signal when a signal ended it), or 1 when a snapshot or
 * the undo file could not be made. SIGTERM, SIGHUP and (from outside)
 * SIGINT and SIGQUIT sent to os2vm go on to the program, which ends as it
 * would by them; os2vm waits for it, ends the undo file and reports.
 */
template <typename Start>
int run_watched(const std::string& dir, const RunWatch& watch, Start start) {
    ChangeSnapshot before, after;
    std::string err;
    if (watch.changes && !run_snapshot(dir, before, err)) {
        std::fprintf(stderr, "os2vm run: --changes: %s\n", err.c_str());
        return 1;
    }
    std::string undo_path;
    if (!watch.undo_file.empty()) {
        if (!undo_begin(watch.undo_file, dir, &undo_path, err)) {
            std::fprintf(stderr, "os2vm run: %s\n", err.c_str());
            return 1;
        }
        setenv("OS2_UNDO", undo_path.c_str(), 1);
    }
    std::fflush(nullptr);
    /* Held back until the child's number is known, so that none is lost. */
    sigset_t passed, old_mask;
    sigemptyset(&passed);
    for (int sig : RUN_PASSED_SIGNALS)
        sigaddset(&passed, sig);
    sigprocmask(SIG_BLOCK, &passed, &old_mask);
    pid_t pid = fork();
    if (pid < 0) {
        sigprocmask(SIG_SETMASK, &old_mask, nullptr);
        std::fprintf(stderr, "os2vm run: cannot start the program: %s\n", std::strerror(errno));
        return 1;
    }
    if (pid == 0) {
        sigprocmask(SIG_SETMASK, &old_mask, nullptr);
        _exit(start());
    }
    run_child = pid;
    struct sigaction pass = {}, old_actions[std::size(RUN_PASSED_SIGNALS)];
    pass.sa_sigaction = run_pass_signal;
    pass.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&pass.sa_mask);
    for (size_t k = 0; k < std::size(RUN_PASSED_SIGNALS); k++)
        sigaction(RUN_PASSED_SIGNALS[k], &pass, &old_actions[k]);
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    sigprocmask(SIG_BLOCK, &passed, nullptr);
    run_child = 0;
    for (size_t k = 0; k < std::size(RUN_PASSED_SIGNALS); k++)
        sigaction(RUN_PASSED_SIGNALS[k], &old_actions[k], nullptr);
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (!undo_path.empty() && !undo_finish(undo_path, code, err)) {
        std::fprintf(stderr, "os2vm run: --undo: %s\n", err.c_str());
        return code != 0 ? code : 1;
    }
    if (!watch.changes)
        return code;
    if (!run_snapshot(dir, after, err, &before)) {
        std::fprintf(stderr, "os2vm run: --changes: %s\n", err.c_str());
        return code != 0 ? code : 1;
    }
    if (!run_write_report(before, after, watch.json, watch.out_file, err)) {
        std::fprintf(stderr, "os2vm run: --changes-out: %s\n", err.c_str());
        return code != 0 ? code : 1;
    }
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

const char RUN_USAGE[] = "usage: os2vm run DIR [--changes [--json] [--changes-out FILE]] "
                         "[--undo FILE] [--cwd X:\\PATH] X:\\PATH\\PROGRAM.EXE [WORDS...]\n";

/* A usage error: one line saying what is wrong, the usage, exit code 2. */
int run_usage_error(const std::string& what) {
    std::fprintf(stderr, "os2vm run: %s\n%s", what.c_str(), RUN_USAGE);
    return 2;
}

/* The variables naming host files the layer writes or reads for the
 * program: made absolute, since the program works in a folder of the
 * machine, not in the one os2vm was started from. */
void run_absolute_hooks() {
    for (const char* name : {"OS2_KEYS", "OS2_SCREENS", "OS2_RECORD", "OS2_TRACE"}) {
        const char* v = std::getenv(name);
        if (v == nullptr || *v == 0 || *v == '/')
            continue;
        std::error_code ec;
        std::filesystem::path abs = std::filesystem::absolute(v, ec);
        if (!ec)
            setenv(name, abs.c_str(), 1);
    }
}

} // namespace

/* os2vm run DIR [options] X:\PATH\PROGRAM.EXE [WORDS...]: the options come
 * before the program; every word after it is the program's. */
int cmd_run(int argc, char** argv) {
    if (argc >= 1 && (std::strcmp(argv[0], "--help") == 0 || std::strcmp(argv[0], "-h") == 0)) {
        std::fputs(RUN_USAGE, stdout);
        return 0;
    }
    if (argc < 2)
        return run_usage_error(argc < 1 ? "no machine folder given" : "no program given");
    std::string dir = argv[0];
    int i = 1;
    std::string cwd;
    RunWatch watch;
    bool& changes = watch.changes;
    bool& json = watch.json;
    std::string& out_file = watch.out_file;
    for (; i < argc && argv[i][0] == '-'; i++) {
        std::string opt = argv[i];
        if (opt == "--") {
            i++; /* the end of the options */
            break;
        } else if (opt == "--help" || opt == "-h") {
            std::fputs(RUN_USAGE, stdout);
            return 0;
        } else if (opt == "--changes") {
            changes = true;
        } else if (opt == "--json") {
            json = true;
        } else if (opt == "--undo") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
                return run_usage_error("--undo needs a file to write");
            watch.undo_file = argv[++i];
        } else if (opt == "--cwd" || opt == "--changes-out") {
            if (i + 1 >= argc)
                return run_usage_error(opt == "--cwd" ? "--cwd needs a directory such as A:\\"
                                                      : "--changes-out needs a file name");
            std::string value = argv[++i];
            if (value.empty() || (opt == "--changes-out" && value.back() == '/'))
                return run_usage_error(opt + " needs " +
                                       (opt == "--cwd" ? "a directory" : "a file name"));
            (opt == "--cwd" ? cwd : out_file) = value;
        } else {
            return run_usage_error("unknown option '" + opt + "'");
        }
    }
    if (json && !changes && out_file.empty())
        return run_usage_error("--json goes with --changes");
    if (!out_file.empty()) {
        changes = true;
        std::error_code ec;
        out_file = std::filesystem::absolute(out_file, ec).string();
    }
    if (!cwd.empty()) {
        std::string given = cwd;
        cwd = host_os2_form(cwd);
        if (!run_is_os2_dir(cwd))
            return run_usage_error("--cwd: '" + given +
                                   "' is not a drive and directory such as A:\\");
    }
    if (i >= argc)
        return run_usage_error("no program given");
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
    /* The program works in the host folder of its starting directory. */
    std::string start_dir = cwd;
    if (start_dir.empty()) {
        size_t slash = program.rfind('\\');
        start_dir = program.substr(0, slash <= 2 ? 3 : slash);
    }
    std::string workdir = os2::machine_host_workdir(cfg, start_dir);
    run_absolute_hooks();
    std::vector<char*> args;
    args.push_back(program.data());
    for (int k = i + 1; k < argc; k++)
        args.push_back(argv[k]);
    args.push_back(nullptr);
    auto start = [&]() {
        std::fflush(nullptr);
        if (chdir(workdir.c_str()) != 0) {
            std::fprintf(stderr, "os2vm run: cannot enter %s: %s\n", workdir.c_str(),
                         std::strerror(errno));
            return 1;
        }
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
    if (changes || !watch.undo_file.empty())
        return run_watched(machine_dir, watch, start);
    return start();
}
