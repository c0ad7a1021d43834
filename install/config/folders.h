/*
 * The Workplace Shell folder: the question whether to add the program
 * title to a folder, the list of program groups with "CREATE NEW FOLDER",
 * the new folder's name, and the program entries for the install type,
 * each with the executable, parameters and start directory the product
 * expects.
 */
#pragma once

#include "os2.h"

/* One program group of the root list. */
struct GroupRecord {
    char Title[MAXNAMEL + 1];
    HPROGRAM Handle;
};

/* The program groups as the system lists them. */
struct GroupList {
    USHORT Count;
    GroupRecord* Records;
    USHORT Longest; /* length of the longest title */
};

/* Fills list with the groups of the root list; 0, or 1 on any failure (list empty). */
USHORT list_groups(GroupList* list);

/* Frees what list_groups allocated; returns 0. */
USHORT free_groups(GroupList* list);

/*
 * Adds the spreadsheet (the graphics program) to group; dir is the
 * program directory text with its trailing backslash. 0 added, 1 failed.
 */
USHORT add_spreadsheet_program(HPROGRAM group, const char* dir);
USHORT add_graphics_program(HPROGRAM group, const char* dir);

/* The folder question, the folder list and the adding of the programs. */
void folder_screen();
