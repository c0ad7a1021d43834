/*
 * The parts of the transfer loop (transfer.h): the label test, the
 * personal files of a node installation, the user dictionary and the
 * three transfer screens.
 */
#pragma once

#include <cstddef>

#include "os2.h"

/* The product group of the install type: which texts the transfer shows. */
enum TransferGroup { GROUP_SHEET, GROUP_BOTH, GROUP_GRAPHICS, GROUP_NONE };
TransferGroup transfer_group();

/* 0 when the volume label of drive (1 = A) is label (ASCII case ignored); else 1. */
USHORT check_volume_label(USHORT drive, const char* label);

/*
 * Copies the personal files for the install type from the server
 * directory source into the personal directory target (both ending with
 * a backslash); files of the user's own already in target are kept.
 * 0; 1 when a file to copy was missing or its search failed.
 */
USHORT copy_personal_files(const char* source, const char* target);

/* Makes VRLUSER1.DIC from CUSTOM.SPL in target unless the user already has one. 0 / 1. */
USHORT make_user_dictionary(const char* target);

/* The transfer screen while a disk (null: the hard disk) is copied. */
void show_transfer_progress(const char* disk_name);
/* The same screen once the disk is done. */
void show_transfer_done(const char* disk_name);
/* Asks for the disk; returns F1, ENTER or F3. */
USHORT ask_for_disk(const char* disk_name, char drive_letter);

/* "X:\DIR\" of the program directory (or "X:\" for the root) into out. */
void transfer_target_path(char* out, size_t size);
