/*
 * The install state: the one global record `cb` that every screen and step
 * of an installation run reads and writes instead of passing arguments.
 * It is zero-filled at start and lives until the process ends.
 *
 * Integers are 16-bit unless noted; text fields are NUL-terminated code
 * page 850 strings in buffers of the stated size; pointers refer to blocks
 * from `allocate` (memory.h). Drive strings are "X:"; directory strings
 * carry neither the drive nor a leading backslash ("" is the root).
 *
 * Fields used by one step only are declared by that step beside the others
 * at the end, grouped by the step that owns them.
 */
#pragma once

#include "os2.h"

/* Navigation codes returned by screens and by wait_key. */
enum : USHORT {
    F1 = 1,    /* help (handled inside the screen) */
    ENTER = 2, /* continue */
    ESC = 3,   /* back */
    F3 = 4,    /* quit (handled inside the screen through the quit question) */
};

/* Bits of cb.Options */
enum : USHORT {
    OPT_MONO = 0x0001,      /* the word MONO was on the command line */
    OPT_KEEPDIRS = 0x0004,  /* keep the work directories of the settings file found */
    OPT_NOSYSHELP = 0x0008, /* the system help message file was not found */
};

/* Capacities */
enum {
    INSTEXT_COUNT = 244, /* numbers 0..243 are loaded; the table has room for 245 */
    INSHELP_COUNT = 46,
    INSERROR_COUNT = 74,
    INSINT_COUNT = 185,
    BUF_COUNT = 5,
    BUF_SIZE = 1000,
    ATTR_COUNT = 18,
    ENV_MAX = 50,
    PACKED_MAX = 512,
    DISK_SLOTS = 20,     /* disks of one set */
    DISK_SLOT_SIZE = 40, /* one disk label or name with its NUL */

    DRIVE_COUNT = 26, /* drives A: to Z:, numbered 1 to 26 */
};

/* One item of the settings file: a type, a length and that many bytes. */
struct SettingsItem {
    USHORT Type;
    USHORT Length;
    BYTE* Data;
};

/* One environment entry of the settings file: name = value. */
struct EnvEntry {
    char* Name;
    char* Value;
};

struct SettingsTable {
    USHORT Count;
    USHORT WriteAll; /* 1: items of types 31 and 32 are written back too */
    SettingsItem* Items;
    BYTE Item18[4];
    USHORT EnvCount;
    EnvEntry* Envs; /* room for ENV_MAX entries; replaced by a larger array when needed */
    char NameBuf[PACKED_MAX + 1]; /* PACKED_MAX bytes of strings and the list's final NUL */
    char ValueBuf[PACKED_MAX + 1];
    USHORT NameLen;
    USHORT ValueLen;
    FILESTATUS Status; /* dates, times, size, attributes of the file when it was read */
    USHORT EnvParsed;  /* 1: Envs holds the file's items 21 and 22, written back packed */
};

/* One country driver of the program directory (country driver selection). */
struct DriverEntry {
    char* FileName;    /* heap copy of the .BDL file name */
    char* Description; /* heap copy, at most DRIVER_DESC_SHOWN characters */
    USHORT Country;    /* the driver's country code */
};

enum {
    DRIVER_MAX = 49,        /* drivers listed at most */
    DRIVER_DESC_SHOWN = 62, /* characters of a description kept for the list */
    DRIVER_DESC_SIZE = 100, /* buffer a description is read into */
};

/*
 * A table of text lines without their line ends. The texts are packed into
 * pages of PAGE_BYTES; Length keeps each line's length, so a line may hold
 * any byte (a NUL too) and is written back exactly as read.
 */
struct LineTable {
    char** Text;
    USHORT* Length;
    USHORT Count;
    char** Pages;
    USHORT PageCount;
    USHORT PageUsed; /* bytes used in the last page */
};

/* One country of the COUNTRY catalogue. */
struct CountryEntry {
    USHORT Country;
    USHORT CodePage;
    char* KeyboardLayout; /* two letters or "" */
};

/* Capacities of the template transfer's fields */
enum {
    INSTALLED_TEMPLATE_MAX = 100, /* template files noted by the transfer */
    INSTALLED_NAME_SIZE = 13,     /* an 8.3 name and its NUL */
};

struct InstallState {
    /* Run and product */
    USHORT InstallType;
    USHORT Options;
    USHORT GraphicsOnSource;

    /* Source: where Install runs from */
    USHORT SourceDriveNum;
    char SourceDrive[3];
    char SourceDir[255];
    char SourcePath[300];
    USHORT SourceIsDiskette;

    /* Target: the program directory */
    USHORT TargetDriveNum;
    char TargetDrive[3];
    char ProgramDir[255];
    char ChdirPath[302];

    /* Existing installation found at start */
    USHORT ExistingDriveNum;
    char ExistingDrive[3];
    char ExistingDir[255];

    /* System information */
    GINFOSEG* GlobalInfo;
    LINFOSEG* LocalInfo;
    char SysMsgPath[300];
    char SysHelpPath[300];

    /* Screen, set once at start */
    VIOMODEINFO ModeInfo;
    USHORT TextWidth;
    USHORT HeadingRow;
    USHORT BodyRow;
    VIOCURSORINFO CursorShape;
    VIOCURSORINFO HiddenCursor;
    USHORT SavedRow;
    USHORT SavedCol;
    BYTE* SavedScreen; /* SavedRows x SavedCols cells (character, attribute), row by row */
    USHORT SavedRows;
    USHORT SavedCols;
    BYTE ColourDisplay;
    BYTE Attr[ATTR_COUNT];

    /* Message tables: entry n is text n of the catalogue */
    char* InsText[INSTEXT_COUNT + 1];
    char* InsHelp[INSHELP_COUNT];
    char* InsError[INSERROR_COUNT];
    char* InsInt[INSINT_COUNT];
    char* InsWait[1];

    /* Scratch buffers, BUF_SIZE bytes each; Buf[0] names the object of an error report */
    char* Buf[BUF_COUNT];

    /* Settings file */
    SettingsTable Table;
    USHORT PrevEnvCount;
    EnvEntry* PrevEnvs; /* room for ENV_MAX entries */

    /* Open-file slots of the copy steps */
    HFILE CopySrcHandle;
    char CopySrcName[300];
    USHORT CopySrcOpen;
    HFILE CopyDstHandle;
    char CopyDstName[300];
    USHORT CopyDstOpen;

    /* ---- Fields owned by single steps ---------------------------------- */

    /* Country driver selection (config/country.cpp): the list lives during the step */
    USHORT DriverCount;
    DriverEntry* DriverList; /* room for DRIVER_MAX entries */
    char** DriverItems;      /* the descriptions in list order, for the pick list */

    /* CONFIG.SYS update (config/configsys.cpp) */
    char ConfigPath[128];       /* boot drive's CONFIG.SYS; "" when there is no OS/2 one */
    LineTable ConfigLines;      /* its lines, then the new text; freed at the step's end */
    CountryEntry* CountryTable; /* the COUNTRY catalogue's entries */
    USHORT CountryCount;
    USHORT CountryIndex; /* the system's country; 0 when it is not in the table */
    char AdapterName[4]; /* display adapter named in DEVINFO=SCR */

    /* Keyboard speed (config/speed.cpp) */
    char StartupPath[CCHMAXPATH]; /* the boot drive's STARTUP.CMD */
    LineTable StartupLines;       /* its lines while the step runs */
    USHORT StartupIsRexx;         /* 1: its first line starts with a REXX comment */
    char StartupBackup[16];       /* the name the previous file now carries */

    /* File copy: 1 while the file being copied carries its extended attributes */
    USHORT CopyEas;

    /* Transfer loop: the disk set of the start drive's format, labels and names */
    USHORT DiskCount;
    char DiskLabels[DISK_SLOTS][DISK_SLOT_SIZE];
    char DiskNames[DISK_SLOTS][DISK_SLOT_SIZE];

    /* Template transfer: the template files the transfer put into the program directory */
    USHORT InstalledTemplateCount;
    char InstalledTemplates[INSTALLED_TEMPLATE_MAX][INSTALLED_NAME_SIZE];
};

extern InstallState cb;

/* An installed copy was found on a local drive at start. */
extern USHORT ExistingFound;
/* Bit 1: a settings file read holds the spreadsheet's entry; bit 2: the graphics entry. */
extern USHORT ExistingProducts;

/* Bits of ExistingProducts */
enum : USHORT {
    EXISTING_SHEET = 0x0001,    /* an application entry tagged "KRYX" */
    EXISTING_GRAPHICS = 0x0002, /* an application entry tagged "ZLKN" */
};
