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
    {ERROR_FILE_NOT_FOUND, ER_CANNOT_FIND},
    {ERROR_PATH_NOT_FOUND, ER_PATH_NOT_FOUND},
    {ERROR_TOO_MANY_OPEN_FILES, ER_TOO_MANY_OPEN_FILES},
    {ERROR_ACCESS_DENIED, ER_ACCESS_DENIED},
    {ERROR_INVALID_DRIVE, ER_NO_DRIVE},
    {ERROR_CURRENT_DIRECTORY, ER_CURRENT_DIRECTORY},
    {ERROR_NOT_SAME_DEVICE, ER_NOT_SAME_DEVICE},
    {ERROR_WRITE_PROTECT, ER_WRITE_PROTECTED},
    {ERROR_SEEK, ER_SEEK},
    {ERROR_NOT_DOS_DISK, ER_NOT_FORMATTED},
    {ERROR_SECTOR_NOT_FOUND, ER_SECTOR_NOT_FOUND},
    {ERROR_WRITE_FAULT, ER_WRITE_FAULT},
    {ERROR_SHARING_VIOLATION, ER_SHARING_VIOLATION},
    {ERROR_LOCK_VIOLATION, ER_LOCK_VIOLATION},
    {ERROR_WRONG_DISK, ER_WRONG_DISK},
    {ERROR_SHARING_BUFFER_EXCEEDED, ER_SHARING_BUFFER},
    {ERROR_CANNOT_MAKE, ER_CANNOT_MAKE},
    {ERROR_DRIVE_LOCKED, ER_DRIVE_LOCKED},
    {ERROR_OPEN_FAILED, ER_CANNOT_OPEN},
    {ERROR_DISK_FULL, ER_DISK_FULL},
    {ERROR_DIRECT_ACCESS_HANDLE, ER_DIRECT_ACCESS_HANDLE},
    {ERROR_NEGATIVE_SEEK, ER_NEGATIVE_SEEK},
    {ERROR_BUSY_DRIVE, ER_BUSY_DRIVE},
    {ERROR_UNCERTAIN_MEDIA, ER_UNCERTAIN_MEDIA},
    {ERROR_FILENAME_EXCED_RANGE, ER_NAME_TOO_LONG},
    {ERROR_META_EXPANSION_TOO_LONG, ER_META_EXPANSION},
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
        if (message_box(inserror(ER_RETRY_QUESTION), BOX_ERROR, WAIT_QUIT_RETRY) == 0)
            return 1;
    } else {
        message_box(inserror(ER_CANNOT_ACCESS_DISK), BOX_ERROR, WAIT_QUIT);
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
