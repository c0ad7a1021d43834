/*
 * SESMGR and QUECALLS: starting a program in a session of its own and the
 * queues that carry a child session's termination notice back.
 *
 * A session's program is a file on the machine that the host can run (an
 * executable image or a script that names its interpreter on its first
 * line, decided by the file's content). It runs as a host child process,
 * its inputs split at blanks into arguments, never through a shell. When
 * a child session started with a termination queue ends, the queue
 * receives a notice of two 16-bit words: the session id and the result
 * code (the child's exit code).
 *
 * Queues live in this process and are found by name; the names begin with
 * "\QUEUES\" and are compared without regard to ASCII case.
 */
#pragma once

#include "os2def.h"

#pragma pack(push, 1)

/*
 * What DosStartSession is to start. Length gives the bytes of the record
 * that are filled in, counted as on the 16-bit system (pointers 4 bytes):
 * 24 covers Length through TermQ, STARTDATA_FULL_LENGTH all of it.
 */
typedef struct {
    USHORT Length;
    USHORT Related; /* 0 independent, 1 child */
    USHORT FgBg;    /* 0 foreground, 1 background */
    USHORT TraceOpt;
    PSZ PgmTitle;
    PSZ PgmName;     /* the program's OS/2 path */
    PBYTE PgmInputs; /* the inputs, words separated by blanks; null for none */
    PBYTE TermQ;     /* name of the queue told when the child ends; null for none */
    PBYTE Environment;
    USHORT InheritOpt;
    USHORT SessionType;
    PSZ IconFile;
    ULONG PgmHandle;
    USHORT PgmControl;
    USHORT InitXPos;
    USHORT InitYPos;
    USHORT InitXSize;
    USHORT InitYSize;
} STARTDATA;
typedef STARTDATA* PSTARTDATA;

#define STARTDATA_MIN_LENGTH 24
#define STARTDATA_FULL_LENGTH 50

#define SSF_RELATED_INDEPENDENT 0
#define SSF_RELATED_CHILD 1
#define SSF_FGBG_FORE 0
#define SSF_FGBG_BACK 1
#define SSF_TYPE_DEFAULT 0
#define SSF_CONTROL_NOAUTOCLOSE 0x8000

/* Who wrote a queue element and what it means (0 for a termination notice). */
typedef struct {
    PID pidProcess;
    USHORT usEventCode;
} QUEUERESULT;
typedef QUEUERESULT* PQUEUERESULT;

/* The element a child session's end writes to its termination queue. */
typedef struct {
    USHORT idSession;
    USHORT usResultCode;
} TERMNOTICE;

#pragma pack(pop)

#define QUE_FIFO 0
#define QUE_LIFO 1
#define QUE_PRIORITY 2
#define DCWW_WAIT 0
#define DCWW_NOWAIT 1

/*
 * Starts psd->PgmName. 0 with *pidSession and *ppid set (either may be
 * null); 2 or 3 when the file is not there, 5 for a directory, 193 for a
 * file that is no program this host can run, 343 for a termination queue
 * that does not exist, 87 for a record that is too short.
 */
USHORT DosStartSession(PSTARTDATA psd, PUSHORT pidSession, PID* ppid);

/* Creates a queue of this process. 0; 332 the name is taken; 335 a bad name; 87. */
USHORT DosCreateQueue(PHQUEUE phqueue, USHORT fQueueOrder, PCSZ pszQueueName);

/*
 * Takes element usElement (0 = the next in the queue's order) out of the
 * queue. *ppBuf points to the element's data in a segment of its own that
 * the caller frees (DosFreeSeg of SELECTOROF(*ppBuf)); *pcbElement is its
 * length. With DCWW_WAIT an empty queue waits for a child session that
 * will write to it to end; when no such session runs, nothing could ever
 * arrive and the answer is 342 (empty) instead of waiting forever.
 */
USHORT DosReadQueue(HQUEUE hqueue, PQUEUERESULT pqresc, PUSHORT pcbElement, PVOID* ppBuf,
                    USHORT usElement, UCHAR fWait, PBYTE pbElemPrty, HSEM hsem);

/* Closes a queue and drops what it still holds. 0; 337 an unknown handle. */
USHORT DosCloseQueue(HQUEUE hqueue);
