/*
 * Stand-in for the products' programs that are not part of this system
 * (KRYX.EXE, SPEED.EXE, COUNT.EXE): a host program that says which program
 * it is, where it runs and with which arguments, so that a started session
 * shows what the installer registered. With DEMO_PROGRAM_LOG set, the same
 * line is appended to that file.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#ifndef DEMO_NAME
#error "DEMO_NAME must name the program"
#endif

/* Prints the program's name, its directory and its arguments. */
int main(int argc, char** argv) {
    std::string line = DEMO_NAME;
    char cwd[4096];
    line += " in ";
    line += getcwd(cwd, sizeof cwd) ? cwd : "?";
    line += ":";
    for (int i = 1; i < argc; i++) {
        line += " ";
        line += argv[i];
    }
    std::printf("%s\n", line.c_str());
    if (const char* log = std::getenv("DEMO_PROGRAM_LOG")) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    }
    return 0;
}
