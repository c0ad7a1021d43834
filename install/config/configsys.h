/*
 * The CONFIG.SYS update: the seven statements the products need, judged
 * line by line, shown to the user, and written either into a new
 * CONFIG.SYS (the old one kept as CONFIG.000 ...) or into CONFIG.VRL.
 */
#pragma once

#include <cstddef>

#include "os2.h"
#include "state.h"

/* The statements, in the order they are judged; also their line-index slots. */
enum : USHORT {
    ST_LIBPATH = 0,
    ST_IOPL = 1,
    ST_THREADS = 2,
    ST_CODEPAGE = 3,
    ST_KBD = 4,
    ST_SCR = 5,
    ST_PERSONAL = 6,
    STATEMENT_COUNT = 7,
};

/* Kind codes of check_statement */
enum : USHORT {
    KIND_LIBPATH = 1,
    KIND_IOPL = 2,
    KIND_THREADS = 4,
    KIND_KBD = 8,
    KIND_SCR = 16,
    KIND_CODEPAGE = 32,
    KIND_PERSONAL = 4096,
};

/* Bits of the statement flags: each statement ends with one of its two set. */
enum : USHORT {
    LIBPATH_NEEDED = 0x0001,
    IOPL_OK = 0x0002,
    THREADS_OK = 0x0004,
    KBD_NEEDED = 0x0008,
    SCR_NEEDED = 0x0010,
    CODEPAGE_OK = 0x0020,
    LIBPATH_OK = 0x0040,
    IOPL_NEEDED = 0x0080,
    THREADS_NEEDED = 0x0100,
    CODEPAGE_NEEDED = 0x0200,
    SCR_OK = 0x0400,
    KBD_OK = 0x0800,
    PERSONAL_OK = 0x1000,
    PERSONAL_NEEDED = 0x2000,
    ALL_OK_STANDARD = 0x0C66,
    ALL_OK_NODE = 0x1C66,
    ALL_NEEDED_STANDARD = 0x0399,
    ALL_NEEDED_NODE = 0x2399,
};

/* The texts the statements are judged against, made once per run of the step. */
struct ConfigTexts {
    char ProgramDir[CCHMAXPATH];  /* LIBPATH entry: "C:\KRYX", "C:\" for a root */
    char PersonalDir[CCHMAXPATH]; /* SET value of a node installation: "C:\KRYX", "C:" */
    char KbdPath[CCHMAXPATH];     /* KEYBOARD.DCP found on the boot drive, or its usual place */
    char ScrPath[CCHMAXPATH];     /* VIOTBL.DCP likewise */
};

/*
 * Reads the country table from the COUNTRY catalogue, finds the system's
 * country in it and names the display adapter (cb.CountryTable,
 * cb.CountryIndex, cb.AdapterName); the configuration stage calls it
 * before config_screen. Without the catalogue the table holds country 1.
 */
void read_country_and_adapter();

/* The current country's entry (country 1 when there is no table). */
const CountryEntry* current_country();

/* The CONFIG.SYS step of the configuration stage; returns ENTER. */
USHORT config_screen();

/* Fills the directory texts and the two table paths (searching the boot drive). */
void config_texts(ConfigTexts* texts);

/*
 * Builds the boot drive's CONFIG.SYS name into path and checks it: 0 when
 * it exists and holds "protshell" anywhere (an OS/2 file), 1 when it
 * cannot be opened, 2 when it has no PROTSHELL statement (path emptied).
 */
USHORT find_config_file(char* path, size_t size);

/*
 * Judges one statement: the first line that is the statement and matches
 * sets *index and may set bits in *flags; returns 0. Returns 1 when no
 * line matches (*index = -1) or the LIBPATH line lacks the directory.
 */
USHORT check_statement(const char* keyword, const LineTable* table, SHORT* index, USHORT* flags,
                       USHORT kind, const ConfigTexts* texts);

/* Judges every statement (the personal directory only for node types); *flags starts at 0. */
USHORT check_statements(const LineTable* table, SHORT* indexes, USHORT* flags,
                        const ConfigTexts* texts);

/*
 * The LIBPATH line with directory added: after the first ".;" when there
 * is one, otherwise first. Blanks around "=" and at the ends of entries
 * are dropped; *out is a new block. Returns 0 or an allocation code.
 */
USHORT merge_libpath(const char* line, const char* directory, char** out);

/* One file looked for by search_drive: its name, where its path goes, and whether it was found. */
struct DriveSearch {
    const char* Name;
    char* Out;
    size_t Size;
    bool Found;
};

/*
 * Looks for each file name in directory and below it (depth first) in one
 * walk: each one found gets the first directory of that order holding it,
 * its full path in Out and Found set. Returns how many are found.
 */
USHORT search_drive(DriveSearch* names, size_t count, const char* directory);

/* Writes the line table to the boot drive's CONFIG.VRL; 0 or 1. The name is left in cb.Buf[0]. */
USHORT write_alternative_config();

/*
 * Replaces CONFIG.SYS by the line table (sysfile.h); 0 with the backup's
 * name in cb.Buf[0], or 1 when CONFIG.SYS was left as it was.
 */
USHORT replace_config_file();
