/*
 * The one-line text entry field: edits a caller's buffer in place in the
 * field attribute, always in insert mode, with F1 help, F3 quit and an Esc
 * that takes a path apart component by component.
 */
#pragma once

#include "os2.h"

/* Field kinds */
enum : USHORT {
    FIELD_ROOTED_PATH = 0, /* upper-cased; Esc removes a component; Enter puts "\" in front */
    FIELD_TEXT = 1,        /* as typed; Esc clears the field */
    FIELD_PATH = 3,        /* upper-cased; Esc removes a component */
};

/*
 * Copies initial into buffer (at least width bytes) and lets the user edit
 * it in a field of width cells at (row, column); the text holds at most
 * width - 1 characters. Returns 0 on Enter (buffer holds the result), 1 on
 * Esc with an empty field. help (may be null) is shown on F1.
 */
USHORT edit_field(char* buffer, const char* initial, USHORT row, USHORT column, USHORT width,
                  USHORT kind, const char* help);

/*
 * Removes the last path component of text in place (the Esc of the path
 * kinds): "C:\A\B" -> "C:\A", "C:\A" -> "C:", "C:" -> "", "\A\" -> "".
 */
void field_remove_component(char* text);
