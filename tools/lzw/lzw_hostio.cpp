/*
 * Host file access of the lzw tool (POSIX calls), with the short reads and
 * writes the expander core expects: a read returns what the file has, 0 at
 * its end; a write that runs out of room reports how much it wrote.
 */
#include "lzw_hostio.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/* Reads until `size` bytes or the end of the file; the count, or -1 with errno. */
ssize_t read_full(int fd, unsigned char* buf, size_t size) {
    size_t total = 0;
    // One read may return less than was asked, so the loop runs on until read gives 0; a count
    // below size therefore means the end of the file.
    while (total < size) {
        ssize_t n = ::read(fd, buf + total, size - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        total += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(total);
}

/* Writes until all of `size` bytes or a full disk; the count written, or -1 with errno for another
 * failure. */
ssize_t write_full(HostFile* f, const unsigned char* buf, size_t size) {
    size_t total = 0;
    while (total < size) {
        ssize_t n = ::write(f->fd, buf + total, size - total);
        if (n < 0 && errno == EINTR)
            continue;
        // A full disk or quota is no failure here: the count so far is returned, so callers must
        // compare it with the size they asked for.
        if (n < 0 && (errno == ENOSPC || errno == EDQUOT)) {
            f->err = errno;
            break;
        }
        if (n < 0) {
            f->err = errno;
            return -1;
        }
        total += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(total);
}

} // namespace

USHORT host_read(void* ctx, void* buf, USHORT size, USHORT* got) {
    HostFile* f = &static_cast<HostPair*>(ctx)->source;
    *got = 0;
    if (f->buf == nullptr) {
        ssize_t n = read_full(f->fd, static_cast<unsigned char*>(buf), size);
        if (n < 0) {
            f->err = errno;
            return ERROR_READ_FAULT;
        }
        *got = static_cast<USHORT>(n);
        return NO_ERROR;
    }
    size_t total = 0;
    while (total < size) {
        if (f->pos == f->end) {
            ssize_t n = read_full(f->fd, f->buf, f->cap);
            if (n < 0) {
                f->err = errno;
                return ERROR_READ_FAULT;
            }
            // Set only after a successful refill. At the end of the file both become 0, so a later
            // call tries the file again and returns 0 bytes.
            f->pos = 0;
            f->end = static_cast<size_t>(n);
            if (n == 0)
                break;
        }
        // Takes the smaller of what is buffered and what is still wanted. With 144 bytes left and
        // 8192 asked, the first pass copies 144, the buffer is refilled, and the second copies
        // 8048.
        size_t part = f->end - f->pos < size - total ? f->end - f->pos : size - total;
        std::memcpy(static_cast<unsigned char*>(buf) + total, f->buf + f->pos, part);
        f->pos += part;
        total += part;
    }
    *got = static_cast<USHORT>(total);
    return NO_ERROR;
}

// host_write empties the buffer only when it needs room, so the tail of the output stays in memory
// until this is called after the last write.
USHORT host_flush(HostFile* f) {
    if (f->buf == nullptr || f->pos == 0)
        return NO_ERROR;
    ssize_t n = write_full(f, f->buf, f->pos);
    if (n < 0)
        return ERROR_WRITE_FAULT;
    if (static_cast<size_t>(n) < f->pos)
        return ERROR_DISK_FULL;
    // Reached only when the whole buffer went out; after a short or failed write pos still counts
    // the gathered bytes.
    f->pos = 0;
    return NO_ERROR;
}

USHORT host_write(void* ctx, const void* buf, USHORT size, USHORT* written) {
    HostFile* f = &static_cast<HostPair*>(ctx)->target;
    *written = 0;
    const unsigned char* data = static_cast<const unsigned char*>(buf);
    if (f->buf == nullptr) {
        ssize_t n = write_full(f, data, size);
        if (n < 0)
            return ERROR_WRITE_FAULT;
        *written = static_cast<USHORT>(n);
        return NO_ERROR;
    }
    size_t total = 0;
    while (total < size) {
        // The flush waits until more room is needed: a write that exactly fills the buffer leaves
        // it full for the next call or the final host_flush.
        if (f->pos == f->cap) {
            /* A full disk shows as a short count: what was gathered before is lost with the output.
             */
            USHORT rc = host_flush(f);
            if (rc == ERROR_WRITE_FAULT)
                return rc;
            if (rc != NO_ERROR)
                break;
        }
        size_t part = f->cap - f->pos < size - total ? f->cap - f->pos : size - total;
        std::memcpy(f->buf + f->pos, data + total, part);
        f->pos += part;
        total += part;
    }
    *written = static_cast<USHORT>(total);
    return NO_ERROR;
}

int host_open_input(const std::string& path, std::string& err) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        err = path + ": cannot open: " + std::strerror(errno);
        return -1;
    }
    struct stat st;
    // Checks the descriptor, not the path, so the file tested is the very one that will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        err = path + ": cannot read: not a regular file";
        ::close(fd);
        return -1;
    }
    /* Back to blocking reads: O_NONBLOCK only kept the open of a FIFO from waiting. */
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

long host_read_some(int fd, const std::string& path, unsigned char* data, size_t size,
                    std::string& err) {
    ssize_t n = read_full(fd, data, size);
    if (n < 0)
        err = path + ": cannot read: " + std::strerror(errno);
    return static_cast<long>(n);
}

// After a successful commit the descriptor is -1 and temp is empty, so this removes nothing; on an
// early return it discards the partial output.
HostOutput::~HostOutput() {
    abandon();
}

bool HostOutput::open(const std::string& target, std::string& err) {
    path = target;
    struct stat st;
    // A missing target fails stat and takes the temporary file route, as a regular one does. Here
    // temp stays empty, which tells commit to skip the rename.
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        file.fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (file.fd < 0) {
            err = target + ": cannot open: " + std::strerror(errno);
            return false;
        }
        return true;
    }
    // The temporary name keeps the target's folder, so the rename stays within one directory.
    // mkstemp overwrites the X's in place and therefore needs a writable, terminated copy.
    std::string pattern = target + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    file.fd = ::mkstemp(name.data());
    if (file.fd < 0) {
        err = target + ": cannot create: " + std::strerror(errno);
        return false;
    }
    temp = name.data();
    ::fchmod(file.fd, 0644);
    return true;
}

bool HostOutput::write_all(const unsigned char* data, size_t size, std::string& err) {
    // Works on a copy of file. open sets only the descriptor, so host_write takes its unbuffered
    // path and the one change to the copy that matters is err, read below.
    HostPair pair{{}, file};
    while (size > 0) {
        // host_write takes its size as a USHORT, so larger data goes in pieces: 70000 bytes become
        // 32768, 32768 and 4464.
        USHORT part = static_cast<USHORT>(size > 32768 ? 32768 : size);
        USHORT written = 0;
        // Both tests are needed, since a full disk comes back as NO_ERROR with a short count.
        if (host_write(&pair, data, part, &written) != NO_ERROR || written < part) {
            err = path + ": cannot write: " +
                  (pair.target.err == ENOSPC ? std::string("disk full")
                                             : std::strerror(pair.target.err));
            return false;
        }
        data += part;
        size -= part;
    }
    return true;
}

bool HostOutput::commit(std::string& err) {
    int fd = file.fd;
    // Given up before the close, so that abandon cannot close the same descriptor number again,
    // even when close reports an error.
    file.fd = -1;
    if (::close(fd) != 0) {
        err = path + ": cannot write: " + std::strerror(errno);
        return false;
    }
    // Renamed only after close has succeeded, as close can still report a failed write. On either
    // failure temp keeps its name and abandon removes the file.
    if (!temp.empty() && ::rename(temp.c_str(), path.c_str()) != 0) {
        err = path + ": cannot replace: " + std::strerror(errno);
        return false;
    }
    temp.clear();
    return true;
}

void HostOutput::abandon() {
    if (file.fd >= 0) {
        ::close(file.fd);
        // Resetting the descriptor here and temp below lets the destructor run after an explicit
        // call without closing or unlinking twice.
        file.fd = -1;
    }
    if (!temp.empty()) {
        ::unlink(temp.c_str());
        temp.clear();
    }
}
