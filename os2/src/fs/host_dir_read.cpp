/* Reading a host folder's entries (see host_dir_read.h). */
#include "fs/host_dir_read.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace os2 {

namespace {

/* The kernel's record of one entry, as getdents64 lays it out. */
struct Entry64 {
    unsigned long long ino;
    long long off;
    unsigned short reclen;
    unsigned char type;
    // Really runs on to a NUL, inside the record's reclen bytes.
    char name[1];
};

} // namespace

// The name handed out points into buf_, so it holds only until a later call refills the buffer.
bool HostDirReader::next(const char*& name, unsigned char& type) {
    while (true) {
        // Both start at 0, so the first call reads too.
        if (pos_ >= len_) {
            if (done_) {
                return false;
            }
            long n = syscall(SYS_getdents64, fd_, buf_.get(), BUF);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // 0 is the end of the folder; done_ spares later calls the kernel.
            if (n <= 0) {
                failed_ = n < 0;
                done_ = true;
                return false;
            }
            pos_ = 0;
            len_ = static_cast<size_t>(n);
        }
        const Entry64* e = reinterpret_cast<const Entry64*>(buf_.get() + pos_);
        // A zero length would never move pos_ on.
        if (e->reclen == 0 || pos_ + e->reclen > len_) {
            failed_ = done_ = true;
            return false;
        }
        // Moved before the name test, or the continue below would meet the same entry forever.
        pos_ += e->reclen;
        if (std::strcmp(e->name, ".") == 0 || std::strcmp(e->name, "..") == 0) {
            continue;
        }
        name = e->name;
        type = e->type;
        return true;
    }
}

} // namespace os2
