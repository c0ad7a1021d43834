/*
 * The installation-complete mark (installmark.h). Its text says what it
 * is, so that a user who finds it knows; only a file holding exactly that
 * text counts as the mark.
 */
#include "installmark.h"

#include <cstdio>
#include <cstring>

#include "state.h"
#include "paths.h"

namespace {

const char MARK_NAME[] = "INSTALL.END";
const char MARK_TEMP[] = "INSTALL.$$E";
const char MARK_TEXT[] = "Install completed the installation in this directory.\r\n";

/* The temporary's or the mark's name in the program directory; false when it does not fit. */
bool mark_path(const char* name, char* out, size_t size) {
    return join_path(out, size, cb.TargetDrive, cb.ProgramDir, name);
}

/* Writes the mark's text into a new file name; false after any failure. */
bool mark_write(const char* name) {
    HFILE hf = 0;
    USHORT action = 0;
    if (DosOpen(name, &hf, &action, 0, FILE_NORMAL, FILE_CREATE | FILE_TRUNCATE,
                OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE, 0) != NO_ERROR)
        return false;
    USHORT done = 0;
    USHORT length = (USHORT)strlen(MARK_TEXT);
    bool ok = DosWrite(hf, MARK_TEXT, length, &done) == NO_ERROR && done == length;
    return DosClose(hf) == NO_ERROR && ok;
}

} // namespace

bool install_mark_present() {
    char name[CCHMAXPATH];
    if (!mark_path(MARK_NAME, name, sizeof name))
        return false;
    HFILE hf = 0;
    USHORT action = 0;
    if (DosOpen(name, &hf, &action, 0, FILE_NORMAL, FILE_OPEN,
                OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0) != NO_ERROR)
        return false;
    char buf[sizeof MARK_TEXT + 1];
    USHORT got = 0;
    USHORT rc = DosRead(hf, buf, sizeof buf, &got);
    DosClose(hf);
    return rc == NO_ERROR && got == strlen(MARK_TEXT) && memcmp(buf, MARK_TEXT, got) == 0;
}

void write_install_mark() {
    if (install_mark_present())
        return;
    char name[CCHMAXPATH], temp[CCHMAXPATH];
    if (!mark_path(MARK_NAME, name, sizeof name) || !mark_path(MARK_TEMP, temp, sizeof temp))
        return;
    DosDelete(temp, 0); /* left by a run that ended while writing it */
    if (!mark_write(temp)) {
        DosDelete(temp, 0);
        return;
    }
    DosDelete(name, 0); /* a file of that name that is not the mark */
    if (DosMove(temp, name, 0) != NO_ERROR)
        DosDelete(temp, 0);
}
