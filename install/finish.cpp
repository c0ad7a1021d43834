/*
 * The completion screen: the last screen of every finished run, with the
 * heading "Installation Completed" and the closing text for the install
 * type, closed only with F3.
 */
#include <cstring>

#include "insttype.h"
#include "screen/boxes.h"
#include "screen/catalogue.h"
#include "screen/frame.h"
#include "state.h"
#include "finish.h"

/* The completion text (INSTEXT number) for code, or 0 when the code has none. */
USHORT completion_text(USHORT code) {
    switch (code) {
    case INST_SHEET:
    case INST_SHEET_BESIDE_GRAPHICS:
    case INST_SHEET_NODE:
    case INST_SHEET_NODE_BESIDE_GRAPHICS:
        return TX_COMPLETED_SHEET;
    case INST_GRAPHICS_BESIDE_SHEET:
    case INST_GRAPHICS_NODE:
    case INST_GRAPHICS_NODE_BESIDE_SHEET:
    case INST_GRAPHICS:
        return TX_COMPLETED_GRAPHICS;
    case INST_SHEET_SERVER:
        return TX_COMPLETED_SHEET_SERVER;
    case INST_GRAPHICS_SERVER_BESIDE_SHEET:
    case INST_GRAPHICS_SERVER:
        return TX_COMPLETED_GRAPHICS_SERVER;
    case INST_BOTH_NODE:
        return TX_COMPLETED_BOTH;
    default:
        return 0;
    }
}

/* The closing screen with the heading and text for the install type; returns F3. */
USHORT completion_screen() {
    VioSetCurType(&cb.HiddenCursor, 0);
    draw_frame(1);
    const char* heading = instext(TX_COMPLETED_HEADING);
    draw_centred(heading, cb.HeadingRow, cb.Attr[ATTR_SCREEN_BRIGHT]);

    USHORT text = completion_text(cb.InstallType);
    const char* body = text != 0 ? instext(text) : INSTTYPE_ERROR_TEXT;
    USHORT rows = count_lines(body, cb.TextWidth);
    draw_text(body, 12, cb.BodyRow, cb.TextWidth, (USHORT)(rows - 1), cb.Attr[ATTR_SCREEN]);
    return wait_key(KEY_F3);
}
