/*
 * PMWIN and PMSHAPI: the Presentation Manager shell calls a full-screen
 * program needs to read and extend the program list of the user profile:
 * an anchor block (WinInitialize, WinTerminate), the error of the last
 * failing call (WinGetLastError, WinGetErrorInfo, WinFreeErrorInfo), the
 * titles of the program groups or of one group's programs
 * (WinQueryProgramTitles), a new group (WinCreateGroup) and a new program
 * entry in a group (PrfAddProgram).
 *
 * The program list lives in \OS2\OS2.INI of the boot drive (the format is
 * described in docs/profile.md). A call that changes it writes a complete
 * new profile and then puts it in the old one's place, so a process ended
 * at any moment leaves the old or the new list.
 */
#pragma once

#include "os2def.h"

#pragma pack(push, 1)

typedef ULONG HAB;      /* anchor block: 0 = none */
typedef ULONG HPROGRAM; /* a group or a program entry: 0 = none */
typedef ULONG HINI;     /* a profile */
typedef ULONG ERRORID;  /* severity in the high word, error code in the low word */
typedef HPROGRAM* PHPROGRAM;

#define SGH_ROOT ((HPROGRAM)0xFFFFFFFF)     /* the root list: the program groups */
#define HINI_USERPROFILE ((HINI)0xFFFFFFFF) /* the user profile OS2.INI */

#define MAXNAMEL 60 /* longest title of a group or a program */

/* Program categories */
#define PROG_DEFAULT 0
#define PROG_FULLSCREEN 1
#define PROG_WINDOWABLEVIO 2
#define PROG_PM 3 /* a Presentation Manager program */

/* Visibility of a group or a program entry */
#define SHE_VISIBLE 0
#define SHE_INVISIBLE 1

typedef struct {
    USHORT progc;     /* category (PROG_*) */
    USHORT fbVisible; /* SHE_VISIBLE or SHE_INVISIBLE */
} PROGTYPE;

/* One title of a list: the entry's handle, its category and its title. */
typedef struct {
    HPROGRAM hprog;
    USHORT progc;
    CHAR szTitle[MAXNAMEL + 1];
} PROGRAMENTRY;
typedef PROGRAMENTRY* PPROGRAMENTRY;

/* Initial window position of a program (kept by programs, not stored). */
typedef struct {
    USHORT fs;
    SHORT cy;
    SHORT cx;
    SHORT y;
    SHORT x;
    ULONG hwndInsertBehind;
    ULONG hwnd;
} SWP;

/*
 * A new program entry. Length is the record's size in the 16-bit system
 * (PROGDETAILS_LENGTH); null or empty strings are stored as empty.
 */
typedef struct {
    ULONG Length;
    PROGTYPE progt;
    USHORT pad1[3];
    PCSZ pszTitle;
    PCSZ pszExecutable;
    PCSZ pszParameters;
    PCSZ pszStartupDir;
    PCSZ pszIcon;
    PCSZ pszEnvironment; /* a list of NUL-terminated strings ended by an empty one */
    SWP swpInitial;
    USHORT pad2[5];
} PROGDETAILS;
typedef PROGDETAILS* PPROGDETAILS;

#define PROGDETAILS_LENGTH 64

/*
 * The error information of WinGetErrorInfo: the fixed part, then at
 * offaoffszMsg an array of cDetailLevel USHORT offsets (from the start of
 * the record) of NUL-terminated message texts.
 */
typedef struct {
    USHORT cbFixedErrInfo;
    ERRORID idError;
    USHORT cDetailLevel;
    USHORT offaoffszMsg;
    USHORT offBinaryData;
} ERRINFO;
typedef ERRINFO* PERRINFO;

#pragma pack(pop)

/* Error severities (high word of an ERRORID) */
#define SEVERITY_NOERROR 0x0000
#define SEVERITY_WARNING 0x0004
#define SEVERITY_ERROR 0x0008
#define SEVERITY_SEVERE 0x000C

#define ERRORIDERROR(id) ((USHORT)((id)&0xFFFF))
#define ERRORIDSEV(id) ((USHORT)((id) >> 16))

/* Error codes (low word of an ERRORID) */
#define PMERR_INVALID_HAB 0x1001          /* no anchor block, or not this one */
#define PMERR_INVALID_PARAMETER 0x1002    /* a null or too long argument */
#define PMERR_INVALID_GROUP_HANDLE 0x1003 /* no group has this handle */
#define PMERR_INI_FILE_CORRUPT 0x1004     /* OS2.INI is damaged: nothing was changed */
#define PMERR_INI_FILE_ERROR 0x1005       /* OS2.INI could not be read or replaced */
#define PMERR_TOO_MANY_ENTRIES 0x1006     /* the list has no room for another entry */

/* An anchor block for this thread (0 when fsOptions is not 0). */
HAB WinInitialize(USHORT fsOptions);
/* Ends the anchor block. TRUE (1) when hab was the one of this thread. */
BOOL16 WinTerminate(HAB hab);
/* The error of the last failing call of this thread (0 when none), and clears it. */
ERRORID WinGetLastError(HAB hab);
/* The last error with its message text, or null when there is none; free it with WinFreeErrorInfo.
 */
PERRINFO WinGetErrorInfo(HAB hab);
/* Frees what WinGetErrorInfo returned. TRUE (1) when done. */
BOOL16 WinFreeErrorInfo(PERRINFO perrinfo);

/*
 * The titles of group hprogGroup's programs, or of the groups with
 * SGH_ROOT: *pcTotal is set to the list's length and as many entries as
 * usBufferLen bytes hold (sizeof(PROGRAMENTRY) each, in list order) are
 * written to aprogeBuffer, which may be null with usBufferLen 0. Returns
 * TRUE (1), or FALSE (0) with the error for WinGetLastError.
 */
BOOL16 WinQueryProgramTitles(HAB hab, HPROGRAM hprogGroup, PPROGRAMENTRY aprogeBuffer,
                             USHORT usBufferLen, PUSHORT pcTotal);

/*
 * Adds a group titled pszTitle (1 to MAXNAMEL characters) at the end of
 * the root list. Returns its handle, or 0 with the error for WinGetLastError.
 */
HPROGRAM WinCreateGroup(HAB hab, PCSZ pszTitle, UCHAR ucVisibility, ULONG flres1, ULONG flres2);

/*
 * Adds a program entry to group hprogGroup of the profile hini (only
 * HINI_USERPROFILE). Returns its handle, or 0 with the error for the
 * WinGetLastError of the thread's anchor block.
 */
HPROGRAM PrfAddProgram(HINI hini, const PROGDETAILS* pDetails, HPROGRAM hprogGroup);
