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

// Moves bytes between host descriptors and memory, either through callbacks limited to a USHORT
// count or as whole files. Each callback works on one side of the HostPair in ctx and leaves errno
// in that side's err for the caller's message. An output goes through open, write_all and commit
// in that order; on an early exit the destructor runs abandon. An empty temp marks a target
// written in place, with nothing to rename or remove.
USHORT host_read(void* ctx, void* buf, USHORT size, USHORT* got) {
    HostFile* f = &static_cast<HostPair*>(ctx)->source;
    *got = 0;
    size_t total = 0;
    while (total < size) {
        ssize_t n = ::read(f->fd, static_cast<char*>(buf) + total, size - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // *got is still 0 here, so bytes read before the error are not reported.
            f->err = errno;
            return ERROR_READ_FAULT;
        }
        if (n == 0)
            break;
        total += static_cast<size_t>(n);
    }
    *got = static_cast<USHORT>(total);
    return NO_ERROR;
}

// Loops because one write may take only part of the buffer. A full disk or quota still returns
// NO_ERROR, with *written below size, so the caller must compare the two.
USHORT host_write(void* ctx, const void* buf, USHORT size, USHORT* written) {
    HostFile* f = &static_cast<HostPair*>(ctx)->target;
    *written = 0;
    size_t total = 0;
    while (total < size) {
        ssize_t n = ::write(f->fd, static_cast<const char*>(buf) + total, size - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == ENOSPC || errno == EDQUOT)) {
            f->err = errno;
            break;
        }
        if (n < 0) {
            f->err = errno;
            return ERROR_WRITE_FAULT;
        }
        total += static_cast<size_t>(n);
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
    // Checking the open descriptor rather than the path ties the answer to the very file that is
    // read later.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        err = path + ": cannot read: not a regular file";
        ::close(fd);
        return -1;
    }
    /* Back to blocking reads: O_NONBLOCK only kept the open of a FIFO from waiting. */
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool host_read_file(const std::string& path, std::vector<unsigned char>& data, std::string& err) {
    int fd = host_open_input(path, err);
    if (fd < 0)
        return false;
    // Old contents go only once the open has succeeded; after a read error data holds the part
    // read so far.
    data.clear();
    unsigned char chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            err = path + ": cannot read: " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        data.insert(data.end(), chunk, chunk + n);
    }
    ::close(fd);
    return true;
}

HostOutput::~HostOutput() {
    abandon();
}

bool HostOutput::open(const std::string& target, std::string& err) {
    path = target;
    struct stat st;
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        file.fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (file.fd < 0) {
            err = target + ": cannot open: " + std::strerror(errno);
            return false;
        }
        return true;
    }
    std::string pattern = target + ".XXXXXX";
    // mkstemp fills in the X's in place, so it needs a writable, null-terminated copy.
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
    // The pair holds a copy of file: same descriptor, but an error lands in pair.target.err, not
    // in file.err.
    HostPair pair{{}, file};
    while (size > 0) {
        // Keeps each count within a USHORT: 70000 bytes go out as 32768, 32768 and 4464.
        USHORT part = static_cast<USHORT>(size > 32768 ? 32768 : size);
        USHORT written = 0;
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
    // Forgetting the descriptor before closing it keeps a later abandon() from closing it twice.
    file.fd = -1;
    if (::close(fd) != 0) {
        err = path + ": cannot write: " + std::strerror(errno);
        return false;
    }
    // Renaming follows a successful close, since close can still report a failed write. On either
    // failure temp stays set, so abandon() removes the new file.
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
        file.fd = -1;
    }
    if (!temp.empty()) {
        ::unlink(temp.c_str());
        temp.clear();
    }
}
