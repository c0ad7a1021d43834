/*
 * The template files (templates.h). The graphics template subdirectories
 * of a graphics server are made before the transfer; the default
 * templates are copied or moved into the template directory after the
 * settings file is written.
 *
 * The template transfer builds every name from full paths: the program
 * directory, the template directory (a relative value is relative to the
 * program directory) and, for node types, the server directory Install
 * was started from. The template directory is compared with the directory
 * the templates come from by what the system resolves both to, so another
 * spelling of the same directory copies nothing onto itself.
 */
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "copy.h"
#include "drive_path.h"
#include "insttype.h"
#include "insutil.h"
#include "paths.h"
#include "progdir.h"
#include "report.h"
#include "screen/boxes.h"
#include "screen/catalogue.h"
#include "screen/frame.h"
#include "screen/step_heading.h"
#include "state.h"
#include "templates.h"

/* Makes PALETTES, MASTERS and SYMBOLS in the program directory (graphics servers). */
void make_template_dirs() {
    /* As at the start of the drive screen: a failed query is shown and asked again. */
    char start[DIR_PATH_SIZE];
    USHORT rc;
    while ((rc = current_dir_path(start, sizeof start)) != NO_ERROR)
        report_error(rc, instext(TX_NAME_CURRENT_DRIVE), REPORT_ASK);

    enter_program_directory();

    for (USHORT name : {(USHORT)127, (USHORT)128, (USHORT)129}) {
        rc = DosMkDir(insint(name), 0);
        /* One that a run ended half way already made is no refusal. */
        if (rc != NO_ERROR && is_directory(insint(name)))
            continue;
        if (rc == ERROR_ACCESS_DENIED) {
            format_text(cb.Buf[4], BUF_SIZE, inserror(49), insint(name));
            if (message_box(cb.Buf[4], BOX_ERROR, WAIT_QUIT_RETRY) == 1)
                end_install();
            return; /* the remaining directories are left out */
        }
        if (rc != NO_ERROR) {
            error_box(rc);
            return;
        }
    }

    /* The transfer works with full paths and the settings stage enters the program directory
     * itself (as after an abandoned directory above), so a failed way back needs no box. */
    change_to_dir_path(start);
}

namespace {

enum { FIND_FILES = FILE_NORMAL | FILE_READONLY | FILE_HIDDEN };

/* Where the templates come from and where they go, as full paths. */
struct TemplatePaths {
    char From[CCHMAXPATH];     /* program directory, or the server directory for node types */
    char Template[CCHMAXPATH]; /* the template directory */
    bool Missed;               /* a template was not transferred (its failure was shown) */
};

/* The graphics template extensions in the order they are moved. */
const USHORT GRAPHICS_EXTENSIONS[] = {IN_EXT_MASTERS, IN_EXT_PALETTE, IN_EXT_GRAPH, IN_EXT_SYMBOLS,
                                      IN_EXT_PRESENTATION};

/* True when name ends with one of the graphics template extensions. */
bool template_is_graphics_file(const char* name) {
    size_t len = strlen(name);
    for (USHORT ext : GRAPHICS_EXTENSIONS) {
        size_t n = strlen(insint(ext));
        if (n > 0 && len > n && settings_name_equal(name + len - n, insint(ext)))
            return true;
    }
    return false;
}

/* True when the transfer noted name as installed into the program directory. */
bool template_was_installed(const char* name) {
    for (USHORT k = 0; k < cb.InstalledTemplateCount; k++)
        if (settings_name_equal(cb.InstalledTemplates[k], name))
            return true;
    return false;
}

/* Resolves path in place to the system's full name; left as built when it cannot be. */
void template_resolve(char* path, size_t size) {
    char full[CCHMAXPATH];
    if (resolve_path(full, sizeof full, path) == NO_ERROR)
        snprintf(path, size, "%s", full);
}

/* Fills the full paths; false when there is no template directory to fill. */
bool template_paths(TemplatePaths* p) {
    int j = settings_find_env(insint(IN_ENV_TEMPLATE));
    if (j < 0 || cb.Table.Envs[j].Value == nullptr)
        return false;
    if (!program_relative_path(p->Template, sizeof p->Template, cb.Table.Envs[j].Value))
        return false;
    bool ok = is_node_code(cb.InstallType)
                  ? join_path(p->From, sizeof p->From, cb.SourceDrive, cb.SourceDir, "")
                  : join_path(p->From, sizeof p->From, cb.TargetDrive, cb.ProgramDir, "");
    if (!ok)
        return false;
    template_resolve(p->Template, sizeof p->Template);
    template_resolve(p->From, sizeof p->From);
    return true;
}

/* Looks one file up; true with its directory entry when it is there. */
bool template_find(const char* path, FILEFINDBUF* entry) {
    HDIR dir = HDIR_CREATE;
    USHORT count = 1;
    USHORT rc = DosFindFirst(path, &dir, FIND_FILES, entry, sizeof *entry, &count, 0);
    if (rc == NO_ERROR)
        DosFindClose(dir);
    return rc == NO_ERROR && count == 1;
}

/*
 * Copies DEFAULT + ext from the source directory into the template
 * directory. A missing file shows the error text filled with what (the
 * source's name when what is null).
 */
void template_copy_default(TemplatePaths& p, USHORT ext, USHORT error, const char* what) {
    char name[CCHMAXPATHCOMP];
    snprintf(name, sizeof name, "%s%s", insint(IN_DEFAULT_NAME), insint(ext));
    char source[CCHMAXPATH], target[CCHMAXPATH];
    FILEFINDBUF entry;
    if (!join_path(source, sizeof source, "", p.From, name) ||
        !join_path(target, sizeof target, "", p.Template, name) || !template_find(source, &entry)) {
        format_text(cb.Buf[4], BUF_SIZE, inserror(error), what != nullptr ? what : source);
        message_box(cb.Buf[4], BOX_ERROR, WAIT_ENTER);
        p.Missed = true;
        return;
    }
    copy_file_retrying(source, target, &entry, 0);
}

/* The frame, heading and paragraph every part of the step shows. */
void template_screen() {
    draw_step_heading(instext(TX_TEMPLATES_HEADING));
    char text[BUF_SIZE];
    expand_product_text(text, sizeof text, instext(TX_TEMPLATES_TEXT));
    draw_text(text, 12, cb.BodyRow, cb.TextWidth, 8, cb.Attr[ATTR_SCREEN]);
}

/* The installed files of the program directory that match pattern, listed before any moves. */
std::vector<FILEFINDBUF> template_collect(const char* pattern, bool* missed) {
    std::vector<FILEFINDBUF> found;
    HDIR dir = HDIR_CREATE;
    USHORT count = 1;
    FILEFINDBUF entry;
    USHORT rc = DosFindFirst(pattern, &dir, FIND_FILES, &entry, sizeof entry, &count, 0);
    if (rc != NO_ERROR) {
        if (rc != ERROR_FILE_NOT_FOUND && rc != ERROR_NO_MORE_FILES && rc != ERROR_PATH_NOT_FOUND) {
            error_box(rc);
            *missed = true;
        }
        return found;
    }
    while (rc == NO_ERROR && count == 1) {
        if (template_was_installed(entry.achName))
            found.push_back(entry);
        count = 1;
        rc = DosFindNext(dir, &entry, sizeof entry, &count);
        if (rc != NO_ERROR && rc != ERROR_FILE_NOT_FOUND && rc != ERROR_NO_MORE_FILES) {
            error_box(rc);
            *missed = true;
        }
    }
    DosFindClose(dir);
    return found;
}

/* Moves the installed graphics templates of every kind out of the program directory. */
void template_move_graphics(TemplatePaths& p) {
    for (USHORT ext : GRAPHICS_EXTENSIONS) {
        char wild[CCHMAXPATHCOMP], pattern[CCHMAXPATH];
        snprintf(wild, sizeof wild, "*%s", insint(ext));
        std::vector<FILEFINDBUF> found;
        if (join_path(pattern, sizeof pattern, "", p.From, wild))
            found = template_collect(pattern, &p.Missed);
        if (found.empty()) {
            format_text(cb.Buf[4], BUF_SIZE, inserror(ER_NO_GRAPHICS_TEMPLATES), insint(ext));
            message_box(cb.Buf[4], BOX_ERROR, WAIT_ENTER);
            p.Missed = true;
            continue;
        }
        for (const FILEFINDBUF& entry : found) {
            char source[CCHMAXPATH], target[CCHMAXPATH];
            if (!join_path(source, sizeof source, "", p.From, entry.achName) ||
                !join_path(target, sizeof target, "", p.Template, entry.achName)) {
                p.Missed = true; /* a name that does not fit stays where it is */
                continue;
            }
            copy_file_retrying(source, target, &entry, 0);
            if (copy_same_file(source, target))
                continue; /* never delete the only copy */
            USHORT rc = DosDelete(source, 0);
            if (rc != NO_ERROR)
                error_box(rc);
        }
    }
}

/*
 * The closing line - that every file was transferred, or after a failure
 * that some were not - and the keys: F1 help, F3 the quit question, Enter
 * goes on.
 */
void template_wait(bool missed) {
    char text[BUF_SIZE];
    expand_product_text(text, sizeof text,
                        instext(missed ? TX_TEMPLATES_INCOMPLETE : TX_TRANSFER_DONE));
    draw_text(text, 12, (USHORT)(cb.BodyRow + 10), cb.TextWidth, 8, cb.Attr[ATTR_SCREEN]);
    for (;;) {
        USHORT key = wait_key(KEY_F1 | KEY_ENTER | KEY_F3);
        if (key == ENTER)
            return;
        if (key == F3) {
            confirm_quit();
            continue;
        }
        char help[BUF_SIZE];
        expand_product_text(help, sizeof help, inshelp(HL_TEMPLATES_COPIED));
        int j = settings_find_env(insint(IN_ENV_TEMPLATE));
        format_text(cb.Buf[4], BUF_SIZE, help, j >= 0 ? cb.Table.Envs[j].Value : "");
        message_box(cb.Buf[4], BOX_HELP, WAIT_ENTER);
    }
}

} // namespace

/* Keeps the name of a graphics template file the transfer installed. */
void note_installed_file(const char* name) {
    if (!template_is_graphics_file(name) || template_was_installed(name))
        return;
    if (cb.InstalledTemplateCount >= INSTALLED_TEMPLATE_MAX || strlen(name) >= INSTALLED_NAME_SIZE)
        return; /* not noted: the file stays in the program directory */
    snprintf(cb.InstalledTemplates[cb.InstalledTemplateCount++], INSTALLED_NAME_SIZE, "%s", name);
}

/* The template transfer. */
USHORT transfer_templates() {
    VioSetCurType(&cb.HiddenCursor, 0);
    TemplatePaths p;
    p.Missed = false;
    if (!template_paths(&p) || same_directory(p.Template, p.From))
        return ENTER;

    USHORT type = cb.InstallType;
    if (type == INST_SHEET || type == INST_SHEET_BESIDE_GRAPHICS || type == INST_SHEET_NODE ||
        type == INST_SHEET_NODE_BESIDE_GRAPHICS || type == INST_BOTH_NODE) {
        template_screen();
        template_copy_default(p, IN_EXT_WORKSHEET, ER_NO_WORKSHEET_TEMPLATE, nullptr);
        template_copy_default(p, IN_EXT_GRAPH, ER_NO_GRAPH_TEMPLATE, nullptr);
    }
    if (type == INST_GRAPHICS_BESIDE_SHEET || type == INST_GRAPHICS) {
        template_screen();
        template_move_graphics(p);
    }
    if (type == INST_GRAPHICS_NODE || type == INST_GRAPHICS_NODE_BESIDE_SHEET ||
        type == INST_BOTH_NODE) {
        template_screen();
        template_copy_default(p, IN_EXT_PRESENTATION, ER_NO_GRAPHICS_TEMPLATES,
                              insint(IN_EXT_PRESENTATION));
        template_copy_default(p, IN_EXT_GRAPH, ER_NO_GRAPHICS_TEMPLATES, insint(IN_EXT_GRAPH));
    }
    template_wait(p.Missed);
    return ENTER;
}
