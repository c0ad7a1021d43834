/* Starting the layer over for in-process tests (layer_restart.h). */
#include "testing/layer_restart.h"

#include "fault/fault_rules.h"
#include "machine.h"

#include <cstdio>
#include <cstdlib>

namespace os2 {

void layer_restart() {
    const char* dir = std::getenv("OS2_MACHINE");
    if (dir == nullptr || *dir == 0) {
        std::fprintf(stderr, "OS2_MACHINE is not set: it must name the machine folder\n");
        std::fflush(stderr);
        std::_Exit(1);
    }
    machine_use(dir);
    fault_reload();
    trace_reload();
}

} // namespace os2
