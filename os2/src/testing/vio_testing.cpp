/*
 * The in-process test screen (see vio_testing.h): a VioState with a
 * headless back end in test mode, set up without any machine.
 */
#include "testing/vio_testing.h"

#include "nls/codepage.h"
#include "vio/vio_state.h"

#include <cstdio>

/* The test back end of the running screen. */
static HeadlessBackend* test_backend() {
    VioState& st = vio_state();
    if (!st.test_mode || !st.backend)
        return nullptr;
    return static_cast<HeadlessBackend*>(st.backend.get());
}

void vio_test_start(int rows, int cols, bool mono, int codepage) {
    VioState& st = vio_state();
    vio_reset_grid(st, rows, cols);
    st.mono = mono;
    st.adapter = mono ? DISPLAY_MONOCHROME : DISPLAY_VGA;
    st.test_mode = true;
    st.started = true;
    st.backend = std::make_unique<HeadlessBackend>(std::vector<KeyEvent>{}, "", true);
    os2_set_current_codepage(codepage);
}

void vio_test_stop() {
    VioState& st = vio_state();
    st.backend.reset();
    st.started = false;
    st.test_mode = false;
    os2_set_current_codepage(0);
}

bool vio_test_keys(const std::string& script, std::string* err) {
    std::vector<KeyEvent> events;
    KeyScriptError e;
    if (!keyscript_parse(script, events, e)) {
        if (err) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%d:%d: ", e.line, e.column);
            *err = buf + ("expected " + e.expected);
        }
        return false;
    }
    if (HeadlessBackend* b = test_backend())
        b->set_keys(std::move(events));
    return true;
}

std::string vio_test_row_text(int row) {
    std::string out;
    int cp = os2_current_codepage();
    for (int c = 0; c < vio_state().cols; c++) {
        utf8_append(out, vio_cell_char(cp, vio_cell(vio_state(), row, c).ch));
    }
    return out;
}

std::string vio_test_row_attrs(int row) {
    std::string out;
    char buf[3];
    for (int c = 0; c < vio_state().cols; c++) {
        std::snprintf(buf, sizeof buf, "%02x", vio_cell(vio_state(), row, c).attr);
        out += buf;
    }
    return out;
}

uint8_t vio_test_char(int row, int col) {
    return vio_cell(vio_state(), row, col).ch;
}
uint8_t vio_test_attr(int row, int col) {
    return vio_cell(vio_state(), row, col).attr;
}
int vio_test_cursor_row() {
    return vio_state().cur_row;
}
int vio_test_cursor_col() {
    return vio_state().cur_col;
}
bool vio_test_cursor_shown() {
    return vio_state().cursor.attr != 0xFFFF;
}
std::string vio_test_screen() {
    return vio_format_screen(vio_state(), 0);
}

std::string vio_test_transcript() {
    HeadlessBackend* b = test_backend();
    return b ? b->transcript() : std::string();
}

std::vector<KeyEvent> vio_test_disk_events() {
    HeadlessBackend* b = test_backend();
    return b ? b->disk_events() : std::vector<KeyEvent>{};
}

size_t vio_test_keys_left() {
    HeadlessBackend* b = test_backend();
    return b ? b->keys_left() : 0;
}
