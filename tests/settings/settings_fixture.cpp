/* The scratch machine of the settings tests; see settings_fixture.h. */
#include "settings_fixture.h"
#include "catalogue_source.h"
#include "host_files.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <utime.h>
#include <vector>

#include "machine.h"
#include "memory.h"
#include "os2.h"
#include "state.h"

// DOS file times count in steps of two seconds, so an odd second could not survive being saved and
// set again.
const time_t SETTINGS_FILE_TIME = 1589710830; /* 2020-05-17, an even second */

namespace {

// Fills only empty slots: numbers outside 0 to count - 1 are skipped, and the first text for a
// number wins. A later test in the same process finds the slots filled and keeps them.
void source_fill(char** table, int count, const std::string& name) {
    for (auto& [n, text] : read_catalogue_source(name)) {
        if (n < 0 || n >= count || table[n] != nullptr)
            continue;
        table[n] = static_cast<char*>(malloc(text.size() + 1));
        memcpy(table[n], text.c_str(), text.size() + 1);
    }
}

} // namespace

void settings_load_catalogues() {
    source_fill(cb.InsInt, INSINT_COUNT, "INSINT");
    source_fill(cb.InsError, INSERROR_COUNT, "INSERROR");
}

// The strings go before the array that holds their pointers, and the counts must still be those of
// the arrays. The null checks let it run on a table that was never filled.
void settings_release_table() {
    if (cb.Table.Envs != nullptr) {
        for (USHORT j = 0; j < cb.Table.EnvCount; j++) {
            release(&cb.Table.Envs[j].Name);
            release(&cb.Table.Envs[j].Value);
        }
        release(&cb.Table.Envs);
    }
    if (cb.Table.Items != nullptr) {
        for (USHORT i = 0; i < cb.Table.Count; i++)
            release(&cb.Table.Items[i].Data);
        release(&cb.Table.Items);
    }
    // With pointers and counts cleared, a second call frees nothing twice. Envs is null from here
    // until a caller allocates it again.
    cb.Table = SettingsTable{};
}

// The directory itself must exist already; mkdir makes one level at a time, so parents come first.
void settings_make_machine(const std::string& dir) {
    mkdir((dir + "/drives").c_str(), 0755);
    mkdir((dir + "/drives/C").c_str(), 0755);
    mkdir((dir + "/drives/C/KRYX").c_str(), 0755);
    std::ofstream(dir + "/machine.toml") << "[system]\nboot = \"C\"\n\n"
                                            "[drive.C]\nkind = \"fixed\"\nroot = \"drives/C\"\n"
                                            "capacity = 104857600\ncluster = 512\n";
}

void SettingsTest::SetUp() {
    dir = make_temp_dir("settings-test");
    kryx = dir + "/drives/C/KRYX";
    settings_make_machine(dir);
    /* Headless screen, no keys: a script that holds only a comment. */
    std::ofstream(dir + "/no.keys") << "# no keys\n";
    // The last argument replaces the value an earlier test left, which names a script in its
    // removed directory.
    setenv("OS2_KEYS", (dir + "/no.keys").c_str(), 1);
    os2::machine_use(dir);
    // VioGetMode expects the caller to put the structure's size in its first field.
    cb.ModeInfo.cb = sizeof cb.ModeInfo;
    VioGetMode(&cb.ModeInfo, 0);
    settings_load_catalogues();
    settings_release_table();
    USHORT rc;
    cb.Table.Envs = static_cast<EnvEntry*>(allocate(&rc, ENV_MAX * sizeof(EnvEntry)));
    ASSERT_NE(cb.Table.Envs, nullptr);
    // Drives count from 1 for A, so 3 is C. The path below names no drive and therefore applies to
    // the one selected here.
    ASSERT_EQ(DosSelectDisk(3), 0);
    ASSERT_EQ(DosChDir("\\KRYX", 0), 0);
    strcpy(cb.TargetDrive, "C:");
    strcpy(cb.ProgramDir, "KRYX");
    cb.InstallType = 1;
    ExistingProducts = 0;
}

void SettingsTest::TearDown() {
    settings_release_table();
    remove_tree(dir);
}

void SettingsTest::put(const std::string& name, const Bytes& bytes) {
    std::string path = kryx + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    // The temporary stream above is closed by the end of its statement, so no later write disturbs
    // the time set here.
    struct utimbuf t = {SETTINGS_FILE_TIME, SETTINGS_FILE_TIME};
    utime(path.c_str(), &t);
}

// A missing file and an empty one both give no bytes; exists tells them apart.
Bytes SettingsTest::get(const std::string& name) {
    std::ifstream in(kryx + "/" + name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool SettingsTest::exists(const std::string& name) {
    struct stat st;
    return stat((kryx + "/" + name).c_str(), &st) == 0;
}

time_t SettingsTest::mtime(const std::string& name) {
    struct stat st;
    // A missing file gives 0, which cannot equal SETTINGS_FILE_TIME.
    if (stat((kryx + "/" + name).c_str(), &st) != 0)
        return 0;
    return st.st_mtime;
}
