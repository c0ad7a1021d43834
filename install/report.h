/*
 * Error reporting: the one way a failing system call is shown to the
 * user and either retried or turned into the end of the run, and the
 * assertion exit for broken expectations of the program itself.
 */
#pragma once

#include "os2.h"

/* report_error modes */
enum : USHORT {
    REPORT_ASK = 0,  /* ask whether to retry; does not return when the run ends */
    REPORT_ONLY = 1, /* show the message once */
};

/*
 * Shows the message for `code` naming the object `name` (usually built in
 * cb.Buf[0]). Returns 0 when code is 0 (nothing shown), 1 when the caller
 * should perform the operation again (REPORT_ASK) or the report is done
 * (REPORT_ONLY). Calling pattern:
 *
 *     while ((rc = DosSelectDisk(n)) != 0)
 *         report_error(rc, cb.Buf[0], REPORT_ASK);
 */
USHORT report_error(USHORT code, const char* name, USHORT mode);

/*
 * Writes "Install Assertion failed: COND, file UNIT, line LINE" and
 * "Returned value was VALUE." to standard error and ends the process with
 * exit code 3, without restoring the screen.
 */
[[noreturn]] void assert_exit(const char* condition, const char* unit, int line, unsigned value);

#define INSTALL_ASSERT(cond, value)                                                                \
    do {                                                                                           \
        if (!(cond))                                                                               \
            assert_exit(#cond, __FILE_NAME__, __LINE__, (unsigned)(value));                        \
    } while (0)
