/*
 * The entries of an open host folder, read with getdents64 straight into
 * a buffer: opendir and fdopendir would ask for the folder's status once
 * more, and the callers have it already or need none.
 */
#pragma once

#include <cstddef>
#include <memory>

namespace os2 {

class HostDirReader {
  public:
    /* Reads the folder open as dirfd (which stays the caller's). */
    explicit HostDirReader(int dirfd) : fd_(dirfd), buf_(new char[BUF]) {}
    /* The next entry but "." and "..": its name and d_type (DT_UNKNOWN
     * where the file system does not say). False at the end, and when the
     * folder cannot be read (failed() tells). */
    bool next(const char*& name, unsigned char& type);
    bool failed() const { return failed_; }

  private:
    static constexpr size_t BUF = 32768;
    int fd_;
    std::unique_ptr<char[]> buf_; /* not cleared: the kernel fills what is read */
    size_t pos_ = 0, len_ = 0;
    bool failed_ = false, done_ = false;
};

} // namespace os2
