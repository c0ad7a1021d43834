/*
 * The installer's state for tests that call its steps in process: cb as
 * the start-up leaves it (catalogues, scratch buffers, information
 * segments) and the headless screen taken over as the start-up takes it.
 * It starts the layer over on the machine OS2_MACHINE names, with the
 * OS2_FAULTS, OS2_TRACE, OS2_PROGRAM and OS2_CWD the test has set.
 */
#pragma once

#include <string>

/*
 * Starts the layer over (layer_restart.h), zeroes cb and loads INSINT and INSTEXT (with
 * all_catalogues, INSERROR and INSHELP too), the five scratch buffers and the information segments.
 * False when a step fails.
 */
bool test_install_state(bool all_catalogues = true);

/* Loads INSERROR and INSHELP into cb; false when one fails. */
bool test_load_box_catalogues();

/*
 * Reads the video mode of the headless screen into cb and sets the screen
 * layout, the cursor shapes and the colours as the start-up does.
 */
bool test_take_screen();

/* The current directory of drive (0 = the current drive) as "X:\DIR". */
std::string test_current_dir(unsigned short drive = 0);
