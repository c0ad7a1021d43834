/*
 * os2vm undo DIR FILE [--force]: puts a machine back as it was before the
 * run that wrote FILE (os2vm run --undo FILE), and says what it restored.
 */
#include "commands.h"
#include "run_undo.h"

#include <cstdio>
#include <cstring>
#include <string>

int cmd_undo(int argc, char** argv) {
    bool force = false;
    std::string words[2];
    int n = 0;
    for (int i = 0; i < argc; i++) {
        if (std::strcmp(argv[i], "--force") == 0) {
            force = true;
        } else if (n < 2 && (argv[i][0] != '-' || argv[i][1] == '\0')) {
            words[n++] = argv[i];
        } else {
            n = 3;
            break;
        }
    }
    if (n != 2) {
        std::fprintf(stderr, "usage: os2vm undo DIR FILE [--force]\n");
        return 2;
    }
    return undo_apply(words[0], words[1], force);
}
