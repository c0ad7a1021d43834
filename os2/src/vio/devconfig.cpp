/*
 * DosDevConfig: what the machine has attached. Items 0 to 2 (printers,
 * serial ports, diskette drives) are 16-bit counts; the others one byte.
 * Item 6 is 0 for a monochrome-compatible display (machine.toml MONO, or
 * a terminal without colours). It lives with the screen, which it asks
 * about the display, so that the process calls below need nothing of it.
 */
#include "proc/proc_call.h"
#include "vio/vio_display.h"

#include <cstdlib>
#include <cstring>

namespace {

/* Number of floppy drives of the machine. */
USHORT dev_floppies() {
    USHORT n = 0;
    for (const os2::DriveConfig& d : os2::machine().drives)
        if (d.kind == os2::DriveKind::Floppy)
            n++;
    return n;
}

/* Monochrome as the screen area decides it; asking does not start the
 * screen, so the device configuration never takes over the terminal. */
bool dev_monochrome() {
    return vio_monochrome();
}

} // namespace

/* One item of the device configuration into pDevInfo. */
USHORT DosDevConfig(PVOID pDevInfo, USHORT usItem, USHORT usReserved) {
    std::string args = proc::format("%u %u", usItem, usReserved);
    USHORT rc;
    if (proc::fault("DosDevConfig", nullptr, &rc))
        return proc::done("DosDevConfig", args, rc);
    if (pDevInfo == nullptr)
        return proc::done("DosDevConfig", args, ERROR_INVALID_PARAMETER);
    unsigned value;
    switch (usItem) {
    case DEVINFO_PRINTER:
        value = 1;
        break;
    case DEVINFO_RS232:
        value = 2;
        break;
    case DEVINFO_FLOPPY:
        value = dev_floppies();
        break;
    case DEVINFO_COPROCESSOR:
        value = 1;
        break;
    case DEVINFO_SUBMODEL:
        value = 0x00;
        break;
    case DEVINFO_MODEL:
        value = 0xFC; /* AT-class machine */
        break;
    case DEVINFO_ADAPTER:
        value = dev_monochrome() ? 0 : 1;
        break;
    default:
        return proc::done("DosDevConfig", args, ERROR_INVALID_PARAMETER);
    }
    if (usItem <= DEVINFO_FLOPPY) {
        USHORT word = static_cast<USHORT>(value);
        std::memcpy(pDevInfo, &word, sizeof word);
    } else
        *static_cast<UCHAR*>(pDevInfo) = static_cast<UCHAR>(value);
    return proc::done("DosDevConfig", args + proc::format(" -> %u", value), NO_ERROR);
}
