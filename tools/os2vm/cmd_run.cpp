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

#include "machine.h"
#include "os2.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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

/* Reads an OS/2 file of the machine through the layer; false with err. The
 * fault rules and the trace belong to the program, so they are off here. */
bool run_read_os2_file(const std::string& machine_dir, const std::string& path, std::string& data,
                       std::string& err) {
    std::string faults = std::getenv("OS2_FAULTS") ? std::getenv("OS2_FAULTS") : "";
    std::string trace = std::getenv("OS2_TRACE") ? std::getenv("OS2_TRACE") : "";
    unsetenv("OS2_FAULTS");
    unsetenv("OS2_TRACE");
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
    if (!faults.empty())
        setenv("OS2_FAULTS", faults.c_str(), 1);
    if (!trace.empty())
        setenv("OS2_TRACE", trace.c_str(), 1);
    if (rc != NO_ERROR) {
        err = "cannot read " + path + " (OS/2 error " + std::to_string(rc) + ")";
        return false;
    }
    return true;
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

/* os2vm run DIR [--cwd X:\PATH] X:\PATH\PROGRAM.EXE [WORDS...] */
int cmd_run(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: os2vm run DIR [--cwd X:\\PATH] X:\\PATH\\PROGRAM.EXE [WORDS...]\n");
        return 1;
    }
    std::string dir = argv[0];
    int i = 1;
    std::string cwd;
    if (std::strcmp(argv[i], "--cwd") == 0) {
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
        if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            access(host.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "os2vm run: %s (%s) is not a program this host can run\n",
                         program.c_str(), host.c_str());
            return 1;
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
        std::fprintf(stderr, "os2vm run: cannot start %s: %s\n", host.c_str(), std::strerror(e));
    return 1;
}
