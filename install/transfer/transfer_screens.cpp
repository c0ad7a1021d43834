/*
 * The transfer screens (transfer_steps.h): the heading and paragraph of
 * the product group, the program directory, the disk being copied, and
 * the insert-disk prompt.
 */
#include "transfer_steps.h"

#include <cstdio>
#include <cstring>

#include "insttype.h"
#include "screen/boxes.h"
#include "screen/catalogue.h"
#include "screen/frame.h"
#include "state.h"

namespace {} // namespace

/* The product group of the install type: which texts the transfer shows. */
TransferGroup transfer_group() {
    switch (cb.InstallType) {
    case INST_SHEET:
    case INST_SHEET_SERVER:
    case INST_SHEET_BESIDE_GRAPHICS:
    case INST_SHEET_NODE:
    case INST_SHEET_NODE_BESIDE_GRAPHICS:
        return GROUP_SHEET;
    case INST_BOTH_NODE:
        return GROUP_BOTH;
    case INST_GRAPHICS_BESIDE_SHEET:
    case INST_GRAPHICS_NODE:
    case INST_GRAPHICS_SERVER_BESIDE_SHEET:
    case INST_GRAPHICS_NODE_BESIDE_SHEET:
    case INST_GRAPHICS:
    case INST_GRAPHICS_SERVER:
        return GROUP_GRAPHICS;
    default:
        return GROUP_NONE;
    }
}

namespace {

/* The group's text: sheet, both or graphics; "ERROR!!!!!" for other types. */
const char* transfer_text(USHORT sheet, USHORT both, USHORT graphics) {
    switch (transfer_group()) {
    case GROUP_SHEET:
        return instext(sheet);
    case GROUP_BOTH:
        return instext(both);
    case GROUP_GRAPHICS:
        return instext(graphics);
    default:
        return INSTTYPE_ERROR_TEXT;
    }
}

/* The heading centred on row 3. */
void transfer_heading() {
    const char* heading = transfer_text(TX_TRANSFER_HEADING_SHEET, TX_TRANSFER_HEADING_BOTH,
                                        TX_TRANSFER_HEADING_GRAPHICS);
    draw_centred(heading, 3, cb.Attr[ATTR_SCREEN_BRIGHT]);
}

/* Paragraph, program directory and the disk line of both transfer screens. */
void transfer_body(const char* paragraph, const char* disk_name, USHORT disk_text,
                   USHORT hard_disk_text) {
    transfer_heading();
    BYTE attr = cb.Attr[ATTR_SCREEN];
    draw_text(paragraph, 16, 5, (USHORT)(cb.TextWidth - 4), 3, attr);
    USHORT lines = count_lines(paragraph, cb.TextWidth);
    char dir[CCHMAXPATH + 4];
    snprintf(dir, sizeof dir, "%s\\%s", cb.TargetDrive, cb.ProgramDir);
    screen_put_chars(dir, (USHORT)strlen(dir), lines + 7, 16, cb.Attr[ATTR_PROGRESS]);
    if (disk_name != nullptr) {
        char text[BUF_SIZE];
        format_text(text, sizeof text, instext(disk_text), disk_name);
        draw_text(text, 16, 11, (USHORT)(cb.TextWidth - 4), 3, attr);
    } else {
        draw_text(instext(hard_disk_text), 16, 11, cb.TextWidth, 1, attr);
    }
}

} // namespace

/* The transfer screen while a disk (null: the hard disk) is copied. */
void show_transfer_progress(const char* disk_name) {
    draw_frame(4);
    transfer_body(
        transfer_text(TX_TRANSFERRING_SHEET, TX_TRANSFERRING_BOTH, TX_TRANSFERRING_GRAPHICS),
        disk_name, TX_TRANSFERRING_DISK, TX_TRANSFERRING_HARD_DISK);
}

/* The same screen once the disk is done. */
void show_transfer_done(const char* disk_name) {
    clear_area(12, 3, cb.TextWidth, 8, cb.Attr[ATTR_SCREEN]);
    transfer_body(transfer_text(TX_TRANSFERRED_SHEET, TX_TRANSFERRED_BOTH, TX_TRANSFERRED_GRAPHICS),
                  disk_name, TX_TRANSFERRED_DISK, TX_TRANSFERRED_HARD_DISK);
}

/* Asks for the disk; returns F1, ENTER or F3 (Esc is not taken). */
USHORT ask_for_disk(const char* disk_name, char drive_letter) {
    transfer_heading();
    char text[BUF_SIZE];
    format_text(text, sizeof text, instext(TX_INSERT_DISK), disk_name, drive_letter);
    bool narrow = is_graphics_code(cb.InstallType) || cb.InstallType == INST_BOTH_NODE;
    USHORT width = narrow ? (USHORT)(cb.TextWidth - 6) : cb.TextWidth;
    draw_text(text, 16, 5, width, 2, cb.Attr[ATTR_SCREEN]);
    return wait_key(KEY_F1 | KEY_ENTER | KEY_F3);
}

/* "X:\DIR\" of the program directory, or "X:\" for the root. */
void transfer_target_path(char* out, size_t size) {
    if (cb.ProgramDir[0] == '\0')
        snprintf(out, size, "%s\\", cb.TargetDrive);
    else
        snprintf(out, size, "%s\\%s\\", cb.TargetDrive, cb.ProgramDir);
}
