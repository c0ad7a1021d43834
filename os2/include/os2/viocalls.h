/*
 * VIOCALLS and KBDCALLS: the full-screen text session's screen and
 * keyboard. The screen is a grid of rows x columns cells, each one
 * character byte (in the current code page) followed by one attribute
 * byte (background * 16 + foreground, high bit = blink).
 *
 * The video and keyboard handles are always 0: a program has one screen.
 */
#pragma once

#include "os2def.h"

#pragma pack(push, 1)

/* VioGetMode: cb must be set by the caller (34 = the whole record). */
typedef struct {
    USHORT cb;
    UCHAR fbType; /* VGMT_* bits */
    UCHAR color;  /* colour bits: 4 = 16 colours, 0 = monochrome */
    USHORT col;
    USHORT row;
    USHORT hres;
    USHORT vres;
    UCHAR fmt_ID;
    UCHAR attrib;
    ULONG buf_addr;
    ULONG buf_length;
    ULONG full_length;
    ULONG partial_length;
    ULONG ext_data_addr;
} VIOMODEINFO;
typedef VIOMODEINFO* PVIOMODEINFO;

#define VGMT_OTHER 0x01 /* not the monochrome adapter's mode */
#define VGMT_GRAPHICS 0x02
#define VGMT_DISABLEBURST 0x04 /* colour burst off: shades of grey */

/* VioGetConfig */
typedef struct {
    USHORT cb;
    USHORT adapter; /* DISPLAY_* */
    USHORT display;
    ULONG cbMemory;
    USHORT Configuration;
    USHORT VDHVersion;
    USHORT Flags;
    ULONG HWBufferSize;
    ULONG FullSaveSize;
    ULONG PartSaveSize;
    USHORT EMAdaptersOFF;
    USHORT EMDisplaysOFF;
} VIOCONFIGINFO;
typedef VIOCONFIGINFO* PVIOCONFIGINFO;

#define VIO_CONFIG_CURRENT 0
#define VIO_CONFIG_PRIMARY 1
#define VIO_CONFIG_SECONDARY 2
#define DISPLAY_MONOCHROME 0
#define DISPLAY_CGA 1
#define DISPLAY_EGA 2
#define DISPLAY_VGA 3
#define DISPLAY_8514A 7

/* Cursor shape; attr 0xFFFF (-1) hides the cursor. */
typedef struct {
    USHORT yStart;
    USHORT cEnd;
    USHORT cx;
    USHORT attr;
} VIOCURSORINFO;
typedef VIOCURSORINFO* PVIOCURSORINFO;

/* KbdCharIn */
typedef struct {
    UCHAR chChar; /* 0 or 0xE0 for function and grey keys */
    UCHAR chScan;
    UCHAR fbStatus;
    UCHAR bNlsShift;
    USHORT fsState;
    ULONG time;
} KBDKEYINFO;
typedef KBDKEYINFO* PKBDKEYINFO;

#define IO_WAIT 0
#define IO_NOWAIT 1

#pragma pack(pop)

USHORT VioGetMode(PVIOMODEINFO pvioModeInfo, HVIO hvio);
USHORT VioGetConfig(USHORT usConfigId, PVIOCONFIGINFO pvioin, HVIO hvio);
USHORT VioGetCurType(PVIOCURSORINFO pvioCursorInfo, HVIO hvio);
USHORT VioSetCurType(PVIOCURSORINFO pvioCursorInfo, HVIO hvio);
USHORT VioGetCurPos(PUSHORT pusRow, PUSHORT pusColumn, HVIO hvio);
USHORT VioSetCurPos(USHORT usRow, USHORT usColumn, HVIO hvio);
/* Reads *pcb bytes (2 per cell) from the screen; *pcb is cut at the end of the screen. */
USHORT VioReadCellStr(PCH pchCellStr, PUSHORT pcb, USHORT usRow, USHORT usColumn, HVIO hvio);
USHORT VioReadCharStr(PCH pchCharStr, PUSHORT pcb, USHORT usRow, USHORT usColumn, HVIO hvio);
/* Writes run on to the next row and stop at the end of the screen. */
USHORT VioWrtCellStr(const char* pchCellStr, USHORT cb, USHORT usRow, USHORT usColumn, HVIO hvio);
USHORT VioWrtCharStrAtt(const char* pchCharStr, USHORT cb, USHORT usRow, USHORT usColumn,
                        const BYTE* pAttr, HVIO hvio);
USHORT VioWrtNCell(const BYTE* pCell, USHORT usTimes, USHORT usRow, USHORT usColumn, HVIO hvio);
USHORT VioWrtNAttr(const BYTE* pAttr, USHORT usTimes, USHORT usRow, USHORT usColumn, HVIO hvio);

USHORT KbdCharIn(PKBDKEYINFO pkbci, USHORT fWait, HKBD hkbd);
USHORT KbdFlushBuffer(HKBD hkbd);
