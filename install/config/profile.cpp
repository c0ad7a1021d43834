/*
 * The profile backups (profile.h). The copy keeps its open files in the
 * copy slots of the install state, so that an end of the run closes them.
 */
#include "profile.h"

#include <cstdio>
#include <cstring>

#include "drive_path.h"
#include "memory.h"
#include "report.h"
#include "screen/catalogue.h"
#include "state.h"
#include "transfer/copy.h"

namespace {

/* Pieces of a copy larger than one buffer. */
constexpr ULONG PROFILE_PIECE = 64000;

/* Extension of a backup while it is being written. */
const char PROFILE_TEMP_EXT[] = "$$$";
/* Extension of the older backup while the new one takes its name. */
const char PROFILE_OLDER_EXT[] = "BK$";

/* Closes what the copy holds open, removes the unfinished copy and frees the buffer. */
void profile_abort(void** buffer) {
    abort_copy(ABORT_BOTH);
    release(buffer);
}

/* The name beside full with the same base name and extension ext. */
void profile_sibling(char* out, size_t size, const char* full, const char* ext) {
    const char* slash = std::strrchr(full, '\\');
    const char* base = slash != nullptr ? slash + 1 : full;
    const char* dot = std::strchr(base, '.');
    int keep = (int)(dot != nullptr ? dot - full : (long)std::strlen(full));
    std::snprintf(out, size, "%.*s.%s", keep, full, ext);
}

/* True when an entry of that name exists. */
bool profile_file_exists(const char* path) {
    USHORT attr = 0;
    return DosQFileMode(path, &attr, 0) == NO_ERROR;
}

/* Deletes a file, clearing a read-only attribute first; a failure stays silent. */
void profile_remove(const char* path) {
    if (!profile_file_exists(path))
        return;
    DosSetFileMode(path, FILE_NORMAL, 0);
    DosDelete(path, 0);
}

/*
 * Puts right what a backup ended half way left beside target. The older
 * backup is renamed away only once the new copy is whole, so without the
 * backup the new copy takes its name, or else the older one comes back;
 * then the left-overs go. Failures stay silent, as the backup's do.
 */
void profile_recover(const char* target) {
    char temp[CCHMAXPATH];
    char older[CCHMAXPATH];
    profile_sibling(temp, sizeof temp, target, PROFILE_TEMP_EXT);
    profile_sibling(older, sizeof older, target, PROFILE_OLDER_EXT);
    if (!profile_file_exists(target) && profile_file_exists(older)) {
        if (!profile_file_exists(temp) || DosMove(temp, target, 0) != NO_ERROR)
            DosMove(older, target, 0);
    }
    profile_remove(temp);
    profile_remove(older);
}

/* Finds the profile name along PATH or in the boot drive's \OS2; then backs it up. */
USHORT profile_backup_one(const char* name, bool readable) {
    char full[CCHMAXPATH] = {0};
    PSZ path = nullptr;
    USHORT rc = DosScanEnv(insint(IN_PATH_VAR), &path);
    if (rc == NO_ERROR)
        rc = DosSearchPath(SEARCH_ENVIRONMENT, insint(IN_PATH_VAR), name, (PBYTE)full, sizeof full);
    if (rc != NO_ERROR) {
        char dir[16];
        std::snprintf(dir, sizeof dir, "%c:\\%s", drive_letter(cb.GlobalInfo->bootdrv),
                      insint(IN_OS2));
        rc = DosSearchPath(SEARCH_PATH, dir, name, (PBYTE)full, sizeof full);
        if (rc != NO_ERROR)
            return rc;
    }
    FILEFINDBUF entry;
    HDIR dir = HDIR_CREATE;
    USHORT count = 1;
    rc = DosFindFirst(full, &dir, FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED, &entry,
                      sizeof entry, &count, 0);
    if (rc != NO_ERROR)
        return rc;
    DosFindClose(dir);
    char target[CCHMAXPATH];
    profile_sibling(target, sizeof target, full, insint(IN_BACKUP_EXT));
    profile_recover(target);
    /* A damaged profile is no backup: the older one stays. */
    if (!readable)
        return (USHORT)PMERR_INI_FILE_CORRUPT;
    return copy_profile(full, target, &entry);
}

} // namespace

/* Asks the shell for the titles of the root list (profile.h). */
bool user_profile_readable() {
    HAB hab = WinInitialize(0);
    USHORT total = 0;
    bool damaged = false;
    if (!WinQueryProgramTitles(hab, SGH_ROOT, nullptr, 0, &total)) {
        USHORT code = ERRORIDERROR(WinGetLastError(hab));
        damaged = code == PMERR_INI_FILE_CORRUPT || code == PMERR_INI_FILE_ERROR;
    }
    WinTerminate(hab);
    return !damaged;
}

/*
 * OS2.INI, and OS2SYS.INI after version 1.1, to their .BAK copies. An
 * OS2.INI the shell cannot read is not copied: the walk goes on to
 * OS2SYS.INI, which the shell does not read, and the result is the code
 * of the skipped copy.
 */
USHORT backup_profiles() {
    bool only_user = cb.GlobalInfo->uchMajorVersion == 10 && cb.GlobalInfo->uchMinorVersion == 10;
    USHORT rc = profile_backup_one(insint(IN_USER_PROFILE), user_profile_readable());
    if ((rc == NO_ERROR || rc == (USHORT)PMERR_INI_FILE_CORRUPT) && !only_user) {
        USHORT system = profile_backup_one(insint(IN_SYSTEM_PROFILE), true);
        if (rc == NO_ERROR)
            rc = system;
    }
    return rc;
}

/* A complete copy under a temporary name, then the backup's name (profile.h). */
USHORT copy_profile(const char* source, const char* target, const FILEFINDBUF* entry) {
    /* Unlike the transfer's copies nothing here is retried: a failed backup keeps the older
     * one, and the configuration stage goes on without it. */
    char temp[CCHMAXPATH];
    profile_sibling(temp, sizeof temp, target, PROFILE_TEMP_EXT);
    void* buffer = nullptr;

    HFILE src = 0, dst = 0;
    USHORT action = 0;
    if (DosOpen(source, &src, &action, 0, FILE_NORMAL, FILE_OPEN,
                OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0) != NO_ERROR)
        return 1;
    cb.CopySrcHandle = src;
    cb.CopySrcOpen = 1;
    std::snprintf(cb.CopySrcName, sizeof cb.CopySrcName, "%s", source);

    ULONG size = entry->cbFile;
    if (DosOpen(temp, &dst, &action, size, FILE_NORMAL, FILE_TRUNCATE | FILE_CREATE,
                OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, 0) != NO_ERROR) {
        DosClose(src);
        cb.CopySrcOpen = 0;
        return 1;
    }
    cb.CopyDstHandle = dst;
    cb.CopyDstOpen = 1;
    std::snprintf(cb.CopyDstName, sizeof cb.CopyDstName, "%s", temp);

    USHORT rc = 0;
    ULONG piece_max = size < PROFILE_PIECE ? size : PROFILE_PIECE;
    buffer = allocate(&rc, piece_max > 0 ? (unsigned)piece_max : 1u);
    if (buffer == nullptr) {
        profile_abort(&buffer);
        return 2;
    }
    for (ULONG left = size; left > 0;) {
        USHORT piece = (USHORT)(left < PROFILE_PIECE ? left : PROFILE_PIECE);
        USHORT moved = 0;
        rc = DosRead(src, buffer, piece, &moved);
        if (rc != NO_ERROR || moved != piece) {
            profile_abort(&buffer);
            return 1;
        }
        rc = DosWrite(dst, buffer, piece, &moved);
        if (rc != NO_ERROR || moved != piece) {
            report_error(rc != NO_ERROR ? rc : (USHORT)ERROR_DISK_FULL, target, REPORT_ONLY);
            profile_abort(&buffer);
            return 1;
        }
        left -= piece;
    }

    /* The 22 bytes of dates, times, sizes and attributes of the directory entry. */
    FILESTATUS status;
    std::memcpy(&status, entry, sizeof status);
    if (DosClose(src) != NO_ERROR) {
        profile_abort(&buffer);
        return 1;
    }
    cb.CopySrcOpen = 0;
    if (DosSetFileInfo(dst, FIL_STANDARD, &status, sizeof status) != NO_ERROR) {
        profile_abort(&buffer);
        return 1;
    }
    if (DosClose(dst) != NO_ERROR) {
        profile_abort(&buffer);
        return 1;
    }
    cb.CopyDstOpen = 0;
    release(&buffer);

    /* The complete copy takes the older backup's place; that one goes only then. */
    char older[CCHMAXPATH];
    profile_sibling(older, sizeof older, target, PROFILE_OLDER_EXT);
    profile_remove(older);
    rc = DosMove(target, older, 0);
    if (rc != NO_ERROR && rc != ERROR_FILE_NOT_FOUND) {
        DosDelete(temp, 0);
        return 1;
    }
    bool had_older = rc == NO_ERROR;
    if (DosMove(temp, target, 0) != NO_ERROR) {
        if (had_older)
            DosMove(older, target, 0);
        DosDelete(temp, 0);
        return 1;
    }
    if (had_older)
        profile_remove(older); /* a read-only older backup goes too */
    return 0;
}
