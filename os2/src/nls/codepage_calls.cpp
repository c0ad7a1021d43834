/*
 * DosSetCp and DosGetCp over the machine's prepared code pages
 * (machine.toml `codepages`, the first current at start). The current
 * one is kept where the screen and message areas read it (nls/codepage.h).
 */
#include "nls/codepage.h"
#include "proc/proc_call.h"

#include <algorithm>

namespace {

/* The process's current code page (the first prepared one until DosSetCp). */
int proc_current_codepage() {
    os2::machine(); /* the first prepared one needs the machine */
    return os2_current_codepage();
}

/* Makes cp the current code page; false when it is not prepared. */
bool proc_set_codepage(int cp) {
    const std::vector<int>& cps = os2::machine().codepages;
    if (std::find(cps.begin(), cps.end(), cp) == cps.end())
        return false;
    os2_set_current_codepage(cp);
    return true;
}

} // namespace

/* Makes one of the prepared code pages the process's current one. */
USHORT DosSetCp(USHORT usCodePage, USHORT usReserved) {
    std::string args = proc::format("%u %u", usCodePage, usReserved);
    USHORT rc;
    if (proc::fault("DosSetCp", nullptr, &rc))
        return proc::done("DosSetCp", args, rc);
    if (!proc_set_codepage(usCodePage))
        return proc::done("DosSetCp", args, ERROR_INVALID_CODE_PAGE);
    return proc::done("DosSetCp", args, NO_ERROR);
}

/* Fills pBuf with the current code page, then the prepared ones, as far as they fit. */
USHORT DosGetCp(USHORT cbBuf, PUSHORT pBuf, PUSHORT pcbCodePgLst) {
    std::string args = proc::format("%u", cbBuf);
    USHORT rc;
    if (proc::fault("DosGetCp", nullptr, &rc))
        return proc::done("DosGetCp", args, rc);
    if (pBuf == nullptr || pcbCodePgLst == nullptr)
        return proc::done("DosGetCp", args, ERROR_INVALID_PARAMETER);
    std::vector<int> list{proc_current_codepage()};
    for (int cp : os2::machine().codepages)
        list.push_back(cp);
    size_t room = cbBuf / sizeof(USHORT);
    if (room == 0) {
        *pcbCodePgLst = 0;
        return proc::done("DosGetCp", args, ERROR_CPLIST_TOO_SMALL);
    }
    /* A buffer of one entry is how a program asks for the current code
     * page alone: it gets what fits and success. */
    size_t n = std::min(room, list.size());
    std::string got;
    for (size_t i = 0; i < n; i++) {
        pBuf[i] = static_cast<USHORT>(list[i]);
        got += proc::format(" %d", list[i]);
    }
    *pcbCodePgLst = static_cast<USHORT>(n * sizeof(USHORT));
    return proc::done("DosGetCp", args + " ->" + got, NO_ERROR);
}
