/* The hand-over program (handover.h). */
#include "handover.h"

#include <cstdio>
#include <cstring>

#include "screen/catalogue.h"
#include "state.h"

/* 1 when a was last written later than b, -1 when earlier, 0 when equal. */
int compare_file_dates(const FILEFINDBUF& a, const FILEFINDBUF& b) {
    // The fields run from year down to seconds, so the first pair that differs settles the order:
    // 1991-12-31 against 1992-01-01 is decided by the year alone. Seconds count in steps of two,
    // so writes within one step compare as equal.
    const unsigned fa[] = {a.fdateLastWrite.year,    a.fdateLastWrite.month,
                           a.fdateLastWrite.day,     a.ftimeLastWrite.hours,
                           a.ftimeLastWrite.minutes, a.ftimeLastWrite.twosecs};
    const unsigned fb[] = {b.fdateLastWrite.year,    b.fdateLastWrite.month,
                           b.fdateLastWrite.day,     b.ftimeLastWrite.hours,
                           b.ftimeLastWrite.minutes, b.ftimeLastWrite.twosecs};
    for (size_t i = 0; i < sizeof fa / sizeof fa[0]; i++) {
        if (fa[i] > fb[i])
            return 1;
        if (fa[i] < fb[i])
            return -1;
    }
    return 0;
}

/* Starts program as a child session and waits for its termination notice. */
USHORT run_handover_program(const char* program) {
    /* The product tag and the source directory, e.g. "KRYX A:\". */
    char inputs[CCHMAXPATH + 16];
    snprintf(inputs, sizeof inputs, "%s %s\\%s", insint(IN_KRYX), cb.SourceDrive, cb.SourceDir);
    char queue_name[CCHMAXPATH];
    snprintf(queue_name, sizeof queue_name, "%s", insint(IN_HANDOVER_QUEUE));

    // The queue must exist before the session starts, because the system posts the child's
    // termination notice to it by name.
    HQUEUE queue = 0;
    USHORT rc = DosCreateQueue(&queue, QUE_FIFO, queue_name);
    if (rc != NO_ERROR)
        return rc;

    char name[CCHMAXPATH + 48];
    snprintf(name, sizeof name, "%s", program);
    STARTDATA start;
    memset(&start, 0, sizeof start);
    start.Length = STARTDATA_FULL_LENGTH;
    // The termination notice in TermQ depends on the new session being a child of this one.
    start.Related = SSF_RELATED_CHILD;
    start.FgBg = SSF_FGBG_FORE;
    start.PgmName = name;
    start.PgmInputs = (PBYTE)inputs;
    start.TermQ = (PBYTE)queue_name;
    start.SessionType = SSF_TYPE_DEFAULT;
    start.PgmControl = SSF_CONTROL_NOAUTOCLOSE;
    USHORT session = 0;
    PID pid = 0;
    rc = DosStartSession(&start, &session, &pid);
    if (rc != NO_ERROR) {
        // Closing the queue as its owner removes it, so a later call can create the same name
        // again.
        DosCloseQueue(queue);
        return rc;
    }

    QUEUERESULT result;
    USHORT length = 0;
    PVOID notice = nullptr;
    BYTE priority = 0;
    // Blocks until the notice arrives. Its contents are not examined, so NO_ERROR says that the
    // program ended, not that it succeeded.
    rc = DosReadQueue(queue, &result, &length, &notice, 0, DCWW_WAIT, &priority, 0);
    if (rc != NO_ERROR) {
        DosCloseQueue(queue);
        return rc;
    }
    DosCloseQueue(queue);
    // The notice arrives in a segment that the reader must free.
    DosFreeSeg(SELECTOROF(notice));
    return NO_ERROR;
}
