/*
 * Writing the layer's own outputs (the trace, the screen transcript), which
 * may be pipes: a reader that went away must end the run with a message,
 * not with a silent broken-pipe signal.
 */
#pragma once

#include <cstddef>

namespace os2 {

/* Writes all len bytes to fd; 0, or the error (EPIPE when the reader has
 * gone, ENOSPC for a write that took nothing). Never raises SIGPIPE. */
int stream_write_all(int fd, const char* data, size_t len);

} // namespace os2
