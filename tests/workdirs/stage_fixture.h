/*
 * The fixture of the work-directories and template tests: the copy
 * tests' machine and screen (copy_fixture.h), a program directory made
 * current as the settings stage finds it, a settings file with chosen
 * environment entries read into cb.Table, and key scripts given in the
 * test body.
 */
#pragma once

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "install_state.h"
#include "copy_fixture.h"
#include "insutil.h"
#include "settings_bytes.h"
#include "screen/takeover.h"
#include "startup.h"
#include "state.h"
#include "testing/vio_testing.h"

using EnvList = std::vector<std::pair<std::string, std::string>>;

/* The four directory entries as the prepared settings file holds them. */
inline EnvList default_envs(const std::string& dir) {
    return {{"vorlaworkdir", dir + "\\WORK"},
            {"vorlatemplate", dir + "\\TEMPLATE"},
            {"vorlabackup", dir + "\\BACKUP"},
            {"vorlatemp", dir + "\\TEMP"}};
}

/* A settings file: the spreadsheet's tag, then the names and values lists of envs. */
inline std::string settings_with(const EnvList& envs) {
    Bytes f;
    put_item(f, 9, tag("KRYX"));
    put_env(f, envs);
    return std::string(f.begin(), f.end());
}

/* machine.toml lines of a second fixed drive D:. */
inline const char DRIVE_D_TOML[] = "\n[drive.D]\nkind = \"fixed\"\nroot = \"drives/D\"\n"
                                   "capacity = 104857600\ncluster = 4096\n";

class StageTest : public CopyFixture {
  protected:
    /* Sets the target drive C: and program directory dir, makes it current, reads its KRYX.SET. */
    void enter(const std::string& dir, const EnvList& envs) {
        machine_->put("C:\\" + dir + (dir.empty() ? "" : "\\") + "KRYX.SET", settings_with(envs));
        cb.TargetDriveNum = 3;
        snprintf(cb.TargetDrive, sizeof cb.TargetDrive, "C:");
        snprintf(cb.ProgramDir, sizeof cb.ProgramDir, "%s", dir.c_str());
        ASSERT_EQ(DosSelectDisk(3), 0);
        ASSERT_EQ(DosChDir(("\\" + dir).c_str(), 0), 0);
        ASSERT_EQ(read_settings(), 0);
    }
    /* The keys to come. */
    static void keys(const std::string& script) { ASSERT_TRUE(vio_test_keys(script)); }
    /* Restarts the headless screen with rows rows. */
    void screen_rows(int rows) {
        vio_test_start(rows, 80);
        cb.ModeInfo.cb = 34;
        ASSERT_EQ(VioGetMode(&cb.ModeInfo, 0), 0);
        screen_layout(cb.ModeInfo.row, cb.ModeInfo.col);
    }
    /* The value of the environment entry name ("<none>" when missing). */
    static std::string env(const std::string& name) {
        int j = settings_find_env(name.c_str());
        return j < 0 ? "<none>" : cb.Table.Envs[j].Value;
    }
    /* n characters of the screen from (row, col), as stored. */
    static std::string cells(int row, int col, size_t n) {
        std::string s;
        for (size_t k = 0; k < n; k++)
            s += (char)vio_test_char(row, col + (int)k);
        return s;
    }
    bool is_dir(const std::string& os2_path) const {
        struct stat st;
        return stat(machine_->host(os2_path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    /* The current drive and its directory, "C:\\VORLA\\KRYX". */
    static std::string current_dir(USHORT drive = 0) { return test_current_dir(drive); }
};

/* Field keys: n Enters; clearing a field of the 80-character answer buffer. */
inline std::string enters(int n) {
    std::string s;
    for (int i = 0; i < n; i++)
        s += "<Enter> ";
    return s;
}
inline std::string cleared() {
    std::string s;
    for (int i = 0; i < 80; i++)
        s += "<Bksp> ";
    return s;
}
/* Clears the field and types text. */
inline std::string typed(const std::string& text) {
    std::string quoted;
    for (char c : text) {
        if (c == '\\' || c == '"')
            quoted += '\\';
        quoted += c;
    }
    return cleared() + "\"" + quoted + "\" ";
}
