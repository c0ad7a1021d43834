/* The product texts and the heading of a step screen (step_heading.h). */
#include "step_heading.h"

#include "catalogue.h"
#include "frame.h"
#include "insttype.h"
#include "state.h"

void expand_product_text(char* dest, size_t size, const char* text) {
    const char* full = nullptr;
    const char* short_name = nullptr;
    product_names(&full, &short_name);
    expand_names(dest, text, full, short_name, size);
}

void draw_step_heading(const char* text) {
    VioSetCurType(&cb.HiddenCursor, 0);
    draw_frame(2);
    char heading[BUF_SIZE];
    expand_product_text(heading, sizeof heading, text);
    draw_centred(heading, cb.HeadingRow, cb.Attr[ATTR_SCREEN_BRIGHT]);
}
