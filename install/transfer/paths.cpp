/*
 * Paths of the transfer steps (paths.h).
 */
#include "paths.h"

#include <cstdio>
#include <cstring>

#include "insutil.h"
#include "state.h"

namespace {

char path_upper(char c) {
    return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}

/* Appends text to dest (used bytes of size) after one backslash when one is needed. */
bool path_append(char* dest, size_t size, size_t* used, const char* text) {
    while (*text == '\\' && *used > 0 && dest[*used - 1] == '\\')
        text++;
    size_t len = strlen(text);
    if (len == 0)
        return true;
    bool sep = *used > 0 && dest[*used - 1] != '\\' && dest[*used - 1] != ':' && text[0] != '\\';
    size_t need = *used + (sep ? 1 : 0) + len;
    if (need >= size)
        return false;
    if (sep)
        dest[(*used)++] = '\\';
    memcpy(dest + *used, text, len + 1);
    *used += len;
    return true;
}

} // namespace

/* Joins drive, dir and name with single backslashes. */
bool join_path(char* dest, size_t size, const char* drive, const char* dir, const char* name) {
    if (size == 0)
        return false;
    dest[0] = '\0';
    size_t used = 0;
    bool ok = true;
    if (drive != nullptr && drive[0] != '\0')
        ok = path_append(dest, size, &used, drive) && path_append(dest, size, &used, "\\");
    ok = ok && path_append(dest, size, &used, dir != nullptr ? dir : "");
    ok = ok && path_append(dest, size, &used, name != nullptr ? name : "");
    if (!ok)
        dest[0] = '\0';
    return ok;
}

/* A directory value made independent of the current directory. */
bool program_relative_path(char* dest, size_t size, const char* value) {
    if (path_drive(value, cb.TargetDrive) == PATH_BAD_COLON) {
        if (size > 0)
            dest[0] = '\0';
        return false;
    }
    if (value[0] != '\0' && value[1] == ':')
        return join_path(dest, size, "", value, "");
    if (value[0] == '\\')
        return join_path(dest, size, cb.TargetDrive, value, "");
    return join_path(dest, size, cb.TargetDrive, cb.ProgramDir, value);
}

/* The system's fully qualified name of path. */
USHORT resolve_path(char* dest, size_t size, const char* path) {
    char full[CCHMAXPATH] = {0};
    USHORT rc = DosQPathInfo(path, FIL_QUERYFULLNAME, full, sizeof full, 0);
    if (rc == NO_ERROR && strlen(full) >= size)
        rc = ERROR_BUFFER_OVERFLOW;
    if (rc != NO_ERROR) {
        if (size > 0)
            dest[0] = '\0';
        return rc;
    }
    memcpy(dest, full, strlen(full) + 1);
    return NO_ERROR;
}

/* True when both paths resolve to one directory. */
bool same_directory(const char* a, const char* b) {
    char fa[CCHMAXPATH], fb[CCHMAXPATH];
    if (resolve_path(fa, sizeof fa, a) != NO_ERROR || resolve_path(fb, sizeof fb, b) != NO_ERROR)
        return false;
    return settings_name_equal(fa, fb);
}

/* Two consecutive backslashes make a path invalid. */
USHORT path_is_invalid(const char* path, char* bad, size_t bad_size) {
    if (strstr(path, "\\\\") == nullptr)
        return 0;
    if (bad_size > 0)
        snprintf(bad, bad_size, "%s", path);
    return 1;
}

/* The drive a typed path starts with. */
PathDrive path_drive(const char* path, const char* target) {
    const char* colon = strchr(path, ':');
    if (colon == nullptr)
        return PATH_NO_DRIVE;
    char letter = path_upper(path[0]);
    if (colon != path + 1 || letter < 'A' || letter > 'Z' || strchr(colon + 1, ':') != nullptr)
        return PATH_BAD_COLON;
    return letter == path_upper(target[0]) ? PATH_TARGET_DRIVE : PATH_OTHER_DRIVE;
}

/* True when path names an existing directory. */
bool is_directory(const char* path) {
    FILESTATUS st;
    return DosQPathInfo(path, FIL_STANDARD, &st, sizeof st, 0) == NO_ERROR &&
           (st.attrFile & FILE_DIRECTORY) != 0;
}
