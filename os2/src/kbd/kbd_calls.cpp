/*
 * KBDCALLS and DosBeep: keys from the session's back end (a key script
 * or the terminal), and the beep that the back end plays or records.
 */
#include "os2.h"

#include "machine.h"
#include "vio/vio_state.h"

#include <cstdio>

// The handle is only traced, not checked: whatever hkbd says, the key comes from the one session's
// back end.
USHORT KbdCharIn(PKBDKEYINFO pkbci, USHORT fWait, HKBD hkbd) {
    uint16_t code = NO_ERROR;
    char args[32];
    std::snprintf(args, sizeof args, "%u,%u", fWait, hkbd);
    // Comes before the parameter checks, so a fault's code wins even over a null pkbci, and no key
    // is taken.
    if (os2::call_fault("KbdCharIn", nullptr, &code)) {
        os2::call_trace("KbdCharIn", args, code);
        return code;
    }
    if (!pkbci || fWait > IO_NOWAIT) {
        os2::call_trace("KbdCharIn", args, ERROR_INVALID_PARAMETER);
        return ERROR_INVALID_PARAMETER;
    }
    VioState& st = vio_session();
    *pkbci = KBDKEYINFO{};
    // The record was zeroed first, so fields the back end leaves alone read as 0. The call answers
    // NO_ERROR in both wait modes; an IO_NOWAIT caller must judge by the record.
    st.backend->read_key(pkbci, fWait == IO_WAIT);
    // Rebuilt to add the key: character 0x41 with scan 0x1e traces as "0,0 -> 41/1e".
    std::snprintf(args, sizeof args, "%u,%u -> %02x/%02x", fWait, hkbd, pkbci->chChar,
                  pkbci->chScan);
    os2::call_trace("KbdCharIn", args, NO_ERROR);
    return NO_ERROR;
}

USHORT KbdFlushBuffer(HKBD hkbd) {
    uint16_t code = NO_ERROR;
    char args[16];
    std::snprintf(args, sizeof args, "%u", hkbd);
    // A fault returns with the waiting keys still unflushed.
    if (os2::call_fault("KbdFlushBuffer", nullptr, &code)) {
        os2::call_trace("KbdFlushBuffer", args, code);
        return code;
    }
    vio_session().backend->flush_keys();
    os2::call_trace("KbdFlushBuffer", args, NO_ERROR);
    return NO_ERROR;
}

// Frequencies 37 and 32767 reach the back end, 36 and 32768 do not; the duration is passed on
// unchecked, 0 included.
USHORT DosBeep(USHORT usFrequency, USHORT usDuration) {
    uint16_t code = NO_ERROR;
    char args[24];
    std::snprintf(args, sizeof args, "%u,%u", usFrequency, usDuration);
    if (os2::call_fault("DosBeep", nullptr, &code)) {
        os2::call_trace("DosBeep", args, code);
        return code;
    }
    /* The system refuses frequencies outside the speaker's range. */
    if (usFrequency < 37 || usFrequency > 32767) {
        os2::call_trace("DosBeep", args, ERROR_INVALID_FREQUENCY);
        return ERROR_INVALID_FREQUENCY;
    }
    vio_session().backend->beep(usFrequency, usDuration);
    os2::call_trace("DosBeep", args, NO_ERROR);
    return NO_ERROR;
}
