/*
 * The terminal back end (ncursesw): shows the virtual screen in the
 * terminal's alternate screen and reads the keys a PC keyboard gives.
 */
#pragma once

#include "vio/vio_state.h"

#include <memory>

/* Takes over the terminal for st; record_path non-empty writes the keys
 * pressed there as a key script (OS2_RECORD). */
std::unique_ptr<VioBackend> vio_terminal_new(VioState& st, const std::string& record_path);
