/*
 * The program directory screen (the personal directory of node types)
 * and going to the program directory, shared by the steps that work in
 * it after the transfer (settings file, template subdirectories).
 *
 * The screen takes a path on the target drive, refuses doubled
 * backslashes and the source directory itself, creates every missing
 * level, warns when the directory already holds files, hands over to a
 * newer hand-over program found there and learns from an earlier
 * settings file. Every return but the hand-over's end leaves the source
 * drive and directory current.
 */
#include "progdir.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "insttype.h"
#include "report.h"
#include "screen/boxes.h"
#include "screen/catalogue.h"
#include "screen/field.h"
#include "screen/frame.h"
#include "screen/step_heading.h"
#include "state.h"
#include "handover.h"
#include "paths.h"
#include "prevsettings.h"
#include "trscreen.h"

namespace {

/* The answer field: row offset, column, width; and the longest directory taken. */
enum { FIELD_COLUMN = 14, FIELD_WIDTH = 50, PROGRAM_DIR_MAX = 79 };

/* The screen asks for the name again. */
enum : USHORT { PROGDIR_AGAIN = 255 };

/* Directory entries the searches look at: normal, read-only and hidden files. */
const USHORT FILE_SEARCH_ATTR = 3;

/* Outcome of creating the path. */
enum class Made { OK, REPORTED, FAILED };

/* One row of the screen's table; the texts are catalogue numbers. */
struct DirTexts {
    USHORT Type;
    USHORT Heading;
    bool HeadingExpanded;
    USHORT Help;
    USHORT Body;
    bool Formatted; /* help and body expanded and filled with the default name */
    USHORT Default; /* INSINT */
};

const DirTexts DIR_TEXTS[] = {
    {INST_SHEET, TX_PROGDIR_HEADING, true, HL_PROGDIR, TX_PROGDIR_BODY, true, IN_KRYX},
    {INST_GRAPHICS, TX_PROGDIR_HEADING, true, HL_PROGDIR, TX_PROGDIR_BODY, true, IN_VTL},
    {INST_SHEET_SERVER, TX_PROGDIR_HEADING, true, HL_SHEET_SERVER_PROGDIR,
     TX_SHEET_SERVER_PROGDIR_BODY, false, IN_SHEET_SERVER_DIR},
    {INST_GRAPHICS_SERVER, TX_PROGDIR_HEADING, true, HL_GRAPHICS_SERVER_PROGDIR,
     TX_GRAPHICS_SERVER_PROGDIR_BODY, false, IN_GRAPHICS_SERVER_DIR},
    {INST_SHEET_NODE, TX_SHEET_NODE_DIR_HEADING, false, HL_SHEET_NODE_DIR, TX_SHEET_NODE_DIR_BODY,
     false, IN_KRYX},
    {INST_GRAPHICS_NODE, TX_GRAPHICS_NODE_DIR_HEADING, false, HL_GRAPHICS_NODE_DIR,
     TX_GRAPHICS_NODE_DIR_BODY, false, IN_VTL},
    {INST_BOTH_NODE, TX_BOTH_NODE_DIR_HEADING, false, HL_BOTH_NODE_DIR, TX_BOTH_NODE_DIR_BODY,
     false, IN_KRYX},
};

/* The screen's texts for the install type. */
struct DirScreenTexts {
    char Heading[BUF_SIZE];
    char Help[BUF_SIZE];
    char Body[BUF_SIZE];
    char Default[BUF_SIZE];
};

/* Fills the texts of the install type's row ("ERROR!!!!!" for a type without one). */
void dir_screen_texts(DirScreenTexts* t) {
    const DirTexts* row = nullptr;
    for (const DirTexts& r : DIR_TEXTS)
        if (r.Type == cb.InstallType)
            row = &r;
    if (row == nullptr) {
        for (char* s : {t->Heading, t->Help, t->Body, t->Default})
            snprintf(s, BUF_SIZE, "%s", INSTTYPE_ERROR_TEXT);
        return;
    }
    const char* full = nullptr;
    const char* short_name = nullptr;
    product_names(&full, &short_name);
    snprintf(t->Default, sizeof t->Default, "%s", insint(row->Default));
    if (row->HeadingExpanded)
        expand_names(t->Heading, instext(row->Heading), full, short_name, sizeof t->Heading);
    else
        snprintf(t->Heading, sizeof t->Heading, "%s", instext(row->Heading));
    if (row->Formatted) {
        char text[BUF_SIZE];
        expand_names(text, inshelp(row->Help), full, short_name, sizeof text);
        format_text(t->Help, sizeof t->Help, text, t->Default);
        expand_names(text, instext(row->Body), full, short_name, sizeof text);
        format_text(t->Body, sizeof t->Body, text, t->Default);
    } else {
        snprintf(t->Help, sizeof t->Help, "%s", inshelp(row->Help));
        snprintf(t->Body, sizeof t->Body, "%s", instext(row->Body));
    }
}

/* Shows INSERROR 12 for the path as it is shown. */
void dir_show_path_invalid(const char* path) {
    format_text(cb.Buf[4], BUF_SIZE, inserror(ER_PATH_INVALID), path);
    message_box(cb.Buf[4], BOX_ERROR, WAIT_ENTER);
    VioSetCurType(&cb.CursorShape, 0);
}

/* Shows INSERROR 12 for the path "\" + name. */
void dir_show_invalid(const char* name) {
    char path[BUF_SIZE];
    snprintf(path, sizeof path, "\\%s", name);
    dir_show_path_invalid(path);
}

/*
 * The directory "drive\dir" resolves to, as the file system names it, in
 * upper case and with the trailing dots of each name dropped (the file
 * system ignores them): "C:\A\.\B.\" and "c:\a\b" give the same text.
 */
void dir_canonical(const char* drive, const char* dir, char* out, size_t size) {
    char path[CCHMAXPATH + 8];
    snprintf(path, sizeof path, "%s\\%s", drive, dir);
    char full[CCHMAXPATH + 8];
    if (DosQPathInfo(path, FIL_QUERYFULLNAME, full, sizeof full, 0) != NO_ERROR)
        snprintf(full, sizeof full, "%s", path);
    size_t n = 0;
    for (const char* p = full; *p != '\0' && n + 1 < size; p++) {
        if (*p == '.' && (p[1] == '\\' || p[1] == '\0') && n > 0 && out[n - 1] != '\\')
            continue; /* trailing dots of a name; a "." name itself was resolved */
        char c = *p >= 'a' && *p <= 'z' ? (char)(*p - 'a' + 'A') : *p;
        if (c == '\\' && n > 0 && out[n - 1] == '\\')
            continue;
        out[n++] = c;
    }
    while (n > 3 && out[n - 1] == '\\')
        n--;
    out[n] = '\0';
}

/* True when the chosen directory is the source directory, however it was spelt. */
bool dir_is_source() {
    if (cb.SourceDriveNum != cb.TargetDriveNum)
        return false;
    char source[CCHMAXPATH + 8];
    char target[CCHMAXPATH + 8];
    dir_canonical(cb.SourceDrive, cb.SourceDir, source, sizeof source);
    dir_canonical(cb.TargetDrive, cb.ProgramDir, target, sizeof target);
    return strcmp(source, target) == 0;
}

/* INSERROR 41 with the source and destination written out. */
void dir_show_same() {
    char source[CCHMAXPATH + 16];
    char target[CCHMAXPATH + 16];
    if (cb.SourceDir[0] == '\0')
        snprintf(source, sizeof source, "~w%s\\~n", cb.SourceDrive);
    else
        snprintf(source, sizeof source, "~w%s\\%s~n", cb.SourceDrive, cb.SourceDir);
    if (cb.ProgramDir[0] == '\0')
        snprintf(target, sizeof target, "~w%s\\~n", cb.TargetDrive);
    else
        snprintf(target, sizeof target, "~w%s\\%s~n", cb.TargetDrive, cb.ProgramDir);
    format_text(cb.Buf[4], BUF_SIZE, inserror(ER_SOURCE_IS_DESTINATION), source, target);
    message_box(cb.Buf[4], BOX_ERROR, WAIT_ENTER);
}

/* Makes the drive current, retried through the error reporter. */
void dir_select(USHORT drive_num, char letter) {
    USHORT rc;
    while ((rc = DosSelectDisk(drive_num)) != NO_ERROR) {
        format_text(cb.Buf[0], BUF_SIZE, instext(TX_NAME_DISK_LETTER), letter);
        report_error(rc, cb.Buf[0], REPORT_ASK);
    }
}

/* Makes the source drive and directory current again. */
void dir_back_to_source() {
    dir_select(cb.SourceDriveNum, cb.SourceDrive[0]);
    snprintf(cb.SourcePath, sizeof cb.SourcePath, "\\%s", cb.SourceDir);
    USHORT rc;
    while ((rc = DosChDir(cb.SourcePath, 0)) != NO_ERROR) {
        format_text(cb.Buf[0], BUF_SIZE, instext(TX_NAME_DIRECTORY), cb.SourcePath);
        report_error(rc, cb.Buf[0], REPORT_ASK);
    }
}

/* Changes into one level that was just made, retried through the error reporter. */
void dir_enter_made(const char* level) {
    USHORT rc;
    while ((rc = DosChDir(level, 0)) != NO_ERROR) {
        format_text(cb.Buf[0], BUF_SIZE, instext(TX_NAME_DIRECTORY), cb.ProgramDir);
        report_error(rc, cb.Buf[0], REPORT_ASK);
    }
}

/* Walks cb.ProgramDir level by level from the root, creating what is missing. */
Made dir_create_path() {
    char levels[sizeof cb.ProgramDir];
    snprintf(levels, sizeof levels, "%s", cb.ProgramDir);
    char* save = nullptr;
    for (char* level = strtok_r(levels, "\\", &save); level != nullptr;
         level = strtok_r(nullptr, "\\", &save)) {
        USHORT rc = DosChDir(level, 0);
        if (rc == NO_ERROR)
            continue;
        if (rc != ERROR_PATH_NOT_FOUND) {
            format_text(cb.Buf[0], BUF_SIZE, instext(TX_NAME_DIRECTORY), cb.ProgramDir);
            report_error(rc, cb.Buf[0], REPORT_ONLY);
            return Made::REPORTED;
        }
        rc = DosMkDir(level, 0);
        if (rc == NO_ERROR) {
            dir_enter_made(level);
            continue;
        }
        if (rc == ERROR_ACCESS_DENIED) {
            format_text(cb.Buf[4], BUF_SIZE, inserror(ER_NO_RIGHTS_TO_CREATE), level);
            if (message_box(cb.Buf[4], BOX_ERROR, WAIT_QUIT_RETRY) == 1)
                end_install();
            return Made::FAILED;
        }
        error_box(rc);
        return Made::FAILED;
    }
    return Made::OK;
}

/* True when the current directory holds a file called name ("*.*" for any). */
bool dir_has_file(const char* name, FILEFINDBUF* found) {
    HDIR dir = HDIR_SYSTEM;
    USHORT count = 1;
    USHORT rc = DosFindFirst(name, &dir, FILE_SEARCH_ATTR, found, sizeof *found, &count, 0);
    if (rc == NO_ERROR)
        DosFindClose(dir);
    return rc == NO_ERROR && count > 0;
}

/* The entry of INSTALL.EXE in the source directory; zero dates when it is not there. */
void dir_installer_entry(FILEFINDBUF* entry) {
    char name[CCHMAXPATH + 16];
    if (cb.SourceDir[0] != '\0')
        snprintf(name, sizeof name, "%s\\%s\\%s%s", cb.SourceDrive, cb.SourceDir,
                 insint(IN_INSTALL), insint(IN_EXE));
    else
        snprintf(name, sizeof name, "%s\\%s%s", cb.SourceDrive, insint(IN_INSTALL), insint(IN_EXE));
    if (!dir_has_file(name, entry))
        memset(entry, 0, sizeof *entry);
}

/* Runs a hand-over program newer than this installer and ends the run after it. */
void dir_hand_over(const FILEFINDBUF& installer) {
    char name[16]; /* KVCMSAF.VRL */
    snprintf(name, sizeof name, "%s%s", insint(IN_HANDOVER), insint(IN_VRL_EXT));
    FILEFINDBUF found;
    if (!dir_has_file(name, &found) || compare_file_dates(found, installer) != 1)
        return;
    if (cb.ProgramDir[0] != '\0')
        snprintf(cb.ChdirPath, sizeof cb.ChdirPath, "%s\\%s\\%s", cb.TargetDrive, cb.ProgramDir,
                 name);
    else
        snprintf(cb.ChdirPath, sizeof cb.ChdirPath, "%s\\%s", cb.TargetDrive, name);
    USHORT rc = run_handover_program(cb.ChdirPath);
    if (rc != NO_ERROR) {
        /* The hand-over did not happen: the run ends as a failure, not as a success. */
        error_box(rc);
        end_install();
    }
    restore_user_screen();
    DosExit(EXIT_PROCESS, 0);
}

/* The warning that the directory holds files; true when the user keeps the name. */
bool dir_keep_despite_files() {
    char path[CCHMAXPATH + 8];
    snprintf(path, sizeof path, "%s\\%s", cb.TargetDrive, cb.ProgramDir);
    char text[BUF_SIZE];
    expand_product_text(text, sizeof text, instext(TX_DIR_HAS_FILES));
    format_text(cb.Buf[4], BUF_SIZE, text, path);
    return message_box(cb.Buf[4], BOX_INFORMATION, WAIT_BACK_CONTINUE) == 0;
}

/*
 * Takes the answer into cb.ProgramDir: one leading "\" dropped (the field
 * puts it in front), then the target drive's "X:" and the backslash after
 * it, in upper case. False, with INSERROR 12 shown, for an answer that is
 * too long, names another drive, holds a colon elsewhere or begins with a
 * doubled backslash; nothing is made for such an answer.
 */
bool dir_take_answer(const char* answer) {
    const char* typed = answer[0] == '\\' ? answer + 1 : answer;
    const char* p = typed;
    PathDrive drive = path_drive(typed, cb.TargetDrive);
    if (drive == PATH_OTHER_DRIVE || drive == PATH_BAD_COLON) {
        dir_show_path_invalid(typed);
        return false;
    }
    if (drive == PATH_TARGET_DRIVE) {
        p += 2;
        if (*p == '\\')
            p++;
    }
    if (strlen(p) > PROGRAM_DIR_MAX || *p == '\\') {
        dir_show_path_invalid(answer);
        return false;
    }
    memset(cb.ProgramDir, 0, sizeof cb.ProgramDir);
    for (size_t i = 0; p[i] != '\0'; i++)
        cb.ProgramDir[i] = p[i] >= 'a' && p[i] <= 'z' ? (char)(p[i] - 'a' + 'A') : p[i];
    return true;
}

} // namespace

/* Asks for the program directory, checks and creates it (progdir.h). */
USHORT program_directory_screen() {
    FILEFINDBUF installer;
    dir_installer_entry(&installer);

    char answer[80];
    memset(answer, 0, sizeof answer);
    static DirScreenTexts texts;
    dir_screen_texts(&texts);
    USHORT lines = draw_step_screen(texts.Heading, texts.Body);
    USHORT row = (USHORT)(cb.BodyRow + lines + 2);
    screen_put_chars(cb.TargetDrive, 2, row, 12, cb.Attr[ATTR_SCREEN]);

    /* The existing installation's directory, when the field can show it whole. */
    if (ExistingFound == 1 && !is_node_code(cb.InstallType) &&
        strlen(cb.ExistingDir) + 1 < FIELD_WIDTH)
        snprintf(texts.Default, sizeof texts.Default, "%s", cb.ExistingDir);

    for (;;) {
        char initial[BUF_SIZE + 2];
        snprintf(initial, sizeof initial, "\\%s", texts.Default);
        if (edit_field(answer, initial, row, FIELD_COLUMN, FIELD_WIDTH, FIELD_ROOTED_PATH,
                       texts.Help) == 1)
            continue;
        if (!dir_take_answer(answer))
            continue;
        char bad[sizeof cb.ProgramDir];
        if (path_is_invalid(cb.ProgramDir, bad, sizeof bad)) {
            dir_show_invalid(bad);
            continue;
        }
        if (dir_is_source()) {
            dir_show_same();
            continue;
        }
        dir_select(cb.TargetDriveNum, cb.TargetDrive[0]);
        USHORT rc;
        while ((rc = DosChDir("\\", 0)) != NO_ERROR)
            report_error(rc, instext(TX_ROOT_DIRECTORY), REPORT_ASK);
        Made made = dir_create_path();
        if (made == Made::FAILED) {
            dir_back_to_source();
            return ESC;
        }
        if (made == Made::OK)
            break;
    }

    FILEFINDBUF found;
    if (dir_has_file("*.*", &found)) {
        if (!is_node_code(cb.InstallType))
            dir_hand_over(installer);
        if (!dir_keep_despite_files()) {
            dir_back_to_source();
            return PROGDIR_AGAIN;
        }
    }

    char settings[CCHMAXPATHCOMP];
    snprintf(settings, sizeof settings, "%s%s", insint(IN_KRYX), insint(IN_SET));
    if (!is_server_code(cb.InstallType))
        recover_existing_settings();
    if (!is_server_code(cb.InstallType) && dir_has_file(settings, &found) &&
        scan_existing_settings() == 1 && earlier_installation())
        cb.Options |= OPT_KEEPDIRS;

    dir_back_to_source();
    return ENTER;
}

/* Selects the target drive and changes to the program directory, each retried. */
void enter_program_directory() {
    USHORT rc;
    while ((rc = DosSelectDisk(cb.TargetDriveNum)) != NO_ERROR) {
        format_text(cb.Buf[0], BUF_SIZE, instext(TX_NAME_DISK_LETTER), cb.TargetDrive[0]);
        report_error(rc, cb.Buf[0], REPORT_ASK);
    }
    snprintf(cb.ChdirPath, sizeof cb.ChdirPath, "\\%s", cb.ProgramDir);
    while ((rc = DosChDir(cb.ChdirPath, 0)) != NO_ERROR) {
        format_text(cb.Buf[0], BUF_SIZE, instext(TX_NAME_DIRECTORY), cb.ChdirPath);
        report_error(rc, cb.Buf[0], REPORT_ASK);
    }
}
