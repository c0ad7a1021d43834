/*
 * Install types: the 16-bit code in cb.InstallType that names the product
 * (the spreadsheet, the graphics program or both) and the kind of
 * installation (standard, server, node), the groups of codes that steps
 * test, the first code derived from the directory Install was started
 * from, and the product names and introduction texts chosen by code.
 *
 * Codes: 0 distribution set on a hard disk, 1 spreadsheet standard,
 * 2 graphics standard beside the spreadsheet, 3 spreadsheet server,
 * 4 graphics node, 5 graphics server beside the spreadsheet, 6 graphics
 * node beside the spreadsheet, 7 spreadsheet standard beside the
 * graphics program, 8 spreadsheet node, 9 spreadsheet node beside the
 * graphics program, 10 node of both, 13 spreadsheet node (first
 * classification), 14 node of both (first classification), 15 graphics
 * standard, 16 graphics server, 18 spreadsheet diskette, 19 graphics
 * diskette. 11, 12 and 17 are never assigned.
 */
#pragma once

#include "os2.h"

/* The install type codes; 11, 12 and 17 are never assigned. */
enum : USHORT {
    INST_SET_ON_HARD_DISK = 0,      /* a distribution set found on a hard disk */
    INST_SHEET = 1,                 /* spreadsheet, standard */
    INST_GRAPHICS_BESIDE_SHEET = 2, /* graphics, standard, spreadsheet already there */
    INST_SHEET_SERVER = 3,          /* spreadsheet, server */
    INST_GRAPHICS_NODE = 4,         /* graphics, node */
    INST_GRAPHICS_SERVER_BESIDE_SHEET = 5,
    INST_GRAPHICS_NODE_BESIDE_SHEET = 6,
    INST_SHEET_BESIDE_GRAPHICS = 7, /* spreadsheet, standard, graphics already there */
    INST_SHEET_NODE = 8,
    INST_SHEET_NODE_BESIDE_GRAPHICS = 9,
    INST_BOTH_NODE = 10,
    INST_UNASSIGNED_12 = 12,    /* never assigned; the node group includes it */
    INST_SHEET_NODE_FIRST = 13, /* node of a spreadsheet-only server, before the drive screen */
    INST_BOTH_NODE_FIRST = 14,  /* node of a server with both, before the product screen */
    INST_GRAPHICS = 15,         /* graphics, standard */
    INST_GRAPHICS_SERVER = 16,
    INST_UNASSIGNED_17 = 17,     /* never assigned; no product names */
    INST_SHEET_DISKETTE = 18,    /* spreadsheet diskette, edition not chosen */
    INST_GRAPHICS_DISKETTE = 19, /* graphics diskette, edition not chosen */
};

/* Node codes: 4, 6, 8, 9, 10, 12, 13, 14. */
bool is_node_code(USHORT code);
/* Node codes that never see the country-driver screen: 4, 6, 8, 9, 10. */
bool is_final_node_code(USHORT code);
/* Server codes: 3, 5, 16. */
bool is_server_code(USHORT code);
/* Codes of the graphics product: 2, 4, 5, 6, 15, 16, 19. */
bool is_graphics_code(USHORT code);
/* Codes of both products: 10, 14. */
bool is_both_code(USHORT code);

/* Total bytes of the four diskette formats: 360 KB, 1.2 MB, 720 KB, 1.44 MB. */
inline constexpr unsigned long long DISKETTE_CAPACITIES[] = {362496, 1213952, 730112, 1457664};

/* True for the total capacity of one of the four diskette formats. */
bool capacity_is_diskette(unsigned long long bytes);

/*
 * Sets cb.GraphicsOnSource and the first cb.InstallType from the files in
 * the current directory of the current drive: 18 or 19 on a diskette,
 * 13, 14 or 4 in a server directory with installed programs, 0 for a
 * distribution set on a hard disk.
 */
void classify_start();

/* The full name ("~f") and short name ("~t") of the product of the current code. */
void product_names(const char** full_name, const char** short_name);

/* The texts of an introduction screen; each is "ERROR!!!!!" for a code without them. */
struct IntroTexts {
    const char* Heading1;
    const char* Heading2;
    const char* Help;
    const char* Body;
};

/* The introduction texts for code (1, 3, 4, 13, 14, 15, 16). */
IntroTexts intro_texts(USHORT code);

/* The text shown for a code that has no text of its own. */
extern const char INSTTYPE_ERROR_TEXT[];
