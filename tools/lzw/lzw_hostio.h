/*
 * Host files for the lzw tool: reading a whole input, writing an output
 * that replaces its target only once complete, and the reader and writer
 * that run the expander core on host file descriptors.
 */
#pragma once

#include <string>
#include <vector>

#include "expand/expand_core.h"

/*
 * A host file descriptor as the expander core's reader or writer; err
 * keeps the last errno. With a buffer, reads are served from it and writes
 * gathered in it, so the core's 8 KB windows cost one system call a
 * buffer rather than one each.
 */
struct HostFile {
    int fd = -1;
    int err = 0;
    unsigned char* buf = nullptr;
    size_t cap = 0;
    size_t pos = 0; /* reading: the next byte to hand out; writing: the bytes gathered */
    size_t end = 0; /* reading: the bytes in the buffer */
};

/* The two files of one expansion. */
struct HostPair {
    HostFile source;
    HostFile target;
};

/* The reader (of pair->source) and writer (of pair->target) callbacks; ctx is a HostPair. */
USHORT host_read(void* ctx, void* buf, USHORT size, USHORT* got);
USHORT host_write(void* ctx, const void* buf, USHORT size, USHORT* written);
/* Writes what a buffered target gathered: 0, ERROR_DISK_FULL or ERROR_WRITE_FAULT (errno in err).
 */
USHORT host_flush(HostFile* f);

/* Opens `path` for reading when it is a regular file (a device or a FIFO
 * would never end or never answer); -1 with a message in err otherwise. */
int host_open_input(const std::string& path, std::string& err);

/* Reads up to `size` bytes (fewer only at the end of the file); the count, or -1 with a message in
 * err. */
long host_read_some(int fd, const std::string& path, unsigned char* data, size_t size,
                    std::string& err);

/*
 * An output file that takes the place of `path` only when committed: the
 * bytes go to a new file beside it, renamed over `path` by commit() and
 * removed by abandon() (or the destructor). A target that exists and is not
 * a regular file (a device such as /dev/null) is written directly.
 */
struct HostOutput {
    std::string path;
    std::string temp; /* empty when writing the target directly */
    HostFile file;

    ~HostOutput();
    /* Opens the output; false with a message in err. */
    bool open(const std::string& target, std::string& err);
    /* Writes all of data; false with a message in err (a full disk included). */
    bool write_all(const unsigned char* data, size_t size, std::string& err);
    /* Closes the output and puts it in place; false with a message in err. */
    bool commit(std::string& err);
    /* Closes and removes an uncommitted output. */
    void abandon();
};
