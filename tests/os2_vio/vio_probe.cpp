/*
 * A small screen program for the layer's tests: it prints a line before
 * it touches the screen, draws a title, a field and on row 2 whether the
 * display answers as colour or monochrome, and then reads keys:
 * a typed character goes into the field, Enter ends with 0 (Tab too,
 * after writing "done" on row 3), Esc with 1,
 * F3 with 3, F2 beeps, F5 ends through DosExit with 2, F6 fills the
 * whole screen with new cells, F7 writes the volume label of A: (or the
 * return code) on row 3, F9 crashes, and "!" writes a line to standard
 * output, one to standard error and words without a line end to standard
 * output, then ends with 4 (a start-up failure's message).
 */
#include "os2.h"

#include <csignal>
#include <cstdio>
#include <cstring>

int main() {
    std::printf("probe start\n");
    std::fflush(stdout);
    VIOMODEINFO mode{};
    mode.cb = sizeof mode;
    VioGetMode(&mode, 0);
    BYTE blank[2] = {' ', 0x30};
    VioWrtNCell(blank, static_cast<USHORT>(mode.row * mode.col), 0, 0, 0);
    const char* title = "Probe \x84";
    BYTE bright = 0x3F;
    VioWrtCharStrAtt(title, static_cast<USHORT>(std::strlen(title)), 0, 1, &bright, 0);
    BYTE field = 0x1F;
    USHORT width = static_cast<USHORT>(mode.col > 12 ? 10 : mode.col - 2);
    VioWrtNAttr(&field, width, 1, 1, 0);
    /* Row 2 tells how the display answered: colour or monochrome. */
    VIOCONFIGINFO cfg{};
    cfg.cb = sizeof cfg;
    VioGetConfig(VIO_CONFIG_CURRENT, &cfg, 0);
    char info[32];
    int n =
        std::snprintf(info, sizeof info, "%s adapter %u",
                      (mode.fbType & VGMT_OTHER) && mode.color ? "colour" : "mono", cfg.adapter);
    VioWrtCharStrAtt(info, static_cast<USHORT>(n), 2, 1, &blank[1], 0);
    USHORT col = 1;
    VioSetCurPos(1, col, 0);
    for (;;) {
        KBDKEYINFO key{};
        KbdCharIn(&key, IO_WAIT, 0);
        if (key.chChar == 0x0D)
            return 0;
        if (key.chChar == 0x09) {
            VioWrtCharStrAtt("done", 4, 3, 1, &bright, 0);
            return 0;
        }
        if (key.chChar == 0x1B)
            return 1;
        if (key.chChar == 0 && key.chScan == 0x3D)
            return 3;
        if (key.chChar == 0 && key.chScan == 0x3C)
            DosBeep(440, 100);
        if (key.chChar == 0 && key.chScan == 0x3F)
            DosExit(EXIT_PROCESS, 2);
        if (key.chChar == 0 && key.chScan == 0x40) {
            BYTE fill[2] = {0xB1, 0x1E};
            VioWrtNCell(fill, static_cast<USHORT>(mode.row * mode.col), 0, 0, 0);
        }
        if (key.chChar == 0 && key.chScan == 0x41) {
            FSINFO fs{};
            USHORT rc = DosQFSInfo(1, 2, reinterpret_cast<PBYTE>(&fs), sizeof fs);
            char line[24];
            int len = rc ? std::snprintf(line, sizeof line, "A: rc %u    ", rc)
                         : std::snprintf(line, sizeof line, "A: %-8.11s", fs.vol.szVolLabel);
            VioWrtCharStrAtt(line, static_cast<USHORT>(len), 3, 1, &blank[1], 0);
        }
        if (key.chChar == 0 && key.chScan == 0x43)
            std::raise(SIGSEGV);
        if (key.chChar == '!') {
            std::printf("probe: line one\n");
            std::fputs("probe: line two\n", stderr);
            USHORT done = 0;
            DosWrite(1, "probe: last words", 17, &done);
            return 4;
        }
        if (key.chChar >= 0x20 && key.chChar != 0xE0 && col < width) {
            VioWrtCharStrAtt(reinterpret_cast<const char*>(&key.chChar), 1, 1, col, &field, 0);
            VioSetCurPos(1, ++col, 0);
        }
    }
}
