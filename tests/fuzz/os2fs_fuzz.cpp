/*
 * libFuzzer target for the layer's file system calls: each input is a
 * call number and up to two OS/2 names (split at line breaks), run on a
 * scratch machine whose drive C: holds a folder, a file and a link that
 * leads out of the drive, beside a folder "outside" that no call may see.
 * After every input the folders beside the drives must be as they were:
 * no name, however odd, makes a call create, change or remove a host file
 * outside the machine's drives.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <ftw.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#define INCL_DOS
#include "fuzz_machine.h"
#include "os2.h"

namespace {

std::string fuzz_root;  /* the scratch folder: machine/ and outside/ */
std::string fuzz_drive; /* host folder of drive C: */

/* Writes a host file or ends the run. */
void fuzz_write(const std::string& path, const char* text) {
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        abort();
    fputs(text, f);
    fclose(f);
}

/* Removes one entry of a tree walk. */
int fuzz_unlink(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path);
}

/* Gives drive C: its starting files again. */
void fuzz_reset_drive() {
    nftw(fuzz_drive.c_str(), fuzz_unlink, 16, FTW_DEPTH | FTW_PHYS);
    if (mkdir(fuzz_drive.c_str(), 0755) != 0 || mkdir((fuzz_drive + "/SUB").c_str(), 0755) != 0)
        abort();
    fuzz_write(fuzz_drive + "/CONFIG.SYS", "LIBPATH=.;C:\\OS2\\DLL;\r\n");
    fuzz_write(fuzz_drive + "/SUB/a.txt", "hello");
    if (symlink("../../../outside", (fuzz_drive + "/OUT").c_str()) != 0)
        abort();
}

/* The names in a host folder, sorted. */
std::set<std::string> fuzz_names(const std::string& dir) {
    std::set<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d))
            out.insert(e->d_name);
        closedir(d);
    }
    return out;
}

std::set<std::string> outside_names, machine_names, drives_names;

/* Runs one call with the names of the input. */
void fuzz_call(unsigned op, const char* a, const char* b) {
    HFILE hf;
    USHORT action, n;
    char buf[512];
    switch (op % 10) {
    case 0:
    case 1: {
        /* Open, create or replace, then write and read back. */
        USHORT flags = op & 0x10 ? 0x12 : 0x11;
        if (DosOpen((PCSZ)a, &hf, &action, 100, 0, flags, 0x0042, 0) == 0) {
            DosWrite(hf, b, (USHORT)strlen(b), &n);
            ULONG at;
            DosChgFilePtr(hf, 0, 0, &at);
            DosRead(hf, buf, sizeof buf, &n);
            FILESTATUS fs;
            DosQFileInfo(hf, 1, &fs, sizeof fs);
            DosClose(hf);
        }
        break;
    }
    case 2:
        DosMkDir((PCSZ)a, 0);
        break;
    case 3:
        DosRmDir((PCSZ)a, 0);
        break;
    case 4:
        DosDelete((PCSZ)a, 0);
        break;
    case 5:
        DosMove((PCSZ)a, (PCSZ)b, 0);
        break;
    case 6: {
        HDIR hd = HDIR_CREATE;
        USHORT count = 4;
        FILEFINDBUF found[4];
        if (DosFindFirst((PCSZ)a, &hd, 0x37, found, sizeof found, &count, 0) == 0) {
            for (int i = 0; i < 8 && count > 0; i++) {
                count = 4;
                if (DosFindNext(hd, found, sizeof found, &count) != 0)
                    break;
            }
            DosFindClose(hd);
        }
        break;
    }
    case 7: {
        DosChDir((PCSZ)a, 0);
        USHORT cb = sizeof buf;
        DosQCurDir(0, (PBYTE)buf, &cb);
        break;
    }
    case 8: {
        FILESTATUS fs;
        DosQPathInfo((PCSZ)a, 1, &fs, sizeof fs, 0);
        DosQPathInfo((PCSZ)a, 5, buf, sizeof buf, 0);
        ULONG count = 4;
        DosEnumAttribute(ENUMEA_REFTYPE_PATH, (PVOID)a, 1, buf, sizeof buf, &count,
                         ENUMEA_LEVEL_NO_VALUE, 0);
        break;
    }
    default: {
        char result[300];
        DosSearchPath(op & 0x10 ? 1 : 0, (PCSZ)a, (PCSZ)b, (PBYTE)result, sizeof result);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_root = make_temp_dir("os2fs-fuzz");
    std::string m = fuzz_root + "/machine";
    fuzz_drive = m + "/drives/C";
    if (mkdir((fuzz_root + "/outside").c_str(), 0755) != 0)
        abort();
    fuzz_write(fuzz_root + "/outside/KEEP", "keep");
    fuzz_machine(m, 1048576, "C:\\SUB");
    fuzz_reset_drive();
    outside_names = fuzz_names(fuzz_root + "/outside");
    machine_names = fuzz_names(m);
    drives_names = fuzz_names(m + "/drives");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 1024)
        return 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string a = text, b;
    size_t cut = text.find('\n');
    if (cut != std::string::npos) {
        a = text.substr(0, cut);
        b = text.substr(cut + 1);
    }
    /* The calls take C strings: a NUL ends a name as it would on OS/2. */
    fuzz_call(data[0], a.c_str(), b.c_str());
    std::string m = fuzz_root + "/machine";
    if (fuzz_names(fuzz_root + "/outside") != outside_names ||
        read_file(fuzz_root + "/outside/KEEP") != "keep" || fuzz_names(m) != machine_names ||
        fuzz_names(m + "/drives") != drives_names) {
        fprintf(stderr, "os2fs_fuzz: a call touched a host file outside the drive\n");
        abort();
    }
    fuzz_reset_drive();
    return 0;
}
