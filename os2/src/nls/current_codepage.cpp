/*
 * The process's current code page (see codepage.h): kept apart from the
 * tables so that host tools can use the tables without the machine.
 */
#include "nls/codepage.h"

#include "machine.h"

static int cp_current = 0;

int os2_current_codepage() {
    if (cp_current != 0)
        return cp_current;
    if (os2::machine_loaded() && !os2::machine().codepages.empty())
        return os2::machine().codepages.front();
    return 850;
}

void os2_set_current_codepage(int cp) {
    cp_current = cp;
}
