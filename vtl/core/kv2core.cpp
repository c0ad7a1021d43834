/*
 * The stand-in for the graphics application's core library. It exports
 * exactly the two entries the launcher calls and, in place of running the
 * application, records each call: when KV2CORE_LOG names a file, every call
 * appends one line to it,
 *
 *   380
 *   266 ARGC TAG ZERO ARG0 ARG1 ...
 *
 * with ARGC the 16-bit count as read, TAG in hex (0x4e4b4c5a for "ZLKN"),
 * ZERO the fourth argument in decimal and the arguments as they are, except
 * that a blank, a line break or another control byte inside an argument is
 * written as \xHH (and a backslash that comes before an "x" as \x5c), so
 * each call stays one line and each argument one word. Without KV2CORE_LOG
 * it does nothing; a KV2CORE_LOG that cannot be written ends the program
 * when the library is loaded, with one line on standard error and exit
 * code 1, so that a test never passes on a log that was never written.
 */
#include "kv2core.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

/* Checks at load time that a log named by KV2CORE_LOG can be appended to. */
__attribute__((constructor)) void kv2core_check_log() {
    const char* path = std::getenv("KV2CORE_LOG");
    if (path == nullptr)
        return;
    int fd = *path ? open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666) : -1;
    if (fd < 0) {
        std::fprintf(stderr, "kv2core: KV2CORE_LOG=%s cannot be written: %s\n", path,
                     *path ? std::strerror(errno) : "the name is empty");
        _exit(1);
    }
    close(fd);
}

/* One argument as the log shows it: one word, on one line. */
std::string logged_word(const char* word) {
    std::string out;
    for (const char* p = word; *p; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c <= ' ' || c == 0x7F || (c == '\\' && p[1] == 'x')) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

/* Append one line to the KV2CORE_LOG file with a single write. */
void kv2core_log(const std::string& line) {
    const char* path = std::getenv("KV2CORE_LOG");
    if (path == nullptr || *path == '\0')
        return;
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    std::string text = line + "\n";
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        p += n;
        left -= static_cast<size_t>(n);
    }
    close(fd);
}

} // namespace

extern "C" {

/* Entry 380: record the call. */
__attribute__((visibility("default"))) uint32_t KV2CORE_380(void) {
    kv2core_log("380");
    return 0;
}

/* Entry 266: record the call with its count, tag, last argument and words. */
__attribute__((visibility("default"))) uint32_t KV2CORE_266(int32_t argc, char** argv, uint32_t tag,
                                                            uint32_t reserved) {
    /* The count is a 16-bit value: the upper half of the register is not ours. */
    uint16_t count = static_cast<uint16_t>(static_cast<uint32_t>(argc) & 0xFFFFu);
    char head[64];
    std::snprintf(head, sizeof head, "266 %u 0x%08x %u", static_cast<unsigned>(count),
                  static_cast<unsigned>(tag), static_cast<unsigned>(reserved));
    std::string line = head;
    for (uint16_t i = 0; argv != nullptr && i < count && argv[i] != nullptr; i++) {
        line += ' ';
        line += logged_word(argv[i]);
    }
    kv2core_log(line);
    return 0;
}
}
