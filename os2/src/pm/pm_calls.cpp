/*
 * The shell calls of os2/pmshell.h over the user profile of profile_store.
 * One anchor block per process (the installer has one thread); the last
 * error is kept with its message for WinGetLastError and WinGetErrorInfo.
 * A fault rule on a call's name makes it fail with the rule's code as the
 * error code (the group title or the program title is its name).
 */
#include "machine.h"
#include "os2.h"
#include "os2/pmshell.h"
#include "pm/profile_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The query and group calls accept just the handle held here, and failing calls leave their code
// and text in g_error and g_message. Only WinInitialize and WinGetLastError reset g_error; the
// other calls leave an older error standing when they succeed, so it describes the latest recorded
// failure, not necessarily the latest call.
HAB g_hab = 0;          /* the anchor block while initialized */
HAB g_next_hab = 0x100; /* handed out in turn so an old one is never taken for a new one */
ERRORID g_error = 0;
std::string g_message;

/* Records the error of a failing call. */
void set_error(USHORT code, const std::string& message) {
    // The severity fills the upper 16 bits and the code the lower 16, which is the half that
    // done() puts in the trace.
    g_error = ((ERRORID)SEVERITY_ERROR << 16) | code;
    g_message = message;
}

/* A string for the trace. */
std::string quote(PCSZ s) {
    return s == nullptr ? "NULL" : "\"" + std::string(s) + "\"";
}

/* A number for the trace. */
std::string hex(ULONG v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08x", (unsigned)v);
    return buf;
}

/* Writes the trace line of a call; result is its returned value. */
ULONG done(const char* call, const std::string& args, ULONG result) {
    // A result of 0 means failure here, so set_error must run before done(); otherwise the trace
    // line would carry the code of an earlier failure.
    os2::call_trace(call, args, (uint16_t)(result != 0 ? 0 : ERRORIDERROR(g_error)));
    return result;
}

/* True (and the error set) when a fault rule makes the call fail. */
bool faulted(const char* call, PCSZ name) {
    uint16_t code = 0;
    // The rule's name is matched against the title passed by the caller; calls without a title
    // pass null.
    if (!os2::call_fault(call, name, &code))
        return false;
    set_error(code, std::string(call) + " failed (fault rule)");
    return true;
}

/* A text of at most max characters, or null taken as empty. */
bool text_fits(PCSZ s, size_t max) {
    // Null passes here, so a call that requires a text has to test for null itself.
    return s == nullptr || std::strlen(s) <= max;
}

} // namespace

HAB WinInitialize(USHORT fsOptions) {
    if (fsOptions != 0) {
        set_error(PMERR_INVALID_PARAMETER, "WinInitialize: options must be 0");
        return done("WinInitialize", std::to_string(fsOptions), 0);
    }
    // A second call without a WinTerminate between returns the same handle, and nothing is
    // counted, so one WinTerminate ends both. After a terminate, the next handle is one higher:
    // 0x100, then 0x101.
    if (g_hab == 0)
        g_hab = g_next_hab++;
    g_error = 0;
    return done("WinInitialize", "0", g_hab);
}

BOOL16 WinTerminate(HAB hab) {
    // The test for 0 matters because g_hab is 0 while not initialized, and a 0 handle would
    // otherwise match it.
    if (hab == 0 || hab != g_hab) {
        set_error(PMERR_INVALID_HAB, "WinTerminate: not this thread's anchor block");
        return (BOOL16)done("WinTerminate", hex(hab), 0);
    }
    g_hab = 0;
    return (BOOL16)done("WinTerminate", hex(hab), 1);
}

ERRORID WinGetLastError(HAB hab) {
    (void)hab;
    // Reading resets the error, so a second call returns 0 and WinGetErrorInfo then returns null.
    // A caller wanting both must ask for WinGetErrorInfo first, which leaves the error in place.
    ERRORID e = g_error;
    g_error = 0;
    os2::call_trace("WinGetLastError", hex(hab), 0);
    return e;
}

PERRINFO WinGetErrorInfo(HAB hab) {
    (void)hab;
    os2::call_trace("WinGetErrorInfo", hex(hab), 0);
    if (g_error == 0)
        return nullptr;
    // The block is one allocation: the fixed ERRINFO, an array of one 16-bit offset, then the
    // message with its NUL. Offsets count from the start of the block.
    size_t text = sizeof(ERRINFO) + sizeof(USHORT);
    size_t size = text + g_message.size() + 1;
    // The offsets in the block are 16 bits wide, so the size is capped to fit them; snprintf below
    // then cuts the message to the room left and still ends it with a NUL.
    if (size > 0xFFFF)
        size = 0xFFFF;
    char* block = (char*)std::calloc(1, size);
    if (block == nullptr)
        return nullptr;
    PERRINFO info = (PERRINFO)block;
    info->cbFixedErrInfo = sizeof(ERRINFO);
    info->idError = g_error;
    info->cDetailLevel = 1;
    // This leads to the offset array, not to the text: the entry stored there holds the text's own
    // offset.
    info->offaoffszMsg = sizeof(ERRINFO);
    info->offBinaryData = (USHORT)size;
    USHORT offset = (USHORT)text;
    std::memcpy(block + sizeof(ERRINFO), &offset, sizeof offset);
    std::snprintf(block + text, size - text, "%s", g_message.c_str());
    return info;
}

BOOL16 WinFreeErrorInfo(PERRINFO perrinfo) {
    os2::call_trace("WinFreeErrorInfo", perrinfo ? "info" : "NULL", 0);
    if (perrinfo == nullptr)
        return 0;
    // The whole block came from a single calloc in WinGetErrorInfo, so one free releases the
    // message along with it.
    std::free(perrinfo);
    return 1;
}

BOOL16 WinQueryProgramTitles(HAB hab, HPROGRAM hprogGroup, PPROGRAMENTRY aprogeBuffer,
                             USHORT usBufferLen, PUSHORT pcTotal) {
    std::string args = hex(hab) + " " + hex(hprogGroup) + " " + std::to_string(usBufferLen);
    if (hab == 0 || hab != g_hab) {
        set_error(PMERR_INVALID_HAB, "WinQueryProgramTitles: no anchor block");
        return (BOOL16)done("WinQueryProgramTitles", args, 0);
    }
    // A null buffer is accepted with length 0, which lets a caller ask for the total first and
    // then size its buffer.
    if (pcTotal == nullptr || (aprogeBuffer == nullptr && usBufferLen != 0)) {
        set_error(PMERR_INVALID_PARAMETER, "WinQueryProgramTitles: no count or no buffer");
        return (BOOL16)done("WinQueryProgramTitles", args, 0);
    }
    if (faulted("WinQueryProgramTitles", nullptr))
        return (BOOL16)done("WinQueryProgramTitles", args, 0);
    os2::Profile profile;
    os2::ProfileResult r = os2::profile_read(profile);
    if (r.error != 0) {
        set_error(r.error, r.message);
        return (BOOL16)done("WinQueryProgramTitles", args, 0);
    }
    // A group of -1 stands for the root list. The assignment inside the condition runs only for
    // handles other than SGH_ROOT, and a negative result there is an unknown group, so past this
    // check -1 can only mean root.
    long group = -1;
    if (hprogGroup != SGH_ROOT && (group = os2::profile_group_index(profile, hprogGroup)) < 0) {
        set_error(PMERR_INVALID_GROUP_HANDLE, "WinQueryProgramTitles: no such group");
        return (BOOL16)done("WinQueryProgramTitles", args, 0);
    }
    size_t total = group < 0 ? profile.groups.size() : profile.groups[group].programs.size();
    // Only whole entries count: a buffer one byte short of two entries receives one. The call
    // still succeeds and reports the full total, so the caller must compare it with its own room.
    size_t room = usBufferLen / sizeof(PROGRAMENTRY);
    for (size_t i = 0; i < total && i < room; i++) {
        PROGRAMENTRY& e = aprogeBuffer[i];
        std::memset(&e, 0, sizeof e);
        const std::string* title;
        if (group < 0) {
            // Handles are computed from positions in the profile just read, so they name a place
            // in the list and not a stored identity.
            e.hprog = os2::profile_group_handle(i);
            e.progc = PROG_DEFAULT;
            title = &profile.groups[i].title;
        } else {
            const os2::ProfileProgram& p = profile.groups[group].programs[i];
            e.hprog = os2::profile_program_handle((size_t)group, i);
            e.progc = p.category;
            title = &p.title;
        }
        std::snprintf(e.szTitle, sizeof e.szTitle, "%s", title->c_str());
    }
    *pcTotal = (USHORT)total;
    return (BOOL16)done("WinQueryProgramTitles", args + " -> " + std::to_string(total), 1);
}

HPROGRAM WinCreateGroup(HAB hab, PCSZ pszTitle, UCHAR ucVisibility, ULONG flres1, ULONG flres2) {
    std::string args = hex(hab) + " " + quote(pszTitle) + " " + std::to_string(ucVisibility);
    if (hab == 0 || hab != g_hab) {
        set_error(PMERR_INVALID_HAB, "WinCreateGroup: no anchor block");
        return done("WinCreateGroup", args, 0);
    }
    if (pszTitle == nullptr || *pszTitle == 0 || !text_fits(pszTitle, MAXNAMEL) || flres1 != 0 ||
        flres2 != 0) {
        set_error(PMERR_INVALID_PARAMETER, "WinCreateGroup: no title, a title over 60 "
                                           "characters or reserved arguments not 0");
        return done("WinCreateGroup", args, 0);
    }
    if (faulted("WinCreateGroup", pszTitle))
        return done("WinCreateGroup", args, 0);
    os2::Profile profile;
    // From here r carries the first error through the steps: each later one runs only while
    // r.error is 0, and a single exit records whatever stopped the chain.
    os2::ProfileResult r = os2::profile_read(profile);
    if (r.error == 0 && profile.groups.size() >= os2::PROFILE_ENTRIES_MAX)
        r = {PMERR_TOO_MANY_ENTRIES, "WinCreateGroup: the root list is full"};
    if (r.error == 0) {
        os2::ProfileGroup g;
        g.title = pszTitle;
        g.visibility = ucVisibility;
        // The title is not compared with those of existing groups, so a repeated title makes a
        // second group with its own handle.
        profile.groups.push_back(g);
        r = os2::profile_write(profile);
    }
    if (r.error != 0) {
        set_error(r.error, r.message);
        return done("WinCreateGroup", args, 0);
    }
    // The new group is the last one, so its index is the size less one; the first group in an
    // empty profile gets 0x10000.
    return done("WinCreateGroup", args, os2::profile_group_handle(profile.groups.size() - 1));
}

HPROGRAM PrfAddProgram(HINI hini, const PROGDETAILS* pDetails, HPROGRAM hprogGroup) {
    // The title is fetched before the checks because the trace line needs it even when pDetails is
    // null.
    PCSZ title = pDetails != nullptr ? pDetails->pszTitle : nullptr;
    std::string args = hex(hini) + " " + quote(title) + " " + hex(hprogGroup);
    if (hini != HINI_USERPROFILE || pDetails == nullptr) {
        set_error(PMERR_INVALID_PARAMETER, "PrfAddProgram: not the user profile, or no details");
        return done("PrfAddProgram", args, 0);
    }
    const PROGDETAILS& d = *pDetails;
    // Null texts pass and are stored as empty strings, so unlike a group a program may have no
    // title.
    if (!text_fits(d.pszTitle, MAXNAMEL) || !text_fits(d.pszExecutable, os2::PROFILE_TEXT_MAX) ||
        !text_fits(d.pszParameters, os2::PROFILE_TEXT_MAX) ||
        !text_fits(d.pszStartupDir, os2::PROFILE_TEXT_MAX) ||
        !text_fits(d.pszIcon, os2::PROFILE_TEXT_MAX)) {
        set_error(PMERR_INVALID_PARAMETER, "PrfAddProgram: a text is too long");
        return done("PrfAddProgram", args, 0);
    }
    if (faulted("PrfAddProgram", title))
        return done("PrfAddProgram", args, 0);
    os2::Profile profile;
    os2::ProfileResult r = os2::profile_read(profile);
    long group = -1;
    // The lookup must come before the fullness test, which indexes groups with its result; r.error
    // guards that index against -1.
    if (r.error == 0 && (group = os2::profile_group_index(profile, hprogGroup)) < 0)
        r = {PMERR_INVALID_GROUP_HANDLE, "PrfAddProgram: no such group"};
    if (r.error == 0 && profile.groups[group].programs.size() >= os2::PROFILE_ENTRIES_MAX)
        r = {PMERR_TOO_MANY_ENTRIES, "PrfAddProgram: the group is full"};
    if (r.error == 0) {
        // Building a std::string from a null pointer is undefined, hence the conversion for each
        // optional text.
        auto text = [](PCSZ s) { return std::string(s != nullptr ? s : ""); };
        os2::ProfileProgram p;
        p.title = text(d.pszTitle);
        p.executable = text(d.pszExecutable);
        p.parameters = text(d.pszParameters);
        p.directory = text(d.pszStartupDir);
        p.icon = text(d.pszIcon);
        p.category = d.progt.progc;
        p.visibility = d.progt.fbVisible;
        profile.groups[group].programs.push_back(p);
        r = os2::profile_write(profile);
    }
    if (r.error != 0) {
        set_error(r.error, r.message);
        return done("PrfAddProgram", args, 0);
    }
    // The size is read after the push, so it gives the new entry's index: the third program of the
    // first group gets 0x10003.
    return done(
        "PrfAddProgram", args,
        os2::profile_program_handle((size_t)group, profile.groups[group].programs.size() - 1));
}
