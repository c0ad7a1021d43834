/*
 * The CONFIG.SYS screen and the two ways of writing the result
 * (configsys.h): the statements are judged, the missing or wrong lines
 * shown in the help of the question, and the table with the new lines
 * goes into a new CONFIG.SYS or into CONFIG.VRL.
 */
#include "configsys.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "catalogue_names.h"
#include "insttype.h"
#include "lines.h"
#include "memory.h"
#include "report.h"
#include "screen/boxes.h"
#include "screen/catalogue.h"
#include "screen/frame.h"
#include "screen/step_heading.h"
#include "sysfile.h"

namespace {

/* Where the help list shows a LIBPATH line cut. */
const size_t LIBPATH_SHOWN = 54;
// A line of 60 characters is shown as 52 and three dots, 55 in all; one of 54 is shown whole.
const size_t LIBPATH_CUT = 52;

/* The step's working data. */
struct ConfigStep {
    ConfigTexts Texts;
    // Line number in cb.ConfigLines for each statement slot; -1 means there is no line to replace
    // and the new one is appended.
    SHORT Index[STATEMENT_COUNT];
    USHORT Flags;
    // Owned by the step and released by free_step. A null entry means the statement needs no new
    // line.
    char* NewLine[STATEMENT_COUNT];
    bool Found; /* an OS/2 CONFIG.SYS was found */
};

/* The NEEDED bit of each statement slot. */
const USHORT NEEDED_BIT[STATEMENT_COUNT] = {LIBPATH_NEEDED,  IOPL_NEEDED, THREADS_NEEDED,
                                            CODEPAGE_NEEDED, KBD_NEEDED,  SCR_NEEDED,
                                            PERSONAL_NEEDED};

/* Order of the new lines in the help list, and in the table. */
const USHORT SHOWN_ORDER[STATEMENT_COUNT] = {ST_LIBPATH,  ST_IOPL, ST_PERSONAL, ST_THREADS,
                                             ST_CODEPAGE, ST_KBD,  ST_SCR};
// For appended lines this is also their order in the written file; the CODEPAGE line comes after
// the two DEVINFO lines.
const USHORT TABLE_ORDER[STATEMENT_COUNT] = {ST_LIBPATH, ST_IOPL, ST_PERSONAL, ST_THREADS,
                                             ST_KBD,     ST_SCR,  ST_CODEPAGE};

bool needed(const ConfigStep& s, USHORT slot) {
    return (s.Flags & NEEDED_BIT[slot]) != 0;
}

/* A new block holding the formatted line. */
char* new_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* new_line(const char* format, ...) {
    // Longer text is cut to this buffer. The block returned belongs to the caller, and a null from
    // copy_string is passed on.
    char text[CCHMAXPATH * 2];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return copy_string(text);
}

/* Builds the new line of every statement that needs one; false when memory ran out. */
bool build_new_lines(ConfigStep& s) {
    const ConfigTexts& t = s.Texts;
    for (USHORT slot = 0; slot < STATEMENT_COUNT; slot++) {
        if (!needed(s, slot))
            continue;
        char* line = nullptr;
        switch (slot) {
        case ST_LIBPATH:
            // Without a LIBPATH line a fresh one is made from the catalogue. With one, its entries
            // are kept and the program directory is merged in.
            if (s.Index[slot] < 0)
                line = new_line(insint(IN_LIBPATH_LINE), t.ProgramDir);
            else if (merge_libpath(cb.ConfigLines.Text[s.Index[slot]], t.ProgramDir, &line) != 0)
                line = nullptr;
            break;
        case ST_IOPL:
            line = copy_string(insint(IN_IOPL_LINE));
            break;
        case ST_THREADS:
            line = copy_string(insint(IN_THREADS_LINE));
            break;
        case ST_CODEPAGE:
            line = new_line(insint(IN_CODEPAGE_LINE), current_country()->CodePage);
            break;
        case ST_KBD:
            line = new_line(insint(IN_KBD_LINE), current_country()->KeyboardLayout, t.KbdPath);
            break;
        case ST_SCR:
            line = new_line(insint(IN_SCR_LINE), cb.AdapterName, t.ScrPath);
            break;
        case ST_PERSONAL:
            line = new_line("%s %s=%s", insint(IN_SET_COMMAND), insint(IN_VORLAPERSONAL),
                            t.PersonalDir);
            break;
        }
        // Null also stands for a LIBPATH that would exceed LINE_MAX_CHARS. Lines built so far stay
        // in s.NewLine, where the caller's free_step finds them.
        if (line == nullptr)
            return false;
        s.NewLine[slot] = line;
    }
    return true;
}

/* The help list of the new lines, into list. */
void build_help_list(const ConfigStep& s, char* list, size_t size) {
    list[0] = '\0';
    size_t used = 0;
    for (USHORT slot : SHOWN_ORDER) {
        if (s.NewLine[slot] == nullptr)
            continue;
        char shown[300];
        const char* line = s.NewLine[slot];
        if (slot == ST_LIBPATH && strlen(line) > LIBPATH_SHOWN)
            snprintf(shown, sizeof shown, "%.*s...", (int)LIBPATH_CUT, line);
        else
            snprintf(shown, sizeof shown, "%s", line);
        int n = snprintf(list + used, size - used, "~l~w%s~n ", shown);
        // snprintf returns the length it wanted, so this notices a line that did not fit. Stopping
        // keeps used below size, without which size - used would wrap around.
        if (n < 0 || (size_t)n >= size - used)
            break;
        used += (size_t)n;
    }
}

/* Puts the new lines into the line table: at their old line, or at the end. */
bool place_new_lines(ConfigStep& s) {
    // Replacing a line or appending one at the end moves no other line, so the indexes found by
    // the judging hold throughout the loop.
    for (USHORT slot : TABLE_ORDER) {
        const char* line = s.NewLine[slot];
        if (line == nullptr)
            continue;
        USHORT rc = s.Index[slot] < 0 ? lines_append(&cb.ConfigLines, line, (USHORT)strlen(line))
                                      : lines_replace(&cb.ConfigLines, (USHORT)s.Index[slot], line);
        if (rc != NO_ERROR)
            return false;
    }
    return true;
}

// Each return of config_screen after judge comes through here, as both the new lines and the line
// table live until the end of the step.
void free_step(ConfigStep& s) {
    for (char*& line : s.NewLine)
        release(&line);
    lines_free(&cb.ConfigLines);
}

/* The boxes: an information box with one catalogue text and its name, or the not-changed box. */
void show_done(const char* text, const char* name, const char* second) {
    expand_product_text(cb.Buf[3], BUF_SIZE, text);
    format_text(cb.Buf[1], BUF_SIZE, cb.Buf[3], name, second);
    message_box(cb.Buf[1], BOX_INFORMATION, WAIT_ENTER);
}

/* "CONFIG.SYS" */
void config_file_name(char* name, size_t size) {
    snprintf(name, size, "%s%s", insint(IN_CONFIG), insint(IN_SYS_EXT));
}

/* CONFIG.SYS stays as it was: the user is told so. */
void show_not_changed() {
    char name[16];
    config_file_name(name, sizeof name);
    format_text(cb.Buf[1], BUF_SIZE, inserror(ER_COULD_NOT_UPDATE), name);
    message_box(cb.Buf[1], BOX_ERROR, WAIT_ENTER);
}

/* Reads and judges CONFIG.SYS; false when it could not be read whole (it is left alone then). */
bool judge(ConfigStep& s) {
    char name[16];
    config_file_name(name, sizeof name);
    finish_replacement(name, insint(IN_CONFIG));
    cb.ConfigPath[0] = '\0';
    s.Found = find_config_file(cb.ConfigPath, sizeof cb.ConfigPath) == 0;
    /* The marker comes first: the texts search the whole boot drive for the two tables. */
    show_wait(1);
    config_texts(&s.Texts);
    bool read = true;
    if (!s.Found) {
        for (SHORT& index : s.Index)
            index = -1;
        s.Flags = is_node_code(cb.InstallType) ? ALL_NEEDED_NODE : ALL_NEEDED_STANDARD;
    } else {
        read = read_lines(cb.ConfigPath, &cb.ConfigLines) == NO_ERROR;
        if (read)
            check_statements(&cb.ConfigLines, s.Index, &s.Flags, &s.Texts);
    }
    show_wait(0);
    return read;
}

} // namespace

USHORT write_alternative_config() {
    snprintf(cb.Buf[0], BUF_SIZE, "%c:\\%s%s", boot_letter(), insint(IN_CONFIG),
             insint(IN_VRL_EXT));
    HFILE handle = 0;
    USHORT action = 0;
    USHORT rc;
    // An earlier CONFIG.VRL is overwritten. Open errors are reported and the open is repeated, so
    // the code below has a valid handle.
    while ((rc = DosOpen(cb.Buf[0], &handle, &action, 0, FILE_NORMAL,
                         OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                         OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE, 0)) != NO_ERROR)
        report_error(rc, cb.Buf[0], REPORT_ASK);
    rc = write_lines(handle, nullptr, 0, &cb.ConfigLines, cb.Buf[0]);
    // A failed write is reported here, so config_screen shows no further box when it gets 1.
    if (rc != NO_ERROR) {
        DosClose(handle);
        report_error(rc, cb.Buf[0], REPORT_ONLY);
        return 1;
    }
    close_retry(handle, cb.Buf[0]);
    return 0;
}

USHORT replace_config_file() {
    char name[16];
    char backup[16];
    config_file_name(name, sizeof name);
    USHORT rc = replace_system_file(name, insint(IN_CONFIG), nullptr, 0, &cb.ConfigLines, backup,
                                    sizeof backup);
    if (rc != REPLACE_DONE)
        return 1;
    // The backup name leaves through cb.Buf[0], because the local array ends with this function.
    snprintf(cb.Buf[0], BUF_SIZE, "%s", backup);
    return 0;
}

USHORT config_screen() {
    const char* full = nullptr;
    const char* short_name = nullptr;
    product_names(&full, &short_name);
    draw_frame(2);
    const char* heading = instext(TX_CONFIG_HEADING);
    draw_centred(heading, cb.HeadingRow, cb.Attr[ATTR_SCREEN]);
    expand_names(cb.Buf[3], instext(TX_CONFIG_BODY), full, short_name);
    draw_text(cb.Buf[3], 12, cb.BodyRow, cb.TextWidth, 11, cb.Attr[ATTR_SCREEN]);
    USHORT used = count_lines(cb.Buf[3], cb.TextWidth);

    ConfigStep s{};
    if (!judge(s)) {
        show_not_changed();
        free_step(s);
        return ENTER;
    }
    USHORT all_ok = is_node_code(cb.InstallType) ? ALL_OK_NODE : ALL_OK_STANDARD;
    if (s.Flags == all_ok) {
        expand_names(cb.Buf[1], instext(TX_CONFIG_COMPLETE), full, short_name);
        message_box(cb.Buf[1], BOX_INFORMATION, WAIT_ENTER);
        free_step(s);
        return ENTER;
    }
    if (!build_new_lines(s)) {
        show_not_changed();
        free_step(s);
        return ENTER;
    }

    char file_name[16];
    config_file_name(file_name, sizeof file_name);
    build_help_list(s, cb.Buf[2], BUF_SIZE);
    expand_names(cb.Buf[3], inshelp(HL_CONFIG_QUESTION), full, short_name);
    format_text(cb.Buf[4], BUF_SIZE, cb.Buf[3], s.Found ? file_name : instext(TX_YOUR_CONFIG_FILE),
                cb.Buf[2]);
    format_text(cb.Buf[1], BUF_SIZE, instext(TX_CONFIG_QUESTION),
                s.Found ? file_name : instext(TX_CONFIGURATION));
    USHORT answer;
    do {
        answer = choice_prompt(cb.Buf[1], instext(TX_YES)[0], instext(TX_NO)[0],
                               (USHORT)(cb.BodyRow + used), 12, cb.Buf[4]);
    } while (answer == 2);

    if (!place_new_lines(s)) {
        show_not_changed();
        free_step(s);
        return ENTER;
    }
    show_wait(1);
    if (answer == 1 && s.Found) {
        if (replace_config_file() == 0) {
            char backup[16];
            snprintf(backup, sizeof backup, "%s", cb.Buf[0]);
            show_done(instext(TX_CONFIG_REPLACED), file_name, backup);
        } else {
            show_not_changed();
        }
    } else if (write_alternative_config() == 0) {
        show_done(instext(answer == 1 ? TX_CONFIG_NOT_FOUND_WRITTEN : TX_CONFIG_ALTERNATIVE),
                  cb.Buf[0], "");
    }
    free_step(s);
    show_wait(0);
    return ENTER;
}
