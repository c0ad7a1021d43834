/* The installer's state for in-process tests (install_state.h). */
#include "install_state.h"

#include <cstring>

#include "drive_path.h"
#include "memory.h"
#include "os2.h"
#include "screen/catalogue.h"
#include "screen/frame.h"
#include "screen/takeover.h"
#include "state.h"
#include "testing/layer_restart.h"

// Brings the installer's global cb to the state its steps expect, without running the start-up.
// test_install_state restarts the layer, clears cb and refills it, stopping at the first failure.
// test_take_screen has to come after it, since the clearing would wipe the mode and cursor shapes
// stored there.
bool test_load_box_catalogues() {
    return load_catalogue(cb.InsError, INSERROR_COUNT, "INSERROR.MSG") == 0 &&
           load_catalogue(cb.InsHelp, INSHELP_COUNT, "INSHELP.MSG") == 0;
}

bool test_install_state(bool all_catalogues) {
    os2::layer_restart();
    release_all_quiet();
    memset(&cb, 0, sizeof cb);
    ExistingFound = 0;
    ExistingProducts = 0;
    if (load_catalogue(cb.InsInt, INSINT_COUNT, "INSINT.MSG") != 0 ||
        load_catalogue(cb.InsText, INSTEXT_COUNT, "INSTEXT.MSG") != 0)
        return false;
    if (all_catalogues && !test_load_box_catalogues())
        return false;
    for (char*& buf : cb.Buf) {
        USHORT rc = 0;
        buf = static_cast<char*>(allocate(&rc, BUF_SIZE));
        if (buf == nullptr)
            return false;
    }
    SEL global = 0, local = 0;
    if (DosGetInfoSeg(&global, &local) != 0)
        return false;
    cb.GlobalInfo = static_cast<GINFOSEG*>(MAKEP(global, 0));
    cb.LocalInfo = static_cast<LINFOSEG*>(MAKEP(local, 0));
    return true;
}

bool test_take_screen() {
    cb.ModeInfo.cb = sizeof cb.ModeInfo;
    if (VioGetMode(&cb.ModeInfo, 0) != 0)
        return false;
    screen_layout(cb.ModeInfo.row, cb.ModeInfo.col);
    VioGetCurType(&cb.CursorShape, 0);
    cb.HiddenCursor = cb.CursorShape;
    // For the Vio calls a cursor attribute of 0xFFFF means hidden; the rest of the shape stays as
    // read.
    cb.HiddenCursor.attr = 0xFFFF;
    set_colours(0);
    return true;
}

std::string test_current_dir(unsigned short drive) {
    USHORT current = 0;
    ULONG map = 0;
    DosQCurDisk(&current, &map);
    // DosQCurDir takes 0 for the current drive, but the letter needs the real number.
    USHORT which = drive != 0 ? drive : current;
    BYTE dir[CCHMAXPATH] = {0};
    USHORT len = sizeof dir;
    DosQCurDir(drive, dir, &len);
    // DosQCurDir leaves out the drive and the leading backslash, so a root directory comes back
    // empty and gives "C:\" for drive 3.
    return std::string(1, drive_letter(which)) + ":\\" + reinterpret_cast<const char*>(dir);
}
