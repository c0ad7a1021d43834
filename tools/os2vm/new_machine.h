/*
 * The default machine that `os2vm new` writes: its settings and the
 * texts of its system files. The text builders are pure so the tests
 * can check them; new_machine_write puts every part of the machine on
 * disk.
 */
#pragma once

#include "machine.h"

#include <string>
#include <utility>
#include <vector>

struct NewMachine {
    int version_major = 20; /* 20.00 */
    int version_minor = 0;
    int country = 1;
    std::vector<int> codepages{850, 437};
    std::string display = "VGA";
    int rows = 25;
    int cols = 80;
    int syslevel = 6055; /* service level in SYSLEVEL.OS2 */
};

/* Reads the options of `os2vm new`; false with a message in err. */
bool new_machine_options(int argc, char** argv, std::string& dir, NewMachine& m, std::string& err);

/* The keyboard layout of a country for DEVINFO=KBD ("US" when unknown). */
std::string new_keyboard_layout(int country);

/* The SET statements of the machine's CONFIG.SYS, which are also its [env]. */
std::vector<std::pair<std::string, std::string>> new_environment(const NewMachine& m);

/* CONFIG.SYS of the boot drive, lines ending CR LF. */
std::string new_config_sys(const NewMachine& m);

/* \OS2\INSTALL\SYSLEVEL.OS2: header, level as five digits at offset 47. */
std::string new_syslevel(const NewMachine& m);

/* The settings of the machine in the folder dir, which os2vm new saves
 * as its machine.toml. */
os2::MachineConfig new_machine_config(const std::string& dir, const NewMachine& m);

/* Writes a complete machine into the folder dir, which must not exist yet
 * (or be empty); false with a message in err, leaving no half machine. */
bool new_machine_write(const std::string& dir, const NewMachine& m, std::string& err);
