/*
 * DosSetCp and DosGetCp over the machine's prepared code pages
 * (machine.toml `codepages`, the first current at start).
 */
#include "proc/codepage_state.h"
#include "proc/proc_call.h"

#include <algorithm>

namespace {

int current_cp = 0; /* 0 = not yet set: the first prepared one */

} // namespace

/* The process's current code page. */
int proc_current_codepage() {
    if (current_cp == 0) {
        const std::vector<int>& cps = os2::machine().codepages;
        current_cp = cps.empty() ? 850 : cps.front();
    }
    return current_cp;
}

/* Makes cp the current code page; false when it is not prepared. */
bool proc_set_codepage(int cp) {
    const std::vector<int>& cps = os2::machine().codepages;
    if (std::find(cps.begin(), cps.end(), cp) == cps.end())
        return false;
    current_cp = cp;
    return true;
}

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
