/*
 * The keyboard speed step (speed.h): STARTUP.CMD is read, a SPEED call in
 * it ends the step, otherwise the user is asked and the call is put in
 * front of the file's lines or into a new STARTUP.CMD.
 */
#include "speed.h"

#include <cstdio>
#include <cstring>

#include "catalogue_names.h"
#include "insttype.h"
#include "lines.h"
#include "screen/boxes.h"
#include "screen/catalogue.h"
#include "screen/frame.h"
#include "sysfile.h"

namespace {

// Offers to have SPEED run at system start by way of STARTUP.CMD. keyboard_speed_screen drives the
// step through shared state in cb: it sets cb.StartupPath, which the existence check and the
// reader depend on, and has an existing file read into cb.StartupLines. That reading also sets
// cb.StartupIsRexx, from which update_startup_file picks the form of the head lines, so it has to
// come first. The file itself is written by replace_system_file or create_system_file, and the
// line table is empty again when the step returns.
enum : USHORT { FORM_BATCH = 0, FORM_REXX = 1, FORM_NEW = 2 };

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

/* True when text begins with prefix, ignoring ASCII case. */
bool starts_with(const char* text, const char* prefix) {
    // A text shorter than the prefix fails at its NUL, which differs from the prefix character
    // there, so the loop does not run past the end of text.
    for (; *prefix != '\0'; text++, prefix++)
        if (lower(*text) != lower(*prefix))
            return false;
    return true;
}

/* True when the two texts are equal, ignoring ASCII case. */
bool same_text(const char* a, const char* b) {
    return strlen(a) == strlen(b) && starts_with(a, b);
}

/*
 * True when the line runs SPEED from the program directory (labels and
 * REM lines do not): a command that begins with the SPEED path, or the
 * quoted call line this step writes into a REXX procedure (rexx_call).
 */
bool calls_speed(const char* line, const char* path, const char* rexx_call) {
    while (*line == ' ' || *line == '\t')
        line++;
    if (*line == ':' || starts_with(line, "rem") || starts_with(line, instext(TX_AT_REM)))
        return false;
    return starts_with(line, path) || same_text(line, rexx_call);
}

/* Looks for STARTUP.CMD with every attribute. */
bool startup_exists() {
    HDIR dir = HDIR_CREATE;
    FILEFINDBUF found;
    USHORT count = 1;
    // FILE_DIRECTORY is not in the mask, so a directory of this name does not count as the file.
    USHORT rc = DosFindFirst(cb.StartupPath, &dir, FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM,
                             &found, sizeof found, &count, 0);
    // The search handle is valid only after a successful find, so it is closed only then.
    if (rc == NO_ERROR)
        DosFindClose(dir);
    return rc == NO_ERROR && count == 1;
}

/* The program directory with a trailing backslash, for the help. */
void program_dir_text(char* out, size_t size) {
    if (cb.ProgramDir[0] != '\0')
        snprintf(out, size, "%s\\%s\\", cb.TargetDrive, cb.ProgramDir);
    else
        snprintf(out, size, "%s\\", cb.TargetDrive);
}

/* Shows a text with cb.StartupPath (and the backup name) in a box of kind. */
void show_result(const char* text, USHORT kind) {
    format_text(cb.Buf[1], BUF_SIZE, text, cb.StartupPath, cb.StartupBackup);
    message_box(cb.Buf[1], kind, WAIT_ENTER);
}

} // namespace

void speed_path(char* out, size_t size) {
    // An empty ProgramDir stands for the root; the first format would put two backslashes after
    // the drive there.
    if (cb.ProgramDir[0] != '\0')
        snprintf(out, size, "%s\\%s\\%s", cb.TargetDrive, cb.ProgramDir, insint(IN_SPEED_EXE));
    else
        snprintf(out, size, "%s\\%s", cb.TargetDrive, insint(IN_SPEED_EXE));
}

USHORT read_startup_lines(USHORT* found) {
    *found = 0;
    speed_path(cb.Buf[0], BUF_SIZE);
    USHORT rc = read_lines(cb.StartupPath, &cb.StartupLines);
    if (rc != NO_ERROR)
        return rc;
    /* The form is the first line's alone. */
    cb.StartupIsRexx = cb.StartupLines.Count > 0 &&
                       strncmp(cb.StartupLines.Text[0], instext(TX_REXX_OPEN), 2) == 0;
    StartupHead rexx;
    startup_head(&rexx, FORM_REXX);
    for (USHORT i = 0; i < cb.StartupLines.Count && *found == 0; i++)
        if (calls_speed(cb.StartupLines.Text[i], cb.Buf[0], rexx.Line[STARTUP_CALL_LINE]))
            *found = 1;
    return NO_ERROR;
}

void startup_head(StartupHead* head, USHORT form) {
    const size_t size = sizeof head->Line[0];
    char path[CCHMAXPATH];
    char title[200];
    speed_path(path, sizeof path);
    snprintf(title, sizeof title, instext(TX_SPEED_TITLE), insint(IN_SPEED_EXE));
    const char* comment = instext(TX_SPEED_COMMENT);
    const char* at = instext(TX_AT);
    if (form == FORM_REXX) {
        const char* open = instext(TX_REXX_OPEN);
        const char* close = instext(TX_REXX_CLOSE);
        snprintf(head->Line[0], size, "%s %s %s", open, title, close);
        snprintf(head->Line[1], size, "%s %s %s", open, comment, close);
        snprintf(head->Line[2], size, "\"%s\"", instext(TX_ECHO_OFF));
        snprintf(head->Line[STARTUP_CALL_LINE], size, "\"%s %s\"", path, insint(IN_FAST));
        snprintf(head->Line[4], size, "\"%s\"", instext(TX_ECHO_ON));
    } else {
        snprintf(head->Line[0], size, "%s%s", at, instext(TX_ECHO_OFF));
        snprintf(head->Line[1], size, "%s %s", instext(TX_AT_REM), title);
        snprintf(head->Line[2], size, "%s %s", instext(TX_AT_REM), comment);
        snprintf(head->Line[STARTUP_CALL_LINE], size, "%s %s", path, insint(IN_FAST));
        if (form == FORM_NEW)
            snprintf(head->Line[4], size, "%s", instext(TX_EXIT));
        else
            snprintf(head->Line[4], size, "%s%s", at, instext(TX_ECHO_ON));
    }
    for (USHORT i = 0; i < STARTUP_HEAD_LINES; i++)
        head->Lines[i] = head->Line[i];
}

USHORT update_startup_file() {
    StartupHead head;
    startup_head(&head, cb.StartupIsRexx ? FORM_REXX : FORM_BATCH);
    char name[16];
    snprintf(name, sizeof name, "%s%s", insint(IN_STARTUP), insint(IN_CMD_EXT));
    // The old lines follow the head unchanged. On success cb.StartupBackup receives the backup's
    // name, which show_result can then put in its message; both failure codes become 1.
    USHORT rc = replace_system_file(name, insint(IN_STARTUP), head.Lines, STARTUP_HEAD_LINES,
                                    &cb.StartupLines, cb.StartupBackup, sizeof cb.StartupBackup);
    return rc == REPLACE_DONE ? 0 : 1;
}

USHORT create_startup_file() {
    StartupHead head;
    startup_head(&head, FORM_NEW);
    char name[16];
    snprintf(name, sizeof name, "%s%s", insint(IN_STARTUP), insint(IN_CMD_EXT));
    // The final rename does not replace an existing file, so a STARTUP.CMD that has appeared
    // meanwhile is kept and the result is 1.
    return create_system_file(name, head.Lines, STARTUP_HEAD_LINES) == REPLACE_DONE ? 0 : 1;
}

USHORT keyboard_speed_screen() {
    snprintf(cb.StartupPath, sizeof cb.StartupPath, "%c:\\%s%s", boot_letter(), insint(IN_STARTUP),
             insint(IN_CMD_EXT));
    cb.StartupBackup[0] = '\0';
    char name[16];
    snprintf(name, sizeof name, "%s%s", insint(IN_STARTUP), insint(IN_CMD_EXT));
    finish_replacement(name, insint(IN_STARTUP));
    bool exists = startup_exists();
    if (exists) {
        USHORT found = 0;
        show_wait(1);
        USHORT rc = read_startup_lines(&found);
        show_wait(0);
        if (rc != NO_ERROR) {
            /* A file the reader cannot hold whole is left as it is. */
            show_result(inserror(ER_COULD_NOT_UPDATE), BOX_ERROR);
            return ENTER;
        }
        if (found) {
            lines_free(&cb.StartupLines);
            return ENTER;
        }
    }

    const char* full = nullptr;
    const char* short_name = nullptr;
    product_names(&full, &short_name);
    draw_frame(2);
    const char* heading = instext(TX_SPEED_HEADING);
    draw_centred(heading, cb.HeadingRow, cb.Attr[ATTR_SCREEN]);
    expand_names(cb.Buf[3], instext(TX_SPEED_BODY), full, short_name);
    draw_text(cb.Buf[3], 12, cb.BodyRow, cb.TextWidth, 7, cb.Attr[ATTR_SCREEN]);
    USHORT used = count_lines(cb.Buf[3], cb.TextWidth);
    if (used > 8)
        used = 8;

    char dir[CCHMAXPATH];
    program_dir_text(dir, sizeof dir);
    format_text(cb.Buf[4], BUF_SIZE, inshelp(HL_SPEED_QUESTION), dir);
    USHORT answer;
    do {
        answer = choice_prompt(instext(TX_SPEED_QUESTION), instext(TX_YES)[0], instext(TX_NO)[0],
                               (USHORT)(cb.BodyRow + used), 12, cb.Buf[4]);
    } while (answer == 2);

    if (answer == 1) {
        show_wait(1);
        if (exists) {
            if (update_startup_file() == 0)
                show_result(instext(TX_STARTUP_UPDATED), BOX_INFORMATION);
            else
                show_result(inserror(ER_COULD_NOT_UPDATE), BOX_ERROR);
        } else if (create_startup_file() == 0) {
            show_result(instext(TX_STARTUP_CREATED), BOX_INFORMATION);
        } else {
            show_result(inserror(ER_NOT_FOUND_OR_CREATED), BOX_ERROR);
        }
        show_wait(0);
    }
    lines_free(&cb.StartupLines);
    return ENTER;
}
