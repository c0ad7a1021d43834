/*
 * The work directories screen (insscr7.h). The four fields are asked one
 * after the other below their paragraph; the answers are kept as typed
 * (an empty one as "."), and a relative answer names a directory below the
 * program directory. Directories are made with full paths built from the
 * program directory, so the current directory never decides where.
 */
#include "insscr7.h"

#include <cstdio>
#include <cstring>

#include "drive_path.h"
#include "insttype.h"
#include "insutil.h"
#include "memory.h"
#include "report.h"
#include "screen/boxes.h"
#include "screen/catalogue.h"
#include "screen/field.h"
#include "screen/frame.h"
#include "screen/step_heading.h"
#include "state.h"
#include "transfer/paths.h"

namespace {

enum {
    DIR_COUNT = 4,
    DIR_WORK = 0,
    DIR_TEMPLATE = 1,
    DIR_BACKUP = 2,
    ANSWER_SIZE = 80, /* answers, proposals and the values stored from them, NUL included */
    FIELD_WIDTH = 60,
    FIELD_COLUMN = 12,
};

/* One of the four directories: catalogue numbers of its texts. */
struct WorkDir {
    USHORT Env;    /* INSINT: the environment entry's name */
    USHORT Subdir; /* INSINT: the default subdirectory of the program directory */
    USHORT Text;   /* INSTEXT: the paragraph, "%s" for the proposal */
    USHORT Label;  /* INSTEXT: the label above the field */
};

const WorkDir WORK_DIRS[DIR_COUNT] = {
    {IN_ENV_WORKDIR, IN_WORK_SUBDIR, TX_WORKDIR_TEXT, TX_WORKDIR_LABEL},
    {IN_ENV_TEMPLATE, IN_TEMPLATE_SUBDIR, TX_TEMPLATEDIR_TEXT, TX_TEMPLATEDIR_LABEL},
    {IN_ENV_BACKUP, IN_BACKUP_SUBDIR, TX_BACKUPDIR_TEXT, TX_BACKUPDIR_LABEL},
    {IN_ENV_TEMP, IN_TEMP_SUBDIR, TX_TEMPDIR_TEXT, TX_TEMPDIR_LABEL},
};

/* What the screen shows and keeps for each field. */
struct WorkDirField {
    char Proposal[ANSWER_SIZE];
    char Answer[ANSWER_SIZE];
    char Text[BUF_SIZE];
    char Label[BUF_SIZE];
    char Help[BUF_SIZE];
};

/* The help text of field i; the template directory's depends on the product. */
USHORT workdir_help(int i) {
    switch (i) {
    case DIR_WORK:
        return HL_WORKDIR;
    case DIR_TEMPLATE:
        return is_graphics_code(cb.InstallType) ? HL_TEMPLATEDIR_GRAPHICS : HL_TEMPLATEDIR_SHEET;
    case DIR_BACKUP:
        return HL_BACKUPDIR;
    default:
        return HL_TEMPDIR;
    }
}

/* Index of the entry named name in the table {count, envs}, or -1. */
int workdir_find(USHORT count, const EnvEntry* envs, const char* name) {
    if (envs == nullptr)
        return -1;
    for (USHORT j = 0; j < count; j++)
        if (envs[j].Name != nullptr && settings_name_equal(envs[j].Name, name))
            return j;
    return -1;
}

/* Replaces the value of entry j by a block of size bytes holding text; stops the run without
 * memory. */
void workdir_set_value(int j, const char* text, unsigned size) {
    USHORT rc;
    char* value = static_cast<char*>(allocate(&rc, size));
    if (value == nullptr)
        assert_exit("cb.Table.Envs[j].Value != NULL", "insscr7", __LINE__, 0);
    snprintf(value, size, "%s", text);
    release(&cb.Table.Envs[j].Value);
    cb.Table.Envs[j].Value = value;
}

/* Stores text as the value of the entry called name, adding the entry when the file lacked it. */
void workdir_store(const char* name, const char* text, unsigned size) {
    int j = settings_find_env(name);
    if (j >= 0)
        workdir_set_value(j, text, size);
    else if (!settings_add_env(name, text))
        assert_exit("cb.Table.Envs[j].Value != NULL", "insscr7", __LINE__, 0);
}

/* Takes the four values of the settings file that was in the directory before. */
void workdir_keep_previous() {
    for (const WorkDir& d : WORK_DIRS) {
        int p = workdir_find(cb.PrevEnvCount, cb.PrevEnvs, insint(d.Env));
        if (p < 0 || cb.PrevEnvs[p].Value == nullptr)
            continue;
        const char* value = cb.PrevEnvs[p].Value;
        workdir_store(insint(d.Env), value, (unsigned)strlen(value) + 1);
    }
}

/*
 * Fills the proposals: the default subdirectory of the program directory,
 * as a full path where the widest field the screen has room for holds it,
 * else as the bare name (the same directory, relative to the program
 * directory): a proposal is never cut. With kept, a kept value that the
 * field holds is proposed instead. Returns the field width.
 */
USHORT workdir_proposals(WorkDirField* fields, bool kept) {
    USHORT widest = cb.TextWidth < ANSWER_SIZE ? cb.TextWidth : (USHORT)ANSWER_SIZE;
    if (widest < FIELD_WIDTH)
        widest = FIELD_WIDTH;
    USHORT width = FIELD_WIDTH;
    for (int i = 0; i < DIR_COUNT; i++) {
        const char* subdir = insint(WORK_DIRS[i].Subdir);
        char full[CCHMAXPATH];
        bool fits = join_path(full, sizeof full, cb.TargetDrive, cb.ProgramDir, subdir) &&
                    strlen(full) < widest;
        const char* chosen = fits ? full : subdir;
        int j = kept ? settings_find_env(insint(WORK_DIRS[i].Env)) : -1;
        if (j >= 0 && cb.Table.Envs[j].Value != nullptr && cb.Table.Envs[j].Value[0] != '\0' &&
            strlen(cb.Table.Envs[j].Value) < widest)
            chosen = cb.Table.Envs[j].Value;
        size_t n = strnlen(chosen, ANSWER_SIZE - 1); /* a full path fits; a catalogue name does */
        memcpy(fields[i].Proposal, chosen, n);
        fields[i].Proposal[n] = '\0';
        USHORT need = (USHORT)(strlen(fields[i].Proposal) + 1);
        if (need > width)
            width = need;
    }
    return width;
}

/* Builds the paragraphs, labels and help texts, each expanded with the product names. */
void workdir_texts(WorkDirField* fields) {
    char text[BUF_SIZE];
    for (int i = 0; i < DIR_COUNT; i++) {
        expand_product_text(text, sizeof text, instext(WORK_DIRS[i].Text));
        format_text(fields[i].Text, BUF_SIZE, text, fields[i].Proposal);
        expand_product_text(fields[i].Label, BUF_SIZE, instext(WORK_DIRS[i].Label));
        expand_product_text(fields[i].Help, BUF_SIZE, inshelp(workdir_help(i)));
    }
}

/* Draws paragraph i over the last one and the label of field i. */
void workdir_draw(const WorkDirField& f, int i, USHORT spacing) {
    BYTE attr = cb.Attr[ATTR_SCREEN];
    clear_area(FIELD_COLUMN, cb.BodyRow, cb.TextWidth, 6, attr);
    draw_text(f.Text, FIELD_COLUMN, cb.BodyRow, cb.TextWidth, 5, attr);
    draw_text(f.Label, FIELD_COLUMN, (USHORT)(cb.BodyRow + 6 + i * spacing), cb.TextWidth, 0, attr);
}

/* Clears from the label row of field i to the row above the key line. */
void workdir_clear_below(int i, USHORT spacing) {
    USHORT top = (USHORT)(cb.BodyRow + 6 + i * spacing);
    USHORT last = (USHORT)(screen_rows() - 3);
    if (top <= last)
        clear_area(FIELD_COLUMN, top, cb.TextWidth, (USHORT)(last - top + 1), cb.Attr[ATTR_SCREEN]);
}

/*
 * False, after INSERROR 12, for a path with doubled backslashes or a colon
 * that does not follow a leading drive letter ("\\C:\\KRYX" would name
 * C:\\C:\\KRYX below the target drive's root).
 */
bool workdir_path_valid(const char* path) {
    char bad[ANSWER_SIZE];
    if (path_is_invalid(path, bad, sizeof bad) == 0 &&
        path_drive(path, cb.TargetDrive) != PATH_BAD_COLON)
        return true;
    format_text(cb.Buf[4], BUF_SIZE, inserror(ER_PATH_INVALID), path);
    message_box(cb.Buf[4], BOX_ERROR, WAIT_ENTER);
    VioSetCurType(&cb.CursorShape, 0);
    return false;
}

/* Checks answer i (an empty one is "." first). True when it may stand; else the error was shown. */
bool workdir_check(WorkDirField* fields, int i) {
    char* answer = fields[i].Answer;
    if (answer[0] == '\0')
        snprintf(answer, ANSWER_SIZE, ".");
    if (!workdir_path_valid(answer))
        return false;
    /* The comparison is of the names as typed, letter case aside. */
    if (i == DIR_BACKUP && settings_name_equal(answer, fields[DIR_WORK].Answer)) {
        message_box(inserror(ER_WORK_BACKUP_SAME), BOX_ERROR, WAIT_ENTER);
        return false;
    }
    return true;
}

/*
 * Makes the directory of every path (a null one is skipped); the index of
 * the first that failed (shown), or -1.
 */
int workdir_create(const char* const paths[DIR_COUNT]) {
    for (int i = 0; i < DIR_COUNT; i++) {
        if (paths[i] == nullptr)
            continue;
        if (!workdir_path_valid(paths[i]))
            return i;
        char full[CCHMAXPATH];
        int ret = program_relative_path(full, sizeof full, paths[i]) ? make_directory_path(full)
                                                                     : ERROR_FILENAME_EXCED_RANGE;
        if (ret == 0)
            continue;
        if (ret != -1) {
            format_text(cb.Buf[0], BUF_SIZE, instext(TX_NAME_DIRECTORY), paths[i]);
            report_error((USHORT)ret, cb.Buf[0], REPORT_ONLY);
        }
        return i;
    }
    return -1;
}

/*
 * Makes every kept directory that is missing, as the screen would have
 * made it; false when one could not be made (shown).
 */
bool workdir_make_kept() {
    const char* paths[DIR_COUNT];
    for (int i = 0; i < DIR_COUNT; i++) {
        int j = settings_find_env(insint(WORK_DIRS[i].Env));
        paths[i] = j >= 0 ? cb.Table.Envs[j].Value : nullptr;
    }
    return workdir_create(paths) < 0;
}

/*
 * Walks the levels of p (no drive) from the current directory, or from the
 * root when p starts with "\", creating every missing one.
 */
int mkpath_walk(const char* p) {
    USHORT rc;
    if (*p == '\\') {
        if ((rc = DosChDir("\\", 0)) != NO_ERROR)
            return rc;
        p++;
    }
    while (*p != '\0') {
        const char* end = strchr(p, '\\');
        size_t len = end != nullptr ? (size_t)(end - p) : strlen(p);
        char level[CCHMAXPATH];
        snprintf(level, sizeof level, "%.*s", (int)len, p);
        p += len;
        while (*p == '\\')
            p++;
        if (len == 0)
            continue;

        rc = DosChDir(level, 0);
        if (rc == ERROR_PATH_NOT_FOUND) {
            USHORT made = DosMkDir(level, 0);
            if (made == ERROR_ACCESS_DENIED || made == ERROR_NETWORK_ACCESS_DENIED) {
                format_text(cb.Buf[4], BUF_SIZE, inserror(ER_NO_RIGHTS_TO_CREATE), level);
                if (message_box(cb.Buf[4], BOX_ERROR, WAIT_QUIT_RETRY) == 1)
                    end_install();
                return -1;
            }
            rc = DosChDir(level, 0);
        }
        if (rc != NO_ERROR) {
            format_text(cb.Buf[0], BUF_SIZE, instext(TX_NAME_DIRECTORY), level);
            report_error(rc, cb.Buf[0], REPORT_ONLY);
            return -1;
        }
    }
    return 0;
}

} // namespace

/* Creates path level by level and puts the current drive and directories back. */
int make_directory_path(const char* path) {
    char start[DIR_PATH_SIZE];
    USHORT rc = current_dir_path(start, sizeof start);
    if (rc != NO_ERROR)
        return rc;

    char work[CCHMAXPATH];
    if (strlen(path) >= sizeof work)
        return ERROR_FILENAME_EXCED_RANGE;
    size_t n = 0;
    for (; path[n] != '\0'; n++)
        work[n] = path[n] >= 'a' && path[n] <= 'z' ? (char)(path[n] - 32) : path[n];
    work[n] = '\0';

    const char* p = work;
    USHORT start_drive = drive_number(start[0]);
    USHORT drive = start_drive;
    char drive_dir[DIR_PATH_SIZE] = {0};
    if (p[0] != '\0' && p[1] == ':') {
        if (p[0] < 'A' || p[0] > 'Z')
            return ERROR_INVALID_DRIVE;
        drive = drive_number(p[0]);
        p += 2;
    }
    if (drive != start_drive) {
        if ((rc = DosSelectDisk(drive)) != NO_ERROR)
            return rc;
        if ((rc = current_dir_path(drive_dir, sizeof drive_dir)) != NO_ERROR) {
            change_to_dir_path(start);
            return rc;
        }
    }

    int ret = mkpath_walk(p);

    USHORT back = NO_ERROR;
    if (drive != start_drive)
        back = change_to_dir_path(drive_dir);
    USHORT home = change_to_dir_path(start);
    if (ret != 0)
        return ret;
    return back != NO_ERROR ? back : home;
}

/* True when one of the four directories the table names exists. */
bool work_directory_exists(USHORT count, const EnvEntry* envs) {
    for (const WorkDir& d : WORK_DIRS) {
        int j = workdir_find(count, envs, insint(d.Env));
        char full[CCHMAXPATH];
        if (j >= 0 && envs[j].Value != nullptr && envs[j].Value[0] != '\0' &&
            program_relative_path(full, sizeof full, envs[j].Value) && is_directory(full))
            return true;
    }
    return false;
}

/* The work directories screen. */
USHORT work_directories_screen(USHORT keep_dirs) {
    if (keep_dirs) {
        workdir_keep_previous();
        if (workdir_make_kept())
            return ENTER;
    }

    static WorkDirField fields[DIR_COUNT];
    memset(fields, 0, sizeof fields);
    USHORT width = workdir_proposals(fields, keep_dirs != 0);
    for (int i = 0; i < DIR_COUNT; i++)
        if (settings_find_env(insint(WORK_DIRS[i].Env)) >= 0)
            workdir_store(insint(WORK_DIRS[i].Env), fields[i].Proposal, ANSWER_SIZE);
    workdir_texts(fields);

    draw_step_heading(instext(TX_WORKDIRS_HEADING));
    USHORT rows = screen_rows();
    USHORT spacing = rows == 43 || rows == 50 ? 4 : 2;

    int i = 0;
    bool redraw = true;
    for (;;) {
        WorkDirField& f = fields[i];
        if (redraw)
            workdir_draw(f, i, spacing);
        redraw = true;
        USHORT row = (USHORT)(cb.BodyRow + 7 + i * spacing);
        if (edit_field(f.Answer, f.Proposal, row, FIELD_COLUMN, width, FIELD_PATH, f.Help) == 1) {
            workdir_clear_below(i, spacing);
            if (i > 0)
                i--;
            continue;
        }
        if (!workdir_check(fields, i)) {
            redraw = false;
            continue;
        }
        if (++i < DIR_COUNT)
            continue;

        for (WorkDirField& done : fields)
            memcpy(done.Proposal, done.Answer, ANSWER_SIZE);
        const char* answers[DIR_COUNT];
        for (int k = 0; k < DIR_COUNT; k++)
            answers[k] = fields[k].Answer;
        int failed = workdir_create(answers);
        if (failed >= 0) {
            /* Only that field is asked again; the paragraph shown stays. */
            i = failed;
            redraw = false;
            continue;
        }
        for (int k = 0; k < DIR_COUNT; k++)
            workdir_store(insint(WORK_DIRS[k].Env), fields[k].Answer, ANSWER_SIZE);
        return ENTER;
    }
}
