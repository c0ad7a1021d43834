/*
 * The one-process reference of the installation benchmarks: the files of
 * a disk set expanded or copied into an empty folder by one plain
 * process, with the installer's own expander core, 8 KB reads and writes,
 * each file written under a temporary name, renamed into place and given
 * its source's dates: the work an installation does, without the layer.
 *
 *   copy_reference OUT DISK...
 *
 * A stored file ("!" in its name) has its first byte in place of the "!"
 * and the code stream after it. Exit code 0, or 1 with a message.
 */
#include "expand/expand_core.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const size_t CHUNK = 8192;

struct Files {
    int in = -1;
    int out = -1;
};

USHORT read_chunk(void* ctx, void* buf, USHORT size, USHORT* got) {
    ssize_t n = ::read(static_cast<Files*>(ctx)->in, buf, size);
    if (n < 0)
        return ERROR_READ_FAULT;
    *got = static_cast<USHORT>(n);
    return NO_ERROR;
}

USHORT write_chunk(void* ctx, const void* buf, USHORT size, USHORT* written) {
    ssize_t n = ::write(static_cast<Files*>(ctx)->out, buf, size);
    if (n < 0)
        return ERROR_WRITE_FAULT;
    *written = static_cast<USHORT>(n);
    return NO_ERROR;
}

unsigned char input_block[EXPAND_INPUT_SIZE];
unsigned char output_block[EXPAND_OUTPUT_SIZE];
unsigned char table_block[EXPAND_TABLE_SIZE];

/* Copies the rest of in to out in 8 KB pieces. */
bool copy_rest(int in, int out) {
    std::vector<char> buf(CHUNK);
    while (true) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (::write(out, buf.data(), static_cast<size_t>(n)) != n)
            return false;
    }
}

/* One file of a disk into the output folder. */
bool one_file(const std::string& disk, const std::string& name, const std::string& out_dir) {
    std::string src = disk + "/" + name;
    Files f;
    f.in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (f.in < 0)
        return false;
    std::string target = name;
    size_t bang = target.find('!');
    bool stored = bang != std::string::npos;
    if (stored) {
        char first = 0;
        if (::read(f.in, &first, 1) != 1) {
            ::close(f.in);
            return false;
        }
        target[bang] = first;
    }
    std::string final_path = out_dir + "/" + target, temp = final_path + ".tmp";
    f.out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = f.out >= 0;
    if (ok && stored) {
        ExpandIo io{&f, read_chunk, write_chunk};
        ExpandBuffers buffers{input_block, output_block, table_block};
        ok = expand_stream(&io, &buffers) == NO_ERROR;
    } else if (ok) {
        ok = copy_rest(f.in, f.out);
    }
    struct stat st;
    if (ok && fstat(f.in, &st) == 0) {
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        ok = futimens(f.out, times) == 0;
    }
    ::close(f.in);
    if (f.out >= 0 && ::close(f.out) != 0)
        ok = false;
    return ok && ::rename(temp.c_str(), final_path.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: copy_reference OUT DISK...\n");
        return 1;
    }
    std::string out = argv[1];
    for (int i = 2; i < argc; i++) {
        DIR* d = opendir(argv[i]);
        if (d == nullptr) {
            std::fprintf(stderr, "copy_reference: %s: %s\n", argv[i], std::strerror(errno));
            return 1;
        }
        std::vector<std::string> names;
        while (struct dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
        for (const std::string& name : names) {
            if (!one_file(argv[i], name, out)) {
                std::fprintf(stderr, "copy_reference: %s/%s: cannot copy\n", argv[i], name.c_str());
                return 1;
            }
        }
    }
    return 0;
}
