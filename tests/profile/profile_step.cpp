/*
 * One change of the user profile of $OS2_MACHINE, for the kill tests:
 * "group" creates the group "Kill Test", "program" adds an entry to the
 * first group. Exit code 0 when the change was made, 2 when it failed.
 */
#include "os2.h"

#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2)
        return 1;
    HAB hab = WinInitialize(0);
    bool done;
    if (std::strcmp(argv[1], "group") == 0) {
        done = WinCreateGroup(hab, "Kill Test", SHE_VISIBLE, 0, 0) != 0;
    } else {
        PROGDETAILS d;
        std::memset(&d, 0, sizeof d);
        d.Length = PROGDETAILS_LENGTH;
        d.progt.progc = PROG_PM;
        d.pszTitle = "Kill Entry";
        d.pszExecutable = "C:\\KILL\\KILL.EXE";
        d.pszParameters = "";
        d.pszStartupDir = "C:\\KILL";
        done = PrfAddProgram(HINI_USERPROFILE, &d, 0x10000) != 0;
    }
    WinTerminate(hab);
    return done ? 0 : 2;
}
