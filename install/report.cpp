/*
 * Error reporting: the table that turns an OS/2 return code into the
 * INSERROR text naming the failing object, the retry-or-end decision made
 * from the system's classification of the code, and the assertion exit.
 */
#include "report.h"

#include <cstdio>

#include "screen/boxes.h"
#include "screen/catalogue.h"
#include "screen/frame.h"
#include "state.h"

namespace {

/* OS/2 return code -> INSERROR text with one "%s" for the object's name. */
struct ReportEntry {
    USHORT code;
    USHORT message;
};

const ReportEntry report_table[] = {
    {ERROR_FILE_NOT_FOUND, 26},
    {ERROR_PATH_NOT_FOUND, 42},
    {ERROR_TOO_MANY_OPEN_FILES, 45},
    {ERROR_ACCESS_DENIED, 29},
    {ERROR_INVALID_DRIVE, 43},
    {ERROR_CURRENT_DIRECTORY, 35},
    {ERROR_NOT_SAME_DEVICE, 44},
    {ERROR_WRITE_PROTECT, 16},
    {ERROR_SEEK, 36},
    {ERROR_NOT_DOS_DISK, 14},
    {ERROR_SECTOR_NOT_FOUND, 27},
    {ERROR_WRITE_FAULT, 46},
    {ERROR_SHARING_VIOLATION, 40},
    {ERROR_LOCK_VIOLATION, 39},
    {ERROR_WRONG_DISK, 48},
    {ERROR_SHARING_BUFFER_EXCEEDED, 47},
    {ERROR_CANNOT_MAKE, 28},
    {ERROR_DRIVE_LOCKED, 15},
    {ERROR_OPEN_FAILED, 30},
    {ERROR_DISK_FULL, 50},
    {ERROR_DIRECT_ACCESS_HANDLE, 19},
    {ERROR_NEGATIVE_SEEK, 20},
    {ERROR_BUSY_DRIVE, 31},
    {ERROR_UNCERTAIN_MEDIA, 32},
    {ERROR_FILENAME_EXCED_RANGE, 37},
    {ERROR_META_EXPANSION_TOO_LONG, 38},
};

/* The INSERROR number for code, or -1 when the code is not in the table. */
int report_message(USHORT code) {
    for (const ReportEntry& e : report_table)
        if (e.code == code)
            return e.message;
    return -1;
}

/* Actions after which trying again can help. */
bool report_retryable(USHORT action) {
    return action == ERRACT_RETRY || action == ERRACT_DLYRET || action == ERRACT_USER ||
           action == ERRACT_INTRET;
}

} // namespace

/* Reports a failed call and lets the caller retry, or ends the run. */
USHORT report_error(USHORT code, const char* name, USHORT mode) {
    if (code == NO_ERROR)
        return 0;

    int message = report_message(code);
    if (message >= 0) {
        char text[BUF_SIZE];
        format_text(text, sizeof text, inserror((USHORT)message), name != nullptr ? name : "");
        message_box(text, BOX_ERROR, WAIT_QUIT_CONTINUE);
    } else {
        error_box(code);
    }
    if (mode == REPORT_ONLY)
        return 1;

    /* A failed classification leaves the action unknown: not worth a retry. */
    USHORT cls = 0, action = 0, locus = 0;
    DosErrClass(code, &cls, &action, &locus);
    if (report_retryable(action)) {
        if (message_box(inserror(17), BOX_ERROR, WAIT_QUIT_RETRY) == 0)
            return 1;
    } else {
        message_box(inserror(21), BOX_ERROR, WAIT_QUIT);
    }
    end_install();
}

/* Reports a broken expectation of the program and ends it with exit code 3. */
void assert_exit(const char* condition, const char* unit, int line, unsigned value) {
    fprintf(stderr, "Install Assertion failed: %s, file %s, line %d\n", condition, unit, line);
    fprintf(stderr, "Returned value was %u.\n", value);
    fflush(stderr);
    fputs("abnormal program termination\n", stderr);
    fflush(stderr);
    DosExit(EXIT_PROCESS, 3);
}
