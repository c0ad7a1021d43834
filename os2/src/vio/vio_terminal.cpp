/*
 * Terminal back end: not built yet; a run without OS2_KEYS says so.
 */
#include "vio/vio_terminal.h"

#include <cstdio>
#include <cstdlib>

std::unique_ptr<VioBackend> vio_terminal_new(VioState&, const std::string&) {
    std::fprintf(stderr, "install: the terminal display is not available yet; set OS2_KEYS\n");
    std::exit(1);
}
