/*
 * DosStartSession: a program file of the machine run as a host child
 * process. Whether the host can run it is decided by its content (an
 * executable image, or a script whose first line names its interpreter),
 * never by an execute bit, which a file copied from a disk image lacks:
 * the file is read through the file system into an anonymous memory file
 * and executed from there. The inputs are split at blanks into arguments;
 * no shell is involved. The child gets this process's host environment
 * with the interface variables describing the same machine: OS2_MACHINE,
 * and OS2_PROGRAM naming the child's own file. The variables of this
 * run's key script, transcript, fault rules and trace are not passed on:
 * they belong to this session. The child starts in its own directory: on
 * the machine (the layer's start paths) and on the host, in the host
 * folder of that directory (or of the boot drive's root when it lies on a
 * disk image), never in the folder the parent was started from.
 */
#include "fs/fs_state.h"
#include "machine.h"
#include "proc/os2path.h"
#include "proc/proc_call.h"
#include "sess/sess_state.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

extern char** environ;

namespace sess {

namespace {

/* A child that has not been collected yet. */
struct Child {
    pid_t pid;
    USHORT session;
    std::string queue; /* upper case; "" = nobody is told */
};

std::vector<Child> children;
USHORT next_session = 1;

/* Writes the notice of an ended child into its queue, if that queue is still open. */
void child_notify(const Child& c, int status) {
    if (c.queue.empty())
        return;
    Queue* q = queue_by_name(c.queue);
    if (q == nullptr)
        return;
    USHORT result = WIFEXITED(status) ? static_cast<USHORT>(WEXITSTATUS(status))
                                      : static_cast<USHORT>(128 + WTERMSIG(status));
    TERMNOTICE n{c.session, result};
    Element e;
    e.data.assign(reinterpret_cast<const char*>(&n), sizeof n);
    e.writer = 0; /* the session manager */
    e.event = 0;  /* a termination notice */
    q->items.push_back(e);
}

} // namespace

/* Notes a started child whose end is told to the queue named queue. */
void child_add(pid_t pid, USHORT session, const std::string& queue) {
    children.push_back({pid, session, proc::upper(queue)});
}

/* True while a child that will write to the queue has not been collected. */
bool child_pending(const std::string& queue) {
    std::string key = proc::upper(queue);
    for (const Child& c : children)
        if (c.queue == key)
            return true;
    return false;
}

/* Collects ended children; with wait, blocks for one that writes to queue. */
void children_collect(const std::string& queue, bool wait) {
    std::string key = proc::upper(queue);
    for (size_t i = 0; i < children.size();) {
        Child c = children[i];
        bool block = wait && c.queue == key;
        int status = 0;
        pid_t got;
        do {
            got = waitpid(c.pid, &status, block ? 0 : WNOHANG);
        } while (got < 0 && errno == EINTR);
        if (got == 0) {
            i++;
            continue;
        }
        children.erase(children.begin() + static_cast<long>(i));
        if (got == c.pid)
            child_notify(c, status);
        else
            child_notify(c, 0xFF00); /* lost (reaped elsewhere): a result of 255 */
        if (block)
            wait = false;
    }
}

} // namespace sess

namespace {

/* The words of a program's inputs, split at blanks and tabs. */
std::vector<std::string> sess_split(const char* inputs) {
    std::vector<std::string> words;
    if (inputs == nullptr)
        return words;
    std::string w;
    for (const char* p = inputs;; p++) {
        if (*p == ' ' || *p == '\t' || *p == '\0') {
            if (!w.empty())
                words.push_back(w);
            w.clear();
            if (*p == '\0')
                break;
        } else {
            w += *p;
        }
    }
    return words;
}

/* True for the content of a file the host can run. */
bool sess_host_program(const std::string& data) {
    return data.compare(0, 4,
                        "\x7f"
                        "ELF") == 0 ||
           data.compare(0, 2, "#!") == 0;
}

/*
 * The host environment for the child: ours without the OS2_ variables, then
 * the machine's. The undo file stays: what the child changes belongs to the
 * same run.
 */
std::vector<std::string> sess_child_env(const std::string& program) {
    std::vector<std::string> env;
    for (char** e = environ; e != nullptr && *e != nullptr; e++)
        if (std::strncmp(*e, "OS2_", 4) != 0 || std::strncmp(*e, "OS2_UNDO=", 9) == 0)
            env.emplace_back(*e);
    env.push_back("OS2_MACHINE=" + os2::machine().dir);
    env.push_back("OS2_PROGRAM=" + program);
    return env;
}

/* An anonymous memory file holding data, left open across exec (a script
 * is read by its interpreter through /dev/fd); -1 on failure. */
int sess_memory_file(const std::string& data) {
    int fd = memfd_create("os2-session", 0);
    if (fd < 0)
        return -1;
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    return fd;
}

/*
 * Runs the program in data as a child; 0 with *pid, or the OS/2 code. A
 * close-on-exec pipe tells whether the exec itself worked: it carries the
 * error of a failed exec and closes unread when the program runs.
 */
USHORT sess_spawn(const std::string& data, const std::string& program,
                  const std::vector<std::string>& words, const std::string& workdir, pid_t* pid) {
    int fd = sess_memory_file(data);
    if (fd < 0)
        return ERROR_NOT_ENOUGH_MEMORY;
    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC) != 0) {
        close(fd);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    std::vector<std::string> env = sess_child_env(program);
    std::vector<char*> argv, envp;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& w : words)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        close(pipefd[0]);
        /* A negative error: the program's folder could not be entered. */
        int e = chdir(workdir.c_str()) == 0 ? 0 : -errno;
        if (e == 0) {
            fexecve(fd, argv.data(), envp.data());
            e = errno;
        }
        ssize_t w = write(pipefd[1], &e, sizeof e);
        (void)w;
        _exit(127);
    }
    close(pipefd[1]);
    close(fd);
    if (child < 0) {
        close(pipefd[0]);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    int e = 0;
    ssize_t n;
    do {
        n = read(pipefd[0], &e, sizeof e);
    } while (n < 0 && errno == EINTR);
    close(pipefd[0]);
    if (n > 0) {
        int status;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return e < 0         ? ERROR_PATH_NOT_FOUND
               : e == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY
                             : ERROR_BAD_EXE_FORMAT;
    }
    *pid = child;
    return NO_ERROR;
}

/* Program files are read whole; larger ones are not taken. */
const size_t SESS_PROGRAM_MAX = 64u << 20;

} // namespace

/* Starts a program of the machine as a child process (see the file's head). */
USHORT DosStartSession(PSTARTDATA psd, PUSHORT pidSession, PID* ppid) {
    os2::fs_begin();
    const char* name = psd != nullptr ? psd->PgmName : nullptr;
    const char* inputs = psd != nullptr && psd->Length >= STARTDATA_MIN_LENGTH
                             ? reinterpret_cast<const char*>(psd->PgmInputs)
                             : nullptr;
    std::string args = proc::quote(name) + " " + proc::quote(inputs);
    USHORT rc;
    if (proc::fault("DosStartSession", name, &rc))
        return proc::done("DosStartSession", args, rc);
    if (psd == nullptr || psd->Length < STARTDATA_MIN_LENGTH || name == nullptr)
        return proc::done("DosStartSession", args, ERROR_INVALID_PARAMETER);

    std::string queue;
    if (psd->TermQ != nullptr && psd->Related == SSF_RELATED_CHILD) {
        queue = reinterpret_cast<const char*>(psd->TermQ);
        if (sess::queue_by_name(queue) == nullptr)
            return proc::done("DosStartSession", args, ERROR_QUE_NAME_NOT_EXIST);
    }
    os2::FsPath path;
    rc = os2::fs_resolve(name, path);
    if (rc != NO_ERROR)
        return proc::done("DosStartSession", args, rc);
    std::shared_ptr<os2::Volume> vol;
    os2::VolEntry entry;
    rc = os2::fs_volume(path.drive, vol);
    if (rc == NO_ERROR)
        rc = path.path.empty() ? ERROR_ACCESS_DENIED : vol->stat(path.path, entry);
    if (rc == NO_ERROR && entry.is_dir())
        rc = ERROR_ACCESS_DENIED;
    if (rc != NO_ERROR)
        return proc::done("DosStartSession", args, rc);
    std::string data;
    if (!os2path_read(path.full, data, SESS_PROGRAM_MAX))
        return proc::done("DosStartSession", args, ERROR_ACCESS_DENIED);
    if (!sess_host_program(data) || data.size() >= SESS_PROGRAM_MAX)
        return proc::done("DosStartSession", args, ERROR_BAD_EXE_FORMAT);

    pid_t pid = 0;
    /* The child works in the host folder of its own directory, so that a
     * relative host path of it stays on the machine. */
    std::string dir = path.full.substr(0, 3) + path.parent();
    rc = sess_spawn(data, path.full, sess_split(inputs),
                    os2::machine_host_workdir(os2::machine(), dir), &pid);
    if (rc != NO_ERROR)
        return proc::done("DosStartSession", args, rc);
    USHORT session = sess::next_session++;
    if (sess::next_session == 0)
        sess::next_session = 1;
    sess::child_add(pid, session, queue);
    if (pidSession != nullptr)
        *pidSession = session;
    if (ppid != nullptr)
        *ppid = static_cast<PID>(pid);
    return proc::done("DosStartSession", args + proc::format(" -> session %u", session), NO_ERROR);
}
