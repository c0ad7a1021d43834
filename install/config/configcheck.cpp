/*
 * Judging CONFIG.SYS (configsys.h): finding an OS/2 CONFIG.SYS, the seven
 * statement tests, the LIBPATH merge and the search of the boot drive for
 * the code-page tables. Letters are compared without regard to ASCII
 * case; a line is judged up to its first NUL.
 */
#include <cstdio>
#include <cstring>

#include "catalogue_names.h"
#include "configsys.h"
#include "insttype.h"
#include "lines.h"
#include "memory.h"
#include "report.h"
#include "screen/catalogue.h"
#include "sysfile.h"

namespace {

// Decides which of the wanted CONFIG.SYS statements are already satisfied and supplies what is
// needed to correct the rest. config_texts must run before any judging, since it fills the
// directories and table paths that values are compared with. check_statements then sends each
// statement through check_statement, statement_value and a test for its kind, leaving a line index
// and flag bits per statement. The screen code turns those into replaced or appended lines, using
// merge_libpath for an existing LIBPATH. Drive, directory, adapter and installation type come from
// the global cb.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

const char* skip_blanks(const char* p) {
    while (is_blank(*p))
        p++;
    return p;
}

// Commas and blanks are skipped as one run, so "KBD,US" and "KBD , US" lead to the same next
// field, and an empty field between two commas is passed over.
const char* skip_blanks_and_commas(const char* p) {
    while (is_blank(*p) || *p == ',')
        p++;
    return p;
}

/* True when text begins with prefix. */
bool starts_with(const char* text, const char* prefix) {
    // A text shorter than prefix fails at its NUL, which differs from the prefix character there,
    // so nothing past the end is read.
    for (; *prefix != '\0'; text++, prefix++)
        if (lower(*text) != lower(*prefix))
            return false;
    return true;
}

/* True when needle occurs in text. */
bool contains(const char* text, const char* needle) {
    for (; *text != '\0'; text++)
        if (starts_with(text, needle))
            return true;
    // Reached without a match or with an empty text; an empty needle still counts as occurring in
    // an empty text.
    return *needle == '\0';
}

/* Equal over n characters, where the text may be shorter. */
bool equal_n(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; i++) {
        if (lower(a[i]) != lower(b[i]))
            return false;
        // Both strings end here together, so the comparison stops before reading beyond either
        // NUL.
        if (a[i] == '\0')
            return true;
    }
    return true;
}

/* A decimal number at p; digits beyond 65535 keep it at 65535. */
unsigned decimal(const char* p) {
    unsigned v = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        v = v * 10 + (unsigned)(*p - '0');
        // Capping after each digit keeps the next multiplication small: 70000 reaches 7000, then
        // 70000, and becomes 65535, while further digits can give at most 655359 before the next
        // cap. Text without a leading digit gives 0.
        if (v > 65535)
            v = 65535;
    }
    return v;
}

/* LIBPATH: the directory as one of the entries split at blanks, ";" and tabs. */
bool libpath_lists(const char* value, const char* directory) {
    size_t n = strlen(directory);
    const char* p = value;
    while (*p != '\0') {
        while (*p == ';' || is_blank(*p))
            p++;
        const char* start = p;
        while (*p != '\0' && *p != ';' && !is_blank(*p))
            p++;
        // The lengths must agree before the letters are compared, so the 8 characters of
        // "C:\KRYX2" do not pass for the 7 of "C:\KRYX". The n > 0 test keeps an empty directory
        // from matching the empty entry left after trailing separators.
        if ((size_t)(p - start) == n && n > 0 && equal_n(start, directory, n))
            return true;
    }
    return false;
}

/* CODEPAGE: 437,850 anywhere, or 850 with the country's code page second. */
bool codepage_fits(const char* value) {
    unsigned first = decimal(value);
    const char* comma = strchr(value, ',');
    /* One value only: there is no second, so it counts as 0. */
    unsigned second = comma != nullptr ? decimal(skip_blanks(comma + 1)) : 0;
    // "437,850" fits in any country. "850,437" fits only where the country's code page is 437, and
    // "850" alone gives a second value of 0.
    return (first == 437 && second == 850) ||
           (first == 850 && second == current_country()->CodePage);
}

/* DEVINFO: device word, layout or adapter, then the table's path. */
bool devinfo_fits(const char* value, const char* device, const char* code, const char* path) {
    if (!starts_with(value, device))
        return false;
    const char* p = skip_blanks_and_commas(value + strlen(device));
    size_t n = strlen(code);
    if (!equal_n(p, code, n))
        return false;
    // The match above covered all n characters of code, none of them a NUL, so p + n is still
    // inside the line or at its end.
    p = skip_blanks_and_commas(p + n);
    return starts_with(p, path);
}

/* The value of line when it is the statement keyword (kind); null when it is not. */
const char* statement_value(const char* line, const char* keyword, USHORT kind) {
    const char* p = skip_blanks(line);
    // A cheap rejection of lines that do not mention the keyword at all; the position is tested
    // below.
    if (!contains(p, keyword))
        return nullptr;
    // The personal directory is an environment variable, so its line starts with the SET command
    // and the name follows after exactly one blank.
    if (kind == KIND_PERSONAL) {
        char name[64];
        snprintf(name, sizeof name, "%s %s", insint(IN_SET_COMMAND), insint(IN_VORLAPERSONAL));
        if (!starts_with(p, name))
            return nullptr;
        p = skip_blanks(p + strlen(name));
    } else {
        // The keyword must open the line, so a line such as "REM LIBPATH=..." is not taken for the
        // statement.
        if (!starts_with(p, keyword))
            return nullptr;
        p = skip_blanks(p + strlen(keyword));
    }
    // Requiring "=" right after the keyword and any blanks refuses longer words that merely begin
    // with the keyword.
    if (*p != '=')
        return nullptr;
    return skip_blanks(p + 1);
}

/* "X:\DIR", or "X:\" for the root. */
void directory_text(char* out, size_t size, const char* drive, const char* dir) {
    if (dir[0] != '\0')
        snprintf(out, size, "%s\\%s", drive, dir);
    else
        snprintf(out, size, "%s\\", drive);
}

/* The paths of the code-page tables on the boot drive, found in one walk, or their usual place. */
void table_paths(DriveSearch* tables, size_t count) {
    // The root is given as "C:" without a backslash because the search puts one before each name,
    // giving "C:\NAME".
    char root[3] = {boot_letter(), ':', '\0'};
    search_drive(tables, count, root);
    for (size_t i = 0; i < count; i++)
        if (!tables[i].Found)
            snprintf(tables[i].Out, tables[i].Size, "%c:\\%s\\%s", boot_letter(), insint(IN_OS2),
                     tables[i].Name);
}

/* Case-insensitive search for "protshell" in the open file, read in pieces. */
bool file_has_protshell(HFILE handle, const char* name) {
    const char* word = insint(IN_PROTSHELL);
    size_t wlen = strlen(word);
    char piece[1024];
    size_t kept = 0;
    for (;;) {
        USHORT got = 0;
        USHORT rc;
        // One byte is held back for the NUL that contains needs, and the new data goes behind the
        // tail kept from the previous piece. A failed read is reported and tried again.
        while ((rc = DosRead(handle, piece + kept, (USHORT)(sizeof piece - 1 - kept), &got)) !=
               NO_ERROR)
            report_error(rc, name, REPORT_ASK);
        // A successful read of no bytes is the end of the file, and each earlier piece has been
        // searched by then.
        if (got == 0)
            return false;
        size_t n = kept + got;
        /* NULs in the file end no search: they become blanks. */
        for (size_t i = kept; i < n; i++)
            if (piece[i] == '\0')
                piece[i] = ' ';
        piece[n] = '\0';
        if (contains(piece, word))
            return true;
        /* Keep the tail that may be the start of the word. */
        kept = n < wlen ? n : wlen - 1;
        // A word split across two reads is whole in the next piece: for 9 letters the last 8
        // characters are carried over. A ninth is not needed, as a complete word would have been
        // found already. memmove is used because the two ranges can overlap.
        memmove(piece, piece + n - kept, kept);
    }
}

} // namespace

// Makes the comparison texts from cb and searches the boot drive, which can take long; the screen
// code shows its wait marker first.
void config_texts(ConfigTexts* texts) {
    // Node types put the source directory into LIBPATH, the others the target directory.
    // PersonalDir below is built from the target in either case.
    if (is_node_code(cb.InstallType))
        directory_text(texts->ProgramDir, sizeof texts->ProgramDir, cb.SourceDrive, cb.SourceDir);
    else
        directory_text(texts->ProgramDir, sizeof texts->ProgramDir, cb.TargetDrive, cb.ProgramDir);
    // Unlike ProgramDir, a root is written here as the bare drive, "C:" and not "C:\".
    // check_statement compares the whole value, so the difference counts.
    if (cb.ProgramDir[0] != '\0')
        snprintf(texts->PersonalDir, sizeof texts->PersonalDir, "%s\\%s", cb.TargetDrive,
                 cb.ProgramDir);
    else
        snprintf(texts->PersonalDir, sizeof texts->PersonalDir, "%s", cb.TargetDrive);
    // Found must start as false: the search skips entries already marked, and table_paths fills in
    // the usual place only for those still unmarked.
    DriveSearch tables[] = {
        {insint(IN_KEYBOARD_DCP), texts->KbdPath, sizeof texts->KbdPath, false},
        {insint(IN_VIOTBL_DCP), texts->ScrPath, sizeof texts->ScrPath, false},
    };
    table_paths(tables, sizeof tables / sizeof tables[0]);
}

// Opens the file read-only, looks for the word that marks an OS/2 file and closes it again before
// returning, so the caller can replace the file later.
USHORT find_config_file(char* path, size_t size) {
    snprintf(path, size, "%c:\\%s%s", boot_letter(), insint(IN_CONFIG), insint(IN_SYS_EXT));
    HFILE handle = 0;
    USHORT action = 0;
    USHORT rc;
    while ((rc = DosOpen(path, &handle, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                         OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, 0)) != NO_ERROR) {
        // These two codes mean there is no file to use, so they end the attempt with the name left
        // in path. Other errors are reported and the open is repeated.
        if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_OPEN_FAILED)
            return 1;
        report_error(rc, path, REPORT_ASK);
    }
    bool os2 = file_has_protshell(handle, path);
    close_retry(handle, path);
    if (os2)
        return 0;
    path[0] = '\0';
    return 2;
}

// Walks the table until a line settles the statement. The index it leaves decides the later edit:
// a line number means that line is replaced, -1 means the new line is appended.
USHORT check_statement(const char* keyword, const LineTable* table, SHORT* index, USHORT* flags,
                       USHORT kind, const ConfigTexts* texts) {
    for (USHORT i = 0; i < table->Count; i++) {
        const char* value = statement_value(table->Text[i], keyword, kind);
        if (value == nullptr)
            continue;
        switch (kind) {
        case KIND_LIBPATH:
            *index = (SHORT)i;
            // The index is set before this test so that merge_libpath can extend the existing
            // line. The 1 returned here makes check_statements set LIBPATH_NEEDED; only the first
            // LIBPATH line is judged.
            if (!libpath_lists(value, texts->ProgramDir))
                return 1;
            *flags |= LIBPATH_OK;
            return 0;
        case KIND_IOPL:
            *flags |= starts_with(value, insint(IN_NO)) ? IOPL_NEEDED : IOPL_OK;
            break;
        // A count of 63 needs a new line and 64 is enough; a value without digits reads as 0 and
        // needs one too.
        case KIND_THREADS:
            *flags |= decimal(value) < 64 ? THREADS_NEEDED : THREADS_OK;
            break;
        case KIND_CODEPAGE:
            *flags |= codepage_fits(value) ? CODEPAGE_OK : CODEPAGE_NEEDED;
            break;
        case KIND_KBD:
            // Keyboard and screen share the DEVINFO keyword, so a line that does not fit may
            // belong to another device and the search goes on. If none fits, the index stays -1
            // and the new line is added without overwriting another device's line.
            if (!devinfo_fits(value, insint(IN_KBD), current_country()->KeyboardLayout,
                              texts->KbdPath))
                continue;
            *flags |= KBD_OK;
            break;
        case KIND_SCR:
            if (!devinfo_fits(value, insint(IN_SCR), cb.AdapterName, texts->ScrPath))
                continue;
            *flags |= SCR_OK;
            break;
        // Equal length is required as well as equal letters, so a longer path beginning with the
        // same directory does not count.
        case KIND_PERSONAL:
            *flags |= strlen(value) == strlen(texts->PersonalDir) &&
                              equal_n(value, texts->PersonalDir, strlen(value))
                          ? PERSONAL_OK
                          : PERSONAL_NEEDED;
            break;
        default:
            INSTALL_ASSERT(false, kind);
        }
        *index = (SHORT)i;
        // A wrong value also returns 0, since its NEEDED bit is already set and its index names
        // the line to replace.
        return 0;
    }
    *index = -1;
    return 1;
}

// Fills one index slot and, for each statement judged, one OK or NEEDED bit. config_screen
// compares the flags for equality with a full OK mask, so a stray or absent bit would change its
// decision.
USHORT check_statements(const LineTable* table, SHORT* indexes, USHORT* flags,
                        const ConfigTexts* texts) {
    struct Statement {
        USHORT Slot;
        USHORT Keyword;
        USHORT Kind;
        USHORT Needed;
    } const statements[] = {
        {ST_LIBPATH, IN_LIBPATH, KIND_LIBPATH, LIBPATH_NEEDED},
        {ST_IOPL, IN_IOPL, KIND_IOPL, IOPL_NEEDED},
        {ST_THREADS, IN_THREADS, KIND_THREADS, THREADS_NEEDED},
        {ST_CODEPAGE, IN_CODEPAGE, KIND_CODEPAGE, CODEPAGE_NEEDED},
        {ST_KBD, IN_DEVINFO, KIND_KBD, KBD_NEEDED},
        {ST_SCR, IN_DEVINFO, KIND_SCR, SCR_NEEDED},
        {ST_PERSONAL, IN_VORLAPERSONAL, KIND_PERSONAL, PERSONAL_NEEDED},
    };
    *flags = 0;
    for (const Statement& s : statements) {
        indexes[s.Slot] = -1;
        // Other installation types get neither personal bit and keep index -1, which is why
        // ALL_OK_STANDARD is 0x0C66 and only ALL_OK_NODE adds 0x1000.
        if (s.Kind == KIND_PERSONAL && !is_node_code(cb.InstallType))
            continue;
        if (check_statement(insint(s.Keyword), table, &indexes[s.Slot], flags, s.Kind, texts) != 0)
            *flags |= s.Needed;
    }
    return 0;
}

// Works in two passes: a tidied copy of the line, then the directory inserted into it. On success
// the caller owns the block in *out and must release it; on failure *out is not touched.
USHORT merge_libpath(const char* line, const char* directory, char** out) {
    size_t len = strlen(line);
    size_t dlen = strlen(directory);
    // The 3 covers the largest case, a line without "=": an added "=", an added ";" and the
    // closing NUL. The test comes before any allocation, so nothing needs releasing.
    if (len + dlen + 3 > LINE_MAX_CHARS)
        return ERROR_NOT_ENOUGH_MEMORY;
    USHORT rc = 0;
    char* clean = static_cast<char*>(allocate(&rc, (unsigned)(len + 1)));
    char* merged = static_cast<char*>(allocate(&rc, (unsigned)(len + dlen + 3)));
    if (clean == nullptr || merged == nullptr) {
        release(&clean);
        release(&merged);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    /* The name up to "=", then each entry without blanks at its ends. */
    const char* p = skip_blanks(line);
    const char* eq = strchr(p, '=');
    size_t n = 0;
    const char* name_end = eq != nullptr ? eq : p + strlen(p);
    // Blanks before "=" are dropped, turning "LIBPATH =" into "LIBPATH=".
    while (name_end > p && is_blank(name_end[-1]))
        name_end--;
    memcpy(clean, p, (size_t)(name_end - p));
    n = (size_t)(name_end - p);
    if (eq != nullptr) {
        clean[n++] = '=';
        const char* q = eq + 1;
        // Copies entry by entry, so "C:\A ; C:\B" becomes "C:\A;C:\B". Only blanks are removed, so
        // the result never outgrows the len + 1 bytes of clean.
        for (;;) {
            q = skip_blanks(q);
            const char* end = strchr(q, ';');
            const char* stop = end != nullptr ? end : q + strlen(q);
            const char* last = stop;
            while (last > q && is_blank(last[-1]))
                last--;
            memcpy(clean + n, q, (size_t)(last - q));
            n += (size_t)(last - q);
            if (end == nullptr)
                break;
            clean[n++] = ';';
            q = end + 1;
        }
    }
    clean[n] = '\0';

    // Searched in the tidied copy, where an entry written ". ;" has become ".;" and is found too.
    const char* dot = strstr(clean, ".;");
    if (dot != nullptr) {
        // The head includes ".;" and the rest starts again at that ";", which then separates the
        // new entry: "LIBPATH=.;C:\OS2" becomes "LIBPATH=.;C:\KRYX;C:\OS2".
        size_t head = (size_t)(dot - clean) + 2;
        snprintf(merged, len + dlen + 3, "%.*s%s%s", (int)head, clean, directory, dot + 1);
    } else {
        const char* at = strchr(clean, '=');
        size_t head = at != nullptr ? (size_t)(at - clean) : strlen(clean);
        const char* old = at != nullptr ? at + 1 : "";
        // The directory goes in front: "LIBPATH=C:\OS2" becomes "LIBPATH=C:\KRYX;C:\OS2".
        snprintf(merged, len + dlen + 3, "%.*s=%s;%s", (int)head, clean, directory, old);
    }
    release(&clean);
    *out = merged;
    return NO_ERROR;
}

namespace {

/* Looks for the names not found yet in directory itself; true when all are found now. */
bool search_directory(DriveSearch* names, size_t count, const char* directory) {
    bool all = true;
    for (size_t i = 0; i < count; i++) {
        DriveSearch& s = names[i];
        // A name found earlier keeps its first path; later directories cannot replace it.
        if (s.Found)
            continue;
        char path[CCHMAXPATH];
        int n = snprintf(path, sizeof path, "%s\\%s", directory, s.Name);
        if (n < 0 || (size_t)n >= sizeof path) {
            all = false;
            continue;
        }
        HDIR dir = HDIR_CREATE;
        FILEFINDBUF found;
        USHORT count_found = 1;
        if (DosFindFirst(path, &dir, FILE_NORMAL, &found, sizeof found, &count_found, 0) ==
            NO_ERROR) {
            DosFindClose(dir);
            // A path too long for the caller's buffer does not count as found, so the walk goes on
            // looking for one that fits.
            if (count_found > 0 && (size_t)n < s.Size) {
                snprintf(s.Out, s.Size, "%s", path);
                s.Found = true;
            }
        }
        all = all && s.Found;
    }
    return all;
}

/* How many of names are found. */
USHORT search_found(const DriveSearch* names, size_t count) {
    USHORT n = 0;
    for (size_t i = 0; i < count; i++)
        n = (USHORT)(n + (names[i].Found ? 1 : 0));
    return n;
}

/* search_drive below directory; true when all names are found. */
bool search_tree(DriveSearch* names, size_t count, const char* directory) {
    // The directory itself is searched before its subdirectories, and the walk ends as soon as no
    // name is left to find.
    if (search_directory(names, count, directory))
        return true;
    char path[CCHMAXPATH];
    int n = snprintf(path, sizeof path, "%s\\*.*", directory);
    if (n < 0 || (size_t)n >= sizeof path)
        return false;
    // Each level asks for a search handle of its own, so the recursion below does not disturb the
    // listing still open here.
    HDIR dir = HDIR_CREATE;
    FILEFINDBUF found;
    USHORT count_found = 1;
    if (DosFindFirst(path, &dir, FILE_DIRECTORY, &found, sizeof found, &count_found, 0) != NO_ERROR)
        return false;
    bool all = false;
    while (!all && count_found > 0) {
        bool dots = strcmp(found.achName, ".") == 0 || strcmp(found.achName, "..") == 0;
        // The listing also returns ordinary files, hence the attribute test. Entering "." or ".."
        // would walk the same directories again.
        if (found.attrFile == FILE_DIRECTORY && !dots) {
            char sub[CCHMAXPATH];
            int m = snprintf(sub, sizeof sub, "%s\\%s", directory, found.achName);
            /* A tree deeper than a path can name is left out. */
            if (m > 0 && (size_t)m < sizeof sub)
                all = search_tree(names, count, sub);
        }
        if (!all && DosFindNext(dir, &found, sizeof found, &count_found) != NO_ERROR)
            break;
    }
    // Both ways out of the loop, all names found or no more entries, come through here, so the
    // handle of each level is closed.
    DosFindClose(dir);
    return all;
}

} // namespace

// The walk's own result is not needed, because the Found marks tell which names were located.
// Entries already marked on entry are skipped by the search but counted.
USHORT search_drive(DriveSearch* names, size_t count, const char* directory) {
    search_tree(names, count, directory);
    return search_found(names, count);
}
