/*
 * vtl_resgen: a build step that makes the launcher's resources and writes
 * them as a C++ source whose one array lies in the resource section, and
 * optionally as the raw section contents.
 *
 *   vtl_resgen OUT.cpp [OUT.bin]
 */
#include "res_format.h"
#include "vtl_resources.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

/* Write the array source; false when the file cannot be written. */
bool resgen_write_source(const char* path, const std::vector<uint8_t>& data) {
    FILE* f = std::fopen(path, "w");
    if (f == nullptr)
        return false;
    std::fprintf(f, "/* Made by vtl_resgen at build time: the launcher's resources. */\n"
                    "#include <cstddef>\n\n"
                    /* retain: a link with --gc-sections keeps the section nothing refers to. */
                    "alignas(16) __attribute__((section(\"" RES_SECTION "\"), used, retain))\n"
                    "extern const unsigned char vtl_resources[] = {");
    for (size_t i = 0; i < data.size(); i++)
        std::fprintf(f, "%s0x%02x,", i % 16 == 0 ? "\n    " : "", data[i]);
    std::fprintf(f, "\n};\n");
    bool ok = std::ferror(f) == 0;
    return std::fclose(f) == 0 && ok;
}

/* Write the raw bytes. */
bool resgen_write_raw(const char* path, const std::vector<uint8_t>& data) {
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

/* Make the resources and write the requested files. */
int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: vtl_resgen OUT.cpp [OUT.bin]\n");
        return 1;
    }
    std::vector<uint8_t> data;
    std::string err;
    if (!vtl_build_resources(data, err)) {
        std::fprintf(stderr, "vtl_resgen: %s\n", err.c_str());
        return 1;
    }
    if (!resgen_write_source(argv[1], data)) {
        std::fprintf(stderr, "vtl_resgen: cannot write %s\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    if (argc == 3 && !resgen_write_raw(argv[2], data)) {
        std::fprintf(stderr, "vtl_resgen: cannot write %s\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
