/*
 * Names and directories: DosDelete, DosMove, DosMkDir, DosRmDir, and the
 * current drive and directories (DosChDir, DosSelectDisk, DosQCurDisk,
 * DosQCurDir).
 */
#include "fs/fs_state.h"

#include "fs/host_names.h"
#include "machine.h"
#include "os2.h"

#include <cstring>

namespace os2 {
/* Sharing check against the open handles (fs_files.cpp). */
uint16_t fs_share_check(const std::shared_ptr<Volume>& vol, const std::string& path,
                        uint16_t access, uint16_t share);
// Also true when path is a directory and a file anywhere below it is open. DosMove relies on this
// to leave a directory in place while handles still point into it.
bool fs_in_use(const std::shared_ptr<Volume>& vol, const std::string& path);
} // namespace os2

using namespace os2;

namespace {

/* Resolves the path, applies the fault rules and gets the volume. */
uint16_t begin_path_call(const char* call, PCSZ name, FsPath& p, std::shared_ptr<Volume>& vol,
                         bool* faulted) {
    // A name that does not resolve is not reported yet: the fault rules come first and can match
    // such a name too, so a rule's code takes precedence over a path error.
    uint16_t rc = fs_resolve(name, p);
    uint16_t code;
    *faulted = false;
    // Rules see the resolved full path when there is one, else the name just as the caller passed
    // it.
    if (call_fault(call, rc == NO_ERROR ? p.full.c_str() : name, &code)) {
        *faulted = true;
        return code;
    }
    if (rc != NO_ERROR) {
        return rc;
    }
    // Only this last step sets vol. After a rule's code or a path error it is left as it was, so
    // callers must look at the result before they use it.
    return fs_volume(p.drive, vol);
}

/* True when dir is the current directory of its drive or lies above it. */
bool holds_current_dir(int drive, const std::string& dir) {
    // Both sides go to upper case, so the spelling of either does not matter. The backslash in the
    // prefix keeps the match on whole names: for dir WORK, the current directory WORK\SUB matches,
    // but WORKS does not. dir must not be empty, so the callers deal with the root first.
    std::string cwd = fs_upper(fs_current_dir(drive));
    std::string d = fs_upper(dir);
    return cwd == d || cwd.compare(0, d.size() + 1, d + "\\") == 0;
}

} // namespace

/* Deletes a file that is not open, not read-only and not a directory. */
USHORT DosDelete(PCSZ pszFileName, ULONG ulReserved) {
    (void)ulReserved;
    FsPath p;
    std::shared_ptr<Volume> vol;
    bool faulted;
    uint16_t rc = begin_path_call("DosDelete", pszFileName, p, vol, &faulted);
    if (rc == NO_ERROR) {
        VolEntry e;
        // An empty path is the root of the drive, which has no entry to delete.
        rc = p.path.empty() ? ERROR_ACCESS_DENIED : vol->look(p.path, e);
        if (rc == NO_ERROR && e.is_dir()) {
            rc = ERROR_ACCESS_DENIED;
        } else if (rc == NO_ERROR && fs_in_use(vol, p.path)) {
            rc = ERROR_SHARING_VIOLATION;
        } else if (rc == NO_ERROR) {
            rc = vol->remove(p.path);
        }
    }
    return fs_done("DosDelete", fs_quote(pszFileName), rc);
}

/* Renames or moves a file or directory within its drive. */
USHORT DosMove(PCSZ pszOldName, PCSZ pszNewName, ULONG ulReserved) {
    (void)ulReserved;
    FsPath from, to;
    std::shared_ptr<Volume> vol;
    bool faulted;
    std::string args = fs_quote(pszOldName) + " " + fs_quote(pszNewName);
    uint16_t rc = begin_path_call("DosMove", pszOldName, from, vol, &faulted);
    if (!faulted && rc == NO_ERROR) {
        // The new name is resolved only once the old one has passed, so the fault rules see just
        // the old name and an error in the old name is the one reported.
        rc = fs_resolve(pszNewName, to);
    }
    if (!faulted && rc == NO_ERROR) {
        VolEntry e;
        // vol was fetched for the source drive and serves both names below, so a different target
        // drive has to be turned away before any lookup.
        if (to.drive != from.drive) {
            rc = ERROR_NOT_SAME_DEVICE;
        } else if (from.path.empty() || to.path.empty()) {
            rc = ERROR_ACCESS_DENIED;
        } else if ((rc = vol->look(from.path, e)) != 0) {
            /* 2 or 3 as the source path says */
        } else if (fs_in_use(vol, from.path)) {
            rc = ERROR_SHARING_VIOLATION;
        } else if (e.is_dir() && holds_current_dir(from.drive, from.path)) {
            rc = ERROR_CURRENT_DIRECTORY;
        } else {
            VolEntry t;
            uint16_t there = vol->look(to.path, t);
            // The lookup may find the source itself under another spelling, as when readme becomes
            // README. That does not count as an existing target and goes on to the rename, as does
            // a target name that is still free (2).
            if (there == 0 && !fs_name_equal(from.path, to.path)) {
                rc = ERROR_ACCESS_DENIED; /* the target exists */
            } else if (there == 3) {
                rc = ERROR_PATH_NOT_FOUND;
            } else {
                rc = vol->rename(from.path, to.path);
            }
        }
    }
    return fs_done("DosMove", args, rc);
}

/* Makes a directory (5 when the name exists). */
USHORT DosMkDir(PCSZ pszDirName, ULONG ulReserved) {
    (void)ulReserved;
    FsPath p;
    std::shared_ptr<Volume> vol;
    bool faulted;
    uint16_t rc = begin_path_call("DosMkDir", pszDirName, p, vol, &faulted);
    if (!faulted && rc == NO_ERROR) {
        // The root is refused here, as it always exists; other name clashes are left to the
        // volume.
        rc = p.path.empty() ? ERROR_ACCESS_DENIED : vol->mkdir(p.path);
    }
    return fs_done("DosMkDir", fs_quote(pszDirName), rc);
}

/* Removes an empty directory that is no drive's current one. */
USHORT DosRmDir(PCSZ pszDirName, ULONG ulReserved) {
    (void)ulReserved;
    FsPath p;
    std::shared_ptr<Volume> vol;
    bool faulted;
    uint16_t rc = begin_path_call("DosRmDir", pszDirName, p, vol, &faulted);
    if (!faulted && rc == NO_ERROR) {
        VolEntry e;
        if (p.path.empty()) {
            // The root gets the same answer as a current directory, and is caught before
            // holds_current_dir, which needs a name.
            rc = ERROR_CURRENT_DIRECTORY;
        } else if ((rc = vol->look(p.path, e)) != 0) {
            // What is missing here is a directory, so "file not found" becomes "path not found";
            // other errors pass unchanged.
            rc = rc == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : rc;
        } else if (!e.is_dir()) {
            rc = ERROR_ACCESS_DENIED;
        } else if (holds_current_dir(p.drive, p.path)) {
            rc = ERROR_CURRENT_DIRECTORY;
        } else {
            rc = vol->rmdir(p.path);
        }
    }
    return fs_done("DosRmDir", fs_quote(pszDirName), rc);
}

/* Sets the current directory of the path's drive. */
USHORT DosChDir(PCSZ pszDirPath, ULONG ulReserved) {
    (void)ulReserved;
    FsPath p;
    std::shared_ptr<Volume> vol;
    bool faulted;
    uint16_t rc = begin_path_call("DosChDir", pszDirPath, p, vol, &faulted);
    if (!faulted && rc == NO_ERROR) {
        /* The directory keeps the names as stored, as DosQCurDir shows them. */
        std::string stored;
        size_t start = 0;
        std::string sofar;
        // Looks up one more path part on each round. For docs\old, stored as Docs and Old, sofar
        // becomes docs and then docs\old, while stored becomes Docs and then Docs\Old. An empty
        // path skips the loop and leaves stored empty, which selects the root.
        while (!p.path.empty() && start <= p.path.size()) {
            size_t sep = p.path.find('\\', start);
            std::string name = p.path.substr(start, sep == std::string::npos ? sep : sep - start);
            sofar += (sofar.empty() ? "" : "\\") + name;
            VolEntry e;
            rc = vol->look(sofar, e);
            // Any failed lookup, or a file in the middle of the path, gives the same answer.
            if (rc != NO_ERROR || !e.is_dir()) {
                rc = ERROR_PATH_NOT_FOUND;
                break;
            }
            stored += (stored.empty() ? "" : "\\") + e.name;
            if (sep == std::string::npos) {
                break;
            }
            start = sep + 1;
        }
        if (rc == NO_ERROR) {
            // Set only after every part was found, so a failed call leaves the old directory in
            // force.
            fs_current_dir(p.drive) = stored;
        }
    }
    return fs_done("DosChDir", fs_quote(pszDirPath), rc);
}

/* Makes drive usDriveNumber (1 = A:) the current drive. */
USHORT DosSelectDisk(USHORT usDriveNumber) {
    fs_begin();
    std::string args = std::to_string(usDriveNumber);
    // The name is built before the number is checked, because the fault rules need it. The
    // remainder brings a number that is too large back into the range of drive letters.
    char name[3] = {static_cast<char>('A' + (usDriveNumber - 1) % os2::MACHINE_DRIVES), ':', 0};
    uint16_t code;
    if (call_fault("DosSelectDisk", name, &code)) {
        return fs_done("DosSelectDisk", args, code);
    }
    // The range test must stay first: it keeps fs_drive_exists from being asked about a drive
    // outside the table.
    if (usDriveNumber < 1 || usDriveNumber > os2::MACHINE_DRIVES ||
        !fs_drive_exists(usDriveNumber - 1)) {
        return fs_done("DosSelectDisk", args, ERROR_INVALID_DRIVE);
    }
    fs_set_current_drive(usDriveNumber - 1);
    return fs_done("DosSelectDisk", args, NO_ERROR);
}

/* The current drive (1 = A:) and the map of drives present. */
USHORT DosQCurDisk(PUSHORT pusDriveNumber, PULONG pulLogicalDrives) {
    fs_begin();
    uint16_t code;
    if (call_fault("DosQCurDisk", nullptr, &code)) {
        return fs_done("DosQCurDisk", "", code);
    }
    if (pusDriveNumber == nullptr || pulLogicalDrives == nullptr) {
        return fs_done("DosQCurDisk", "", ERROR_INVALID_PARAMETER);
    }
    ULONG map = 0;
    for (int i = 0; i < os2::MACHINE_DRIVES; i++) {
        if (fs_drive_exists(i)) {
            // Bit 0 stands for A:. With A: and C: present the map is 1 + 4 = 5.
            map |= 1UL << i;
        }
    }
    *pusDriveNumber = static_cast<USHORT>(fs_current_drive() + 1);
    *pulLogicalDrives = map;
    char buf[48];
    std::snprintf(buf, sizeof buf, "-> %u 0x%08lx", *pusDriveNumber,
                  static_cast<unsigned long>(map));
    return fs_done("DosQCurDisk", buf, NO_ERROR);
}

/* A drive's current directory without drive and leading backslash. */
USHORT DosQCurDir(USHORT usDriveNumber, PBYTE pszPathBuf, PUSHORT pcbPathBuf) {
    fs_begin();
    std::string args = std::to_string(usDriveNumber);
    // 0 means the current drive; otherwise 1 is A:, while the drive index starts at 0.
    int drive = usDriveNumber == 0 ? fs_current_drive() : usDriveNumber - 1;
    char name[3] = {static_cast<char>('A' + drive % os2::MACHINE_DRIVES), ':', 0};
    uint16_t code;
    if (call_fault("DosQCurDir", name, &code)) {
        return fs_done("DosQCurDir", args, code);
    }
    if (usDriveNumber > os2::MACHINE_DRIVES || !fs_drive_exists(drive)) {
        return fs_done("DosQCurDir", args, ERROR_INVALID_DRIVE);
    }
    if (pcbPathBuf == nullptr) {
        return fs_done("DosQCurDir", args, ERROR_INVALID_PARAMETER);
    }
    const std::string& cwd = fs_current_dir(drive);
    // The size counts the closing zero, so even the root, an empty string, needs 1 byte. A null or
    // short buffer is not written to; the caller gets the needed size back and can call again. For
    // WORK\SUB that is 8 + 1 = 9.
    if (pszPathBuf == nullptr || *pcbPathBuf < cwd.size() + 1) {
        *pcbPathBuf = static_cast<USHORT>(cwd.size() + 1);
        return fs_done("DosQCurDir", args, ERROR_BUFFER_OVERFLOW);
    }
    std::memcpy(pszPathBuf, cwd.c_str(), cwd.size() + 1);
    return fs_done("DosQCurDir", args + " -> \"" + cwd + "\"", NO_ERROR);
}
