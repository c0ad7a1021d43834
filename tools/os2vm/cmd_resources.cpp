/*
 * os2vm resources FILE: lists the resources bound into a module, one line
 * per resource (type, identifier, size and what it holds) and, for a
 * picture in several device versions, one indented line per version.
 */
#include "commands.h"

#include "res_directory.h"
#include "res_format.h"
#include "res_picture.h"

#include <cstdio>
#include <string>

namespace {

/* The name of a resource type as listed. */
std::string resources_type_name(uint16_t type) {
    // The type is a plain number in the module, so one without a name here is still listed, for
    // example as "type 5".
    switch (type) {
    case RES_POINTER:
        return "pointer";
    case RES_BITMAP:
        return "bitmap";
    case RES_RCDATA:
        return "data";
    default:
        return "type " + std::to_string(type);
    }
}

/* What kind of picture a version is, in words. */
const char* resources_kind_words(uint16_t kind) {
    switch (kind) {
    case RES_KIND_BITMAP:
        return "bitmap";
    case RES_KIND_ICON:
        return "icon";
    case RES_KIND_COLOUR_ICON:
        return "colour icon";
    case RES_KIND_POINTER:
        return "pointer";
    case RES_KIND_COLOUR_POINTER:
        return "colour pointer";
    default:
        return "picture";
    }
}

/* One version as "colour icon 64 x 64, 16 colours". */
std::string resources_picture_words(const ResPicture& p) {
    // The longest kind is 14 characters, and with the widest numbers the whole text stays under
    // 70, so it fits the buffer.
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s %u x %u, %lu colours", resources_kind_words(p.kind),
                  unsigned(p.cx), unsigned(p.cy), static_cast<unsigned long>(p.colours));
    return buf;
}

/* Data as its NUL-terminated strings, or its first bytes in hex. */
std::string resources_data_words(const uint8_t* d, size_t n) {
    // Data counts as strings only if its last byte is NUL; the loop below that copies each string
    // relies on this to stop inside the data. Testing n first keeps an empty resource from reading
    // d[-1].
    bool strings = n > 0 && d[n - 1] == 0;
    for (size_t i = 0; strings && i < n; i++)
        if (d[i] != 0 && (d[i] < 0x20 || d[i] > 0x7E))
            strings = false;
    if (strings) {
        std::string s = "strings";
        // Each turn copies one string and then steps over its NUL: the bytes 41 42 00 43 00 give
        // "AB" "C". Two NULs in a row give an empty pair of quotes.
        for (size_t i = 0; i < n;) {
            s += " \"";
            for (; d[i] != 0; i++) {
                if (d[i] == '"' || d[i] == '\\')
                    s += '\\';
                s += static_cast<char>(d[i]);
            }
            s += '"';
            i++;
        }
        return s;
    }
    std::string s = "bytes";
    // Room for exactly a space, two hex digits and the closing NUL.
    char hex[4];
    // Data of 20 bytes shows its first 16 and then the dots; empty data leaves just the word
    // "bytes".
    for (size_t i = 0; i < n && i < 16; i++) {
        std::snprintf(hex, sizeof hex, " %02x", d[i]);
        s += hex;
    }
    if (n > 16)
        s += " ...";
    return s;
}

} // namespace

/* List the resources of a module file. */
int cmd_resources(int argc, char** argv) {
    if (argc != 1 || argv[0][0] == '-') {
        std::fprintf(stderr, "os2vm resources: %s\nusage: os2vm resources FILE\n",
                     argc == 0  ? "the program FILE is missing"
                     : argc > 1 ? "give one program FILE"
                                : "no options but --help");
        return 2;
    }
    const char* path = argv[0];
    ResModule mod;
    std::string err;
    if (!res_load_module(path, mod, err)) {
        std::fprintf(stderr, "os2vm: %s: %s\n", path, err.c_str());
        return 1;
    }
    if (!mod.has_resources || mod.entries.empty()) {
        std::printf("%s: no resources\n", path);
        return 0;
    }
    std::printf("%s: %zu resource%s\n", path, mod.entries.size(),
                mod.entries.size() == 1 ? "" : "s");
    int rc = 0;
    for (const ResEntry& e : mod.entries) {
        const uint8_t* d = res_entry_data(mod, e);
        std::printf("%s %u: %lu bytes, ", resources_type_name(e.type).c_str(), unsigned(e.id),
                    static_cast<unsigned long>(e.size));
        if (e.type != RES_POINTER && e.type != RES_BITMAP) {
            std::printf("%s\n", resources_data_words(d, e.size).c_str());
            continue;
        }
        ResPictureSet set;
        if (!res_describe_picture(d, e.size, set, err)) {
            std::printf("damaged picture\n");
            std::fprintf(stderr, "os2vm: %s: %s %u: %s\n", path,
                         resources_type_name(e.type).c_str(), unsigned(e.id), err.c_str());
            rc = 1;
            continue;
        }
        if (!set.array) {
            std::printf("%s\n", resources_picture_words(set.versions[0]).c_str());
            continue;
        }
        std::printf("%s array of %zu version%s\n", resources_kind_words(set.versions[0].kind),
                    set.versions.size(), set.versions.size() == 1 ? "" : "s");
        for (const ResPicture& p : set.versions) {
            if (p.display_cx == 0 && p.display_cy == 0)
                std::printf("  any display: ");
            else
                std::printf("  %u x %u display: ", unsigned(p.display_cx), unsigned(p.display_cy));
            std::printf("%s\n", resources_picture_words(p).c_str());
        }
    }
    return rc;
}
