/*
 * A host program started as a child session in the tests. It writes its
 * arguments, one a line, then the interface variables it was given, into
 * the file "child.out" of the machine folder ($OS2_MACHINE). The word
 * "sleep" makes it wait a second first (so a parent that does not wait
 * would find no file), as does SESS_CHILD_SLEEP=1 in its environment;
 * "exit=N" makes it end with exit code N.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    const char* machine = std::getenv("OS2_MACHINE");
    if (machine == nullptr)
        return 99;
    int code = 0;
    const char* nap = std::getenv("SESS_CHILD_SLEEP");
    if (nap != nullptr && std::strcmp(nap, "1") == 0)
        sleep(1);
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "sleep") == 0)
            sleep(1);
        if (std::strncmp(argv[i], "exit=", 5) == 0)
            code = std::atoi(argv[i] + 5);
    }
    std::string path = std::string(machine) + "/child.out";
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr)
        return 98;
    for (int i = 1; i < argc; i++)
        std::fprintf(f, "arg %s\n", argv[i]);
    for (const char* var : {"OS2_PROGRAM", "OS2_KEYS", "OS2_FAULTS"}) {
        const char* v = std::getenv(var);
        std::fprintf(f, "%s=%s\n", var, v != nullptr ? v : "(unset)");
    }
    std::fclose(f);
    return code;
}
