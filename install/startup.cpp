/*
 * Start-up of the installer. A failure before the catalogues are loaded
 * is written to standard error, those before the screen is taken over to
 * standard output; each ends the run with exit code 1. Catalogues that do
 * not load end it through the assertion exit. A start from a copy of a
 * distribution set, which is no place to install from, ends after a box.
 */
#include "startup.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "drive_path.h"
#include "insttype.h"
#include "memory.h"
#include "precheck.h"
#include "report.h"
#include "screen/boxes.h"
#include "screen/catalogue.h"
#include "screen/frame.h"
#include "screen/takeover.h"
#include "state.h"

namespace {

enum {
    FIRST_HANDLE_LIMIT = 255,
    LAST_HANDLE_LIMIT = 65,
};

/* Writes a start-up failure to standard output and ends with exit code 1. */
[[noreturn]] void startup_fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vfprintf(stdout, format, args);
    va_end(args);
    fflush(stdout);
    DosExit(EXIT_PROCESS, 1);
}

/*
 * A failure before the catalogues are loaded: no box can be drawn and no
 * catalogue text is at hand, so one line goes to standard error and the
 * run ends at once.
 */
[[noreturn]] void startup_fail_early(USHORT rc) {
    fprintf(stderr, "Install cannot start: not enough memory (OS/2 error %u)\n", (unsigned)rc);
    fflush(stderr);
    DosExit(EXIT_PROCESS, 1);
}

/* Loads one of the main catalogues; a failure is a broken installation set. */
void startup_catalogue(char** table, USHORT count, const char* file) {
    USHORT ret = load_catalogue(table, count, file);
    if (ret != NO_ERROR)
        assert_exit("ret == NO_ERROR", "install", __LINE__, ret);
}

/* ASCII letters upper-cased in place. */
void startup_upcase(char* text) {
    for (; *text != '\0'; text++)
        if (*text >= 'a' && *text <= 'z')
            *text = (char)(*text - 'a' + 'A');
}

/* True when the two texts are equal without regard to ASCII case. */
bool startup_same(const char* a, const char* b) {
    for (;; a++, b++) {
        char x = *a >= 'a' && *a <= 'z' ? (char)(*a - 32) : *a;
        char y = *b >= 'a' && *b <= 'z' ? (char)(*b - 32) : *b;
        if (x != y)
            return false;
        if (x == '\0')
            return true;
    }
}

/* The program's OS/2 path: the string after the double NUL ending the environment. */
void startup_program_path(char* out, size_t size) {
    out[0] = '\0';
    SEL sel = 0;
    USHORT cmd = 0;
    if (DosGetEnv(&sel, &cmd) != NO_ERROR)
        return;
    const char* p = (const char*)MAKEP(sel, 0);
    if (p == nullptr)
        return;
    while (*p != '\0')
        p += strlen(p) + 1;
    snprintf(out, size, "%s", p + 1);
}

/* The signal handler: nothing to do, the signals are ignored. */
VOID startup_ignore_signal(USHORT, USHORT) {}

/* Raises the file-handle limit as far as the system allows, down to 65. */
void startup_handles() {
    USHORT rc = NO_ERROR;
    for (USHORT n = FIRST_HANDLE_LIMIT; n >= LAST_HANDLE_LIMIT; n--)
        if ((rc = DosSetMaxFH(n)) == NO_ERROR)
            return;
    error_box(rc);
    DosExit(EXIT_PROCESS, 1);
}

/* Ends the run when Install was not started from its own directory; sets the source fields. */
void startup_check_directory() {
    /* No screen is taken yet to offer a retry on: a failed query leaves the
     * path empty, which ends the run as a start from elsewhere does. */
    char current[DIR_PATH_SIZE];
    current_dir_path(current, sizeof current);

    char program[CCHMAXPATH];
    startup_program_path(program, sizeof program);
    startup_upcase(program);
    char* last = strrchr(program, '\\');
    if (last == nullptr) {
        char text[BUF_SIZE];
        format_text(text, sizeof text, inserror(ER_NO_PROGRAM_DIRECTORY), program);
        startup_fail("\n%s", text);
    }
    char home[CCHMAXPATH];
    size_t home_len = (size_t)(last - program);
    memcpy(home, program, home_len);
    home[home_len] = '\0';
    if (home_len == 2 && home[1] == ':')
        snprintf(home + 2, sizeof home - 2, "\\");
    if (!startup_same(current, home))
        startup_fail("\n%s\n%s", inserror(ER_RUN_FROM_DIRECTORY), home);
    set_source_fields(program);
}

/* Queries the source drive's size; a diskette format marks a diskette source. */
void startup_source_drive() {
    FSALLOCATE fsa;
    USHORT rc;
    while ((rc = DosQFSInfo(cb.SourceDriveNum, FSIL_ALLOC, (PBYTE)&fsa, sizeof fsa)) != NO_ERROR) {
        format_text(cb.Buf[0], BUF_SIZE, instext(TX_NAME_DISK_LETTER), cb.SourceDrive[0]);
        report_error(rc, cb.Buf[0], REPORT_ASK);
    }
    unsigned long long bytes = (unsigned long long)fsa.cbSector * fsa.cSectorUnit * fsa.cUnit;
    cb.SourceIsDiskette = capacity_is_diskette(bytes) ? 1 : 0;
    while ((rc = DosSelectDisk(cb.SourceDriveNum)) != NO_ERROR) {
        format_text(cb.Buf[0], BUF_SIZE, instext(TX_NAME_DISK_LETTER), cb.SourceDrive[0]);
        report_error(rc, cb.Buf[0], REPORT_ASK);
    }
    while ((rc = DosChDir(cb.SourcePath, 0)) != NO_ERROR) {
        format_text(cb.Buf[0], BUF_SIZE, instext(TX_NAME_DIRECTORY), cb.SourcePath);
        report_error(rc, cb.Buf[0], REPORT_ASK);
    }
}

} // namespace

/* Sets the source fields from the program's path; false when it holds no backslash. */
bool set_source_fields(const char* program) {
    const char* last = strrchr(program, '\\');
    if (last == nullptr || strlen(program) < 3)
        return false;
    cb.SourceDrive[0] = program[0];
    cb.SourceDrive[1] = program[1];
    cb.SourceDrive[2] = '\0';
    cb.SourceDriveNum = drive_number(program[0]);

    /* The directory runs from after the root backslash to the last backslash. */
    char file[CCHMAXPATH];
    snprintf(file, sizeof file, "%s%s", insint(IN_INSTALL), insint(IN_EXE));
    size_t dir_len = last > program + 3 ? (size_t)(last - (program + 3)) : 0;
    if (startup_same(program + 3, file))
        dir_len = 0;
    if (dir_len >= sizeof cb.SourceDir)
        dir_len = sizeof cb.SourceDir - 1;
    memcpy(cb.SourceDir, program + 3, dir_len);
    cb.SourceDir[dir_len] = '\0';
    if (cb.SourceDir[0] == '\0')
        snprintf(cb.SourcePath, sizeof cb.SourcePath, "\\");
    else
        snprintf(cb.SourcePath, sizeof cb.SourcePath, "\\%s", cb.SourceDir);
    return true;
}

/* Runs every start-up step; returns only when the screens may begin. */
void install_startup(int argc, char** argv) {
    /* 1: the wait line; without its text nothing is written */
    if (load_catalogue(cb.InsWait, 1, "INSWAIT.MSG") == NO_ERROR) {
        fprintf(stdout, "\n%s", catalogue_text(CAT_INSWAIT, 0));
        fflush(stdout);
    }

    /* 2: the scratch buffers */
    cb.Table.Items = nullptr;
    cb.Table.Envs = nullptr;
    cb.PrevEnvs = nullptr;
    for (char*& buf : cb.Buf) {
        USHORT rc = 0;
        buf = (char*)allocate_quiet(&rc, BUF_SIZE);
        if (buf == nullptr)
            startup_fail_early(rc);
    }

    /* 3, 4: code page and catalogues */
    DosSetCp(850, 0);
    startup_catalogue(cb.InsInt, INSINT_COUNT, "INSINT.MSG");
    startup_catalogue(cb.InsError, INSERROR_COUNT, "INSERROR.MSG");
    startup_catalogue(cb.InsText, INSTEXT_COUNT, "INSTEXT.MSG");
    startup_catalogue(cb.InsHelp, INSHELP_COUNT, "INSHELP.MSG");

    /* 5: the command line */
    for (int i = 1; i < argc; i++)
        if (startup_same(argv[i], insint(IN_MONO)))
            cb.Options |= OPT_MONO;

    /* 6, 7: where Install runs from; a running desktop stops it */
    classify_start();
    if (check_running_product() != 0)
        startup_fail("\n%s\n%s", instext(TX_DESKTOP_RUNNING), instext(TX_SHUT_DESKTOP_DOWN));

    /* 8: line-drawing characters of code page 932 */
    take_codepage_frame();

    /* 9: information segments; without them the boot drive is unknown */
    SEL global = 0;
    SEL local = 0;
    if (DosGetInfoSeg(&global, &local) != NO_ERROR)
        startup_fail("%s", inserror(ER_NO_PROCESS_INFO));
    cb.GlobalInfo = (GINFOSEG*)MAKEP(global, 0);
    cb.LocalInfo = (LINFOSEG*)MAKEP(local, 0);
    if (cb.GlobalInfo == nullptr)
        startup_fail("%s", inserror(ER_NO_PROCESS_INFO));

    /* 10 to 13; the colours come with the screen, so that every box from here on can be read */
    find_system_messages();
    take_screen();
    startup_handles();

    /* 14 to 18: the start directory and the source drive */
    startup_check_directory();
    startup_source_drive();

    /* 19: the settings tables (room for ENV_MAX entries) */
    USHORT rc = 0;
    cb.Table.Envs = (EnvEntry*)allocate(&rc, ENV_MAX * sizeof(EnvEntry));
    if (cb.Table.Envs == nullptr)
        DosExit(EXIT_PROCESS, 1);
    cb.Table.EnvCount = 0;
    cb.PrevEnvs = (EnvEntry*)allocate(&rc, ENV_MAX * sizeof(EnvEntry));
    if (cb.PrevEnvs == nullptr)
        DosExit(EXIT_PROCESS, 1);
    cb.PrevEnvCount = 0;
    cb.CopySrcHandle = 0;
    cb.CopySrcName[0] = '\0';
    cb.CopySrcOpen = 0;
    cb.CopyDstHandle = 0;
    cb.CopyDstName[0] = '\0';
    cb.CopyDstOpen = 0;

    /* 20: only F3 ends the run; hard errors come back as return codes */
    static const USHORT signals[] = {SIG_KILLPROCESS, SIG_CTRLC, SIG_CTRLBREAK};
    for (USHORT sig : signals) {
        PFNSIGHANDLER prev = nullptr;
        USHORT prev_action = 0;
        rc = DosSetSigHandler(startup_ignore_signal, &prev, &prev_action, SIGA_IGNORE, sig);
        if (rc != NO_ERROR) {
            error_box(rc);
            DosExit(EXIT_PROCESS, 1);
        }
    }
    rc = DosError(HARDERROR_DISABLE);
    if (rc != NO_ERROR) {
        error_box(rc);
        DosExit(EXIT_PROCESS, 1);
    }

    /* A distribution set that is neither on its diskettes nor a server installation. */
    if (cb.InstallType == INST_SET_ON_HARD_DISK) {
        message_box(instext(TX_START_FROM_DISKETTES), BOX_ERROR, WAIT_ENTER);
        end_install();
    }
}
