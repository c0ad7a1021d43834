/*
 * The virtual screen of the session: one grid of rows x cols cells
 * (character byte, attribute byte), the cursor, and the back end that
 * shows it (terminal or headless). The Vio and Kbd calls change and read
 * only this grid; a back end only reads it, tmux style.
 */
#pragma once

#include "os2.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/* What shows the screen and gives the keys. */
struct VioBackend {
    virtual ~VioBackend() = default;
    /* The grid or cursor changed. */
    virtual void changed() = 0;
    /* Reads one key; with wait false returns false at once when none is pending. */
    virtual bool read_key(KBDKEYINFO* key, bool wait) = 0;
    /* Drops keys typed ahead. */
    virtual void flush_keys() = 0;
    /* DosBeep. */
    virtual void beep(unsigned frequency, unsigned duration) = 0;
    /* The process ends normally: last transcript, terminal back to the user. */
    virtual void finish() = 0;
};

struct VioState {
    bool started = false;
    bool test_mode = false; /* started by vio_testing.h: no exit on an empty script */
    int rows = 25;
    int cols = 80;
    bool mono = false;
    USHORT adapter = DISPLAY_VGA;
    std::vector<uint8_t> cells; /* rows * cols * 2 bytes */
    int cur_row = 0;
    int cur_col = 0;
    VIOCURSORINFO cursor{14, 15, 1, 0};
    std::unique_ptr<VioBackend> backend;
};

/* One cell of the grid. */
struct VioCell {
    uint8_t ch = 0;
    uint8_t attr = 0;
};

/* The cell at (row, col), as the back ends read the grid; a zero cell
 * outside it. */
VioCell vio_cell(const VioState& st, int row, int col);

/* The character a cell's byte shows under code page cp: a zero byte shows
 * as a space. */
char32_t vio_cell_char(int cp, uint8_t ch);

/* The state without starting anything. */
VioState& vio_state();

/* The started session: on first use reads the machine's display and the
 * environment (OS2_KEYS: headless, else the terminal). */
VioState& vio_session();

/* Sets up a blank grid of rows x cols (spaces in attribute 0x07). */
void vio_reset_grid(VioState& st, int rows, int cols);

/* Adapter number for a machine.toml display name (MONO 0 ... 8514 7). */
USHORT vio_adapter_for(const std::string& display);

/* Ends the session's back end now (normal exit path); safe to call twice. */
void vio_finish();
