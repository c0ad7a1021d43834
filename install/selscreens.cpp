/*
 * Selection screens: the edition screen, the two introduction screens
 * and the node product screen. They draw on the frame of the screen kit,
 * talk to the user one question at a time and record the choice in
 * cb.InstallType.
 */
#include "selscreens.h"

#include <cstring>

#include "insttype.h"
#include "precheck.h"
#include "screen/boxes.h"
#include "screen/catalogue.h"
#include "screen/frame.h"
#include "state.h"

namespace {

/* Draws one line of text centred on row. */
void sel_centred(const char* text, USHORT row, BYTE attr) {
    draw_centred(text, row, attr);
}

/* Hides the cursor and draws the frame with key_line. */
void sel_begin(USHORT key_line) {
    VioSetCurType(&cb.HiddenCursor, 0);
    draw_frame(key_line);
}

/* The "Press Enter to continue" line near the bottom. */
void sel_press_enter() {
    draw_text(instext(TX_PRESS_ENTER), (USHORT)(screen_cols() / 2 - 14),
              (USHORT)(screen_rows() - 4), cb.TextWidth, 0, cb.Attr[ATTR_SCREEN]);
}

/* The two notice lines under the headings. */
void sel_notices() {
    sel_centred(instext(TX_NOTICE_LICENSED), 5, cb.Attr[ATTR_SCREEN]);
    sel_centred(instext(TX_NOTICE_COPYRIGHT), 6, cb.Attr[ATTR_SCREEN]);
}

/* Draws an introduction screen on key_line; notices and the level check for nodes. */
USHORT sel_intro(USHORT key_line, bool node) {
    const char* full = nullptr;
    const char* short_name = nullptr;
    sel_begin(key_line);
    product_names(&full, &short_name);
    IntroTexts texts = intro_texts(cb.InstallType);
    sel_centred(texts.Heading1, 2, cb.Attr[ATTR_SCREEN_BRIGHT]);
    sel_centred(texts.Heading2, 3, cb.Attr[ATTR_SCREEN_BRIGHT]);
    if (node)
        sel_notices();
    expand_names(cb.Buf[3], texts.Body, full, short_name);
    expand_names(cb.Buf[2], texts.Help, full, short_name);
    /* One row below the body row, which keeps it clear of the logo block on every height. */
    draw_text(cb.Buf[3], 12, (USHORT)(cb.BodyRow + 1), cb.TextWidth, 16, cb.Attr[ATTR_SCREEN]);
    if (node)
        warn_service_level();
    for (;;) {
        switch (wait_key(KEY_F1 | KEY_ENTER | KEY_F3)) {
        case F1:
            message_box(cb.Buf[2], BOX_HELP, WAIT_ENTER);
            break;
        case F3:
            confirm_quit();
            break;
        default:
            return ENTER;
        }
    }
}

} // namespace

/* Standard (S) or network server (N) edition; runs the service-level check. */
USHORT edition_screen() {
    const char* full = nullptr;
    const char* short_name = nullptr;
    sel_begin(2);
    product_names(&full, &short_name);
    sel_centred(instext(TX_EDITION_HEADING), 2, cb.Attr[ATTR_SCREEN_BRIGHT]);
    sel_centred(instext(TX_EDITION_SUBHEADING), 3, cb.Attr[ATTR_SCREEN_BRIGHT]);
    sel_notices();

    expand_names(cb.Buf[3], instext(TX_EDITION_BODY), full, short_name);
    expand_names(cb.Buf[2], inshelp(HL_EDITION), full, short_name);
    USHORT body_row = (USHORT)(cb.BodyRow + 3);
    draw_text(cb.Buf[3], 12, body_row, cb.TextWidth, 14, cb.Attr[ATTR_SCREEN]);
    USHORT used = count_lines(cb.Buf[3], cb.TextWidth);
    sel_press_enter();

    /* The question carries mark-up, so it is drawn here; the prompt adds the answer cell. */
    const char* question = instext(TX_EDITION_QUESTION);
    USHORT row = (USHORT)(cb.BodyRow + used + 4);
    USHORT cell = (USHORT)(visible_length(question) + 9);
    char standard = instext(TX_EDITION_STANDARD)[0];
    char network = instext(TX_EDITION_NETWORK)[0];
    USHORT answer;
    do {
        draw_text(question, 12, row, cb.TextWidth, 0, cb.Attr[ATTR_SCREEN]);
        answer = choice_prompt("", standard, network, row, (USHORT)(cell - 1), cb.Buf[2]);
    } while (answer == 2);

    bool from_diskette = cb.InstallType == INST_SHEET_DISKETTE;
    if (answer == 1)
        cb.InstallType = from_diskette ? INST_SHEET : INST_GRAPHICS;
    else
        cb.InstallType = from_diskette ? INST_SHEET_SERVER : INST_GRAPHICS_SERVER;

    warn_service_level();
    return ENTER;
}

/* What the standard or server installation will do. */
USHORT intro_screen() {
    return sel_intro(2, false);
}

/* What the node installation will do; runs the service-level check. */
USHORT node_intro_screen() {
    return sel_intro(3, true);
}

/* Node files of the spreadsheet (1), the graphics program (2) or both (3). */
USHORT node_product_screen() {
    sel_begin(2);
    sel_centred(instext(TX_NODE_PRODUCT_HEADING), cb.HeadingRow, cb.Attr[ATTR_SCREEN_BRIGHT]);
    draw_text(instext(TX_NODE_PRODUCT_CHOICES), 12, cb.BodyRow, cb.TextWidth, 14,
              cb.Attr[ATTR_SCREEN]);
    USHORT used = count_lines(instext(TX_NODE_PRODUCT_CHOICES), cb.TextWidth);
    sel_press_enter();

    USHORT row = (USHORT)(cb.BodyRow + used + 1);
    USHORT answer;
    do {
        answer = choice_prompt3(instext(TX_NODE_PRODUCT_QUESTION), instext(TX_NODE_CHOICE_SHEET)[0],
                                instext(TX_NODE_CHOICE_GRAPHICS)[0],
                                instext(TX_NODE_CHOICE_BOTH)[0], row, 12, inshelp(HL_NODE_PRODUCT));
    } while (answer == 3);

    if (answer == 1)
        cb.InstallType = INST_SHEET_NODE;
    else if (answer == 0)
        cb.InstallType = INST_GRAPHICS_NODE;
    else
        cb.InstallType = INST_BOTH_NODE;
    return ENTER;
}
