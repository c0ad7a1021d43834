/* The common top of the transfer subsystem's screens (trscreen.h). */
#include "trscreen.h"

#include <cstring>

#include "screen/frame.h"
#include "state.h"

/* Draws frame (key line 2), heading and body; returns the rows the body takes. */
USHORT draw_step_screen(const char* heading, const char* body) {
    VioSetCurType(&cb.HiddenCursor, 0);
    draw_frame(2);
    draw_centred(heading, cb.HeadingRow, cb.Attr[ATTR_SCREEN_BRIGHT]);
    draw_text(body, 12, cb.BodyRow, cb.TextWidth, 14, cb.Attr[ATTR_SCREEN]);
    return count_lines(body, cb.TextWidth);
}
