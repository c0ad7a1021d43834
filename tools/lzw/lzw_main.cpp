/*
 * lzw: one stored file of the distribution set.
 *
 *   lzw pack IN OUT [BYTE]   writes BYTE, then the code stream of IN
 *   lzw unpack IN OUT        expands a stored file (its first byte skipped)
 *
 * BYTE is the character of the installed name that the stored name
 * replaces with "!": one character ("2"), or a byte value written 0xHH.
 * Without it, when OUT's name has a "!" and IN's name is as long, the
 * character of IN's name at that place is taken (pack KRYX.V20 KRYX.V!0
 * stores "2"); otherwise the last character of IN's name.
 *
 * Exit code 0 when done, 1 with a message on standard error for any
 * failure, 2 for a wrong command line; OUT is replaced only by a
 * complete file.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "expand/expand_core.h"
#include "lzw_hostio.h"
#include "lzw_pack.h"

namespace {

/* The decoder's buffers: fixed blocks, the same for every file. */
alignas(16) unsigned char input_block[EXPAND_INPUT_SIZE];
alignas(16) unsigned char output_block[EXPAND_OUTPUT_SIZE];
alignas(16) unsigned char table_block[EXPAND_TABLE_SIZE];
/* The host-side buffers: one system call per 256 KB read or written. */
constexpr size_t HOST_BUFFER = 256 * 1024;
alignas(16) unsigned char source_buffer[HOST_BUFFER];
alignas(16) unsigned char target_buffer[HOST_BUFFER];

const char USAGE[] = "usage: lzw pack IN OUT [BYTE]\n"
                     "  or:  lzw unpack IN OUT\n";

/* --help: the usage and what the commands do, on standard output. */
int help() {
    std::printf("U%s\n"
                "Packs or unpacks one stored file of a distribution set.\n\n"
                "  pack IN OUT [BYTE]  writes BYTE, then IN packed; BYTE is the character\n"
                "                      of the installed name that the stored name replaces\n"
                "                      with \"!\" (one character or 0xHH; without it taken\n"
                "                      from the names, as KRYX.V20 to KRYX.V!0 stores \"2\")\n"
                "  unpack IN OUT       expands a stored file (its first byte skipped)\n"
                "  -h, --help          this text\n\n"
                "OUT is replaced only by a complete file. Exit status: 0 done, 1 a\n"
                "failure (the message says why), 2 a wrong command line.\n",
                USAGE + 1);
    return 0;
}

/* A wrong command line: what is wrong, then the usage; exit code 2. */
int usage(const std::string& what) {
    std::fprintf(stderr, "lzw: %s\n%s", what.c_str(), USAGE);
    return 2;
}

/* Prints "lzw: MESSAGE" and returns exit code 1. */
int fail(const std::string& message) {
    std::fprintf(stderr, "lzw: %s\n", message.c_str());
    return 1;
}

/* The last component of a host path. */
std::string base_name(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

/* Parses BYTE: one character, or 0xHH. */
bool parse_byte(const char* text, unsigned char* byte) {
    size_t len = std::strlen(text);
    if (len == 1) {
        *byte = static_cast<unsigned char>(text[0]);
        return true;
    }
    if (len >= 3 && len <= 4 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        char* end = nullptr;
        unsigned long v = std::strtoul(text + 2, &end, 16);
        if (*end == '\0' && v <= 255) {
            *byte = static_cast<unsigned char>(v);
            return true;
        }
    }
    return false;
}

/* The name byte when none is given (see the header comment); false for an empty name. */
bool default_byte(const std::string& in, const std::string& out, unsigned char* byte) {
    std::string from = base_name(in);
    std::string to = base_name(out);
    if (from.empty())
        return false;
    size_t bang = to.find('!');
    if (bang != std::string::npos && to.size() == from.size())
        *byte = static_cast<unsigned char>(from[bang]);
    else
        *byte = static_cast<unsigned char>(from.back());
    return true;
}

/* lzw pack IN OUT [BYTE] */
int pack(int argc, char** argv) {
    std::string in = argv[2], out = argv[3];
    unsigned char byte = 0;
    if (argc == 5 && !parse_byte(argv[4], &byte))
        return usage(std::string("bad BYTE \"") + argv[4] + "\": give one character or 0xHH");
    if (argc == 4 && !default_byte(in, out, &byte))
        return fail(in + ": no name character to store; give BYTE");
    /* Streamed: the input is read and the codes written a buffer at a time. */
    std::string err;
    int fd = host_open_input(in, err);
    if (fd < 0)
        return fail(err);
    HostOutput output;
    if (!output.open(out, err) || !output.write_all(&byte, 1, err)) {
        ::close(fd);
        return fail(err);
    }
    LzwPacker packer;
    std::vector<unsigned char> codes;
    codes.reserve(HOST_BUFFER * 2);
    for (;;) {
        long n = host_read_some(fd, in, source_buffer, HOST_BUFFER, err);
        if (n < 0) {
            ::close(fd);
            return fail(err);
        }
        if (n == 0)
            break;
        packer.feed(source_buffer, static_cast<size_t>(n), codes);
        if (!output.write_all(codes.data(), codes.size(), err)) {
            ::close(fd);
            return fail(err);
        }
        codes.clear();
    }
    ::close(fd);
    packer.finish(codes);
    if (!output.write_all(codes.data(), codes.size(), err) || !output.commit(err))
        return fail(err);
    return 0;
}

/* lzw unpack IN OUT */
int unpack(const std::string& in, const std::string& out) {
    HostPair files;
    std::string err;
    files.source.fd = host_open_input(in, err);
    if (files.source.fd < 0)
        return fail(err);
    if (::lseek(files.source.fd, 1, SEEK_SET) != 1) {
        int e = errno;
        ::close(files.source.fd);
        return fail(in + ": cannot read: " + std::strerror(e));
    }
    HostOutput output;
    if (!output.open(out, err)) {
        ::close(files.source.fd);
        return fail(err);
    }
    files.source.buf = source_buffer;
    files.source.cap = HOST_BUFFER;
    files.target = output.file;
    files.target.buf = target_buffer;
    files.target.cap = HOST_BUFFER;
    ExpandIo io{&files, host_read, host_write};
    ExpandBuffers buffers{input_block, output_block, table_block};
    USHORT rc = expand_stream(&io, &buffers);
    if (rc == NO_ERROR)
        rc = host_flush(&files.target);
    ::close(files.source.fd);
    switch (rc) {
    case NO_ERROR:
        break;
    case ERROR_INVALID_DATA:
        return fail(in + ": not a valid compressed file (bad or truncated code stream)");
    case ERROR_DISK_FULL:
        return fail(out + ": cannot write: disk full");
    case ERROR_READ_FAULT:
        return fail(in + ": cannot read: " + std::strerror(files.source.err));
    case ERROR_WRITE_FAULT:
        return fail(out + ": cannot write: " + std::strerror(files.target.err));
    default:
        return fail(in + ": expansion failed with code " + std::to_string(rc));
    }
    if (!output.commit(err))
        return fail(err);
    return 0;
}

} // namespace

/* Runs one command; see the header comment. */
int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return help();
    if (argc < 2)
        return usage("a command is missing");
    bool is_pack = std::strcmp(argv[1], "pack") == 0;
    if (!is_pack && std::strcmp(argv[1], "unpack") != 0)
        return usage(std::string("unknown command '") + argv[1] + "'");
    if (argc < 4)
        return usage(std::string(argv[1]) + " needs IN and OUT");
    if (argc > (is_pack ? 5 : 4))
        return usage(std::string("too many words after ") + argv[1]);
    return is_pack ? pack(argc, argv) : unpack(argv[2], argv[3]);
}
