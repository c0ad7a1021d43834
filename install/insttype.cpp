/*
 * Install types: code groups, the start-up classification of the
 * directory Install runs from, and the texts chosen by code (product
 * names and introduction screens).
 */
#include "insttype.h"
#include "drive_path.h"

#include <cstring>

#include "report.h"
#include "screen/boxes.h"
#include "screen/catalogue.h"
#include "screen/takeover.h"
#include "state.h"

const char INSTTYPE_ERROR_TEXT[] = "ERROR!!!!!";

namespace {

/* Found, not found, or an error code from the search for one file. */
enum FindResult { FIND_FOUND, FIND_MISSING, FIND_FAILED };

/* True when code is one of the n codes in set. */
bool code_in(USHORT code, const USHORT* set, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (set[i] == code)
            return true;
    return false;
}

/* Looks for one normal file named name in the current directory; shows the error box on failure. */
FindResult insttype_find(const char* name) {
    FILEFINDBUF found;
    HDIR dir = HDIR_CREATE;
    USHORT count = 1;
    USHORT rc = DosFindFirst(name, &dir, FILE_NORMAL, &found, sizeof found, &count, 0);
    if (rc == NO_ERROR) {
        DosFindClose(dir);
        return count > 0 ? FIND_FOUND : FIND_MISSING;
    }
    if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_NO_MORE_FILES)
        return FIND_MISSING;
    take_screen();
    error_box(rc);
    return FIND_FAILED;
}

/* Builds name + extension from two INSINT texts into cb.Buf[0] and looks for it. */
FindResult insttype_find_insint(USHORT name, USHORT extension) {
    if (extension == 0)
        format_text(cb.Buf[0], BUF_SIZE, "%s", insint(name));
    else
        format_text(cb.Buf[0], BUF_SIZE, "%s%s", insint(name), insint(extension));
    return insttype_find(cb.Buf[0]);
}

/* Total bytes of the drive numbered drive (1 = A); a failed query is reported and made again. */
unsigned long long insttype_capacity(USHORT drive) {
    FSALLOCATE fsa;
    USHORT rc;
    while ((rc = DosQFSInfo(drive, FSIL_ALLOC, (PBYTE)&fsa, sizeof fsa)) != NO_ERROR) {
        take_screen();
        format_text(cb.Buf[0], BUF_SIZE, instext(TX_NAME_DISK_LETTER), drive_letter(drive));
        report_error(rc, cb.Buf[0], REPORT_ASK);
    }
    return (unsigned long long)fsa.cbSector * fsa.cSectorUnit * fsa.cUnit;
}

} // namespace

/* Node codes: 4, 6, 8, 9, 10, 12, 13, 14. */
bool is_node_code(USHORT code) {
    static const USHORT set[] = {INST_GRAPHICS_NODE,    INST_GRAPHICS_NODE_BESIDE_SHEET,
                                 INST_SHEET_NODE,       INST_SHEET_NODE_BESIDE_GRAPHICS,
                                 INST_BOTH_NODE,        INST_UNASSIGNED_12,
                                 INST_SHEET_NODE_FIRST, INST_BOTH_NODE_FIRST};
    return code_in(code, set, sizeof set / sizeof set[0]);
}

/* Node codes that never see the country-driver screen: 4, 6, 8, 9, 10. */
bool is_final_node_code(USHORT code) {
    static const USHORT set[] = {INST_GRAPHICS_NODE, INST_GRAPHICS_NODE_BESIDE_SHEET,
                                 INST_SHEET_NODE, INST_SHEET_NODE_BESIDE_GRAPHICS, INST_BOTH_NODE};
    return code_in(code, set, sizeof set / sizeof set[0]);
}

/* Server codes: 3, 5, 16. */
bool is_server_code(USHORT code) {
    static const USHORT set[] = {INST_SHEET_SERVER, INST_GRAPHICS_SERVER_BESIDE_SHEET,
                                 INST_GRAPHICS_SERVER};
    return code_in(code, set, sizeof set / sizeof set[0]);
}

/* Codes of the graphics product: 2, 4, 5, 6, 15, 16, 19. */
bool is_graphics_code(USHORT code) {
    static const USHORT set[] = {
        INST_GRAPHICS_BESIDE_SHEET,      INST_GRAPHICS_NODE, INST_GRAPHICS_SERVER_BESIDE_SHEET,
        INST_GRAPHICS_NODE_BESIDE_SHEET, INST_GRAPHICS,      INST_GRAPHICS_SERVER,
        INST_GRAPHICS_DISKETTE};
    return code_in(code, set, sizeof set / sizeof set[0]);
}

/* Codes of both products: 10, 14. */
bool is_both_code(USHORT code) {
    return code == INST_BOTH_NODE || code == INST_BOTH_NODE_FIRST;
}

/* True for the total capacity of one of the four diskette formats. */
bool capacity_is_diskette(unsigned long long bytes) {
    for (unsigned long long capacity : DISKETTE_CAPACITIES)
        if (bytes == capacity)
            return true;
    return false;
}

/* Sets cb.GraphicsOnSource and the first cb.InstallType from the start directory's files. */
void classify_start() {
    USHORT drive = 0;
    ULONG map = 0;
    USHORT rc;
    while ((rc = DosQCurDisk(&drive, &map)) != NO_ERROR) {
        take_screen();
        format_text(cb.Buf[0], BUF_SIZE, "%s", instext(TX_NAME_CURRENT_DRIVE));
        report_error(rc, cb.Buf[0], REPORT_ASK);
    }
    bool diskette = capacity_is_diskette(insttype_capacity(drive));

    /* The graphics program's launcher marks the graphics product's set. */
    FindResult r = insttype_find_insint(IN_VTL, IN_EXE);
    if (r == FIND_FAILED)
        return;
    cb.GraphicsOnSource = r == FIND_FOUND ? 1 : 0;

    /* The compressed main program marks a distribution set. */
    r = insttype_find_insint(cb.GraphicsOnSource ? IN_VTL_COMPRESSED : IN_KRYX_COMPRESSED, 0);
    if (r == FIND_FAILED)
        return;
    bool distribution = r == FIND_FOUND;

    if (!diskette && !distribution) {
        /* A server directory with installed programs: a node installation. */
        r = insttype_find_insint(IN_KRYX, IN_EXE);
        if (r == FIND_FAILED)
            return;
        if (r == FIND_FOUND)
            cb.InstallType = cb.GraphicsOnSource ? INST_BOTH_NODE_FIRST : INST_SHEET_NODE_FIRST;
        else
            cb.InstallType = INST_GRAPHICS_NODE;
    } else if (diskette) {
        cb.InstallType = cb.GraphicsOnSource ? INST_GRAPHICS_DISKETTE : INST_SHEET_DISKETTE;
    }
}

/* The full name ("~f") and short name ("~t") of the product of the current code. */
void product_names(const char** full_name, const char** short_name) {
    USHORT code = cb.InstallType;
    if (code < INST_SHEET || code > INST_GRAPHICS_DISKETTE || code == INST_UNASSIGNED_12 ||
        code == INST_UNASSIGNED_17) {
        *full_name = INSTTYPE_ERROR_TEXT;
        *short_name = INSTTYPE_ERROR_TEXT;
    } else if (is_graphics_code(code)) {
        *full_name = instext(TX_FULL_NAME_GRAPHICS);
        *short_name = instext(TX_SHORT_NAME_GRAPHICS);
    } else if (is_both_code(code)) {
        *full_name = instext(TX_FULL_NAME_BOTH);
        *short_name = instext(TX_SHORT_NAME_BOTH);
    } else {
        *full_name = instext(TX_FULL_NAME_SHEET);
        *short_name = instext(TX_SHORT_NAME_SHEET);
    }
}

/* The introduction texts for code (1, 3, 4, 13, 14, 15, 16). */
IntroTexts intro_texts(USHORT code) {
    /* code, heading 1, heading 2 (INSTEXT), help (INSHELP), body (INSTEXT) */
    static const USHORT table[][5] = {
        {INST_SHEET, TX_SHEET_RELEASE_STANDARD, TX_INSTALL_PROGRAM, HL_INTRO_SHEET, TX_INTRO_SHEET},
        {INST_SHEET_SERVER, TX_SHEET_RELEASE, TX_SERVER_INSTALL_PROGRAM, HL_INTRO_SHEET_SERVER,
         TX_INTRO_SHEET_SERVER},
        {INST_GRAPHICS_NODE, TX_GRAPHICS_RELEASE, TX_NODE_INSTALL_PROGRAM, HL_INTRO_GRAPHICS_NODE,
         TX_INTRO_GRAPHICS_NODE},
        {INST_SHEET_NODE_FIRST, TX_SHEET_RELEASE, TX_NODE_INSTALL_PROGRAM, HL_INTRO_SHEET_NODE,
         TX_INTRO_SHEET_NODE},
        {INST_BOTH_NODE_FIRST, TX_BOTH_RELEASE, TX_NODE_INSTALL_PROGRAM, HL_INTRO_BOTH_NODE,
         TX_INTRO_BOTH_NODE},
        {INST_GRAPHICS, TX_GRAPHICS_RELEASE, TX_INSTALL_PROGRAM, HL_INTRO_GRAPHICS,
         TX_INTRO_GRAPHICS},
        {INST_GRAPHICS_SERVER, TX_GRAPHICS_RELEASE, TX_SERVER_INSTALL_PROGRAM,
         HL_INTRO_GRAPHICS_SERVER, TX_INTRO_GRAPHICS_SERVER},
    };
    for (const auto& row : table)
        if (row[0] == code)
            return {instext(row[1]), instext(row[2]), inshelp(row[3]), instext(row[4])};
    return {INSTTYPE_ERROR_TEXT, INSTTYPE_ERROR_TEXT, INSTTYPE_ERROR_TEXT, INSTTYPE_ERROR_TEXT};
}
