/*
 * Files by handle: DosOpen with its open actions, access and sharing
 * modes, DosRead (buffered: one host read per buffer), DosWrite (short on
 * a full disk), DosChgFilePtr, DosClose and DosSetMaxFH. Handles 0, 1 and
 * 2 are the host's standard input, output and error.
 */
#include "fs/fs_state.h"

#include "fs/host_names.h"
#include "machine.h"
#include "os2.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace os2 {

namespace {

/* Reads ahead this much for small reads. */
constexpr size_t READ_BUFFER = 16384;

/* True when the access mode reads. */
bool reads(uint16_t access) {
    // Access is 0 for reading, 1 for writing and 2 for both, so 2 satisfies both this test and
    // writes(). open_file refuses values above 2.
    return access == 0 || access == 2;
}
/* True when the access mode writes. */
bool writes(uint16_t access) {
    return access == 1 || access == 2;
}

/* True when an open with `share` denies a handle with `access`. */
bool denies(uint16_t share, uint16_t access) {
    // Share 1 shuts out every other handle, 2 shuts out writers and 3 shuts out readers. The
    // default covers 4, which denies nothing, as open_file lets only 1 to 4 through.
    switch (share) {
    case 1:
        return true;
    case 2:
        return writes(access);
    case 3:
        return reads(access);
    default:
        return false;
    }
}

/* A 16-bit value as 0x0000 for the trace. */
std::string hex(unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04x", v);
    return buf;
}

/* The handle's name for fault rules. */
const char* handle_name(const FsHandle* h) {
    // Null stands both for an unknown handle and for a standard stream, as neither has a file name
    // to match. The pointer leads into the handle's own string, so it must not be kept after the
    // handle is freed.
    return h == nullptr || h->std_fd >= 0 ? nullptr : h->full.c_str();
}

} // namespace

/* 32 when another handle of this process holds the file in a way that
 * conflicts with access/share (either side's share mode decides). */
uint16_t fs_share_check(const std::shared_ptr<Volume>& vol, const std::string& path,
                        uint16_t access, uint16_t share) {
    for (FsHandle* h : fs_open_handles()) {
        if (h->vol != vol || !fs_name_equal(h->path, path)) {
            continue;
        }
        // The test runs both ways. If a handle is open with share 2, a new open with access 2
        // fails because it would write. If a handle has access 0, a new open with share 3 fails
        // because the old one reads.
        if (denies(h->share, access) || denies(share, h->access)) {
            return ERROR_SHARING_VIOLATION;
        }
    }
    return NO_ERROR;
}

/* True when some handle has the file (or a file below the directory) open. */
bool fs_in_use(const std::shared_ptr<Volume>& vol, const std::string& path) {
    // The trailing backslash keeps the match on whole directory names: "DATA\" matches
    // "DATA\A.TXT" but not "DATA2\A.TXT".
    std::string prefix = fs_upper(path) + "\\";
    for (FsHandle* h : fs_open_handles()) {
        if (h->vol != vol) {
            continue;
        }
        if (fs_name_equal(h->path, path) ||
            fs_upper(h->path).compare(0, prefix.size(), prefix) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace os2

using namespace os2;

/* DosOpen after the fault rules: open actions, modes, sharing, initial size. */
static uint16_t open_file(const FsPath& p, PHFILE phf, PUSHORT pusAction, ULONG size, USHORT attr,
                          USHORT flags, USHORT mode) {
    uint16_t access = mode & 0x7;
    uint16_t share = (mode >> 4) & 0x7;
    if (access > 2 || share < 1 || share > 4 || (mode & 0x0008) != 0) {
        return ERROR_INVALID_ACCESS;
    }
    if (mode & OPEN_FLAGS_DASD) {
        return ERROR_NOT_SUPPORTED;
    }
    uint16_t if_exists = flags & 0x0f, if_new = (flags >> 4) & 0x0f;
    if (if_exists > 2 || if_new > 1 || (flags & 0xff00) != 0 || (if_exists == 0 && if_new == 0)) {
        return ERROR_INVALID_ACCESS;
    }
    if (attr & ~(FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED)) {
        return ERROR_INVALID_PARAMETER;
    }
    if (p.path.empty()) {
        return ERROR_ACCESS_DENIED;
    }
    std::shared_ptr<Volume> vol;
    int disk = -1;
    uint16_t rc = fs_volume(p.drive, vol, &disk);
    if (rc != NO_ERROR) {
        return rc;
    }
    VolEntry e;
    rc = vol->look(p.path, e);
    if (rc == ERROR_PATH_NOT_FOUND || rc == ERROR_NOT_READY) {
        return rc;
    }
    bool exists = rc == NO_ERROR;
    if (exists && e.is_dir()) {
        return ERROR_ACCESS_DENIED;
    }
    std::unique_ptr<VolFile> file;
    uint16_t action = 0;
    if (exists) {
        if (if_exists == 0) {
            return ERROR_OPEN_FAILED;
        }
        if ((writes(access) || if_exists == 2) && (e.attr & FILE_READONLY)) {
            return ERROR_ACCESS_DENIED;
        }
        if ((writes(access) || if_exists == 2) && vol->read_only()) {
            return ERROR_WRITE_PROTECT;
        }
        rc = fs_share_check(vol, p.path, access, share);
        if (rc == NO_ERROR && if_exists == 2) {
            /* Replacing needs the file to itself for writing. */
            rc = fs_share_check(vol, p.path, 1, 4);
        }
        if (rc != NO_ERROR) {
            return rc;
        }
        rc = vol->open(p.path, writes(access) || if_exists == 2, file);
        if (rc != NO_ERROR) {
            return rc;
        }
        action = FILE_EXISTED;
        if (if_exists == 2) {
            /* Grow to the initial size first: when that does not fit, the
             * old contents are still there. */
            rc = size > 0 ? file->truncate(size) : NO_ERROR;
            if (rc == NO_ERROR) {
                rc = file->truncate(0);
            }
            if (rc == NO_ERROR && size > 0) {
                rc = file->truncate(size);
            }
            if (rc != NO_ERROR) {
                return rc;
            }
            vol->set_attr(p.path, static_cast<uint8_t>(attr | FILE_ARCHIVED) & ~FILE_READONLY);
            action = FILE_TRUNCATED;
        }
    } else {
        if (if_new == 0) {
            return ERROR_OPEN_FAILED;
        }
        if (vol->read_only()) {
            return ERROR_WRITE_PROTECT;
        }
        /* Read-only is given only after the initial size is set. */
        rc = vol->create(p.path, static_cast<uint8_t>((attr | FILE_ARCHIVED) & ~FILE_READONLY),
                         file);
        if (rc != NO_ERROR) {
            return rc;
        }
        if (size > 0) {
            rc = file->truncate(size);
            if (rc != NO_ERROR) {
                file.reset();
                vol->remove(p.path);
                return rc;
            }
        }
        if (attr & FILE_READONLY) {
            vol->set_attr(p.path, static_cast<uint8_t>(attr | FILE_ARCHIVED));
        }
        action = FILE_CREATED;
    }
    uint16_t hf = fs_new_handle();
    if (hf == 0xFFFF) {
        if (action == FILE_CREATED) {
            file.reset();
            vol->remove(p.path);
        }
        return ERROR_TOO_MANY_OPEN_FILES;
    }
    FsHandle* h = fs_handle(hf);
    h->file = std::move(file);
    h->vol = vol;
    h->drive = p.drive;
    h->disk = disk;
    h->path = p.path;
    h->full = p.full;
    h->access = access;
    h->share = share;
    h->pos = 0;
    fs_write_stamp()++;
    *phf = hf;
    if (pusAction) {
        *pusAction = action;
    }
    return NO_ERROR;
}

/* Opens, creates or replaces a file. */
USHORT DosOpen(PCSZ pszFileName, PHFILE phf, PUSHORT pusAction, ULONG ulFileSize,
               USHORT usAttribute, USHORT fsOpenFlags, USHORT fsOpenMode, ULONG ulReserved) {
    (void)ulReserved;
    FsPath p;
    uint16_t rc = fs_resolve(pszFileName, p);
    std::string args = fs_quote(pszFileName) + " size=" + std::to_string(ulFileSize) +
                       " attr=" + hex(usAttribute) + " flags=" + hex(fsOpenFlags) +
                       " mode=" + hex(fsOpenMode);
    uint16_t code;
    // The fault rules come before the resolve error is reported, so a rule can also hit a name
    // that does not resolve. They get the full name when there is one, otherwise the name as the
    // caller gave it.
    if (call_fault("DosOpen", rc == NO_ERROR ? p.full.c_str() : pszFileName, &code)) {
        return fs_done("DosOpen", args, code);
    }
    if (rc == NO_ERROR && phf == nullptr) {
        rc = ERROR_INVALID_PARAMETER;
    }
    if (rc == NO_ERROR) {
        rc = open_file(p, phf, pusAction, ulFileSize, usAttribute, fsOpenFlags, fsOpenMode);
    }
    if (rc == NO_ERROR) {
        args += " -> hf=" + std::to_string(*phf);
    }
    return fs_done("DosOpen", args, rc);
}

/* Reads through the handle's buffer; big reads go straight to the host. */
static uint16_t read_file(FsHandle& h, char* out, USHORT cb, USHORT* got) {
    *got = 0;
    if (h.std_fd == 0) {
        ssize_t n;
        do {
            n = read(0, out, cb);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            return ERROR_READ_FAULT;
        }
        *got = static_cast<USHORT>(n);
        return NO_ERROR;
    }
    if (h.std_fd > 0 || !reads(h.access)) {
        return ERROR_ACCESS_DENIED;
    }
    uint16_t rc = fs_handle_ready(h, false);
    if (rc != NO_ERROR) {
        return rc;
    }
    if (h.buf_stamp != fs_write_stamp()) {
        h.buf_len = 0;
    }
    size_t done = 0;
    while (done < cb) {
        uint64_t at = h.pos + done;
        if (h.buf_len > 0 && at >= h.buf_off && at < h.buf_off + h.buf_len) {
            size_t from = static_cast<size_t>(at - h.buf_off);
            size_t n = std::min<size_t>(cb - done, h.buf_len - from);
            std::memcpy(out + done, h.buf.get() + from, n);
            done += n;
            continue;
        }
        size_t want = cb - done;
        /* The open file is read as the host has it, even when its disk
         * folder went meanwhile: nothing is lost by reading on. */
        if ((rc = fs_handle_ready(h, false)) != 0) {
            return rc;
        }
        if (want >= READ_BUFFER) {
            /* A big read goes straight to the caller's buffer. */
            uint32_t n = 0;
            rc = h.file->read(at, out + done, static_cast<uint32_t>(want), &n);
            if (rc != NO_ERROR) {
                return rc;
            }
            done += n;
            break;
        }
        if (!h.buf) {
            h.buf.reset(new char[READ_BUFFER]);
        }
        uint32_t n = 0;
        h.buf_len = 0;
        rc = h.file->read(at, h.buf.get(), READ_BUFFER, &n);
        if (rc != NO_ERROR) {
            return rc;
        }
        h.buf_len = n;
        h.buf_off = at;
        h.buf_stamp = fs_write_stamp();
        if (n == 0) {
            break;
        }
    }
    h.pos += done;
    *got = static_cast<USHORT>(done);
    return NO_ERROR;
}

/* Traces a read or write: handle, bytes asked, bytes moved. */
static uint16_t rw_done(const char* call, HFILE hf, USHORT cb, USHORT moved, uint16_t rc) {
    // Testing first avoids building the strings on each transfer while tracing is off. The code is
    // passed through unchanged so callers can return the result directly.
    if (call_trace_enabled()) {
        call_trace(call,
                   std::to_string(hf) + " " + std::to_string(cb) + " -> " + std::to_string(moved),
                   rc);
    }
    return rc;
}

/* Reads from a file or standard input. */
USHORT DosRead(HFILE hf, PVOID pBuf, USHORT cbBuf, PUSHORT pcbBytesRead) {
    FsHandle* h = fs_handle(hf);
    uint16_t code;
    if (call_fault("DosRead", handle_name(h), &code)) {
        return rw_done("DosRead", hf, cbBuf, 0, code);
    }
    uint16_t rc = NO_ERROR;
    USHORT got = 0;
    if (h == nullptr) {
        rc = ERROR_INVALID_HANDLE;
    } else if (pBuf == nullptr && cbBuf > 0) {
        rc = ERROR_INVALID_PARAMETER;
    } else {
        rc = read_file(*h, static_cast<char*>(pBuf), cbBuf, &got);
    }
    // The count is optional. It is also stored when the read fails, and is then 0.
    if (pcbBytesRead) {
        *pcbBytesRead = got;
    }
    return rw_done("DosRead", hf, cbBuf, got, rc);
}

/* Writes at the file pointer; short on a full disk. */
static uint16_t write_file(FsHandle& h, const char* data, USHORT cb, USHORT* done) {
    *done = 0;
    if (h.std_fd == 1 || h.std_fd == 2) {
        if (h.std_fd == 1) {
            std::fflush(stdout);
        }
        size_t n = 0;
        while (n < cb) {
            ssize_t w = write(h.std_fd, data + n, cb - n);
            if (w < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return n ? NO_ERROR : ERROR_WRITE_FAULT;
            }
            n += static_cast<size_t>(w);
        }
        *done = cb;
        return NO_ERROR;
    }
    if (h.std_fd == 0 || !writes(h.access)) {
        return ERROR_ACCESS_DENIED;
    }
    uint16_t rc = fs_handle_ready(h);
    if (rc != NO_ERROR) {
        return rc;
    }
    if (cb == 0) {
        return NO_ERROR;
    }
    uint32_t n = 0;
    rc = h.file->write(h.pos, data, cb, &n);
    fs_wrote_through(h);
    if (rc != NO_ERROR) {
        return rc;
    }
    h.pos += n;
    *done = static_cast<USHORT>(n);
    return NO_ERROR;
}

/* Writes to a file or standard output or error. */
USHORT DosWrite(HFILE hf, const void* pBuf, USHORT cbBuf, PUSHORT pcbBytesWritten) {
    FsHandle* h = fs_handle(hf);
    uint16_t code;
    bool torn = false;
    // A torn fault does not return here. It goes on so that the first half of the data, 500 bytes
    // of 1001, is really written before fault_kill is called below.
    if (call_fault_write(handle_name(h), &code, &torn) && !torn) {
        return rw_done("DosWrite", hf, cbBuf, 0, code);
    }
    uint16_t rc = NO_ERROR;
    USHORT done = 0;
    if (h == nullptr) {
        rc = ERROR_INVALID_HANDLE;
    } else if (pBuf == nullptr && cbBuf > 0) {
        rc = ERROR_INVALID_PARAMETER;
    } else {
        /* A torn write: the power fails halfway through. */
        USHORT len = torn ? static_cast<USHORT>(cbBuf / 2) : cbBuf;
        rc = write_file(*h, static_cast<const char*>(pBuf), len, &done);
    }
    if (torn) {
        fault_kill("DosWrite", handle_name(h), "torn");
    }
    if (pcbBytesWritten) {
        *pcbBytesWritten = done;
    }
    return rw_done("DosWrite", hf, cbBuf, done, rc);
}

/* Moves the file pointer. */
USHORT DosChgFilePtr(HFILE hf, LONG lOffset, USHORT fsMethod, PULONG pulNewOffset) {
    FsHandle* h = fs_handle(hf);
    std::string args =
        std::to_string(hf) + " " + std::to_string(lOffset) + " " + std::to_string(fsMethod);
    uint16_t code;
    if (call_fault("DosChgFilePtr", handle_name(h), &code)) {
        return fs_done("DosChgFilePtr", args, code);
    }
    if (h == nullptr) {
        return fs_done("DosChgFilePtr", args, ERROR_INVALID_HANDLE);
    }
    if (h->std_fd >= 0) {
        return fs_done("DosChgFilePtr", args, ERROR_SEEK_ON_DEVICE); /* a device cannot seek */
    }
    uint16_t rc = fs_handle_ready(*h, false);
    if (rc != NO_ERROR) {
        return fs_done("DosChgFilePtr", args, rc);
    }
    int64_t base;
    switch (fsMethod) {
    case FILE_BEGIN:
        base = 0;
        break;
    case FILE_CURRENT:
        base = static_cast<int64_t>(h->pos);
        break;
    case FILE_END:
        base = static_cast<int64_t>(h->file->size());
        break;
    default:
        return fs_done("DosChgFilePtr", args, ERROR_INVALID_FUNCTION);
    }
    // The sum is made in 64 signed bits, so it cannot wrap. From the end of a 1000-byte file, -100
    // gives 900; from position 100, -150 gives -50 and is refused with the pointer unmoved.
    int64_t to = base + lOffset;
    if (to < 0) {
        return fs_done("DosChgFilePtr", args, ERROR_NEGATIVE_SEEK);
    }
    if (to > 0xFFFFFFFFLL) {
        return fs_done("DosChgFilePtr", args, ERROR_INVALID_PARAMETER);
    }
    // The size is not checked, so the pointer may go past the end of the file. The read buffer
    // needs no reset, as read_file compares the position with the buffer's range each time.
    h->pos = static_cast<uint64_t>(to);
    if (pulNewOffset) {
        *pulNewOffset = static_cast<ULONG>(to);
    }
    return fs_done("DosChgFilePtr", args + " -> " + std::to_string(to), NO_ERROR);
}

/* Closes a handle. */
USHORT DosClose(HFILE hf) {
    FsHandle* h = fs_handle(hf);
    std::string args = std::to_string(hf);
    uint16_t code;
    if (call_fault("DosClose", handle_name(h), &code)) {
        return fs_done("DosClose", args, code);
    }
    if (h == nullptr) {
        return fs_done("DosClose", args, ERROR_INVALID_HANDLE);
    }
    if (h->std_fd >= 0) {
        /* The standard streams stay with the host. */
        h->used = false;
        return fs_done("DosClose", args, NO_ERROR);
    }
    /* The handle closes even when the data it held could not be written;
     * the failure is the answer. */
    uint16_t rc = h->file ? h->file->flush() : NO_ERROR;
    fs_free_handle(hf);
    return fs_done("DosClose", args, rc);
}

/* Raises the limit of open handles (up to 255). */
USHORT DosSetMaxFH(USHORT usHandles) {
    fs_begin();
    std::string args = std::to_string(usHandles);
    uint16_t code;
    // This call concerns no file, so the fault rules get no name.
    if (call_fault("DosSetMaxFH", nullptr, &code)) {
        return fs_done("DosSetMaxFH", args, code);
    }
    return fs_done("DosSetMaxFH", args, fs_set_max_handles(usHandles));
}
