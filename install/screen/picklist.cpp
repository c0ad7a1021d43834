/*
 * The pick list. The box saves exactly the cells that its frame and
 * shadow cover (cut at the screen's edges), so lists of any width put the
 * screen back as it was. Entries are cut at the box's inside width.
 */
#include "picklist.h"

#include <cstring>

#include "boxes.h"
#include "catalogue.h"
#include "frame.h"
#include "memory.h"
#include "state.h"

namespace {

/* Rows per page: 5, or 16 for the rest of the run once a tall screen was seen. */
USHORT page_size = 5;

struct PickList {
    const char* const* items;
    USHORT count, width, column, row, P;
    USHORT top; /* first entry of the page shown */
    USHORT sel; /* highlighted entry */
};

/* Writes entry i on its row of the page (cut to the inside width). */
void list_entry(const PickList& l, USHORT i) {
    const char* text = l.items[i] != nullptr ? l.items[i] : "";
    size_t n = strlen(text);
    if (n > l.width)
        n = l.width;
    screen_put_chars(text, (USHORT)n, l.row + (i - l.top), l.column + 1, cb.Attr[ATTR_LIST]);
}

/* Writes a marker or rule text centred on a border row. */
void list_marker(const PickList& l, const char* text, int row) {
    USHORT n = (USHORT)strlen(text);
    int col = l.column + (l.width + 2) / 2 - n / 2;
    screen_put_chars(text, n, row, col, cb.Attr[ATTR_LIST]);
}

/* Draws the markers (or plain rules) on both borders. */
void list_markers(const PickList& l) {
    list_marker(l, instext(l.top > 0 ? TX_MORE_ABOVE : TX_RULE), l.row - 1);
    list_marker(l, instext(l.top + l.P < l.count ? TX_MORE_BELOW : TX_RULE), l.row + l.P);
}

/* Paints the bar row of entry i in attr. */
void list_bar(const PickList& l, USHORT i, BYTE attr) {
    screen_fill_attr(attr, (USHORT)(l.width + 2), l.row + (i - l.top), l.column);
}

/* Shows the page that starts at l.top with the bar on l.sel. */
void list_page(const PickList& l) {
    for (USHORT r = 0; r < l.P; r++)
        screen_fill(' ', cb.Attr[ATTR_LIST], (USHORT)(l.width + 2), l.row + r, l.column);
    for (USHORT i = l.top; i < l.top + l.P && i < l.count; i++)
        list_entry(l, i);
    list_markers(l);
    list_bar(l, l.sel, cb.Attr[ATTR_LIST_BAR]);
}

/* Moves the bar to entry sel on page top, repainting what changed. */
void list_move(PickList& l, USHORT top, USHORT sel) {
    if (top != l.top) {
        l.top = top;
        l.sel = sel;
        list_page(l);
        return;
    }
    list_bar(l, l.sel, cb.Attr[ATTR_LIST]);
    l.sel = sel;
    list_bar(l, l.sel, cb.Attr[ATTR_LIST_BAR]);
}

} // namespace

/* The page size, switched to 16 for good on a tall screen. */
USHORT pick_list_page_size() {
    if (cb.BodyRow != 7 && cb.BodyRow != 0)
        page_size = 16;
    return page_size;
}

USHORT pick_list(const char* const* items, USHORT count, USHORT width, USHORT column, USHORT row,
                 const char* help) {
    if (count == 0)
        return 0;
    PickList l{items, count, width, column, row, pick_list_page_size(), 0, 0};

    /* Frame and shadow: rows row-1 .. row+P+1, columns column-1 .. column+width+4. */
    int save_top = row - 1 >= 0 ? row - 1 : 0;
    int save_last = row + l.P + 1 < screen_rows() ? row + l.P + 1 : screen_rows() - 1;
    int save_left = column >= 1 ? column - 1 : 0;
    int save_right = column + width + 4 < screen_cols() ? column + width + 4 : screen_cols() - 1;
    USHORT save_rows = save_last >= save_top ? (USHORT)(save_last - save_top + 1) : 0;
    USHORT save_cols = save_right >= save_left ? (USHORT)(save_right - save_left + 1) : 0;
    USHORT rc = 0;
    BYTE* saved = static_cast<BYTE*>(allocate_quiet(&rc, save_rows * save_cols * 2u + 2));
    if (saved != nullptr)
        for (USHORT r = 0; r < save_rows; r++)
            screen_get_cells(saved + r * save_cols * 2, save_cols, save_top + r, save_left);

    BYTE a = cb.Attr[ATTR_LIST];
    int left = column - 1, right = column + width + 2;
    UCHAR h = (UCHAR)insint(IN_LINE_HORIZONTAL)[0], v = (UCHAR)insint(IN_LINE_VERTICAL)[0];
    screen_fill((UCHAR)insint(IN_CORNER_TOP_LEFT)[0], a, 1, row - 1, left);
    screen_fill(h, a, (USHORT)(width + 2), row - 1, column);
    screen_fill((UCHAR)insint(IN_CORNER_TOP_RIGHT)[0], a, 1, row - 1, right);
    for (int r = row; r < row + l.P; r++) {
        screen_fill(v, a, 1, r, left);
        screen_fill(v, a, 1, r, right);
    }
    screen_fill((UCHAR)insint(IN_CORNER_BOTTOM_LEFT)[0], a, 1, row + l.P, left);
    screen_fill(h, a, (USHORT)(width + 2), row + l.P, column);
    screen_fill((UCHAR)insint(IN_CORNER_BOTTOM_RIGHT)[0], a, 1, row + l.P, right);
    if (cb.ColourDisplay) {
        screen_fill_attr(ATTR_SHADOW, (USHORT)(width + 4), row + l.P + 1, column + 1);
        for (int r = row; r <= row + l.P + 1; r++)
            screen_fill_attr(ATTR_SHADOW, 2, r, column + width + 3);
    }
    list_page(l);
    KbdFlushBuffer(0);

    USHORT P = l.P;
    USHORT last_top = (USHORT)(((count - 1) / P) * P);
    for (;;) {
        KBDKEYINFO k;
        read_key(&k);
        if (k.chChar == CH_ENTER || k.chScan == 0x1C)
            break;
        switch (k.chScan) {
        case SCAN_F1:
            if (help != nullptr)
                message_box(help, BOX_HELP, WAIT_ENTER);
            break;
        case SCAN_F3:
            if (help != nullptr)
                confirm_quit();
            break;
        case SCAN_HOME:
            list_move(l, 0, 0);
            break;
        case SCAN_UP:
            if (l.sel == 0)
                break;
            list_move(l, l.sel == l.top ? (USHORT)(l.top - P) : l.top, (USHORT)(l.sel - 1));
            break;
        case SCAN_PGUP:
            if (l.top == 0)
                list_move(l, 0, 0);
            else if (l.sel != l.top)
                list_move(l, l.top, l.top);
            else
                list_move(l, (USHORT)(l.top - P), (USHORT)(l.sel - P));
            break;
        case SCAN_END:
            list_move(l, last_top, (USHORT)(count - 1));
            break;
        case SCAN_DOWN:
            if (l.sel + 1 >= count)
                break;
            list_move(l, l.sel == l.top + P - 1 ? (USHORT)(l.top + P) : l.top, (USHORT)(l.sel + 1));
            break;
        case SCAN_PGDN:
            if (l.top + P >= count)
                list_move(l, l.top, (USHORT)(count - 1));
            else if (l.sel != l.top + P - 1)
                list_move(l, l.top, (USHORT)(l.top + P - 1));
            else
                list_move(l, (USHORT)(l.top + P),
                          l.sel + P < count ? (USHORT)(l.sel + P) : (USHORT)(count - 1));
            break;
        default:
            break;
        }
    }

    if (saved != nullptr) {
        for (USHORT r = 0; r < save_rows; r++)
            screen_put_cells(saved + r * save_cols * 2, save_cols, save_top + r, save_left);
        release_quiet(&saved);
    }
    return l.sel;
}
