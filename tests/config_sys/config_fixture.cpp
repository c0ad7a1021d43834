/* The install state of the configuration tests; see config_fixture.h. */
#include "config_fixture.h"

#include <cstdio>
#include <cstring>

#include "memory.h"
#include "os2.h"
#include "screen/catalogue.h"
#include "screen/frame.h"
#include "startup.h"
#include "state.h"

namespace {

/* Splits "C:\DIR" into "C:" and "DIR" ("C:\" gives an empty directory). */
void split_path(const std::string& path, char* drive, size_t dsize, char* dir, size_t size) {
    snprintf(drive, dsize, "%s", path.substr(0, 2).c_str());
    snprintf(dir, size, "%s", path.size() > 3 ? path.substr(3).c_str() : "");
}

} // namespace

bool config_start_state() {
    if (load_catalogue(cb.InsInt, INSINT_COUNT, "INSINT.MSG") != 0 ||
        load_catalogue(cb.InsText, INSTEXT_COUNT, "INSTEXT.MSG") != 0 ||
        load_catalogue(cb.InsError, INSERROR_COUNT, "INSERROR.MSG") != 0 ||
        load_catalogue(cb.InsHelp, INSHELP_COUNT, "INSHELP.MSG") != 0)
        return false;
    for (char*& buf : cb.Buf) {
        USHORT rc = 0;
        buf = static_cast<char*>(allocate(&rc, BUF_SIZE));
        if (buf == nullptr)
            return false;
    }
    SEL global = 0, local = 0;
    if (DosGetInfoSeg(&global, &local) != 0)
        return false;
    cb.GlobalInfo = static_cast<GINFOSEG*>(MAKEP(global, 0));
    cb.LocalInfo = static_cast<LINFOSEG*>(MAKEP(local, 0));
    cb.ModeInfo.cb = sizeof cb.ModeInfo;
    if (VioGetMode(&cb.ModeInfo, 0) != 0)
        return false;
    screen_layout(cb.ModeInfo.row, cb.ModeInfo.col);
    VioGetCurType(&cb.CursorShape, 0);
    cb.HiddenCursor = cb.CursorShape;
    cb.HiddenCursor.attr = 0xFFFF;
    set_colours(0);
    return true;
}

bool config_set_target(unsigned type, const std::string& target, const std::string& source) {
    cb.InstallType = (USHORT)type;
    split_path(target, cb.TargetDrive, sizeof cb.TargetDrive, cb.ProgramDir, sizeof cb.ProgramDir);
    cb.TargetDriveNum = (USHORT)(cb.TargetDrive[0] - 64);
    if (!source.empty()) {
        split_path(source, cb.SourceDrive, sizeof cb.SourceDrive, cb.SourceDir,
                   sizeof cb.SourceDir);
        cb.SourceDriveNum = (USHORT)(cb.SourceDrive[0] - 64);
    }
    char dir[300];
    snprintf(dir, sizeof dir, "\\%s", cb.ProgramDir);
    return DosSelectDisk(cb.TargetDriveNum) == 0 && DosChDir(dir, 0) == 0;
}
