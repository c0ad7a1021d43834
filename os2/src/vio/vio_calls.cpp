/*
 * VIOCALLS: the video calls over the session's virtual screen. Writes run
 * on to the next row and stop at the end of the screen; a row or column
 * outside the screen is refused with ERROR_VIO_ROW / ERROR_VIO_COL. Every
 * call goes through the fault rules and the trace.
 */
#include "os2.h"

#include "machine.h"
#include "vio/vio_display.h"
#include "vio/vio_state.h"

#include <algorithm>
#include <cstdio>
#include <cstdarg>
#include <cstring>

/* Applies the fault rules to a call; true with *rc set when one fires. */
static bool vio_fault(const char* call, USHORT* rc) {
    // Callers declare rc without a value, so they may read it only when this returns true. Each
    // call asks here before it checks its parameters, so a rule can fire even for a call whose
    // pointers are null.
    uint16_t code = NO_ERROR;
    if (os2::call_fault(call, nullptr, &code)) {
        *rc = code;
        return true;
    }
    return false;
}

/* Traces a call with printf-style arguments and returns rc. */
__attribute__((format(printf, 3, 4))) static USHORT vio_done(const char* call, USHORT rc,
                                                             const char* fmt, ...) {
    /* The arguments are formatted only for a trace that is written. */
    if (!os2::call_trace_enabled())
        return rc;
    // Longer argument text is cut to fit and still terminated by vsnprintf; rc is passed
    // separately and is not affected.
    char args[128];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(args, sizeof args, fmt, ap);
    va_end(ap);
    os2::call_trace(call, args, rc);
    return rc;
}

/* Checks a screen position; 0 or the VIO code for the bad coordinate. */
static USHORT vio_check_pos(const VioState& st, USHORT row, USHORT col) {
    // The row is tested first, so a position with both coordinates bad reports the row. With 25
    // rows, row 24 passes and row 25 is refused.
    if (row >= st.rows)
        return ERROR_VIO_ROW;
    if (col >= st.cols)
        return ERROR_VIO_COL;
    return NO_ERROR;
}

/* Byte offset of a cell in the grid. */
static size_t vio_offset(const VioState& st, USHORT row, USHORT col) {
    // A cell takes two bytes, the character and then its attribute. With 80 columns, row 2, column
    // 5 gives (160 + 5) * 2 = 330.
    return (static_cast<size_t>(row) * st.cols + col) * 2;
}

USHORT VioGetMode(PVIOMODEINFO pvioModeInfo, HVIO hvio) {
    USHORT rc;
    if (vio_fault("VioGetMode", &rc))
        return vio_done("VioGetMode", rc, "%u", hvio);
    // cb is the caller's statement of how large its structure is, so it has to be readable before
    // anything can be filled in.
    if (!pvioModeInfo || pvioModeInfo->cb < 2)
        return vio_done("VioGetMode", ERROR_VIO_INVALID_PARMS, "%u", hvio);
    VioState& st = vio_session();
    bool mono = vio_monochrome();
    VIOMODEINFO m{};
    // The copy below starts at cb, so the caller's value is carried over to survive it.
    m.cb = pvioModeInfo->cb;
    m.fbType = mono ? 0 : VGMT_OTHER;
    m.color = mono ? 0 : 4;
    m.col = static_cast<USHORT>(st.cols);
    m.row = static_cast<USHORT>(st.rows);
    // The pixel sizes assume a character box of 9 by 16: 80 columns by 25 rows gives 720 by 400.
    m.hres = static_cast<USHORT>(st.cols * 9);
    m.vres = static_cast<USHORT>(st.rows * 16);
    m.buf_length = static_cast<ULONG>(st.cells.size());
    m.full_length = m.buf_length;
    m.partial_length = m.buf_length;
    // The caller gets the leading part that fits: no more than it declared, and no more than the
    // structure holds. A cb of 8 receives the first 8 bytes.
    size_t n = std::min<size_t>(pvioModeInfo->cb, sizeof m);
    std::memcpy(pvioModeInfo, &m, n);
    return vio_done("VioGetMode", NO_ERROR, "%u", hvio);
}

USHORT VioGetConfig(USHORT usConfigId, PVIOCONFIGINFO pvioin, HVIO hvio) {
    USHORT rc;
    if (vio_fault("VioGetConfig", &rc))
        return vio_done("VioGetConfig", rc, "%u,%u", usConfigId, hvio);
    if (!pvioin || pvioin->cb < 4 || usConfigId > VIO_CONFIG_SECONDARY)
        return vio_done("VioGetConfig", ERROR_VIO_INVALID_PARMS, "%u,%u", usConfigId, hvio);
    VioState& st = vio_session();
    VIOCONFIGINFO c{};
    c.cb = pvioin->cb;
    // A monochrome session overrides the stored adapter, and the display number below is derived
    // from the result, so the two answers agree.
    c.adapter = vio_monochrome() ? DISPLAY_MONOCHROME : st.adapter;
    c.display = c.adapter == DISPLAY_MONOCHROME ? 0 : (c.adapter == DISPLAY_CGA ? 1 : 3);
    c.cbMemory = 256 * 1024;
    // Cut as in VioGetMode, so a caller with a short structure gets just its leading fields.
    size_t n = std::min<size_t>(pvioin->cb, sizeof c);
    std::memcpy(pvioin, &c, n);
    return vio_done("VioGetConfig", NO_ERROR, "%u,%u", usConfigId, hvio);
}

USHORT VioGetCurType(PVIOCURSORINFO pvioCursorInfo, HVIO hvio) {
    USHORT rc;
    if (vio_fault("VioGetCurType", &rc))
        return vio_done("VioGetCurType", rc, "%u", hvio);
    if (!pvioCursorInfo)
        return vio_done("VioGetCurType", ERROR_VIO_INVALID_PARMS, "%u", hvio);
    *pvioCursorInfo = vio_session().cursor;
    return vio_done("VioGetCurType", NO_ERROR, "%u", hvio);
}

USHORT VioSetCurType(PVIOCURSORINFO pvioCursorInfo, HVIO hvio) {
    USHORT rc;
    if (vio_fault("VioSetCurType", &rc))
        return vio_done("VioSetCurType", rc, "%u", hvio);
    if (!pvioCursorInfo)
        return vio_done("VioSetCurType", ERROR_VIO_INVALID_PARMS, "%u", hvio);
    VioState& st = vio_session();
    // The shape is stored as given, without a range check. An attr of 0xFFFF is what the
    // transcript reports as cursor "off".
    st.cursor = *pvioCursorInfo;
    st.backend->changed();
    return vio_done("VioSetCurType", NO_ERROR, "%u,%u,%u,%u", pvioCursorInfo->yStart,
                    pvioCursorInfo->cEnd, pvioCursorInfo->attr, hvio);
}

USHORT VioGetCurPos(PUSHORT pusRow, PUSHORT pusColumn, HVIO hvio) {
    USHORT rc;
    if (vio_fault("VioGetCurPos", &rc))
        return vio_done("VioGetCurPos", rc, "%u", hvio);
    // Both pointers are checked before either is written, so a refused call leaves the caller's
    // variables alone.
    if (!pusRow || !pusColumn)
        return vio_done("VioGetCurPos", ERROR_VIO_INVALID_PARMS, "%u", hvio);
    VioState& st = vio_session();
    *pusRow = static_cast<USHORT>(st.cur_row);
    *pusColumn = static_cast<USHORT>(st.cur_col);
    return vio_done("VioGetCurPos", NO_ERROR, "%u", hvio);
}

USHORT VioSetCurPos(USHORT usRow, USHORT usColumn, HVIO hvio) {
    USHORT rc;
    if (vio_fault("VioSetCurPos", &rc))
        return vio_done("VioSetCurPos", rc, "%u,%u,%u", usRow, usColumn, hvio);
    VioState& st = vio_session();
    // A refused position leaves the cursor where it was, and the back end is not told of a change.
    rc = vio_check_pos(st, usRow, usColumn);
    if (rc == NO_ERROR) {
        st.cur_row = usRow;
        st.cur_col = usColumn;
        st.backend->changed();
    }
    return vio_done("VioSetCurPos", rc, "%u,%u,%u", usRow, usColumn, hvio);
}

/* Reads bytes of the grid from a position: every byte (cells) or every
 * other one (characters); *pcb is cut at the end of the screen. */
static USHORT vio_read(const char* call, PCH buf, PUSHORT pcb, USHORT row, USHORT col,
                       bool chars_only) {
    // This does not trace; the two callers do so with the code returned here. A fault or a null
    // pointer leaves *pcb as it was, while a bad position sets it to 0.
    USHORT rc;
    if (vio_fault(call, &rc))
        return rc;
    if (!buf || !pcb)
        return ERROR_VIO_INVALID_PARMS;
    VioState& st = vio_session();
    rc = vio_check_pos(st, row, col);
    if (rc != NO_ERROR) {
        *pcb = 0;
        return rc;
    }
    size_t start = vio_offset(st, row, col);
    // Relies on the grid holding rows * cols * 2 bytes, so that a checked position lies inside it.
    // On an 80 by 25 screen (4000 bytes), row 24, column 78 starts at 3996 and leaves 4 bytes.
    size_t avail = st.cells.size() - start;
    if (chars_only) {
        // Here *pcb counts characters, hence the halving: the 4 bytes left in that example are 2
        // characters.
        size_t n = std::min<size_t>(*pcb, avail / 2);
        for (size_t i = 0; i < n; i++)
            buf[i] = static_cast<char>(st.cells[start + i * 2]);
        *pcb = static_cast<USHORT>(n);
    } else {
        // Here *pcb counts bytes, so an odd length ends with a character whose attribute is not
        // copied.
        size_t n = std::min<size_t>(*pcb, avail);
        std::memcpy(buf, st.cells.data() + start, n);
        *pcb = static_cast<USHORT>(n);
    }
    return NO_ERROR;
}

USHORT VioReadCellStr(PCH pchCellStr, PUSHORT pcb, USHORT usRow, USHORT usColumn, HVIO hvio) {
    // Saved first because vio_read overwrites *pcb with the length delivered, and the trace is to
    // show the length asked for.
    unsigned asked = pcb ? *pcb : 0;
    USHORT rc = vio_read("VioReadCellStr", pchCellStr, pcb, usRow, usColumn, false);
    return vio_done("VioReadCellStr", rc, "%u,%u,%u,%u", asked, usRow, usColumn, hvio);
}

USHORT VioReadCharStr(PCH pchCharStr, PUSHORT pcb, USHORT usRow, USHORT usColumn, HVIO hvio) {
    unsigned asked = pcb ? *pcb : 0;
    USHORT rc = vio_read("VioReadCharStr", pchCharStr, pcb, usRow, usColumn, true);
    return vio_done("VioReadCharStr", rc, "%u,%u,%u,%u", asked, usRow, usColumn, hvio);
}

/* Common start of the writes: fault rules, position check. Returns the
 * byte offset of the first cell in *start, or a code. */
static USHORT vio_write_start(const char* call, VioState** st, USHORT row, USHORT col,
                              size_t* start) {
    // *start is set only with NO_ERROR, and *st stays untouched when a fault rule fires, so
    // callers must test the code before using either.
    USHORT rc;
    if (vio_fault(call, &rc))
        return rc;
    *st = &vio_session();
    rc = vio_check_pos(**st, row, col);
    if (rc == NO_ERROR)
        *start = vio_offset(**st, row, col);
    return rc;
}

USHORT VioWrtCellStr(const char* pchCellStr, USHORT cb, USHORT usRow, USHORT usColumn, HVIO hvio) {
    VioState* st = nullptr;
    size_t start = 0;
    USHORT rc = vio_write_start("VioWrtCellStr", &st, usRow, usColumn, &start);
    // Tested only after the fault rules and the position, whose codes therefore win over this one.
    if (rc == NO_ERROR && cb && !pchCellStr)
        rc = ERROR_VIO_INVALID_PARMS;
    if (rc == NO_ERROR) {
        // cb counts bytes, and what does not fit is dropped while the call still succeeds: 10
        // bytes at row 24, column 78 of an 80 by 25 screen store 4. Rows lie back to back in the
        // grid, so one copy runs on to the next row. An odd count changes the last cell's
        // character but keeps its attribute.
        size_t n = std::min<size_t>(cb, st->cells.size() - start);
        std::memcpy(st->cells.data() + start, pchCellStr, n);
        st->backend->changed();
    }
    return vio_done("VioWrtCellStr", rc, "%u,%u,%u,%u", cb, usRow, usColumn, hvio);
}

USHORT VioWrtCharStrAtt(const char* pchCharStr, USHORT cb, USHORT usRow, USHORT usColumn,
                        const BYTE* pAttr, HVIO hvio) {
    VioState* st = nullptr;
    size_t start = 0;
    USHORT rc = vio_write_start("VioWrtCharStrAtt", &st, usRow, usColumn, &start);
    // The attribute is required even for an empty string; the text pointer may be null when cb is
    // 0.
    if (rc == NO_ERROR && (!pAttr || (cb && !pchCharStr)))
        rc = ERROR_VIO_INVALID_PARMS;
    if (rc == NO_ERROR) {
        // cb counts characters here, while the room left is in bytes, two to a cell.
        size_t n = std::min<size_t>(cb, (st->cells.size() - start) / 2);
        for (size_t i = 0; i < n; i++) {
            st->cells[start + i * 2] = static_cast<uint8_t>(pchCharStr[i]);
            st->cells[start + i * 2 + 1] = *pAttr;
        }
        st->backend->changed();
    }
    // The arguments are evaluated even when no trace is written, so a null pAttr must be replaced
    // by 0 here.
    return vio_done("VioWrtCharStrAtt", rc, "%u,%u,%u,%u,%u", cb, usRow, usColumn,
                    pAttr ? *pAttr : 0u, hvio);
}

USHORT VioWrtNCell(const BYTE* pCell, USHORT usTimes, USHORT usRow, USHORT usColumn, HVIO hvio) {
    VioState* st = nullptr;
    size_t start = 0;
    USHORT rc = vio_write_start("VioWrtNCell", &st, usRow, usColumn, &start);
    if (rc == NO_ERROR && !pCell)
        rc = ERROR_VIO_INVALID_PARMS;
    if (rc == NO_ERROR) {
        // usTimes counts cells, not bytes. Zero stores nothing, yet the back end is still told of
        // a change.
        size_t n = std::min<size_t>(usTimes, (st->cells.size() - start) / 2);
        for (size_t i = 0; i < n; i++) {
            // pCell points to two bytes in grid order, the character first and then the attribute.
            st->cells[start + i * 2] = pCell[0];
            st->cells[start + i * 2 + 1] = pCell[1];
        }
        st->backend->changed();
    }
    return vio_done("VioWrtNCell", rc, "%u,%u,%u,%u,%u,%u", pCell ? pCell[0] : 0u,
                    pCell ? pCell[1] : 0u, usTimes, usRow, usColumn, hvio);
}

USHORT VioWrtNAttr(const BYTE* pAttr, USHORT usTimes, USHORT usRow, USHORT usColumn, HVIO hvio) {
    VioState* st = nullptr;
    size_t start = 0;
    USHORT rc = vio_write_start("VioWrtNAttr", &st, usRow, usColumn, &start);
    if (rc == NO_ERROR && !pAttr)
        rc = ERROR_VIO_INVALID_PARMS;
    if (rc == NO_ERROR) {
        // Only the second byte of each cell is written, so the text already on the screen stays
        // and just its colours change.
        size_t n = std::min<size_t>(usTimes, (st->cells.size() - start) / 2);
        for (size_t i = 0; i < n; i++)
            st->cells[start + i * 2 + 1] = *pAttr;
        st->backend->changed();
    }
    return vio_done("VioWrtNAttr", rc, "%u,%u,%u,%u,%u", pAttr ? *pAttr : 0u, usTimes, usRow,
                    usColumn, hvio);
}
