/*
 * The Workplace Shell folder step (folders.h). The group list and the
 * pick-list items live only while the screen is shown; the groups and
 * program entries themselves belong to the shell's profile.
 */
#include "folders.h"

#include <cstdio>
#include <cstring>

#include "profile.h"
#include "insttype.h"
#include "memory.h"
#include "screen/boxes.h"
#include "screen/catalogue.h"
#include "screen/field.h"
#include "screen/frame.h"
#include "screen/step_heading.h"
#include "screen/picklist.h"
#include "state.h"

namespace {

/* Size of the folder name buffer. */
constexpr USHORT FOLDER_NAME_SIZE = 1000;
/* Size of the node parameters in cb.Buf[0]. */
constexpr size_t NODE_PARAMS_SIZE = 300;

/* Which product an entry is for. */
enum class Product { Sheet, Graphics };

/*
 * The program directory text with its trailing backslash into
 * cb.ChdirPath: the server's program directory for node types (where
 * Install was started), the program directory for the others.
 */
void folder_program_dir_text() {
    bool node = is_node_code(cb.InstallType);
    const char* drive = node ? cb.SourceDrive : cb.TargetDrive;
    const char* dir = node ? cb.SourceDir : cb.ProgramDir;
    if (dir[0] != 0)
        std::snprintf(cb.ChdirPath, sizeof cb.ChdirPath, "%s\\%s\\", drive, dir);
    else
        std::snprintf(cb.ChdirPath, sizeof cb.ChdirPath, "%s\\", drive);
}

/* Registers one product's entry in group; 0 added, 1 failed. */
USHORT folder_add_program(Product product, HPROGRAM group, const char* dir) {
    VioSetCurPos(0, 0, 0);
    bool sheet = product == Product::Sheet;
    bool node = is_node_code(cb.InstallType);

    char exe[CCHMAXPATH + 20];
    std::snprintf(exe, sizeof exe, "%s%s%s", dir, insint(sheet ? IN_KRYX : IN_VTL), insint(IN_EXE));

    /* Node entries name the personal directory; the graphics entry adds its mode word. */
    const char* params = "";
    if (node) {
        std::memset(cb.Buf[0], 0, NODE_PARAMS_SIZE);
        if (sheet)
            std::snprintf(cb.Buf[0], NODE_PARAMS_SIZE, "-p%s\\%s", cb.TargetDrive, cb.ProgramDir);
        else
            std::snprintf(cb.Buf[0], NODE_PARAMS_SIZE, "-p%s\\%s %s", cb.TargetDrive, cb.ProgramDir,
                          insint(IN_PRESENTATION));
        params = cb.Buf[0];
    } else if (!sheet) {
        params = insint(IN_PRESENTATION);
    }

    /* The start directory is the text without its backslash, except for a root. */
    char start[CCHMAXPATH + 4];
    std::snprintf(start, sizeof start, "%s", dir);
    size_t len = std::strlen(start);
    if (len > 3 && start[len - 1] == '\\')
        start[len - 1] = 0;

    HAB hab = WinInitialize(0);
    PROGDETAILS details;
    std::memset(&details, 0, sizeof details);
    details.Length = PROGDETAILS_LENGTH;
    details.progt.progc = PROG_PM;
    details.progt.fbVisible = SHE_VISIBLE;
    details.pszTitle = sheet ? insint(IN_LOGO_PRODUCT) : instext(TX_FULL_NAME_GRAPHICS);
    details.pszExecutable = exe;
    details.pszParameters = params;
    details.pszStartupDir = start;
    details.pszIcon = "";
    details.pszEnvironment = "\0";
    HPROGRAM entry = PrfAddProgram(HINI_USERPROFILE, &details, group);
    if (entry == 0) {
        WinGetLastError(hab);
        PERRINFO info = WinGetErrorInfo(hab);
        if (info != nullptr)
            WinFreeErrorInfo(info);
        WinTerminate(hab);
        return 1;
    }
    WinTerminate(hab);
    return 0;
}

/* Adds one product and tells the user how it went. */
void folder_add_and_tell(Product product, HPROGRAM group, const char* folder) {
    USHORT failed = folder_add_program(product, group, cb.ChdirPath);
    bool sheet = product == Product::Sheet;
    const char* full = instext(sheet ? TX_FULL_NAME_SHEET : TX_FULL_NAME_GRAPHICS);
    const char* short_name = instext(sheet ? TX_SHORT_NAME_SHEET : TX_SHORT_NAME_GRAPHICS);
    expand_names(cb.Buf[2], failed ? inserror(ER_CANNOT_ADD_PROGRAM) : instext(TX_PROGRAM_ADDED),
                 full, short_name);
    format_text(cb.Buf[3], BUF_SIZE, cb.Buf[2], folder);
    if (failed) {
        message_box(cb.Buf[3], BOX_ERROR, WAIT_ENTER);
        clear_area(1, (USHORT)(cb.BodyRow + 11), 78, 2, cb.Attr[ATTR_SCREEN]);
    } else {
        message_box(cb.Buf[3], BOX_INFORMATION, WAIT_ENTER);
    }
}

/* Frees the pick-list items. */
void folder_free_items(char** items, USHORT count) {
    if (items == nullptr)
        return;
    for (USHORT i = 0; i < count; i++)
        release(&items[i]);
    release(&items);
}

/*
 * Shows the list until a folder is chosen or created: *group and name
 * get its handle and title. Returns false when no memory was left for
 * the list.
 */
bool folder_choose(const GroupList& groups, HPROGRAM* group, char* name) {
    USHORT count = (USHORT)(groups.Count + 1);
    USHORT rc = 0;
    char** items = (char**)allocate(&rc, (unsigned)(count * sizeof(char*)));
    if (items == nullptr)
        return false;
    USHORT width = 0;
    for (USHORT i = 0; i < count; i++) {
        const char* text =
            i < groups.Count ? groups.Records[i].Title : instext(TX_CREATE_NEW_FOLDER);
        items[i] = copy_string(text);
        if (items[i] == nullptr) {
            folder_free_items(items, count);
            return false;
        }
        if (std::strlen(text) > width)
            width = (USHORT)std::strlen(text);
    }
    expand_product_text(cb.Buf[4], BUF_SIZE, inshelp(HL_FOLDER_LIST));
    USHORT column = (USHORT)(width / 2 < 39 ? 39 - width / 2 : 0);
    USHORT body = cb.BodyRow;

    for (;;) {
        USHORT chosen = pick_list(items, count, width, column, (USHORT)(body + 7), cb.Buf[4]);
        if (chosen < groups.Count) {
            *group = groups.Records[chosen].Handle;
            std::snprintf(name, FOLDER_NAME_SIZE, "%s", groups.Records[chosen].Title);
            break;
        }
        draw_text(instext(TX_NEW_FOLDER_PROMPT), 12, (USHORT)(body + 6), cb.TextWidth, 0,
                  cb.Attr[ATTR_SCREEN]);
        std::memset(name, 0, FOLDER_NAME_SIZE);
        USHORT esc = edit_field(name, instext(TX_DEFAULT_FOLDER), (USHORT)(body + 7), 12, 60,
                                FIELD_TEXT, inshelp(HL_NEW_FOLDER_NAME));
        clear_area(1, (USHORT)(body + 6), 78, 2, cb.Attr[ATTR_SCREEN]);
        if (esc != 0)
            continue;
        HAB hab = WinInitialize(0);
        *group = WinCreateGroup(hab, name, SHE_VISIBLE, 0, 0);
        WinTerminate(hab);
        if (*group != 0)
            break;
        format_text(cb.Buf[3], BUF_SIZE, inserror(ER_CANNOT_CREATE_GROUP), name);
        message_box(cb.Buf[3], BOX_ERROR, WAIT_ENTER);
        clear_area(1, (USHORT)(body + 6), 78, 2, cb.Attr[ATTR_SCREEN]);
    }
    folder_free_items(items, count);
    return true;
}

} // namespace

/* The groups of the root list (folders.h). */
USHORT list_groups(GroupList* list) {
    std::memset(list, 0, sizeof *list);
    HAB hab = WinInitialize(0);
    USHORT total = 0;
    if (hab == 0 || !WinQueryProgramTitles(hab, SGH_ROOT, nullptr, 0, &total)) {
        WinTerminate(hab);
        return 1;
    }
    /* One segment holds the titles: a longer list is cut to what fits. */
    USHORT room = (USHORT)(0xFFFF / sizeof(PROGRAMENTRY));
    if (total > room)
        total = room;
    if (total == 0) {
        WinTerminate(hab);
        return 0;
    }
    USHORT rc = 0;
    PROGRAMENTRY* entries = (PROGRAMENTRY*)allocate(&rc, (unsigned)(total * sizeof(PROGRAMENTRY)));
    list->Records = (GroupRecord*)allocate(&rc, (unsigned)(total * sizeof(GroupRecord)));
    USHORT got = 0;
    if (entries == nullptr || list->Records == nullptr ||
        !WinQueryProgramTitles(hab, SGH_ROOT, entries, (USHORT)(total * sizeof(PROGRAMENTRY)),
                               &got)) {
        release(&entries);
        free_groups(list);
        WinTerminate(hab);
        return 1;
    }
    /* The list may have shrunk between the two questions. */
    USHORT n = got < total ? got : total;
    for (USHORT i = 0; i < n; i++) {
        GroupRecord& g = list->Records[i];
        std::snprintf(g.Title, sizeof g.Title, "%s", entries[i].szTitle);
        g.Handle = entries[i].hprog;
        USHORT len = (USHORT)std::strlen(g.Title);
        if (len > list->Longest)
            list->Longest = len;
    }
    list->Count = n;
    release(&entries);
    WinTerminate(hab);
    return 0;
}

/* Frees the group records (folders.h). */
USHORT free_groups(GroupList* list) {
    release(&list->Records);
    list->Count = 0;
    list->Longest = 0;
    return 0;
}

USHORT add_spreadsheet_program(HPROGRAM group, const char* dir) {
    return folder_add_program(Product::Sheet, group, dir);
}

USHORT add_graphics_program(HPROGRAM group, const char* dir) {
    return folder_add_program(Product::Graphics, group, dir);
}

/* The folder question and what follows a Y (folders.h). */
void folder_screen() {
    const char* full = nullptr;
    const char* short_name = nullptr;
    product_names(&full, &short_name);
    USHORT body = cb.BodyRow;

    draw_frame(2);
    expand_names(cb.Buf[3], instext(TX_FOLDER_HEADING), full, short_name);
    draw_centred(cb.Buf[3], cb.HeadingRow, cb.Attr[ATTR_SCREEN_BRIGHT]);
    /* A profile the shell cannot read takes no folder: the user is told, the step passed over. */
    if (!user_profile_readable()) {
        expand_names(cb.Buf[3], instext(TX_PROFILE_UNREADABLE), full, short_name);
        message_box(cb.Buf[3], BOX_WARNING, WAIT_ENTER);
        return;
    }
    expand_names(cb.Buf[3], instext(TX_FOLDER_BODY), full, short_name);
    draw_text(cb.Buf[3], 12, body, cb.TextWidth, 8, cb.Attr[ATTR_SCREEN]);
    USHORT used = count_lines(cb.Buf[3], cb.TextWidth);

    expand_names(cb.Buf[3], instext(TX_ADD_TO_FOLDER), full, short_name);
    expand_names(cb.Buf[2], inshelp(HL_ADD_TO_FOLDER), full, short_name);
    USHORT answer;
    do {
        answer = choice_prompt(cb.Buf[3], instext(TX_YES)[0], instext(TX_NO)[0],
                               (USHORT)(body + used), 12, cb.Buf[2]);
    } while (answer == 2);
    if (answer == 0)
        return;

    clear_area(1, body, 78, 8, cb.Attr[ATTR_SCREEN]);
    expand_names(cb.Buf[3], instext(TX_FOLDER_CHOICE), full, short_name);
    draw_text(cb.Buf[3], 12, body, cb.TextWidth, 3, cb.Attr[ATTR_SCREEN]);

    /* Without the titles the list still offers a new folder. */
    GroupList groups;
    if (list_groups(&groups) != 0)
        std::memset(&groups, 0, sizeof groups);
    USHORT rc = 0;
    char* name = (char*)allocate(&rc, FOLDER_NAME_SIZE);
    HPROGRAM group = 0;
    if (name != nullptr && folder_choose(groups, &group, name)) {
        folder_program_dir_text();
        if (cb.InstallType == INST_BOTH_NODE) {
            folder_add_and_tell(Product::Graphics, group, name);
            folder_add_and_tell(Product::Sheet, group, name);
        } else if (is_graphics_code(cb.InstallType)) {
            folder_add_and_tell(Product::Graphics, group, name);
        } else {
            folder_add_and_tell(Product::Sheet, group, name);
        }
    }
    release(&name);
    free_groups(&groups);
}
