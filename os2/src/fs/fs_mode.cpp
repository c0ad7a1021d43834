/*
 * The attributes of a file by its name: DosQFileMode and DosSetFileMode
 * (read-only, hidden, system, archive; a directory's bit is shown, never
 * set or cleared).
 */
#include "fs/fs_state.h"

#include "machine.h"
#include "os2.h"

#include <cstdio>

using namespace os2;

namespace {

/* The bits a program may set. */
constexpr USHORT SETTABLE = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;

/* "0x0021" for the trace. */
std::string mode_hex(USHORT v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04x", (unsigned)v);
    return buf;
}

/* Resolves the path, applies the fault rules and gets the volume and the entry. */
uint16_t begin_mode_call(const char* call, PCSZ name, FsPath& p, std::shared_ptr<Volume>& vol,
                         VolEntry& e) {
    fs_begin();
    uint16_t rc = fs_resolve(name, p);
    uint16_t code;
    if (call_fault(call, rc == NO_ERROR ? p.full.c_str() : name, &code))
        return code;
    if (rc == NO_ERROR)
        rc = fs_volume(p.drive, vol);
    if (rc == NO_ERROR)
        rc = p.path.empty() ? ERROR_ACCESS_DENIED : vol->stat(p.path, e);
    return rc;
}

} // namespace

/* The attributes of the file or directory named. */
USHORT DosQFileMode(PCSZ pszFileName, PUSHORT pusAttribute, ULONG ulReserved) {
    (void)ulReserved;
    FsPath p;
    std::shared_ptr<Volume> vol;
    VolEntry e;
    uint16_t rc = begin_mode_call("DosQFileMode", pszFileName, p, vol, e);
    if (rc == NO_ERROR && pusAttribute == nullptr)
        rc = ERROR_INVALID_PARAMETER;
    if (rc == NO_ERROR)
        *pusAttribute = e.attr;
    return fs_done("DosQFileMode", fs_quote(pszFileName), rc);
}

/* Gives the file or directory named the attributes (the directory bit stays as it is). */
USHORT DosSetFileMode(PCSZ pszFileName, USHORT usAttribute, ULONG ulReserved) {
    (void)ulReserved;
    FsPath p;
    std::shared_ptr<Volume> vol;
    VolEntry e;
    std::string args = fs_quote(pszFileName) + " " + mode_hex(usAttribute);
    uint16_t rc = begin_mode_call("DosSetFileMode", pszFileName, p, vol, e);
    if (rc == NO_ERROR && (usAttribute & ~SETTABLE) != 0)
        rc = ERROR_ACCESS_DENIED;
    else if (rc == NO_ERROR && vol->read_only())
        rc = ERROR_WRITE_PROTECT;
    if (rc == NO_ERROR) {
        rc = vol->set_attr(p.path, static_cast<uint8_t>(usAttribute));
        fs_write_stamp()++;
    }
    return fs_done("DosSetFileMode", args, rc);
}
