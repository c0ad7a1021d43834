/*
 * What the file system tells about drives and files: DosQFSInfo (free
 * space measured at every call, the volume label), DosQFSAttach (local or
 * remote), DosQFileInfo and DosQPathInfo (FILESTATUS, the EA list size,
 * extended attributes named in a GEA list), DosSetFileInfo (dates and
 * times, extended attributes from an FEA list) and DosEnumAttribute.
 */
#include "fs/fs_find.h"
#include "fs/fs_state.h"
#include "fs/host_names.h"
#include "machine.h"
#include "os2.h"

#include <cstring>

using namespace os2;

namespace {

/* "X:" for a drive index. */
std::string drive_name(int drive) {
    // The index counts from 0, so 0 gives "A:" and 2 gives "C:". The letter comes from plain
    // addition, so callers have to keep the index in range.
    return std::string(1, static_cast<char>('A' + drive)) + ":";
}

/* Bytes of a full FEA list holding all of eas. */
ULONG fea_list_size(const std::vector<VolEa>& eas) {
    // The list opens with its own 4-byte length, so a file with no attributes still reports 4. One
    // attribute ".TYPE" with a 6-byte value adds 4 + 5 + 1 + 6 = 16 and makes it 20.
    ULONG n = 4;
    for (const VolEa& e : eas) {
        // Each entry is a flag byte, a name length byte, a 2-byte value length, the name, a zero
        // byte and the value. query_eas writes this same layout and set_eas reads it, so the three
        // have to change together.
        n += static_cast<ULONG>(4 + e.name.size() + 1 + e.value.size());
    }
    return n;
}

/* An EA name OS/2 accepts: 1 to 255 printable characters, none of the
 * characters that have a meaning in paths. */
bool valid_ea_name(const std::string& n) {
    if (n.empty() || n.size() > 255) {
        return false;
    }
    for (unsigned char c : n) {
        // The control character test comes first for a reason: strchr also finds the terminating
        // zero of its string, and c < 0x20 has caught a zero byte before that.
        if (c < 0x20 || c == 0x7f || std::strchr("\\/:*?\"<>|,+=;[]", c) != nullptr) {
            return false;
        }
    }
    return true;
}

/* Level 3: the values of the attributes a GEA list names, as an FEA list. */
uint16_t query_eas(const std::vector<VolEa>& eas, PVOID info) {
    if (info == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    // The caller's EAOP carries pointers to both lists, and its oError receives the offset of the
    // entry that stopped the call. Success leaves oError untouched.
    EAOP* op = static_cast<EAOP*>(info);
    if (op->fpGEAList == nullptr || op->fpFEAList == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    const unsigned char* g = reinterpret_cast<const unsigned char*>(op->fpGEAList);
    ULONG gsize;
    // The lengths are copied bytewise because a program may place its lists at addresses that are
    // not aligned for a ULONG.
    std::memcpy(&gsize, g, 4);
    unsigned char* f = reinterpret_cast<unsigned char*>(op->fpFEAList);
    ULONG fcap;
    // On entry the first 4 bytes of the FEA list tell how much room it has, and on success they
    // are overwritten with the bytes used. A failed call returns before that, so the room figure
    // survives.
    std::memcpy(&fcap, f, 4);
    // go walks the GEA list and fo the FEA list. Both start behind the 4-byte length, so an empty
    // GEA list succeeds with a result length of 4.
    ULONG go = 4, fo = 4;
    while (go < gsize) {
        if (go + 1 > gsize) {
            op->oError = go;
            return ERROR_EA_LIST_INCONSISTENT;
        }
        unsigned cb = g[go];
        // A GEA entry is a length byte, the name and a zero byte. The whole entry has to lie
        // inside the list before the name is read, and an empty name counts as a broken list here,
        // not as a bad name.
        if (go + 1 + cb + 1 > gsize || cb == 0) {
            op->oError = go;
            return ERROR_EA_LIST_INCONSISTENT;
        }
        std::string name(reinterpret_cast<const char*>(g + go + 1), cb);
        if (!valid_ea_name(name)) {
            op->oError = go;
            return ERROR_INVALID_EA_NAME;
        }
        const VolEa* found = nullptr;
        for (const VolEa& e : eas) {
            // Names compare through fs_name_equal and the first match wins. The result carries the
            // name as the caller spelled it, not as it is stored.
            if (fs_name_equal(e.name, name)) {
                found = &e;
                break;
            }
        }
        // An attribute the file does not have is no error: it gets an entry with flags 0 and value
        // length 0. A stored value is cut to 0xFFFF bytes because its length field has 16 bits.
        size_t vlen = found ? std::min<size_t>(found->value.size(), 0xFFFF) : 0;
        // A 3-character name without a value needs 4 + 3 + 1 = 8 bytes, and with a 10-byte value
        // 18.
        ULONG need = static_cast<ULONG>(4 + cb + 1 + vlen);
        if (fo + need > fcap) {
            // The offset reported is that of the GEA entry whose result did not fit, not a place
            // in the FEA list. Entries written before it stay in the buffer.
            op->oError = go;
            return ERROR_BUFFER_OVERFLOW;
        }
        f[fo] = found ? found->flags : 0;
        f[fo + 1] = static_cast<unsigned char>(cb);
        USHORT cv = static_cast<USHORT>(vlen);
        std::memcpy(f + fo + 2, &cv, 2);
        std::memcpy(f + fo + 4, name.data(), cb);
        f[fo + 4 + cb] = 0;
        if (vlen) {
            std::memcpy(f + fo + 5 + cb, found->value.data(), vlen);
        }
        fo += need;
        // Steps over the length byte, the name and its zero byte, so a 3-character name moves go
        // by 5.
        go += 1 + cb + 1;
    }
    // The used length includes these 4 bytes themselves, which matches the count of fea_list_size.
    std::memcpy(f, &fo, 4);
    return NO_ERROR;
}

/* Level 2 set: every attribute of the FEA list; a value length of 0
 * removes the attribute. */
uint16_t set_eas(Volume& vol, const std::string& path, PVOID info) {
    if (info == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    EAOP* op = static_cast<EAOP*>(info);
    if (op->fpFEAList == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    const unsigned char* f = reinterpret_cast<const unsigned char*>(op->fpFEAList);
    ULONG size;
    std::memcpy(&size, f, 4);
    /* Check the whole list before changing anything. */
    std::vector<VolEa> eas;
    // Runs parallel to eas, so that a refusal by the volume in the second pass can still be
    // reported at the entry's place in the caller's list.
    std::vector<ULONG> offsets;
    ULONG o = 4;
    while (o < size) {
        if (o + 4 > size) {
            op->oError = o;
            return ERROR_EA_LIST_INCONSISTENT;
        }
        unsigned cb = f[o + 1];
        USHORT cv;
        std::memcpy(&cv, f + o + 2, 2);
        // The size test stands first because the byte behind the name may only be looked at once
        // the entry is known to lie inside the list. With cb 3 and cv 10 an entry takes 18 bytes.
        if (o + 4 + cb + 1 + cv > size || f[o + 4 + cb] != 0) {
            op->oError = o;
            return ERROR_EA_LIST_INCONSISTENT;
        }
        VolEa ea;
        ea.flags = f[o];
        ea.name.assign(reinterpret_cast<const char*>(f + o + 4), cb);
        ea.value.assign(reinterpret_cast<const char*>(f + o + 5 + cb), cv);
        // An entry with name length 0 passes the layout test and is refused here as a bad name,
        // unlike in a GEA list.
        if (!valid_ea_name(ea.name)) {
            op->oError = o;
            return ERROR_INVALID_EA_NAME;
        }
        eas.push_back(std::move(ea));
        offsets.push_back(o);
        o += 4 + cb + 1 + cv;
    }
    for (size_t i = 0; i < eas.size(); i++) {
        // An entry with an empty value goes to the volume like the others. Nothing here singles it
        // out, so the removal is left to ea_set.
        uint16_t rc = vol.ea_set(path, eas[i]);
        if (rc != NO_ERROR) {
            op->oError = offsets[i];
            return rc;
        }
    }
    return NO_ERROR;
}

/* Levels 1 to 3 of a file or directory entry. */
uint16_t query_info(Volume& vol, const std::string& path, const VolEntry& e, USHORT level,
                    PVOID info, USHORT cb) {
    if (level == FIL_STANDARD || level == FIL_QUERYEASIZE) {
        // FILESTATUS2 begins with the fields of FILESTATUS and adds cbList, so both levels share
        // one path and differ only in the room needed and the last step.
        size_t need = level == FIL_STANDARD ? sizeof(FILESTATUS) : sizeof(FILESTATUS2);
        if (info == nullptr || cb < need) {
            return ERROR_BUFFER_OVERFLOW;
        }
        FILESTATUS st;
        fs_fill_status(e, vol.cluster(), st);
        std::memcpy(info, &st, sizeof st);
        if (level == FIL_QUERYEASIZE) {
            std::vector<VolEa> eas;
            vol.ea_list(path, eas);
            // The figure is the room a full FEA list would take, so a program can allocate its
            // buffer from it before asking for the values with level 3.
            ULONG n = fea_list_size(eas);
            std::memcpy(static_cast<char*>(info) + offsetof(FILESTATUS2, cbList), &n, 4);
        }
        return NO_ERROR;
    }
    if (level == FIL_QUERYEASFROMLIST) {
        std::vector<VolEa> eas;
        uint16_t rc = vol.ea_list(path, eas);
        // Level 3 takes its room from the FEA list inside the EAOP, which is why cb plays no part
        // here.
        return rc ? rc : query_eas(eas, info);
    }
    return ERROR_INVALID_LEVEL;
}

/* The handle's file, after the fault rules; 6 for a handle not open. */
FsHandle* file_handle(HFILE hf, uint16_t* rc) {
    // The three failures stay apart: a number that is not open, a standard handle, which has no
    // file entry to ask about, and a file whose disk is gone or changed. The pointer is null
    // exactly when *rc holds an error.
    FsHandle* h = fs_handle(hf);
    if (h == nullptr) {
        *rc = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    if (h->std_fd >= 0) {
        *rc = ERROR_INVALID_FUNCTION;
        return nullptr;
    }
    *rc = fs_handle_ready(*h);
    return *rc ? nullptr : h;
}

/* The name a handle was opened with, for the fault rules. */
const char* handle_name(HFILE hf) {
    // Makes no readiness check, so a fault rule can match the name even when the disk has left the
    // drive. The pointer belongs to the handle and holds only while that handle stays open.
    FsHandle* h = fs_handle(hf);
    return h == nullptr || h->std_fd >= 0 ? nullptr : h->full.c_str();
}

} // namespace

/* Allocation figures (level 1) or the volume label (level 2) of a drive. */
USHORT DosQFSInfo(USHORT usDriveNumber, USHORT usInfoLevel, PBYTE pbInfo, USHORT cbInfo) {
    fs_begin();
    std::string args = std::to_string(usDriveNumber) + " " + std::to_string(usInfoLevel);
    // Drive number 0 means the current drive and 1 means A:, so the index is one less than the
    // number.
    int drive = usDriveNumber == 0 ? fs_current_drive() : usDriveNumber - 1;
    // The number is not checked yet, but the fault rules need a name first. The remainder keeps
    // the index within the drive table's range until the check below refuses the number.
    std::string name = drive_name(drive % os2::MACHINE_DRIVES);
    uint16_t code;
    // The fault rules come before the argument checks, so a configured fault shows even for a call
    // that would fail by itself.
    if (call_fault("DosQFSInfo", name.c_str(), &code)) {
        return fs_done("DosQFSInfo", args, code);
    }
    if (usDriveNumber > os2::MACHINE_DRIVES) {
        return fs_done("DosQFSInfo", args, ERROR_INVALID_DRIVE);
    }
    if (usInfoLevel != FSIL_ALLOC && usInfoLevel != FSIL_VOLSER) {
        return fs_done("DosQFSInfo", args, ERROR_INVALID_LEVEL);
    }
    std::shared_ptr<Volume> vol;
    // fs_volume also hands data held by open handles to the host, so the space measured below
    // takes in what the program has just written.
    uint16_t rc = fs_volume(drive, vol);
    /* fs_volume looked at a floppy's disk already; a fixed drive's root is
     * looked at here, as the measure would not tell it went. */
    if (rc == NO_ERROR && machine().drives[drive].kind != DriveKind::Floppy && !vol->present()) {
        rc = ERROR_NOT_READY;
    }
    if (rc != NO_ERROR) {
        return fs_done("DosQFSInfo", args, rc);
    }
    if (usInfoLevel == FSIL_ALLOC) {
        if (pbInfo == nullptr || cbInfo < sizeof(FSALLOCATE)) {
            return fs_done("DosQFSInfo", args, ERROR_BUFFER_OVERFLOW);
        }
        uint64_t cluster = vol->cluster(), cap = vol->capacity(), used = vol->used();
        FSALLOCATE a;
        a.idFileSystem = 0;
        // A cluster of 2048 bytes becomes 4 sectors of 512. One of 256 bytes would give 0 sectors,
        // so it becomes 1 sector of 256, and the product still equals the cluster size.
        a.cSectorUnit = static_cast<ULONG>(cluster / 512 ? cluster / 512 : 1);
        a.cbSector = static_cast<USHORT>(cluster < 512 ? cluster : 512);
        uint64_t units = cap / cluster;
        // The used space can exceed the configured capacity. The unsigned subtraction would then
        // wrap to a huge figure, so free space is 0 from that point on.
        uint64_t free = used >= cap ? 0 : (cap - used) / cluster;
        // The fields have 32 bits, so a larger count is capped instead of losing its upper bits.
        // The free count is held to the capped total and cannot exceed it.
        a.cUnit = static_cast<ULONG>(units > 0xFFFFFFFFu ? 0xFFFFFFFFu : units);
        a.cUnitAvail = static_cast<ULONG>(free > a.cUnit ? a.cUnit : free);
        std::memcpy(pbInfo, &a, sizeof a);
        return fs_done("DosQFSInfo",
                       args + " -> " + std::to_string(a.cUnitAvail) + "/" + std::to_string(a.cUnit),
                       0);
    }
    if (pbInfo == nullptr || cbInfo < sizeof(FSINFO)) {
        return fs_done("DosQFSInfo", args, ERROR_BUFFER_OVERFLOW);
    }
    std::string label = vol->label();
    if (label.empty()) {
        return fs_done("DosQFSInfo", args, ERROR_NO_VOLUME_LABEL);
    }
    // The label field of a FAT volume holds 11 characters, so a longer host label is cut rather
    // than refused.
    if (label.size() > 11) {
        label.resize(11);
    }
    FSINFO fi;
    // Clearing the structure first keeps leftover stack bytes out of the program's buffer behind a
    // short label.
    std::memset(&fi, 0, sizeof fi);
    fi.ulVSN = vol->serial();
    fi.vol.cch = static_cast<BYTE>(label.size());
    std::memcpy(fi.vol.szVolLabel, label.data(), label.size());
    std::memcpy(pbInfo, &fi, sizeof fi);
    return fs_done("DosQFSInfo", args + " -> \"" + label + "\"", NO_ERROR);
}

/* What a drive is attached to: local or remote. */
USHORT DosQFSAttach(PCSZ pszDevName, USHORT usOrdinal, USHORT usInfoLevel, PBYTE pbFSAttBuf,
                    PUSHORT pcbAttBuf, ULONG ulReserved) {
    (void)ulReserved;
    fs_begin();
    std::string args =
        fs_quote(pszDevName) + " " + std::to_string(usOrdinal) + " " + std::to_string(usInfoLevel);
    // Stays -1 for a name that is not exactly a letter and a colon, or for an ordinal out of
    // range. That becomes ERROR_INVALID_DRIVE only after the fault rules and the level check.
    int drive = -1;
    // The characters are tested in order, so a short name stops at its terminating zero and
    // nothing behind it is read. "c:" gives index 2, while "c:\" gives none.
    if (usInfoLevel == FSAIL_QUERYNAME && pszDevName != nullptr &&
        std::isalpha(static_cast<unsigned char>(pszDevName[0])) && pszDevName[1] == ':' &&
        pszDevName[2] == 0) {
        drive = std::toupper(static_cast<unsigned char>(pszDevName[0])) - 'A';
    } else if (usInfoLevel == FSAIL_DRVNUMBER && usOrdinal >= 1 &&
               usOrdinal <= os2::MACHINE_DRIVES) {
        drive = usOrdinal - 1;
    }
    // When no drive was recognised, the fault rules see the name as the program passed it.
    std::string name = drive >= 0 ? drive_name(drive) : (pszDevName ? pszDevName : "");
    uint16_t code;
    if (call_fault("DosQFSAttach", name.c_str(), &code)) {
        return fs_done("DosQFSAttach", args, code);
    }
    if (usInfoLevel != FSAIL_QUERYNAME && usInfoLevel != FSAIL_DRVNUMBER) {
        return fs_done("DosQFSAttach", args, ERROR_INVALID_LEVEL);
    }
    if (drive < 0 || !fs_drive_exists(drive)) {
        return fs_done("DosQFSAttach", args, ERROR_INVALID_DRIVE);
    }
    if (pcbAttBuf == nullptr) {
        return fs_done("DosQFSAttach", args, ERROR_INVALID_PARAMETER);
    }
    bool remote = machine().drives[drive].kind == DriveKind::Remote;
    std::string fsd = remote ? "NET" : "FAT";
    /* iType, cbName, the name, cbFSDName, the file system's name, cbFSAData. */
    std::vector<unsigned char> out;
    // Appends the low byte first, the order OS/2 programs expect, whatever the host's own byte
    // order is.
    auto put16 = [&out](USHORT v) {
        out.push_back(static_cast<unsigned char>(v & 0xff));
        out.push_back(static_cast<unsigned char>(v >> 8));
    };
    put16(remote ? FSAT_REMOTEDRV : FSAT_LOCALDRV);
    // The length leaves out the zero byte that follows the name, and the same goes for the file
    // system's name below.
    put16(static_cast<USHORT>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    put16(static_cast<USHORT>(fsd.size()));
    out.insert(out.end(), fsd.begin(), fsd.end());
    out.push_back(0);
    put16(0);
    // The answer is built completely before it is measured, so a buffer that is too small is left
    // unwritten. For "C:" with "FAT" the size is 2 + 2 + 3 + 2 + 4 + 2 = 15 bytes.
    if (pbFSAttBuf == nullptr || *pcbAttBuf < out.size()) {
        return fs_done("DosQFSAttach", args, ERROR_BUFFER_OVERFLOW);
    }
    std::memcpy(pbFSAttBuf, out.data(), out.size());
    *pcbAttBuf = static_cast<USHORT>(out.size());
    return fs_done("DosQFSAttach", args + (remote ? " -> remote" : " -> local"), NO_ERROR);
}

/* Levels 1 to 3 of an open file. */
USHORT DosQFileInfo(HFILE hf, USHORT usInfoLevel, PVOID pInfoBuf, USHORT cbInfoBuf) {
    fs_begin();
    std::string args = std::to_string(hf) + " " + std::to_string(usInfoLevel);
    uint16_t code;
    // The name is looked up separately, ahead of file_handle, because the rules have to run before
    // the handle's own errors are decided.
    if (call_fault("DosQFileInfo", handle_name(hf), &code)) {
        return fs_done("DosQFileInfo", args, code);
    }
    uint16_t rc;
    FsHandle* h = file_handle(hf, &rc);
    if (h != nullptr) {
        VolEntry e;
        // The entry comes from the open file, while the extended attributes in query_info are
        // found through the path the handle keeps.
        rc = h->file->stat(e);
        if (rc == NO_ERROR) {
            rc = query_info(*h->vol, h->path, e, usInfoLevel, pInfoBuf, cbInfoBuf);
        }
    }
    return fs_done("DosQFileInfo", args, rc);
}

/* Levels 1 to 3 of a named file or directory, level 5 its full name. */
USHORT DosQPathInfo(PCSZ pszPath, USHORT usInfoLevel, PVOID pInfoBuf, USHORT cbInfoBuf,
                    ULONG ulReserved) {
    (void)ulReserved;
    FsPath p;
    // fs_resolve also does the fs_begin work. Its error is held back until the fault rules have
    // run, and they then see the raw name, as there is no full one.
    uint16_t rc = fs_resolve(pszPath, p);
    std::string args = fs_quote(pszPath) + " " + std::to_string(usInfoLevel);
    uint16_t code;
    if (call_fault("DosQPathInfo", rc == NO_ERROR ? p.full.c_str() : pszPath, &code)) {
        return fs_done("DosQPathInfo", args, code);
    }
    // The full name is pure path work and is answered before any volume is looked at, so the file
    // need not exist. "C:\A\..\B" gives "C:\B", which needs 5 bytes with its zero.
    if (rc == NO_ERROR && usInfoLevel == FIL_QUERYFULLNAME) {
        if (pInfoBuf == nullptr || cbInfoBuf < p.full.size() + 1) {
            rc = ERROR_BUFFER_OVERFLOW;
        } else {
            std::memcpy(pInfoBuf, p.full.c_str(), p.full.size() + 1);
        }
        return fs_done("DosQPathInfo", args, rc);
    }
    std::shared_ptr<Volume> vol;
    if (rc == NO_ERROR) {
        rc = fs_volume(p.drive, vol);
    }
    VolEntry e;
    if (rc == NO_ERROR) {
        rc = vol->stat(p.path, e);
    }
    if (rc == NO_ERROR) {
        rc = query_info(*vol, p.path, e, usInfoLevel, pInfoBuf, cbInfoBuf);
    }
    return fs_done("DosQPathInfo", args, rc);
}

/* Dates and times (level 1) or extended attributes (level 2) of an open file. */
USHORT DosSetFileInfo(HFILE hf, USHORT usInfoLevel, PVOID pInfoBuf, USHORT cbInfoBuf) {
    fs_begin();
    std::string args = std::to_string(hf) + " " + std::to_string(usInfoLevel);
    uint16_t code;
    if (call_fault("DosSetFileInfo", handle_name(hf), &code)) {
        return fs_done("DosSetFileInfo", args, code);
    }
    uint16_t rc;
    FsHandle* h = file_handle(hf, &rc);
    // Access 0 is a handle open for reading only, and it may change neither the times nor the
    // extended attributes. The test comes before the level check, so such a handle gets this error
    // for an unknown level too.
    if (h != nullptr && h->access == 0) {
        rc = ERROR_ACCESS_DENIED;
    } else if (h != nullptr && usInfoLevel == 1) {
        if (pInfoBuf == nullptr || cbInfoBuf < sizeof(FILESTATUS)) {
            rc = ERROR_BUFFER_OVERFLOW;
        } else {
            /* A date and time of zero leave that stamp as it is. */
            const unsigned char* b = static_cast<const unsigned char*>(pInfoBuf);
            int64_t t[3];
            // The stamps follow each other as creation, last access and last write, each a 2-byte
            // date and then a 2-byte time, at offsets 0, 4 and 8.
            for (int i = 0; i < 3; i++) {
                uint16_t d, tm;
                std::memcpy(&d, b + 4 * i, 2);
                std::memcpy(&tm, b + 4 * i + 2, 2);
                // -1 marks a stamp to be left alone. Both halves have to be zero for that: a valid
                // date with time 0 is midnight and is set.
                t[i] = (d == 0 && tm == 0) ? -1 : fs_time_from_fat(d, tm);
            }
            rc = h->file->set_times(t[0], t[1], t[2]);
            // A file object that cannot set times itself answers so, and the volume then does it
            // by path. Other errors go back to the program as they are.
            if (rc == ERROR_NOT_SUPPORTED) {
                rc = h->vol->set_times(h->path, t[0], t[1], t[2]);
            }
            fs_write_stamp()++;
        }
    } else if (h != nullptr && usInfoLevel == 2) {
        rc = set_eas(*h->vol, h->path, pInfoBuf);
    } else if (h != nullptr) {
        rc = ERROR_INVALID_LEVEL;
    }
    return fs_done("DosSetFileInfo", args, rc);
}

/* The names and value lengths of a file's extended attributes (DENA1). */
USHORT DosEnumAttribute(USHORT fRefType, PVOID pFileRef, ULONG ulEntry, PVOID pEnumBuf, ULONG cbBuf,
                        PULONG pulCount, ULONG ulInfoLevel, ULONG ulReserved) {
    (void)ulReserved;
    fs_begin();
    std::string args = std::to_string(fRefType) + " " + std::to_string(ulEntry);
    std::shared_ptr<Volume> vol;
    std::string path;
    uint16_t rc = NO_ERROR;
    std::string name;
    FsHandle* h = nullptr;
    FsPath p;
    // Either kind of reference ends in the same three things: rc, a name for the fault rules, and
    // either h or p to find the file by. A null reference or an unknown type is kept as an error
    // until the rules have run.
    if (fRefType == ENUMEA_REFTYPE_FHANDLE && pFileRef != nullptr) {
        HFILE hf = *static_cast<const HFILE*>(pFileRef);
        args = std::to_string(hf) + " " + std::to_string(ulEntry);
        if (const char* n = handle_name(hf)) {
            name = n;
        }
        h = file_handle(hf, &rc);
    } else if (fRefType == ENUMEA_REFTYPE_PATH && pFileRef != nullptr) {
        const char* s = static_cast<const char*>(pFileRef);
        args = fs_quote(s) + " " + std::to_string(ulEntry);
        rc = fs_resolve(s, p);
        name = rc == NO_ERROR ? p.full : s;
    } else {
        rc = ERROR_INVALID_PARAMETER;
    }
    uint16_t code;
    if (call_fault("DosEnumAttribute", name.empty() ? nullptr : name.c_str(), &code)) {
        return fs_done("DosEnumAttribute", args, code);
    }
    // file_handle gives a non-null h only together with NO_ERROR, so a null h with a good rc means
    // that the reference was a path.
    if (rc == NO_ERROR && h != nullptr) {
        vol = h->vol;
        path = h->path;
    } else if (rc == NO_ERROR) {
        rc = fs_volume(p.drive, vol);
        path = p.path;
        VolEntry e;
        if (rc == NO_ERROR) {
            // The entry itself is not used. The stat is there so that a path that does not exist
            // gives its own error before the level and the arguments are judged.
            rc = vol->stat(path, e);
        }
    }
    if (rc == NO_ERROR && ulInfoLevel != ENUMEA_LEVEL_NO_VALUE) {
        rc = ERROR_INVALID_LEVEL;
    }
    if (rc == NO_ERROR && (ulEntry == 0 || pulCount == nullptr || pEnumBuf == nullptr)) {
        rc = ERROR_INVALID_PARAMETER;
    }
    std::vector<VolEa> eas;
    if (rc == NO_ERROR) {
        rc = vol->ea_list(path, eas);
    }
    if (rc != NO_ERROR) {
        return fs_done("DosEnumAttribute", args, rc);
    }
    // *pulCount is read as the most entries wanted and written back as the number given.
    ULONG want = *pulCount, given = 0, used = 0;
    unsigned char* out = static_cast<unsigned char*>(pEnumBuf);
    // Entries count from 1, so ulEntry 3 starts at index 2. A start behind the last attribute is
    // no error: the loop does not run and the count returned is 0, which tells the program it has
    // reached the end.
    for (size_t i = ulEntry - 1; i < eas.size() && given < want; i++) {
        const VolEa& e = eas[i];
        size_t cb = std::min<size_t>(e.name.size(), 255);
        // An entry is a zero byte, the name length, a 2-byte value length, the name and its zero
        // byte, so a 5-character name takes 10 bytes.
        ULONG need = static_cast<ULONG>(cb + 5);
        if (used + need > cbBuf) {
            // Only a first entry that does not fit is an error. With 25 bytes and entries of 10,
            // two are given, the third would end at 30, and the program can go on from ulEntry +
            // 2.
            if (given == 0) {
                return fs_done("DosEnumAttribute", args, ERROR_BUFFER_OVERFLOW);
            }
            break;
        }
        out[used] = 0;
        out[used + 1] = static_cast<unsigned char>(cb);
        USHORT cv = static_cast<USHORT>(std::min<size_t>(e.value.size(), 0xFFFF));
        std::memcpy(out + used + 2, &cv, 2);
        std::memcpy(out + used + 4, e.name.data(), cb);
        out[used + 4 + cb] = 0;
        used += need;
        given++;
    }
    *pulCount = given;
    return fs_done("DosEnumAttribute", args + " -> " + std::to_string(given), NO_ERROR);
}
