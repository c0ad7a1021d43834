/*
 * Basic types of the OS/2 layer: the fixed-width integers, handles and
 * pointer types that OS/2 programs use, and the return codes the layer
 * gives. Every call of the layer returns a 16-bit code, 0 meaning success.
 *
 * The sizes are those of the 16-bit system: USHORT is 16 bits, ULONG and
 * LONG are 32 bits whatever the host's long is. Structures that programs
 * read byte for byte are packed (see the headers of each area).
 */
#pragma once

#include <cstdint>

typedef unsigned char UCHAR;
typedef unsigned char BYTE;
typedef char CHAR;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef USHORT BOOL16;
typedef void VOID;

typedef CHAR* PSZ;
typedef const CHAR* PCSZ;
typedef CHAR* PCH;
typedef CHAR* PCHAR;
typedef BYTE* PBYTE;
typedef UCHAR* PUCHAR;
typedef USHORT* PUSHORT;
typedef SHORT* PSHORT;
typedef ULONG* PULONG;
typedef LONG* PLONG;
typedef void* PVOID;

typedef USHORT HFILE;   /* file handle */
typedef USHORT HDIR;    /* directory search handle */
typedef USHORT HMODULE; /* module handle */
typedef USHORT SEL;     /* segment selector: see MAKEP */
typedef USHORT HVIO;    /* video handle: always 0 (the session's screen) */
typedef USHORT HKBD;    /* keyboard handle: always 0 */
typedef USHORT HQUEUE;  /* queue handle */
typedef ULONG HSEM;     /* semaphore handle */
typedef USHORT PID;
typedef HFILE* PHFILE;
typedef HDIR* PHDIR;
typedef HMODULE* PHMODULE;
typedef SEL* PSEL;
typedef HQUEUE* PHQUEUE;

/*
 * A selector names a segment the layer allocated (DosAllocSeg,
 * DosGetInfoSeg, DosGetEnv). MAKEP turns selector and offset into a host
 * pointer; a selector the layer does not know gives a null pointer.
 */
void* os2_selector_address(SEL sel);
#define MAKEP(sel, off) ((void*)((char*)os2_selector_address(sel) + (off)))
/* The selector of the segment an address lies in; 0 for an address in none. */
SEL os2_address_selector(const void* p);
#define SELECTOROF(p) os2_address_selector(p)

#define NO_ERROR 0

/* Return codes the layer gives, with OS/2's numbers. */
#define ERROR_INVALID_FUNCTION 1
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_ACCESS 12
#define ERROR_INVALID_DATA 13
#define ERROR_INVALID_DRIVE 15
#define ERROR_CURRENT_DIRECTORY 16
#define ERROR_NOT_SAME_DEVICE 17
#define ERROR_NO_MORE_FILES 18
#define ERROR_WRITE_PROTECT 19
#define ERROR_NOT_READY 21
#define ERROR_CRC 23
#define ERROR_BAD_LENGTH 24
#define ERROR_SEEK 25
#define ERROR_NOT_DOS_DISK 26
#define ERROR_SECTOR_NOT_FOUND 27
#define ERROR_WRITE_FAULT 29
#define ERROR_READ_FAULT 30
#define ERROR_GEN_FAILURE 31
#define ERROR_SHARING_VIOLATION 32
#define ERROR_LOCK_VIOLATION 33
#define ERROR_WRONG_DISK 34
#define ERROR_SHARING_BUFFER_EXCEEDED 36
#define ERROR_HANDLE_EOF 38
#define ERROR_NOT_SUPPORTED 50
#define ERROR_NETWORK_ACCESS_DENIED 65
#define ERROR_FILE_EXISTS 80
#define ERROR_CANNOT_MAKE 82
#define ERROR_INVALID_PARAMETER 87
#define ERROR_INTERRUPT 95
#define ERROR_DRIVE_LOCKED 108
#define ERROR_BROKEN_PIPE 109
#define ERROR_OPEN_FAILED 110
#define ERROR_BUFFER_OVERFLOW 111
#define ERROR_DISK_FULL 112
#define ERROR_NO_MORE_SEARCH_HANDLES 113
#define ERROR_INVALID_CATEGORY 117
#define ERROR_INVALID_NAME 123
#define ERROR_INVALID_LEVEL 124
#define ERROR_NO_VOLUME_LABEL 125
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_PROC_NOT_FOUND 127
#define ERROR_DIRECT_ACCESS_HANDLE 130
#define ERROR_NEGATIVE_SEEK 131
#define ERROR_SEEK_ON_DEVICE 132
#define ERROR_BUSY_DRIVE 142
#define ERROR_UNCERTAIN_MEDIA 163
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_META_EXPANSION_TOO_LONG 208
#define ERROR_ENVVAR_NOT_FOUND 203
#define ERROR_INVALID_SIGNAL_NUMBER 209
#define ERROR_BAD_PATHNAME 161
#define ERROR_INVALID_EA_NAME 254
#define ERROR_EA_LIST_INCONSISTENT 255
#define ERROR_EAS_DIDNT_FIT 275
#define ERROR_EA_FILE_CORRUPT 276
#define ERROR_EA_TABLE_FULL 277
#define ERROR_INVALID_EA_HANDLE 278
#define ERROR_EAS_NOT_SUPPORTED 282
#define ERROR_MR_MID_NOT_FOUND 317
#define ERROR_MR_UN_ACC_MSGF 318
#define ERROR_MR_INV_MSGF_FORMAT 319
#define ERROR_MR_INV_IVCOUNT 320
#define ERROR_MR_UN_PERFORM 321
#define ERROR_VIO_INVALID_PARMS 421
#define ERROR_VIO_MODE 355
#define ERROR_VIO_ROW 358
#define ERROR_VIO_COL 359
#define ERROR_INVALID_FREQUENCY 395
#define ERROR_MR_MSG_TOO_LONG 316
#define ERROR_QUE_NAME_NOT_EXIST 343
#define ERROR_QUE_INVALID_NAME 335
#define ERROR_QUE_ELEMENT_NOT_EXIST 333
#define ERROR_BAD_EXE_FORMAT 193
#define ERROR_QUE_DUPLICATE 332
#define ERROR_QUE_INVALID_HANDLE 337
#define ERROR_QUE_EMPTY 342
#define ERROR_SMG_START_IN_BACKGROUND 457
#define ERROR_NLS_NO_COUNTRY_FILE 396
#define ERROR_NLS_TABLE_TRUNCATED 399
#define ERROR_INVALID_CODE_PAGE 470
#define ERROR_CPLIST_TOO_SMALL 473
