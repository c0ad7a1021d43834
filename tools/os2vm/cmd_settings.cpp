/*
 * os2vm settings FILE [--json]: a product settings file (a host path)
 * decoded, as JSON for programs or as one line per item for a reader.
 */
#include "commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "settings_decode.h"

#include <sys/stat.h>

namespace {
// 16 << 20 is 16 * 1,048,576 = 16,777,216 bytes; a file of exactly that size still passes, as the
// check below uses ">". The refusal message spells out 16 MB, so change both together.
const off_t MAX_SETTINGS_BYTES = 16 << 20;
}

int cmd_settings(int argc, char** argv) {
    const char* path = nullptr;
    bool json = false;
    // The words may come in either order. A second name, or any word beginning with "-" other than
    // --json, is refused, so a file named "-x" has to be given as "./-x".
    for (int i = 0; i < argc; i++) {
        if (strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (path == nullptr && argv[i][0] != '-') {
            path = argv[i];
        } else {
            fprintf(stderr,
                    "os2vm settings: unexpected '%s'\nusage: os2vm settings FILE [--json]\n",
                    argv[i]);
            return 2;
        }
    }
    if (path == nullptr) {
        fprintf(stderr, "os2vm settings: the settings FILE is missing\n"
                        "usage: os2vm settings FILE [--json]\n");
        return 2;
    }
    /* A settings file is small: a folder, a device or anything huge is no settings file. */
    struct stat st;
    // stat follows symbolic links, so a link to a regular file is accepted. Checking the type
    // before opening matters: opening a named pipe could wait forever for a writer.
    if (stat(path, &st) != 0) {
        fprintf(stderr, "os2vm settings: cannot read %s: %s\n", path, strerror(errno));
        return 1;
    }
    if (!S_ISREG(st.st_mode) || st.st_size > MAX_SETTINGS_BYTES) {
        fprintf(stderr, "os2vm settings: %s is not a settings file (%s)\n", path,
                S_ISREG(st.st_mode) ? "larger than 16 MB" : "not a regular file");
        return 1;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fprintf(stderr, "os2vm settings: cannot read %s: %s\n", path, strerror(errno));
        return 1;
    }
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (in.bad()) {
        fprintf(stderr, "os2vm settings: cannot read %s\n", path);
        return 1;
    }
    SettingsFile file = settings_decode(bytes);
    if (!settings_plausible(file)) {
        // The empty case is tested first, since an empty file would otherwise get a reason about
        // its items.
        fprintf(stderr, "os2vm settings: %s is not a settings file (%s)\n", path,
                bytes.empty()        ? "it is empty"
                : file.items.empty() ? "its first item runs past the end of the file"
                                     : "none of its items is of a type the products write");
        return 1;
    }
    std::string out = json ? settings_to_json(file) : settings_to_text(file);
    fwrite(out.data(), 1, out.size(), stdout);
    // What was decoded before the cut is already on standard output, so a caller must check the
    // exit status to tell partial output from complete.
    if (file.cut) {
        fprintf(stderr, "os2vm settings: %s ends inside the item at offset %zu\n", path,
                file.cut_offset);
        return 1;
    }
    return 0;
}
