/* The Vio and Kbd calls over the test screen: writes that wrap and stop at
 * the screen's end, position errors, reads, cursor, mode and keys. */
#include "os2.h"
#include "child_run.h"
#include "vio/vio_display.h"
#include "vio/vio_state.h"
#include "testing/vio_testing.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// These tests call the Vio, Kbd and DosBeep functions in-process and check the result through the
// vio_test_ helpers. The screen is state shared by the whole process, so the fixture starts a
// fresh one of 4 rows and 10 columns for each test and stops it afterwards. A test that needs
// another size, monochrome or a code page calls vio_test_start again, and TearDown stops that
// screen instead. The last test does without the fixture because it has to begin with no screen
// running.
class VioCalls : public ::testing::Test {
  protected:
    void SetUp() override { vio_test_start(4, 10); }
    void TearDown() override { vio_test_stop(); }
};

TEST_F(VioCalls, WritesWrapToTheNextRowAndStopAtTheEnd) {
    // Cells are pairs of character and attribute. The literal is split because b and c are hex
    // digits and would otherwise be read as part of the \x escape before them.
    const char cells[] = "a\x1F"
                         "b\x2E"
                         "c\x3D";
    // The length is in bytes: 6 bytes are three cells. From column 8, a and b fill row 0 and c
    // wraps to row 1, column 0.
    ASSERT_EQ(VioWrtCellStr(cells, 6, 0, 8, 0), NO_ERROR);
    EXPECT_EQ(vio_test_row_text(0), "        ab");
    EXPECT_EQ(vio_test_row_text(1), "c         ");
    EXPECT_EQ(vio_test_attr(0, 9), 0x2E);
    EXPECT_EQ(vio_test_attr(1, 0), 0x3D);

    BYTE attr = 0x4F;
    // Only 10 of the 13 characters fit on the last row. XYZ is dropped and the call still
    // succeeds.
    ASSERT_EQ(VioWrtCharStrAtt("0123456789XYZ", 13, 3, 0, &attr, 0), NO_ERROR);
    EXPECT_EQ(vio_test_row_text(3), "0123456789");
    EXPECT_EQ(vio_test_row_attrs(3), "4f4f4f4f4f4f4f4f4f4f");

    BYTE cell[2] = {0xC4, 0x70};
    // From row 2, column 5 there is room for 5 + 10 = 15 of the 500 cells, which also replace the
    // digits on row 3.
    ASSERT_EQ(VioWrtNCell(cell, 500, 2, 5, 0), NO_ERROR);
    EXPECT_EQ(vio_test_row_text(2), "     ─────");
    EXPECT_EQ(vio_test_row_text(3), "──────────");
    BYTE a2 = 0x8E;
    // Three attributes from the last column of row 2 reach (2,9), (3,0) and (3,1). Cell (3,2)
    // keeps 0x70, and the characters stay as they were.
    ASSERT_EQ(VioWrtNAttr(&a2, 3, 2, 9, 0), NO_ERROR);
    EXPECT_EQ(vio_test_attr(2, 9), 0x8E);
    EXPECT_EQ(vio_test_attr(3, 1), 0x8E);
    EXPECT_EQ(vio_test_attr(3, 2), 0x70);
    EXPECT_EQ(vio_test_char(2, 9), 0xC4);
}

TEST_F(VioCalls, PositionsOutsideTheScreenAreRefused) {
    BYTE attr = 0x07;
    const char cell[2] = {'x', 0x07};
    // Positions count from 0, so on this screen row 4 and column 10 are the first ones outside.
    EXPECT_EQ(VioWrtCellStr(cell, 2, 4, 0, 0), ERROR_VIO_ROW);
    EXPECT_EQ(VioWrtCharStrAtt("x", 1, 0, 10, &attr, 0), ERROR_VIO_COL);
    EXPECT_EQ(VioWrtNCell(reinterpret_cast<const BYTE*>(cell), 1, 9, 9, 0), ERROR_VIO_ROW);
    EXPECT_EQ(VioWrtNAttr(&attr, 1, 0, 200, 0), ERROR_VIO_COL);
    EXPECT_EQ(VioSetCurPos(4, 0, 0), ERROR_VIO_ROW);
    EXPECT_EQ(VioSetCurPos(0, 10, 0), ERROR_VIO_COL);
    char buf[4];
    USHORT n = sizeof buf;
    EXPECT_EQ(VioReadCellStr(buf, &n, 0, 10, 0), ERROR_VIO_COL);
    // The length is set to 0 on a refused read, so a caller that goes by it finds no data.
    EXPECT_EQ(n, 0);
    for (int r = 0; r < 4; r++)
        EXPECT_EQ(vio_test_row_text(r), "          ");
}

TEST_F(VioCalls, ReadsAreCutAtTheEndOfTheScreen) {
    BYTE attr = 0x1B;
    VioWrtCharStrAtt("abcdefghij", 10, 3, 0, &attr, 0);
    char buf[64];
    // On entry n is the room in the buffer, on return the bytes read. It has to be set again
    // before each call.
    USHORT n = 64;
    ASSERT_EQ(VioReadCellStr(buf, &n, 3, 7, 0), NO_ERROR);
    // Columns 7 to 9 of the last row are three cells of two bytes each.
    ASSERT_EQ(n, 6);
    EXPECT_EQ(std::string(buf, 6), "h\x1B"
                                   "i\x1B"
                                   "j\x1B");
    n = 64;
    ASSERT_EQ(VioReadCharStr(buf, &n, 2, 8, 0), NO_ERROR);
    // A character read takes one byte per cell and runs on over the row end: two blanks from row
    // 2, then the ten letters of row 3.
    EXPECT_EQ(std::string(buf, n), "  abcdefghij");
    n = 3;
    ASSERT_EQ(VioReadCharStr(buf, &n, 3, 0, 0), NO_ERROR);
    EXPECT_EQ(std::string(buf, n), "abc");
}

TEST_F(VioCalls, CursorShapeAndPosition) {
    VIOCURSORINFO shape{};
    ASSERT_EQ(VioGetCurType(&shape, 0), NO_ERROR);
    EXPECT_NE(shape.attr, 0xFFFF);
    // The copy changes only attr, where 0xFFFF hides the cursor; the untouched shape brings it
    // back below.
    VIOCURSORINFO hidden = shape;
    hidden.attr = 0xFFFF;
    ASSERT_EQ(VioSetCurType(&hidden, 0), NO_ERROR);
    EXPECT_FALSE(vio_test_cursor_shown());
    ASSERT_EQ(VioSetCurPos(3, 9, 0), NO_ERROR);
    USHORT r = 0, c = 0;
    ASSERT_EQ(VioGetCurPos(&r, &c, 0), NO_ERROR);
    EXPECT_EQ(r, 3);
    EXPECT_EQ(c, 9);
    EXPECT_NE(vio_test_screen().find("--- cursor 3 9 off\n"), std::string::npos);
    ASSERT_EQ(VioSetCurType(&shape, 0), NO_ERROR);
    EXPECT_TRUE(vio_test_cursor_shown());
}

TEST_F(VioCalls, ModeAndConfigReportColourOrMonochrome) {
    VIOMODEINFO mode{};
    mode.cb = sizeof mode;
    ASSERT_EQ(VioGetMode(&mode, 0), NO_ERROR);
    EXPECT_EQ(mode.row, 4);
    EXPECT_EQ(mode.col, 10);
    EXPECT_EQ(mode.fbType & VGMT_OTHER, VGMT_OTHER);
    EXPECT_EQ(mode.color, 4);
    VIOCONFIGINFO cfg{};
    cfg.cb = sizeof cfg;
    ASSERT_EQ(VioGetConfig(VIO_CONFIG_CURRENT, &cfg, 0), NO_ERROR);
    EXPECT_EQ(cfg.adapter, DISPLAY_VGA);

    vio_test_start(25, 80, true);
    mode = VIOMODEINFO{};
    // The reset clears the values of the first call, so hres can be 0 below only if this call
    // leaves it so.
    mode.cb = 8; /* a short record is filled as far as it goes */
    ASSERT_EQ(VioGetMode(&mode, 0), NO_ERROR);
    EXPECT_EQ(mode.cb, 8);
    EXPECT_EQ(mode.fbType, 0);
    EXPECT_EQ(mode.row, 25);
    EXPECT_EQ(mode.hres, 0);
    ASSERT_EQ(VioGetConfig(VIO_CONFIG_CURRENT, &cfg, 0), NO_ERROR);
    EXPECT_EQ(cfg.adapter, DISPLAY_MONOCHROME);
}

TEST_F(VioCalls, KeysComeFromTheScriptAndEachWaitRecordsTheScreen) {
    ASSERT_TRUE(vio_test_keys("\"q\" <insert A: 1> <F3>"));
    BYTE attr = 0x3F;
    VioWrtCharStrAtt("Hi", 2, 0, 0, &attr, 0);
    KBDKEYINFO k{};
    KbdFlushBuffer(0); /* typed-ahead script keys survive a flush */
    ASSERT_EQ(KbdCharIn(&k, IO_NOWAIT, 0), NO_ERROR);
    EXPECT_EQ(k.fbStatus, 0); /* a poll takes no script key */
    ASSERT_EQ(KbdCharIn(&k, IO_WAIT, 0), NO_ERROR);
    EXPECT_EQ(k.chChar, 'q');
    EXPECT_EQ(k.chScan, 0x10);
    // The insert stands after "q" in the script, so it happens only when the next wait moves on to
    // F3.
    EXPECT_TRUE(vio_test_disk_events().empty());
    ASSERT_EQ(KbdCharIn(&k, IO_WAIT, 0), NO_ERROR);
    // A key without a character gives 0 here and is told by its scan code.
    EXPECT_EQ(k.chChar, 0);
    EXPECT_EQ(k.chScan, 0x3D);
    ASSERT_EQ(vio_test_disk_events().size(), 1u);
    EXPECT_EQ(vio_test_disk_events()[0].disk, 1);
    ASSERT_EQ(DosBeep(880, 50), NO_ERROR);
    EXPECT_EQ(DosBeep(20, 50), ERROR_INVALID_FREQUENCY);
    // The script is used up, but this wait still records screen 3 before it throws.
    EXPECT_THROW(KbdCharIn(&k, IO_WAIT, 0), VioKeysExhausted);

    // Attributes are two hex digits per cell: 3f3f for "Hi", 07 for the blanks. The cursor is
    // still at 0 0 because writing text does not move it.
    const char* golden = "=== screen 1\n"
                         "Hi        \n          \n          \n          \n"
                         "--- attr\n"
                         "3f3f0707070707070707\n07070707070707070707\n"
                         "07070707070707070707\n07070707070707070707\n"
                         "--- cursor 0 0 on\n";
    std::string t = vio_test_transcript();
    ASSERT_EQ(t.substr(0, std::strlen(golden)), golden);
    EXPECT_NE(t.find("=== screen 2\n"), std::string::npos);
    // The beep is followed directly by screen 3, so the refused beep left no entry.
    EXPECT_NE(t.find("=== beep 880 50\n=== screen 3\n"), std::string::npos);
    // Three waits gave three screens; the flush and the poll recorded none.
    EXPECT_EQ(t.find("=== screen 4"), std::string::npos);
}

TEST_F(VioCalls, CodePage932ShowsLineDrawingBytes) {
    vio_test_start(1, 8, false, 932);
    BYTE attr = 0x07;
    // "A" is a literal of its own because it is a hex digit and would extend \xB1. The eight bytes
    // fill the eight columns.
    VioWrtCharStrAtt("\x01\x06\x02\x05\x03\x04\xB1"
                     "A",
                     8, 0, 0, &attr, 0);
    EXPECT_EQ(vio_test_row_text(0), "┌─┐│└┘ｱA");
}

} // namespace

namespace {

/* Asking whether the display is monochrome must not take over the
 * terminal (DosDevConfig asks it before any screen exists). */
TEST(VioDisplay, MonochromeIsAnsweredWithoutStartingTheScreen) {
    ProbeMachine dir;
    write_file((dir / "machine.toml"), "[system]\ndisplay = \"MONO\"\n");
    setenv("OS2_MACHINE", dir.path.c_str(), 1);
    // A screen left running would answer in place of machine.toml, so it is stopped before the
    // question.
    vio_test_stop();
    EXPECT_TRUE(vio_monochrome());
    EXPECT_FALSE(vio_state().started);
    /* A running screen answers for itself. */
    vio_test_start(4, 10, false);
    // machine.toml still says MONO here, so false can only come from the running screen.
    EXPECT_FALSE(vio_monochrome());
    vio_test_start(4, 10, true);
    EXPECT_TRUE(vio_monochrome());
    vio_test_stop();
}

} // namespace
