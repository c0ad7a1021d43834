/*
 * The personal files of a node installation and the user dictionary
 * (transfer_steps.h). A personal directory may already hold the user's
 * own settings file, template indexes and dictionary from an earlier
 * installation: those are kept, only missing ones are copied.
 */
#include "transfer_steps.h"

#include <cstdio>

#include "insttype.h"
#include "screen/boxes.h"
#include "screen/catalogue.h"
#include "state.h"
#include "copy.h"

namespace {

/* Room for a directory path and one name joined. */
enum { PERSONAL_PATH_SIZE = 1024 };

/* Result of looking a file up */
enum Lookup { LOOKUP_FOUND, LOOKUP_MISSING, LOOKUP_FAILED };

/* Looks for a normal file matching dir + name; a failure other than "none" is shown. */
Lookup personal_find(const char* dir, const char* name, HDIR* handle, FILEFINDBUF* found) {
    char path[PERSONAL_PATH_SIZE];
    copy_path_join(path, sizeof path, dir, name);
    *handle = HDIR_CREATE;
    USHORT count = 1;
    USHORT rc = DosFindFirst(path, handle, FILE_NORMAL, found, sizeof *found, &count, 0);
    if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_NO_MORE_FILES)
        return LOOKUP_MISSING;
    if (rc != NO_ERROR) {
        error_box(rc);
        return LOOKUP_FAILED;
    }
    return LOOKUP_FOUND;
}

/* True when dir + name exists. */
bool personal_exists(const char* dir, const char* name) {
    char path[PERSONAL_PATH_SIZE];
    copy_path_join(path, sizeof path, dir, name);
    FILESTATUS status;
    return DosQPathInfo(path, FIL_STANDARD, &status, sizeof status, 0) == NO_ERROR;
}

/* Copies source_dir + entry's name to target_dir + name, unless keep and it is there. */
void personal_copy(const char* source_dir, const FILEFINDBUF* entry, const char* target_dir,
                   const char* name, bool keep) {
    if (keep && personal_exists(target_dir, name))
        return;
    char from[PERSONAL_PATH_SIZE], to[PERSONAL_PATH_SIZE];
    copy_path_join(from, sizeof from, source_dir, entry->achName);
    copy_path_join(to, sizeof to, target_dir, name);
    copy_file_retrying(from, to, entry, 1);
}

/* Looks up one file in source and copies it; 1 when it is missing or the search failed. */
USHORT personal_one(const char* source, const char* name, const char* target,
                    const char* target_name, bool keep) {
    HDIR handle;
    FILEFINDBUF found;
    if (personal_find(source, name, &handle, &found) != LOOKUP_FOUND)
        return 1;
    DosFindClose(handle);
    personal_copy(source, &found, target, target_name, keep);
    return 0;
}

/* Copies every template index file; 1 when there is none or the search failed. */
USHORT personal_indexes(const char* source, const char* target) {
    char pattern[16];
    snprintf(pattern, sizeof pattern, "*%s", insint(IN_TEMPLATE_INDEX_EXT));
    HDIR handle;
    FILEFINDBUF found;
    if (personal_find(source, pattern, &handle, &found) != LOOKUP_FOUND)
        return 1;
    USHORT failed = 0;
    do
        personal_copy(source, &found, target, found.achName, true);
    while (copy_find_next(handle, &found, &failed));
    DosFindClose(handle);
    return failed;
}

/* The settings file the server holds for the install type. */
void personal_settings_name(char* out, size_t size) {
    if (cb.InstallType == INST_GRAPHICS_NODE)
        snprintf(out, size, "%s%s", insint(IN_VTL), insint(IN_SET));
    else if (cb.InstallType == INST_SHEET_NODE_BESIDE_GRAPHICS || cb.InstallType == INST_BOTH_NODE)
        snprintf(out, size, "%s%s%s", insint(IN_KRYX), insint(IN_VTL), insint(IN_SET));
    else
        snprintf(out, size, "%s%s", insint(IN_KRYX), insint(IN_SET));
}

} // namespace

/* Copies the personal files for the install type from source into target. */
USHORT copy_personal_files(const char* source, const char* target) {
    if (cb.InstallType != INST_GRAPHICS_NODE_BESIDE_SHEET) {
        char settings[32], kryx_set[32];
        personal_settings_name(settings, sizeof settings);
        snprintf(kryx_set, sizeof kryx_set, "%s%s", insint(IN_KRYX), insint(IN_SET));
        if (personal_one(source, settings, target, kryx_set, true) != 0)
            return 1;
        if (personal_one(source, insint(IN_SPEED_EXE), target, insint(IN_SPEED_EXE), false) != 0)
            return 1;
        if (personal_indexes(source, target) != 0)
            return 1;
    }
    if (cb.InstallType == INST_SHEET_NODE || cb.InstallType == INST_SHEET_NODE_BESIDE_GRAPHICS)
        return 0;
    return personal_one(source, insint(IN_USER_DICTIONARY), target, insint(IN_USER_DICTIONARY),
                        true);
}

/* Makes VRLUSER1.DIC from CUSTOM.SPL in target unless the user already has one. */
USHORT make_user_dictionary(const char* target) {
    HDIR handle;
    FILEFINDBUF found;
    switch (personal_find(target, insint(IN_CUSTOM_DICTIONARY), &handle, &found)) {
    case LOOKUP_MISSING:
        return 0;
    case LOOKUP_FAILED:
        return 1;
    case LOOKUP_FOUND:
        break;
    }
    DosFindClose(handle);
    personal_copy(target, &found, target, insint(IN_USER_DICTIONARY), true);
    return 0;
}
