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
    case 1:
    case 7:
    case 8:
    case 9:
        return 35;
    case 2:
    case 4:
    case 6:
    case 15:
        return 193;
    case 3:
        return 192;
    case 5:
    case 16:
        return 194;
    case 10:
        return 195;
    default:
        return 0;
    }
}

/* The closing screen with the heading and text for the install type; returns F3. */
USHORT completion_screen() {
    VioSetCurType(&cb.HiddenCursor, 0);
    draw_frame(1);
    const char* heading = instext(33);
    USHORT column = centre_column((USHORT)strlen(heading));
    USHORT cols = screen_cols();
    draw_text(heading, column, cb.HeadingRow, column < cols ? (USHORT)(cols - column) : 1, 0,
              cb.Attr[ATTR_SCREEN_BRIGHT]);

    USHORT text = completion_text(cb.InstallType);
    const char* body = text != 0 ? instext(text) : INSTTYPE_ERROR_TEXT;
    USHORT rows = count_lines(body, cb.TextWidth);
    draw_text(body, 12, cb.BodyRow, cb.TextWidth, (USHORT)(rows - 1), cb.Attr[ATTR_SCREEN]);
    return wait_key(KEY_F3);
}
