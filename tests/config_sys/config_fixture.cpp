/* The install state of the configuration tests; see config_fixture.h. */
#include "install_state.h"
#include "config_fixture.h"

#include <cstdio>
#include <cstring>

#include "memory.h"
#include "os2.h"
#include "screen/catalogue.h"
#include "screen/frame.h"
#include "screen/takeover.h"
#include "startup.h"
#include "state.h"

namespace {

/* Splits "C:\DIR" into "C:" and "DIR" ("C:\" gives an empty directory). */
void split_path(const std::string& path, char* drive, size_t dsize, char* dir, size_t size) {
    // The first two characters are the drive, so "C:\KRYX" gives "C:"; snprintf cuts anything
    // longer than the caller's buffer and ends it with a NUL.
    snprintf(drive, dsize, "%s", path.substr(0, 2).c_str());
    // The length test keeps substr(3) from throwing on a bare "C:".
    snprintf(dir, size, "%s", path.size() > 3 ? path.substr(3).c_str() : "");
}

} // namespace

bool config_start_state() {
    return test_install_state() && test_take_screen();
}

bool config_set_target(unsigned type, const std::string& target, const std::string& source) {
    cb.InstallType = (USHORT)type;
    split_path(target, cb.TargetDrive, sizeof cb.TargetDrive, cb.ProgramDir, sizeof cb.ProgramDir);
    // 'A' is 65, so the subtraction numbers the drives from 1: "C:" gives 3. The letter must be
    // upper case.
    cb.TargetDriveNum = (USHORT)(cb.TargetDrive[0] - 64);
    if (!source.empty()) {
        split_path(source, cb.SourceDrive, sizeof cb.SourceDrive, cb.SourceDir,
                   sizeof cb.SourceDir);
        cb.SourceDriveNum = (USHORT)(cb.SourceDrive[0] - 64);
    }
    char dir[300];
    snprintf(dir, sizeof dir, "\\%s", cb.ProgramDir);
    // The drive is selected first because dir names none. An empty program directory makes dir the
    // root.
    return DosSelectDisk(cb.TargetDriveNum) == 0 && DosChDir(dir, 0) == 0;
}
