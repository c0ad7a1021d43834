/*
 * Reading and replacing the user profile (profile_store.h) with DosOpen,
 * DosRead, DosWrite, DosClose, DosMove and DosDelete of the layer.
 */
#include "pm/profile_store.h"

#include "machine.h"
#include "os2.h"

#include <cstdio>

namespace os2 {

namespace {

/* Largest profile read: a bigger file is not one this layer wrote. */
constexpr size_t PROFILE_FILE_MAX = 4u << 20;

/* "C:\OS2\" + name on the boot drive. */
std::string profile_path(const char* name) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%c:\\OS2\\%s", machine().boot, name);
    return buf;
}

/* An error result naming the call and its code. */
ProfileResult file_error(const char* what, const std::string& path, USHORT rc) {
    ProfileResult r;
    r.error = PMERR_INI_FILE_ERROR;
    r.message = std::string(what) + " " + path + ": return code " + std::to_string(rc);
    return r;
}

/* The whole file path into bytes; the DosOpen/DosRead code otherwise. */
USHORT read_whole(const std::string& path, std::string& bytes) {
    HFILE h = 0;
    USHORT action = 0;
    USHORT rc = DosOpen(path.c_str(), &h, &action, 0, FILE_NORMAL, FILE_OPEN,
                        OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0);
    if (rc != 0)
        return rc;
    bytes.clear();
    char buf[32768];
    for (;;) {
        USHORT got = 0;
        rc = DosRead(h, buf, sizeof buf, &got);
        if (rc != 0 || got == 0)
            break;
        bytes.append(buf, got);
        if (bytes.size() > PROFILE_FILE_MAX)
            break;
    }
    DosClose(h);
    return rc;
}

/* True when path holds a complete profile. */
bool is_whole_profile(const std::string& path) {
    std::string bytes;
    Profile p;
    std::string err;
    return read_whole(path, bytes) == 0 && bytes.size() <= PROFILE_FILE_MAX &&
           profile_decode((const uint8_t*)bytes.data(), bytes.size(), p, err);
}

/* True when the file exists (it can be opened). */
bool exists(const std::string& path) {
    FILESTATUS st;
    return DosQPathInfo(path.c_str(), FIL_STANDARD, &st, sizeof st, 0) == 0;
}

/*
 * Puts right a replacement that ended early: with OS2.INI in place the
 * copies beside it are left-overs and go; without it the complete new
 * copy, or else the old one, takes the name.
 */
void profile_recover() {
    std::string ini = profile_path("OS2.INI");
    std::string fresh = profile_path("OS2INI.NEW");
    std::string old = profile_path("OS2INI.OLD");
    if (!exists(ini)) {
        if (exists(fresh) && is_whole_profile(fresh))
            DosMove(fresh.c_str(), ini.c_str(), 0);
        else if (exists(old))
            DosMove(old.c_str(), ini.c_str(), 0);
    }
    if (exists(ini)) {
        if (exists(fresh))
            DosDelete(fresh.c_str(), 0);
        if (exists(old))
            DosDelete(old.c_str(), 0);
    }
}

/* Writes bytes as the new file path; the first failing call's code. */
USHORT write_new(const std::string& path, const std::string& bytes) {
    HFILE h = 0;
    USHORT action = 0;
    USHORT rc = DosOpen(path.c_str(), &h, &action, 0, FILE_NORMAL, FILE_TRUNCATE | FILE_CREATE,
                        OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE, 0);
    if (rc != 0)
        return rc;
    size_t done = 0;
    while (rc == 0 && done < bytes.size()) {
        size_t n = bytes.size() - done;
        USHORT piece = (USHORT)(n > 32768 ? 32768 : n);
        USHORT wrote = 0;
        rc = DosWrite(h, bytes.data() + done, piece, &wrote);
        if (rc == 0 && wrote != piece)
            rc = ERROR_DISK_FULL;
        done += wrote;
    }
    USHORT close_rc = DosClose(h);
    if (rc == 0)
        rc = close_rc;
    if (rc != 0)
        DosDelete(path.c_str(), 0);
    return rc;
}

} // namespace

/* Reads the boot drive's OS2.INI (profile_store.h). */
ProfileResult profile_read(Profile& out) {
    profile_recover();
    std::string ini = profile_path("OS2.INI");
    std::string bytes;
    USHORT rc = read_whole(ini, bytes);
    if (rc != 0)
        return file_error("cannot read", ini, rc);
    ProfileResult r;
    std::string err;
    if (bytes.size() > PROFILE_FILE_MAX) {
        r.error = PMERR_INI_FILE_CORRUPT;
        r.message = ini + ": larger than any profile";
    } else if (!profile_decode((const uint8_t*)bytes.data(), bytes.size(), out, err)) {
        r.error = PMERR_INI_FILE_CORRUPT;
        r.message = ini + ": " + err;
    }
    return r;
}

/* Replaces the boot drive's OS2.INI (profile_store.h). */
ProfileResult profile_write(const Profile& profile) {
    std::string ini = profile_path("OS2.INI");
    std::string fresh = profile_path("OS2INI.NEW");
    std::string old = profile_path("OS2INI.OLD");
    USHORT rc = write_new(fresh, profile_encode(profile));
    if (rc != 0)
        return file_error("cannot write", fresh, rc);
    if (exists(old) && (rc = DosDelete(old.c_str(), 0)) != 0) {
        DosDelete(fresh.c_str(), 0);
        return file_error("cannot delete", old, rc);
    }
    if ((rc = DosMove(ini.c_str(), old.c_str(), 0)) != 0) {
        DosDelete(fresh.c_str(), 0);
        return file_error("cannot rename", ini, rc);
    }
    if ((rc = DosMove(fresh.c_str(), ini.c_str(), 0)) != 0) {
        /* The old profile goes back; the new one is dropped. */
        DosMove(old.c_str(), ini.c_str(), 0);
        DosDelete(fresh.c_str(), 0);
        return file_error("cannot rename", fresh, rc);
    }
    DosDelete(old.c_str(), 0);
    return {};
}

} // namespace os2
