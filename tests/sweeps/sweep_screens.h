/*
 * What a run's screen transcript says about where it ended: the box in
 * front of the last screen that shows anything (its title and text), so
 * that a sweep can tell an error box, a note that takes only Enter, the
 * quit confirmation and the completion screen apart.
 */
#pragma once

#include "run_util.h"

#include <string>

/* A box drawn in front of a step's screen; an empty title when the screen shows none. */
struct FrontBox {
    std::string title; /* "ERROR", "WARNING", "INFORMATION" */
    std::string text;  /* its rows inside the frame, trimmed and joined with blanks */
};

/* The last screen of a transcript with text on it (the installer clears the screen as it
 * ends); an empty screen when there is none. */
Screen last_shown_screen(const std::string& transcript);

/* The box in front of a screen, if any. */
FrontBox front_box(const Screen& screen);

/* A box that only Enter answers: it offers [Enter] and no [F3]. */
bool enter_only(const FrontBox& box);
