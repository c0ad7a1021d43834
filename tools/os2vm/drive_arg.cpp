/* The drive argument of os2vm insert and eject. */
#include "drive_arg.h"

/* The index of the floppy drive an argument names, or -1 with err. */
int drive_arg_floppy(const os2::MachineConfig& cfg, const std::string& arg, std::string& err) {
    char letter = arg.empty() ? 0 : arg[0];
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 32);
    if (letter < 'A' || letter > 'Z' || !(arg.size() == 1 || (arg.size() == 2 && arg[1] == ':'))) {
        err = "'" + arg + "' is not a drive such as A:";
        return -1;
    }
    int index = letter - 'A';
    if (cfg.drives[index].kind != os2::DriveKind::Floppy) {
        err = std::string("drive ") + letter + ": is not a floppy drive of the machine";
        return -1;
    }
    return index;
}
