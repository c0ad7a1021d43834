/*
 * DosSetSigHandler: the action of each OS/2 signal, kept per signal.
 * Ctrl+C and Ctrl+Break map to the host's SIGINT and SIGQUIT: ignoring
 * them ignores the host signals; accepting them with a handler calls the
 * handler from the host signal; the default (kill) gives back the host
 * disposition the process had before. The kill-process signal and the
 * broken-pipe signal are recorded only: the host's SIGTERM stays with the
 * layer, whose screen back end restores the terminal on it.
 */
#include "proc/proc_call.h"

#include <csignal>

namespace {

struct SigSlot {
    PFNSIGHANDLER handler = nullptr;
    USHORT action = SIGA_KILL;
    int host = 0;       /* host signal, 0 = none */
    bool saved = false; /* host disposition saved in old */
    struct sigaction old {};
};

SigSlot slots[5]; /* indexed by the OS/2 signal number 1..4 */

/* Runs the program's handler for a host signal. */
void sig_deliver(int host) {
    for (USHORT num = 1; num <= 4; num++)
        if (slots[num].host == host && slots[num].handler != nullptr)
            slots[num].handler(0, num);
}

/* Gives the host signal of an OS/2 signal the disposition of its action. */
bool sig_apply(SigSlot& slot) {
    if (slot.host == 0)
        return true;
    if (!slot.saved) {
        if (sigaction(slot.host, nullptr, &slot.old) != 0)
            return false;
        slot.saved = true;
    }
    if (slot.action == SIGA_KILL)
        return sigaction(slot.host, &slot.old, nullptr) == 0;
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sa.sa_handler = slot.action == SIGA_IGNORE ? SIG_IGN : sig_deliver;
    return sigaction(slot.host, &sa, nullptr) == 0;
}

} // namespace

/* Sets the action (and handler) of an OS/2 signal; returns the previous ones. */
USHORT DosSetSigHandler(PFNSIGHANDLER pfnSigHandler, PFNSIGHANDLER* ppfnPrev, PUSHORT pfAction,
                        USHORT fAction, USHORT usSigNum) {
    std::string args =
        proc::format("%s %u %u", pfnSigHandler ? "handler" : "null", fAction, usSigNum);
    USHORT rc;
    if (proc::fault("DosSetSigHandler", nullptr, &rc))
        return proc::done("DosSetSigHandler", args, rc);
    if (usSigNum < SIG_CTRLC || usSigNum > SIG_CTRLBREAK)
        return proc::done("DosSetSigHandler", args, ERROR_INVALID_SIGNAL_NUMBER);
    if (fAction > SIGA_ACKNOWLEDGE || (fAction == SIGA_ACCEPT && pfnSigHandler == nullptr))
        return proc::done("DosSetSigHandler", args, ERROR_INVALID_PARAMETER);
    slots[SIG_CTRLC].host = SIGINT;
    slots[SIG_CTRLBREAK].host = SIGQUIT;
    SigSlot& slot = slots[usSigNum];
    if (ppfnPrev != nullptr)
        *ppfnPrev = slot.handler;
    if (pfAction != nullptr)
        *pfAction = slot.action;
    /* Acknowledging a signal (and the error action) leaves the settings as they are. */
    if (fAction == SIGA_ACKNOWLEDGE || fAction == SIGA_ERROR)
        return proc::done("DosSetSigHandler", args, NO_ERROR);
    slot.action = fAction;
    slot.handler = fAction == SIGA_ACCEPT ? pfnSigHandler : nullptr;
    if (!sig_apply(slot))
        return proc::done("DosSetSigHandler", args, ERROR_INVALID_FUNCTION);
    return proc::done("DosSetSigHandler", args, NO_ERROR);
}
