/*
 * The drive scan, the live free-space test and the drive screen
 * (drives.h). The screen's table of requirements gives, per install
 * type, the free bytes needed (an INSINT figure) and its texts.
 */
#include "drives.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "drive_path.h"
#include "insttype.h"
#include "report.h"
#include "screen/boxes.h"
#include "screen/catalogue.h"
#include "screen/frame.h"
#include "state.h"
#include "drive_remote.h"
#include "transfer.h"
#include "trscreen.h"

namespace {

/* Column step and drives per row of the listing. */
enum { LIST_STEP = 4, LIST_PER_ROW = 16 };

/* The attribute mask of the root search: read-only, hidden, system, directory, archived. */
const USHORT ROOT_SEARCH_ATTR = 0x37;

/* One row of the requirements table; the texts are catalogue numbers. */
struct DriveTexts {
    USHORT Type;
    USHORT Figure; /* INSINT of the required bytes */
    USHORT Heading;
    USHORT Body;
    USHORT Help;
    bool HelpHasFigures; /* INSHELP 7 with its three megabyte figures */
    USHORT Prompt;
};

const DriveTexts DRIVE_TEXTS[] = {
    {INST_SHEET, IN_SPACE_STANDARD, TX_DRIVE_HEADING, TX_DRIVE_BODY, HL_DRIVE, true,
     TX_DRIVE_PROMPT},
    {INST_SHEET_SERVER, IN_SPACE_STANDARD, TX_SERVER_DRIVE_HEADING, TX_SHEET_SERVER_DRIVE_BODY,
     HL_DRIVE, true, TX_DRIVE_PROMPT},
    {INST_GRAPHICS, IN_SPACE_GRAPHICS, TX_DRIVE_HEADING, TX_DRIVE_BODY, HL_DRIVE, true,
     TX_DRIVE_PROMPT},
    {INST_GRAPHICS_SERVER, IN_SPACE_STANDARD, TX_SERVER_DRIVE_HEADING,
     TX_GRAPHICS_SERVER_DRIVE_BODY, HL_DRIVE, true, TX_DRIVE_PROMPT},
    {INST_SHEET_NODE, IN_SPACE_SHEET_NODE, TX_DRIVE_HEADING, TX_NODE_DRIVE_BODY,
     HL_SHEET_NODE_DRIVE, false, TX_NODE_DRIVE_PROMPT},
    {INST_GRAPHICS_NODE, IN_SPACE_GRAPHICS_NODE, TX_DRIVE_HEADING, TX_NODE_DRIVE_BODY,
     HL_GRAPHICS_NODE_DRIVE, false, TX_NODE_DRIVE_PROMPT},
    {INST_BOTH_NODE, IN_SPACE_BOTH_NODE, TX_DRIVE_HEADING, TX_BOTH_NODE_DRIVE_BODY,
     HL_BOTH_NODE_DRIVE, false, TX_NODE_DRIVE_PROMPT},
};

/* The requirements row of an install type, or null. */
const DriveTexts* drive_texts(USHORT type) {
    for (const DriveTexts& t : DRIVE_TEXTS)
        if (t.Type == type)
            return &t;
    return nullptr;
}

/* A decimal figure of the INSINT catalogue as an unsigned 32-bit count. */
ULONG drive_figure(USHORT n) {
    return (ULONG)strtoul(insint(n), nullptr, 10);
}

/* Bytes in units allocation units: the product in 64 bits, held at the largest 64-bit value. */
unsigned long long drive_bytes(const FSALLOCATE& alloc, ULONG units) {
    unsigned long long unit = (unsigned long long)alloc.cbSector * alloc.cSectorUnit;
    if (unit != 0 && units > ULLONG_MAX / unit)
        return ULLONG_MAX;
    return unit * units;
}

/* Searches the drive's root for any entry: 0 or 18 (an empty drive) mean it can be read. */
USHORT drive_search_root(USHORT drive_index) {
    char pattern[8];
    snprintf(pattern, sizeof pattern, "%c:\\*.*", 'A' + drive_index);
    HDIR dir = HDIR_SYSTEM;
    FILEFINDBUF found;
    USHORT count = 1;
    USHORT rc = DosFindFirst(pattern, &dir, ROOT_SEARCH_ATTR, &found, sizeof found, &count, 0);
    if (rc == NO_ERROR)
        DosFindClose(dir);
    return rc;
}

/* True when the root search answered that the drive can be read. */
bool drive_readable(USHORT rc) {
    return rc == NO_ERROR || rc == ERROR_NO_MORE_FILES;
}

/* Whether the entry qualifies (is highlighted): enough room, or the upgrade figure on its drive. */
bool drive_qualifies(const DriveInfo* table, USHORT index, ULONG required, bool upgrade) {
    if (upgrade && index + 1 == cb.ExistingDriveNum)
        return table[index].FreeBytes >= upgrade_requirement();
    return table[index].FreeBytes >= required;
}

/* The free space a typed drive must have: the upgrade figure only on the existing drive. */
ULONG drive_needed(USHORT index, ULONG required, bool upgrade) {
    if (upgrade && index + 1 == cb.ExistingDriveNum)
        return upgrade_requirement();
    return required;
}

/* The screen's texts, expanded for the install type. */
struct DriveScreenTexts {
    char Heading[BUF_SIZE];
    char Body[BUF_SIZE];
    char Prompt[BUF_SIZE];
    char Help[BUF_SIZE];
    ULONG Required;
};

/* Fills the texts and the requirement of the install type. */
void drive_screen_texts(DriveScreenTexts* t) {
    const char* full = nullptr;
    const char* short_name = nullptr;
    product_names(&full, &short_name);
    const DriveTexts* row = drive_texts(cb.InstallType);
    if (row == nullptr) {
        for (char* s : {t->Heading, t->Body, t->Prompt, t->Help})
            snprintf(s, BUF_SIZE, "%s", INSTTYPE_ERROR_TEXT);
        t->Required = FREE_BYTES_MAX;
        return;
    }
    t->Required = drive_figure(row->Figure);
    expand_names(t->Heading, instext(row->Heading), full, short_name, sizeof t->Heading);
    expand_names(t->Body, instext(row->Body), full, short_name, sizeof t->Body);
    expand_names(t->Prompt, instext(row->Prompt), full, short_name, sizeof t->Prompt);
    if (row->HelpHasFigures) {
        char help[BUF_SIZE];
        expand_names(help, inshelp(row->Help), full, short_name, sizeof help);
        double mb = (double)(t->Required >> 20) + 1.0;
        format_text(t->Help, sizeof t->Help, help, mb, mb, mb);
    } else {
        expand_names(t->Help, inshelp(row->Help), full, short_name, sizeof t->Help);
    }
}

/* The default drive index, or -1: the first with room, or the existing one on an upgrade. */
int drive_default(const DriveInfo* table, ULONG required, bool upgrade) {
    int found = -1;
    for (int i = 0; i < DRIVE_COUNT && found < 0; i++)
        if (table[i].Usable && table[i].FreeBytes >= required)
            found = i;
    int existing = cb.ExistingDriveNum - 1;
    if (upgrade && existing >= 0 && existing < DRIVE_COUNT && table[existing].Usable &&
        table[existing].FreeBytes >= upgrade_requirement())
        found = existing;
    return found;
}

/* Lists the usable drives from row; returns 1 when a second row was used. */
USHORT drive_list(const DriveInfo* table, USHORT row, ULONG required, bool upgrade) {
    USHORT listed = 0;
    for (USHORT i = 0; i < DRIVE_COUNT; i++) {
        if (!table[i].Usable)
            continue;
        char name[3];
        snprintf(name, sizeof name, "%c:", 'A' + i);
        BYTE attr = drive_qualifies(table, i, required, upgrade) ? cb.Attr[ATTR_SCREEN_BRIGHT]
                                                                 : cb.Attr[ATTR_SCREEN];
        USHORT r = (USHORT)(row + listed / LIST_PER_ROW);
        USHORT column = (USHORT)(12 + (listed % LIST_PER_ROW) * LIST_STEP);
        screen_put_chars(name, 2, r, column, attr);
        listed++;
    }
    return listed > LIST_PER_ROW ? 1 : 0;
}

/* Checks the typed letter; 0 accepted, 1 refused (the error has been shown). */
USHORT drive_validate(const DriveInfo* table, char letter, ULONG required, bool upgrade) {
    if (letter < 'A' || letter > 'Z' || !table[letter - 'A'].Usable) {
        message_box(inserror(ER_DRIVE_INVALID), BOX_ERROR, WAIT_ENTER);
        return 1;
    }
    USHORT index = (USHORT)(letter - 'A');
    ULONG needed = drive_needed(index, required, upgrade);
    if (table[index].FreeBytes < needed && drive_has_room(index, needed) != 0) {
        message_box(inserror(ER_DRIVE_FULL), BOX_ERROR, WAIT_ENTER);
        return 1;
    }
    return 0;
}

} // namespace

/* cbSector x cSectorUnit x cUnitAvail in 64 bits, at most FREE_BYTES_MAX. */
ULONG free_bytes(const FSALLOCATE& alloc) {
    unsigned long long bytes = drive_bytes(alloc, alloc.cUnitAvail);
    return bytes >= FREE_BYTES_MAX ? FREE_BYTES_MAX : (ULONG)bytes;
}

/* cbSector x cSectorUnit x cUnit in 64 bits. */
unsigned long long total_bytes(const FSALLOCATE& alloc) {
    return drive_bytes(alloc, alloc.cUnit);
}

/* The upgrade figure (INSINT 125). */
ULONG upgrade_requirement() {
    return drive_figure(IN_SPACE_UPGRADE);
}

/* An installed copy was found, the type is no node type and the copy holds a product. */
bool upgrade_condition() {
    return ExistingFound == 1 && !is_node_code(cb.InstallType) && (ExistingProducts & 3) != 0;
}

/* Fills the drive table (drives.h). */
void scan_drives(DriveInfo* table, USHORT allow_remote) {
    USHORT current = 0;
    ULONG map = 0;
    USHORT rc;
    while ((rc = DosQCurDisk(&current, &map)) != NO_ERROR)
        report_error(rc, instext(TX_NAME_CURRENT_DRIVE), REPORT_ASK);

    memset(table, 0, sizeof(DriveInfo) * DRIVE_COUNT);
    for (USHORT i = 2; i < DRIVE_COUNT; i++) {
        DriveInfo* d = &table[i];
        if ((map & (1UL << i)) == 0 || drive_is_remote(i, allow_remote) != 0)
            continue;
        if (!drive_readable(drive_search_root(i)))
            continue;
        /* A drive the layer cannot measure is left out: its figures would be guesses. */
        if (DosQFSInfo((USHORT)(i + 1), FSIL_ALLOC, (PBYTE)&d->Alloc, sizeof d->Alloc) != NO_ERROR)
            continue;
        d->Usable = 1;
        d->FreeBytes = free_bytes(d->Alloc);
        d->IsDiskette = capacity_is_diskette(total_bytes(d->Alloc)) ? 1 : 0;
        if (d->IsDiskette)
            d->Usable = 0;
    }
}

/* 0 when the drive has at least required free bytes now (drives.h). */
USHORT drive_has_room(USHORT drive_index, ULONG required) {
    if (drive_index >= DRIVE_COUNT || !drive_readable(drive_search_root(drive_index)))
        return 1;
    FSALLOCATE alloc;
    memset(&alloc, 0, sizeof alloc);
    if (DosQFSInfo((USHORT)(drive_index + 1), FSIL_ALLOC, (PBYTE)&alloc, sizeof alloc) != NO_ERROR)
        return 1;
    return free_bytes(alloc) < required ? 1 : 0;
}

/* Lists the drives, takes a letter and sets the target drive; returns ENTER. */
USHORT drive_screen() {
    static DriveScreenTexts texts;
    drive_screen_texts(&texts);
    USHORT lines = draw_step_screen(texts.Heading, texts.Body);
    /* Before a drive is chosen, and so before anything is made on one. */
    refuse_unsupplied_format();

    DriveInfo table[DRIVE_COUNT];
    show_wait(1);
    scan_drives(table, 1);
    show_wait(0);

    bool upgrade = upgrade_condition();
    int initial = drive_default(table, texts.Required, upgrade);
    if (initial < 0) {
        message_box(inserror(ER_NO_DRIVE_HAS_ROOM), BOX_ERROR, WAIT_ENTER);
        end_install();
    }

    USHORT second_row =
        drive_list(table, (USHORT)(cb.BodyRow + lines + 2), texts.Required, upgrade);
    USHORT prompt_row = (USHORT)(cb.BodyRow + lines + second_row);
    draw_text(texts.Prompt, 12, prompt_row, cb.TextWidth, 1, cb.Attr[ATTR_SCREEN]);
    USHORT cell = (USHORT)(strlen(texts.Prompt) + 13);
    VioSetCurType(&cb.CursorShape, 0);

    char letter = (char)('A' + initial);
    for (;;) {
        screen_put_chars(&letter, 1, prompt_row, cell, cb.Attr[ATTR_FIELD]);
        VioSetCurPos(prompt_row, cell, 0);
        KbdFlushBuffer(0);
        KBDKEYINFO key;
        read_key(&key);
        if (key_is_extended(key)) {
            if (key.chScan == SCAN_F1)
                message_box(texts.Help, BOX_HELP, WAIT_ENTER);
            else if (key.chScan == SCAN_F3)
                confirm_quit();
            else
                DosBeep(262, 250);
            continue;
        }
        UCHAR c = key.chChar;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            letter = (char)upcase_char(c);
            continue;
        }
        if (c != CH_ENTER) {
            DosBeep(262, 250);
            continue;
        }
        if (drive_validate(table, letter, texts.Required, upgrade) != 0) {
            letter = (char)('A' + initial);
            continue;
        }
        break;
    }

    if (letter - 'A' != initial)
        ExistingFound = 0;
    cb.TargetDriveNum = drive_number(letter);
    snprintf(cb.TargetDrive, sizeof cb.TargetDrive, "%c:", letter);
    return ENTER;
}
