/*
 * A child process for the interrupted-write tests: on the machine of
 * $OS2_MACHINE with C:\KRYX current, `settings_step write` reads KRYX.SET,
 * adds the spreadsheet's entries and writes the file back; `settings_step
 * read` only reads it (and so takes back a copy a write left); `settings_step
 * create` reads KRYX.SET and writes the table as NEW.SET, where no file was,
 * `settings_step recover-new` puts right what that write left, and
 * `settings_step whole` writes to standard output the name of the file a
 * check that changes nothing would read for KRYX.SET. Exit
 * code 0 when the step ran to its end, 1 when the read failed.
 */
#include <cstdio>
#include <cstring>

#include "insutil.h"
#include "os2.h"
#include "settings_fixture.h"
#include "state.h"

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    settings_load_catalogues();
    cb.ModeInfo.cb = sizeof cb.ModeInfo;
    VioGetMode(&cb.ModeInfo, 0);
    if (DosSelectDisk(3) != 0 || DosChDir("\\KRYX", 0) != 0)
        return 2;
    if (strcmp(argv[1], "whole") == 0) {
        char whole[CCHMAXPATH];
        settings_whole_file("KRYX.SET", whole, sizeof whole);
        printf("%s", whole);
        return 0;
    }
    if (strcmp(argv[1], "recover-new") == 0) {
        settings_recover("NEW.SET");
        return 0;
    }
    if (read_settings() != 0)
        return 1;
    if (strcmp(argv[1], "create") == 0) {
        pack_environment(cb.Table.NameBuf, &cb.Table.NameLen, cb.Table.ValueBuf, &cb.Table.ValueLen,
                         cb.Table.EnvCount, cb.Table.Envs);
        write_settings("C:\\KRYX\\NEW.SET");
    }
    if (strcmp(argv[1], "write") == 0) {
        add_spreadsheet_entries();
        pack_environment(cb.Table.NameBuf, &cb.Table.NameLen, cb.Table.ValueBuf, &cb.Table.ValueLen,
                         cb.Table.EnvCount, cb.Table.Envs);
        write_settings("C:\\KRYX\\KRYX.SET");
    }
    return 0;
}
