/*
 * A headless screen for the screen-kit tests: starts the layer's virtual
 * screen of R x C cells (colour or monochrome), fills the install state as
 * start-up does (mode, geometry, cursor shapes, colours, the catalogues
 * from their sources) and feeds keys from a key script. Screens are read
 * back from the transcript the layer writes at every keyboard wait, or
 * directly from the grid.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os2.h"

/* One screen of the transcript. */
struct Shot {
    std::vector<std::string> text; /* rows as UTF-8 */
    std::vector<std::string> attr; /* rows as hex, 2 digits a cell */
    int cursor_row = 0, cursor_col = 0;
    bool cursor_on = false;

    /* The characters of row from col, n cells long (UTF-8). */
    std::string at(int row, int col, int n) const;
    /* True when some row holds text. */
    bool contains(const std::string& text) const;
    /* The attribute of one cell. */
    int attr_at(int row, int col) const;
};

class ScreenTest : public ::testing::Test {
  protected:
    /* A blank screen of rows x cols, the state set up as at start, under codepage. */
    void start(int rows = 25, int cols = 80, bool mono = false, int codepage = 850);
    /* The key script the next waits read (host-interface grammar). */
    void keys(const std::string& script);
    /* Every screen recorded at keyboard waits since start. */
    std::vector<Shot> shots();
    /* The grid now. */
    Shot now();
    /* The raw cells of the grid now (2 bytes a cell, rows * cols). */
    std::vector<BYTE> cells();

    void TearDown() override;
};

/* Host folder of the test process's machine (drive C is drives/C in it). */
std::string& machine_dir();

/* The catalogues loaded from their sources into the install state. */
void fill_catalogues_from_sources();
