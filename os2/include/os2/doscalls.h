/*
 * DOSCALLS: the file system and disks, process, memory and modules,
 * environment, errors, national language support and messages, as the
 * layer offers them to OS/2 programs (sessions and queues: sesmgr.h).
 *
 * Every call returns an OS/2 return code (os2def.h). Structures that a
 * program reads byte by byte are packed and have the sizes of the 16-bit
 * system (FILEFINDBUF 23 bytes and the name, FILESTATUS 22, FSALLOCATE 18, FSINFO 17).
 */
#pragma once

#include "os2def.h"

#pragma pack(push, 1)

/* ---- Dates and times (FAT layout) ------------------------------------ */

typedef struct {
    USHORT day : 5;   /* 1..31 */
    USHORT month : 4; /* 1..12 */
    USHORT year : 7;  /* years since 1980 */
} FDATE;

typedef struct {
    USHORT twosecs : 5; /* seconds / 2 */
    USHORT minutes : 6;
    USHORT hours : 5;
} FTIME;

/* ---- Open flags and modes (DosOpen) ----------------------------------- */

/* fsOpenFlags: what to do when the file exists (low nibble) or not (high). */
#define FILE_FAIL 0x0000     /* exists: fail */
#define FILE_OPEN 0x0001     /* exists: open it */
#define FILE_TRUNCATE 0x0002 /* exists: replace it (size 0, then initial size) */
#define FILE_CREATE 0x0010   /* missing: create it */
#define OPEN_ACTION_FAIL_IF_EXISTS 0x0000
#define OPEN_ACTION_OPEN_IF_EXISTS 0x0001
#define OPEN_ACTION_REPLACE_IF_EXISTS 0x0002
#define OPEN_ACTION_FAIL_IF_NEW 0x0000
#define OPEN_ACTION_CREATE_IF_NEW 0x0010

/* *pusAction after a successful DosOpen */
#define FILE_EXISTED 1
#define FILE_CREATED 2
#define FILE_TRUNCATED 3

/* fsOpenMode: access (bits 0-2), share (bits 4-6), inheritance, flags. */
#define OPEN_ACCESS_READONLY 0x0000
#define OPEN_ACCESS_WRITEONLY 0x0001
#define OPEN_ACCESS_READWRITE 0x0002
#define OPEN_SHARE_DENYREADWRITE 0x0010
#define OPEN_SHARE_DENYWRITE 0x0020
#define OPEN_SHARE_DENYREAD 0x0030
#define OPEN_SHARE_DENYNONE 0x0040
#define OPEN_FLAGS_NOINHERIT 0x0080
#define OPEN_FLAGS_FAIL_ON_ERROR 0x2000
#define OPEN_FLAGS_WRITE_THROUGH 0x4000
#define OPEN_FLAGS_DASD 0x8000

/* File attributes */
#define FILE_NORMAL 0x0000
#define FILE_READONLY 0x0001
#define FILE_HIDDEN 0x0002
#define FILE_SYSTEM 0x0004
#define FILE_DIRECTORY 0x0010
#define FILE_ARCHIVED 0x0020

/* DosChgFilePtr methods */
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

/* Standard handles */
#define HF_STDIN 0
#define HF_STDOUT 1
#define HF_STDERR 2

/* ---- Directory search ------------------------------------------------- */

#define CCHMAXPATH 260     /* a full path with its NUL */
#define CCHMAXPATHCOMP 256 /* one name with its NUL */
#define HDIR_SYSTEM 1      /* the process's own search handle */
#define HDIR_CREATE 0xFFFF /* ask for a new handle */

typedef struct {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    USHORT attrFile;
    UCHAR cchName;
    CHAR achName[CCHMAXPATHCOMP]; /* NUL-terminated */
} FILEFINDBUF;
typedef FILEFINDBUF* PFILEFINDBUF;

/* ---- File information (DosQFileInfo / DosSetFileInfo) ----------------- */

#define FIL_STANDARD 1         /* FILESTATUS */
#define FIL_QUERYEASIZE 2      /* FILESTATUS2 (query); EAOP with an FEA list (set) */
#define FIL_QUERYEASFROMLIST 3 /* EAOP: values of the attributes named in a GEA list */
#define FIL_QUERYFULLNAME 5    /* DosQPathInfo: the fully qualified name */

typedef struct {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    USHORT attrFile;
} FILESTATUS;
typedef FILESTATUS* PFILESTATUS;

typedef struct {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    USHORT attrFile;
    ULONG cbList; /* size of the file's full FEA list */
} FILESTATUS2;

/* ---- Extended attributes ---------------------------------------------- */

/* One attribute with its value: the name (cbName bytes and a NUL) and then
 * cbValue bytes of value follow the header. */
typedef struct {
    BYTE fEA; /* flags: 0x80 = needed */
    BYTE cbName;
    USHORT cbValue;
} FEA;
typedef struct {
    ULONG cbList; /* bytes of the whole list, this field included */
    FEA list[1];
} FEALIST;
typedef FEALIST* PFEALIST;

/* One attribute name: cbName bytes of name and a NUL follow cbName. */
typedef struct {
    BYTE cbName;
    CHAR szName[1];
} GEA;
typedef struct {
    ULONG cbList;
    GEA list[1];
} GEALIST;
typedef GEALIST* PGEALIST;

typedef struct {
    PGEALIST fpGEAList;
    PFEALIST fpFEAList;
    ULONG oError;
} EAOP;
typedef EAOP* PEAOP;

/* DosEnumAttribute level 1 entry; entries follow each other packed, the
 * next one at this one + cbName + 5. */
typedef struct {
    UCHAR reserved;
    UCHAR cbName;
    USHORT cbValue;
    CHAR szName[1];
} DENA1;

#define ENUMEA_REFTYPE_FHANDLE 0
#define ENUMEA_REFTYPE_PATH 1
#define ENUMEA_LEVEL_NO_VALUE 1

/* ---- File system information ------------------------------------------ */

#define FSIL_ALLOC 1
#define FSIL_VOLSER 2

typedef struct {
    ULONG idFileSystem;
    ULONG cSectorUnit; /* sectors per allocation unit */
    ULONG cUnit;       /* allocation units in all */
    ULONG cUnitAvail;  /* free allocation units */
    USHORT cbSector;   /* bytes per sector */
} FSALLOCATE;

typedef struct {
    BYTE cch;
    CHAR szVolLabel[12];
} VOLUMELABEL;

typedef struct {
    ULONG ulVSN; /* volume serial number */
    VOLUMELABEL vol;
} FSINFO;

/* DosQFSAttach */
#define FSAIL_QUERYNAME 1
#define FSAIL_DEVNUMBER 2
#define FSAIL_DRVNUMBER 3
#define FSAT_CHARDEV 1
#define FSAT_PSEUDODEV 2
#define FSAT_LOCALDRV 3
#define FSAT_REMOTEDRV 4

/* Reply of DosQFSAttach: iType, then cbName and the NUL-terminated device
 * name, then cbFSDName and the file system's name, then cbFSAData and its
 * data. Only the first part has a fixed place. */
typedef struct {
    USHORT iType;
    USHORT cbName;
    UCHAR szName[1];
} FSQBUFFER;

/* ---- Path search ------------------------------------------------------ */

#define SEARCH_PATH 0x0000          /* pszPath is a list of directories */
#define SEARCH_CUR_DIRECTORY 0x0001 /* look in the current directory first */
#define SEARCH_ENVIRONMENT 0x0002   /* pszPath names an environment variable */
#define SEARCH_IGNORENETERRS 0x0004

/* ---- Errors ----------------------------------------------------------- */

/* DosErrClass classes */
#define ERRCLASS_OUTRES 1
#define ERRCLASS_TEMPSIT 2
#define ERRCLASS_AUTH 3
#define ERRCLASS_INTRN 4
#define ERRCLASS_HRDFAIL 5
#define ERRCLASS_SYSFAIL 6
#define ERRCLASS_APPERR 7
#define ERRCLASS_NOTFND 8
#define ERRCLASS_BADFMT 9
#define ERRCLASS_LOCKED 10
#define ERRCLASS_MEDIA 11
#define ERRCLASS_ALREADY 12
#define ERRCLASS_UNK 13
#define ERRCLASS_CANT 14
#define ERRCLASS_TIME 15

/* DosErrClass actions */
#define ERRACT_RETRY 1
#define ERRACT_DLYRET 2
#define ERRACT_USER 3
#define ERRACT_ABORT 4
#define ERRACT_PANIC 5
#define ERRACT_IGNORE 6
#define ERRACT_INTRET 7

/* DosErrClass loci */
#define ERRLOC_UNK 1
#define ERRLOC_DISK 2
#define ERRLOC_NET 3
#define ERRLOC_SERDEV 4
#define ERRLOC_MEM 5

/* DosError */
#define HARDERROR_DISABLE 0
#define HARDERROR_ENABLE 1

/* ---- Process and system ----------------------------------------------- */

/* DosAllocSeg flags */
#define SEG_NONSHARED 0x0000
#define SEG_GIVEABLE 0x0001
#define SEG_GETTABLE 0x0002
#define SEG_DISCARDABLE 0x0004

/* The system's global information segment. */
typedef struct {
    ULONG time;
    ULONG msecs;
    UCHAR hour;
    UCHAR minutes;
    UCHAR seconds;
    UCHAR hundredths;
    USHORT timezone;
    USHORT cusecTimerInterval;
    UCHAR day;
    UCHAR month;
    USHORT year;
    UCHAR weekday;
    UCHAR uchMajorVersion; /* 10 = 1.x, 20 = 2.x */
    UCHAR uchMinorVersion; /* 0, 10, 20, 30 */
    UCHAR chRevisionLetter;
    UCHAR sgCurrent;
    UCHAR sgMax;
    UCHAR cHugeShift;
    UCHAR fProtectModeOnly;
    USHORT pidForeground;
    UCHAR fDynamicSched;
    UCHAR csecMaxWait;
    USHORT cmsecMinSlice;
    USHORT cmsecMaxSlice;
    USHORT bootdrv; /* 1 = A */
    UCHAR amecRAS[32];
    UCHAR csgWindowableVioMax;
    UCHAR csgPMMax;
} GINFOSEG;
typedef GINFOSEG* PGINFOSEG;

/* The process's local information segment. */
typedef struct {
    PID pidCurrent;
    PID pidParent;
    USHORT prtyCurrent;
    USHORT tidCurrent;
    USHORT sgCurrent;
    UCHAR rfProcStatus;
    UCHAR dummy1;
    BOOL16 fForeground;
    UCHAR typeProcess;
    UCHAR dummy2;
    SEL selEnvironment;
    USHORT offCmdLine;
    USHORT cbDataSegment;
    USHORT cbStack;
    USHORT cbHeap;
    HMODULE hmod;
    SEL selDS;
} LINFOSEG;
typedef LINFOSEG* PLINFOSEG;

/* Signals (DosSetSigHandler) */
#define SIG_CTRLC 1
#define SIG_BROKENPIPE 2
#define SIG_KILLPROCESS 3
#define SIG_CTRLBREAK 4
#define SIGA_KILL 0
#define SIGA_IGNORE 1
#define SIGA_ACCEPT 2
#define SIGA_ERROR 3
#define SIGA_ACKNOWLEDGE 4
typedef VOID (*PFNSIGHANDLER)(USHORT usSigArg, USHORT usSigNum);

/* DosDevConfig items */
#define DEVINFO_PRINTER 0
#define DEVINFO_RS232 1
#define DEVINFO_FLOPPY 2
#define DEVINFO_COPROCESSOR 3
#define DEVINFO_SUBMODEL 4
#define DEVINFO_MODEL 5
#define DEVINFO_ADAPTER 6 /* one byte: 0 monochrome-compatible, 1 other */

/* DosExit */
#define EXIT_THREAD 0
#define EXIT_PROCESS 1

/* ---- National language support ---------------------------------------- */

typedef struct {
    USHORT country;  /* 0 = the current country */
    USHORT codepage; /* 0 = the current code page */
} COUNTRYCODE;
typedef COUNTRYCODE* PCOUNTRYCODE;

typedef struct {
    USHORT country;
    USHORT codepage;
    USHORT fsDateFmt;
    CHAR szCurrency[5];
    CHAR szThousandsSeparator[2];
    CHAR szDecimal[2];
    CHAR szDateSeparator[2];
    CHAR szTimeSeparator[2];
    UCHAR fsCurrencyFmt;
    UCHAR cDecimalPlace;
    UCHAR fsTimeFmt;
    USHORT abReserved1[2];
    CHAR szDataSeparator[2];
    USHORT abReserved2[5];
} COUNTRYINFO;
typedef COUNTRYINFO* PCOUNTRYINFO;

#pragma pack(pop)

/* ---- File system and disks -------------------------------------------- */

USHORT DosOpen(PCSZ pszFileName, PHFILE phf, PUSHORT pusAction, ULONG ulFileSize,
               USHORT usAttribute, USHORT fsOpenFlags, USHORT fsOpenMode, ULONG ulReserved);
USHORT DosRead(HFILE hf, PVOID pBuf, USHORT cbBuf, PUSHORT pcbBytesRead);
USHORT DosWrite(HFILE hf, const void* pBuf, USHORT cbBuf, PUSHORT pcbBytesWritten);
USHORT DosClose(HFILE hf);
USHORT DosChgFilePtr(HFILE hf, LONG lOffset, USHORT fsMethod, PULONG pulNewOffset);
USHORT DosDelete(PCSZ pszFileName, ULONG ulReserved);
USHORT DosMove(PCSZ pszOldName, PCSZ pszNewName, ULONG ulReserved);
USHORT DosMkDir(PCSZ pszDirName, ULONG ulReserved);
USHORT DosRmDir(PCSZ pszDirName, ULONG ulReserved);
USHORT DosChDir(PCSZ pszDirPath, ULONG ulReserved);
USHORT DosSelectDisk(USHORT usDriveNumber);
USHORT DosQCurDisk(PUSHORT pusDriveNumber, PULONG pulLogicalDrives);
/* The current directory of a drive (0 = current drive), without drive and
 * leading backslash; *pcbPathBuf gets the size needed when it is too small. */
USHORT DosQCurDir(USHORT usDriveNumber, PBYTE pszPathBuf, PUSHORT pcbPathBuf);
USHORT DosQFSInfo(USHORT usDriveNumber, USHORT usInfoLevel, PBYTE pbInfo, USHORT cbInfo);
USHORT DosQFSAttach(PCSZ pszDevName, USHORT usOrdinal, USHORT usInfoLevel, PBYTE pbFSAttBuf,
                    PUSHORT pcbAttBuf, ULONG ulReserved);
USHORT DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, USHORT usAttribute, PFILEFINDBUF pfindbuf,
                    USHORT cbBuf, PUSHORT pcSearch, ULONG ulReserved);
USHORT DosFindNext(HDIR hdir, PFILEFINDBUF pfindbuf, USHORT cbBuf, PUSHORT pcSearch);
USHORT DosFindClose(HDIR hdir);
USHORT DosQFileInfo(HFILE hf, USHORT usInfoLevel, PVOID pInfoBuf, USHORT cbInfoBuf);
USHORT DosSetFileInfo(HFILE hf, USHORT usInfoLevel, PVOID pInfoBuf, USHORT cbInfoBuf);
USHORT DosQPathInfo(PCSZ pszPath, USHORT usInfoLevel, PVOID pInfoBuf, USHORT cbInfoBuf,
                    ULONG ulReserved);
/* The attributes of a file or directory by name (FILE_READONLY ... FILE_ARCHIVED, FILE_DIRECTORY).
 */
USHORT DosQFileMode(PCSZ pszFileName, PUSHORT pusAttribute, ULONG ulReserved);
/* Sets read-only, hidden, system and archive; other bits answer 5, a write-protected disk 19. */
USHORT DosSetFileMode(PCSZ pszFileName, USHORT usAttribute, ULONG ulReserved);
USHORT DosEnumAttribute(USHORT fRefType, PVOID pFileRef, ULONG ulEntry, PVOID pEnumBuf, ULONG cbBuf,
                        PULONG pulCount, ULONG ulInfoLevel, ULONG ulReserved);

/* ---- Environment ------------------------------------------------------ */

/* *ppszResult points into the environment block (read only). */
USHORT DosScanEnv(PCSZ pszVarName, PSZ* ppszResult);
USHORT DosSearchPath(USHORT fsSearch, PCSZ pszPath, PCSZ pszFileName, PBYTE pbResultBuf,
                     USHORT cbResultBuf);
/* The environment block: NAME=VALUE strings, an empty string, then the
 * program's OS/2 path and the command line. */
USHORT DosGetEnv(PSEL pselEnv, PUSHORT pusOffsetCmd);

/* ---- Errors ----------------------------------------------------------- */

USHORT DosErrClass(USHORT usErrCode, PUSHORT pusClass, PUSHORT pfsAction, PUSHORT pusLocus);
USHORT DosError(USHORT fEnable);

/* ---- Process, memory and modules -------------------------------------- */

/* usSize 0 means 65536 bytes. The block is zero-filled. */
USHORT DosAllocSeg(USHORT usSize, PSEL psel, USHORT fsAlloc);
USHORT DosFreeSeg(SEL sel);
USHORT DosReallocSeg(USHORT usNewSize, SEL sel);
USHORT DosGetInfoSeg(PSEL pselGlobal, PSEL pselLocal);
USHORT DosSetMaxFH(USHORT usHandles);
USHORT DosSetSigHandler(PFNSIGHANDLER pfnSigHandler, PFNSIGHANDLER* ppfnPrev, PUSHORT pfAction,
                        USHORT fAction, USHORT usSigNum);
USHORT DosSetCp(USHORT usCodePage, USHORT usReserved);
/* Fills pBuf with the current code page and then the prepared ones. */
USHORT DosGetCp(USHORT cbBuf, PUSHORT pBuf, PUSHORT pcbCodePgLst);
USHORT DosDevConfig(PVOID pDevInfo, USHORT usItem, USHORT usReserved);
USHORT DosGetModHandle(PCSZ pszModName, PHMODULE phMod);
USHORT DosLoadModule(PSZ pszFailName, USHORT cbFailName, PCSZ pszModName, PHMODULE phmod);
USHORT DosGetModName(HMODULE hmod, USHORT cbBuf, PCHAR pchBuf);
USHORT DosFreeModule(HMODULE hmod);
/* An entry of a module this process loaded: by its exported name, or "#N"
 * for ordinal N. A host module exports ordinal N of module NAME as NAME_N.
 * The module's code is loaded at the first of these calls. */
typedef VOID (*PFN)(VOID);
USHORT DosGetProcAddr(HMODULE hmod, PCSZ pszProcName, PFN* ppfnProcAddr);
USHORT DosBeep(USHORT usFrequency, USHORT usDuration);
[[noreturn]] VOID DosExit(USHORT fTerminate, USHORT usExitCode);

/* ---- National language support and messages -------------------------- */

USHORT DosGetCtryInfo(USHORT cbBuf, PCOUNTRYCODE pctryc, PCOUNTRYINFO pctryi, PUSHORT pcbCtryInfo);
/* Text usMsgNum of the message file pszFileName, with %1 ... %9 replaced
 * by the usVCount insertion strings; *pcbMsg gets its length. The text is
 * not NUL-terminated. */
USHORT DosGetMessage(PCHAR* ppchVTable, USHORT usVCount, PCHAR pchBuf, USHORT cbBuf,
                     USHORT usMsgNum, PCSZ pszFileName, PUSHORT pcbMsg);
