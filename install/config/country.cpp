/*
 * The country driver screen (country.h). The driver list lives only
 * during the step; the step leaves the program directory current.
 */
#include "country.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "insttype.h"
#include "insutil.h"
#include "memory.h"
#include "report.h"
#include "screen/boxes.h"
#include "screen/catalogue.h"
#include "screen/frame.h"
#include "screen/picklist.h"
#include "state.h"
#include "transfer/copy.h"
#include "transfer/progdir.h"

namespace {

/* Name the new driver is copied to before it takes CTRYDRVR.BDL's place. */
const char DRIVER_TEMP[] = "CTRYDRVR.$$$";

/* A 16-bit value of the file. */
USHORT driver_get16(const BYTE* p) {
    return (USHORT)(p[0] | (p[1] << 8));
}

/* Reads exactly n bytes; false at the end of the file, with *rc set on a read error. */
bool driver_read(HFILE h, void* buf, USHORT n, USHORT* rc) {
    USHORT got = 0;
    *rc = DosRead(h, buf, n, &got);
    return *rc == NO_ERROR && got == n;
}

/*
 * Walks the records of the open file h of `size` bytes to the first
 * DRIVER_TAG record; true with its description and country when it is
 * read whole. *rc gets a read or seek failure.
 */
bool driver_walk(HFILE h, ULONG size, char* description, USHORT* country, USHORT* rc) {
    BYTE head[4];
    if (!driver_read(h, head, 2, rc))
        return false;
    ULONG at = 2;
    for (;;) {
        if (!driver_read(h, head, 4, rc))
            return false;
        at += 4;
        USHORT tag = driver_get16(head);
        USHORT len = driver_get16(head + 2);
        /* A record running past the end of the file ends the walk. */
        if (len > size - at)
            return false;
        if (tag == DRIVER_TAG) {
            if (len < 2)
                return false;
            /* The first DRIVER_DESC_SIZE bytes hold the country and the description. */
            BYTE data[DRIVER_DESC_SIZE];
            USHORT n = len < DRIVER_DESC_SIZE ? len : (USHORT)DRIVER_DESC_SIZE;
            if (!driver_read(h, data, n, rc))
                return false;
            *country = driver_get16(data);
            size_t text = n - 2;
            const void* nul = std::memchr(data + 2, 0, text);
            size_t keep = nul != nullptr ? (size_t)((const BYTE*)nul - (data + 2)) : text;
            if (keep > DRIVER_DESC_SIZE - 1)
                keep = DRIVER_DESC_SIZE - 1;
            std::memcpy(description, data + 2, keep);
            description[keep] = 0;
            return true;
        }
        ULONG pos = 0;
        *rc = DosChgFilePtr(h, len, FILE_CURRENT, &pos);
        if (*rc != NO_ERROR)
            return false;
        at += len;
    }
}

/* read_driver_description with whether the file has a description of its own. */
USHORT driver_describe(const char* file, char* description, USHORT* country, bool* own) {
    *own = false;
    *country = 0;
    std::snprintf(description, DRIVER_DESC_SIZE, "%s", file);
    HFILE h = 0;
    USHORT action = 0;
    USHORT rc = DosOpen(file, &h, &action, 0, FILE_NORMAL, FILE_OPEN,
                        OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0);
    if (rc != NO_ERROR)
        return rc;
    FILESTATUS st;
    rc = DosQFileInfo(h, FIL_STANDARD, &st, sizeof st);
    char found[DRIVER_DESC_SIZE];
    USHORT code = 0;
    if (rc == NO_ERROR && driver_walk(h, st.cbFile, found, &code, &rc)) {
        std::memcpy(description, found, sizeof found);
        *country = code;
        *own = true;
    }
    USHORT close_rc;
    while ((close_rc = DosClose(h)) != NO_ERROR)
        report_error(close_rc, file, REPORT_ASK);
    return rc;
}

/* Descriptions compared without regard to case. */
bool driver_before(const DriverEntry& a, const DriverEntry& b) {
    const UCHAR* p = (const UCHAR*)a.Description;
    const UCHAR* q = (const UCHAR*)b.Description;
    while (*p != 0 && upcase_char(*p) == upcase_char(*q)) {
        p++;
        q++;
    }
    return upcase_char(*p) < upcase_char(*q);
}

/* The program directory as "X:\DIR\" (or "X:\" for a root). */
void driver_dir(char* out, size_t size) {
    if (cb.ProgramDir[0] != 0)
        std::snprintf(out, size, "%s\\%s\\", cb.TargetDrive, cb.ProgramDir);
    else
        std::snprintf(out, size, "%s\\", cb.TargetDrive);
}

/* Copies source over CTRYDRVR.BDL of dir through a temporary name. */
void driver_install(const char* source, const char* dir, const FILEFINDBUF* entry) {
    char temp[CCHMAXPATH + 20], target[CCHMAXPATH + 20];
    std::snprintf(temp, sizeof temp, "%s%s", dir, DRIVER_TEMP);
    std::snprintf(target, sizeof target, "%s%s", dir, insint(IN_COUNTRY_DRIVER_FILE));
    copy_file_retrying(source, temp, entry, 0);
    USHORT rc;
    while ((rc = DosDelete(target, 0)) != NO_ERROR && rc != ERROR_FILE_NOT_FOUND)
        report_error(rc, target, REPORT_ASK);
    while ((rc = DosMove(temp, target, 0)) != NO_ERROR)
        report_error(rc, target, REPORT_ASK);
}

/* Writes the settings file once more, now without the items of types 31 and 32. */
void driver_rewrite_settings(const char* dir) {
    if (cb.Table.Items == nullptr)
        return;
    char path[CCHMAXPATH + 20];
    std::snprintf(path, sizeof path, "%s%s%s", dir, insint(IN_KRYX), insint(IN_SET));
    show_wait(1);
    write_settings(path);
    show_wait(0);
}

} // namespace

/* The description and country of one driver file (country.h). */
USHORT read_driver_description(const char* file, char* description, USHORT* country) {
    bool own = false;
    return driver_describe(file, description, country, &own);
}

/* Both files have their own, different descriptions (country.h). */
USHORT driver_needs_copy(const char* chosen, const char* current) {
    char a[DRIVER_DESC_SIZE], b[DRIVER_DESC_SIZE];
    USHORT ca = 0, cc = 0;
    bool own_a = false, own_b = false;
    driver_describe(chosen, a, &ca, &own_a);
    driver_describe(current, b, &cc, &own_b);
    return own_a && own_b && std::strcmp(a, b) != 0;
}

/* The .BDL files of the current directory (country.h). */
USHORT list_drivers(USHORT* count, DriverEntry* list) {
    *count = 0;
    FILEFINDBUF found;
    HDIR dir = HDIR_CREATE;
    USHORT n = 1;
    USHORT rc =
        DosFindFirst(insint(IN_DRIVER_PATTERN), &dir, FILE_NORMAL, &found, sizeof found, &n, 0);
    if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_NO_MORE_FILES)
        return 0;
    if (rc != NO_ERROR) {
        DosFindClose(dir);
        return rc;
    }
    while (rc == NO_ERROR && n == 1 && *count < DRIVER_MAX) {
        if (!settings_name_equal(found.achName, insint(IN_COUNTRY_DRIVER_FILE))) {
            DriverEntry& e = list[*count];
            char description[DRIVER_DESC_SIZE];
            USHORT country = 0;
            USHORT read_rc;
            while ((read_rc = read_driver_description(found.achName, description, &country)) !=
                   NO_ERROR)
                report_error(read_rc, found.achName, REPORT_ASK);
            if (std::strlen(description) > DRIVER_DESC_SHOWN)
                description[DRIVER_DESC_SHOWN] = 0;
            e.FileName = copy_string(found.achName);
            e.Description = copy_string(description);
            e.Country = country;
            if (e.FileName == nullptr || e.Description == nullptr)
                end_install();
            (*count)++;
        }
        n = 1;
        rc = DosFindNext(dir, &found, sizeof found, &n);
    }
    DosFindClose(dir);
    return 0;
}

/* The driver for the system's country (country.h). */
USHORT propose_driver(int* index) {
    *index = -1;
    COUNTRYCODE code = {0, 0};
    COUNTRYINFO info;
    USHORT len = 0;
    USHORT rc = DosGetCtryInfo(38, &code, &info, &len);
    if (rc != NO_ERROR)
        return rc;
    for (USHORT i = 0; i < cb.DriverCount; i++) {
        USHORT c = cb.DriverList[i].Country;
        bool fits;
        if (info.country == 47)
            fits = c == 45 || c == 47;
        else if (info.country == 351)
            fits = c == 55 || c == 351;
        else
            fits = c == info.country;
        if (fits) {
            *index = i;
            return 0;
        }
    }
    return 0;
}

/* The entry that holds the driver in force (country.h). */
USHORT propose_present_driver(int* index) {
    *index = -1;
    char present[DRIVER_DESC_SIZE];
    USHORT country = 0;
    bool own = false;
    USHORT rc = driver_describe(insint(IN_COUNTRY_DRIVER_FILE), present, &country, &own);
    if (rc != NO_ERROR || !own)
        return rc;
    for (USHORT i = 0; i < cb.DriverCount; i++) {
        char description[DRIVER_DESC_SIZE];
        bool listed_own = false;
        if (driver_describe(cb.DriverList[i].FileName, description, &country, &listed_own) ==
                NO_ERROR &&
            listed_own && std::strcmp(description, present) == 0) {
            *index = i;
            return 0;
        }
    }
    return 0;
}

/* The proposed driver first, the others by description (country.h). */
void order_drivers(int proposed) {
    DriverEntry* first = cb.DriverList;
    DriverEntry* end = cb.DriverList + cb.DriverCount;
    if (proposed >= 0 && proposed < cb.DriverCount) {
        std::swap(cb.DriverList[0], cb.DriverList[proposed]);
        first++;
    }
    std::stable_sort(first, end, driver_before);
    for (USHORT i = 0; i < cb.DriverCount; i++)
        cb.DriverItems[i] = cb.DriverList[i].Description;
}

/* Frees the driver list (country.h). */
void free_drivers() {
    for (USHORT i = 0; cb.DriverList != nullptr && i < cb.DriverCount; i++) {
        release(&cb.DriverList[i].FileName);
        release(&cb.DriverList[i].Description);
    }
    release(&cb.DriverList);
    release(&cb.DriverItems);
    cb.DriverCount = 0;
}

/* The country driver step (country.h). */
USHORT country_driver_screen() {
    enter_program_directory();
    USHORT rc = 0;
    cb.DriverList = (DriverEntry*)allocate(&rc, DRIVER_MAX * sizeof(DriverEntry));
    cb.DriverItems = (char**)allocate(&rc, DRIVER_MAX * sizeof(char*));
    if (cb.DriverList == nullptr || cb.DriverItems == nullptr)
        end_install();
    while ((rc = list_drivers(&cb.DriverCount, cb.DriverList)) != NO_ERROR)
        report_error(rc, "", REPORT_ASK);
    if (cb.DriverCount == 0) {
        free_drivers();
        return ENTER;
    }

    const char* full = nullptr;
    const char* short_name = nullptr;
    product_names(&full, &short_name);
    draw_frame(2);
    const char* heading = instext(TX_COUNTRY_HEADING);
    draw_centred(heading, cb.HeadingRow, cb.Attr[ATTR_SCREEN_BRIGHT]);
    expand_names(cb.Buf[3], instext(TX_COUNTRY_BODY), full, short_name);
    draw_text(cb.Buf[3], 12, cb.BodyRow, cb.TextWidth, 13, cb.Attr[ATTR_SCREEN]);
    USHORT lines = count_lines(cb.Buf[3], cb.TextWidth);
    if (lines > 14)
        lines = 14;

    /* Without a driver for the system's country, the one in force: Enter then copies nothing. */
    int proposed = -1;
    propose_driver(&proposed);
    if (proposed < 0)
        propose_present_driver(&proposed);
    order_drivers(proposed);

    USHORT width = 10;
    for (USHORT i = 0; i < cb.DriverCount; i++)
        width = std::max(width, (USHORT)std::strlen(cb.DriverItems[i]));
    USHORT row = (USHORT)(cb.BodyRow + lines + 1);
    if (screen_rows() == 43 || screen_rows() == 50)
        row++;
    expand_names(cb.Buf[2], inshelp(HL_COUNTRY_DRIVER), full, short_name);
    USHORT chosen = pick_list(cb.DriverItems, cb.DriverCount, width, 13, row, cb.Buf[2]);

    char dir[CCHMAXPATH];
    driver_dir(dir, sizeof dir);
    char source[CCHMAXPATH + CCHMAXPATHCOMP];
    std::snprintf(source, sizeof source, "%s%s", dir, cb.DriverList[chosen].FileName);
    FILEFINDBUF entry;
    for (;;) {
        HDIR h = HDIR_CREATE;
        USHORT n = 1;
        rc = DosFindFirst(source, &h, FILE_READONLY | FILE_HIDDEN, &entry, sizeof entry, &n, 0);
        if (rc == NO_ERROR) {
            DosFindClose(h);
            break;
        }
        report_error(rc, source, REPORT_ASK);
    }

    char current[CCHMAXPATH + 20];
    std::snprintf(current, sizeof current, "%s%s", dir, insint(IN_COUNTRY_DRIVER_FILE));
    if (driver_needs_copy(source, current)) {
        cb.Table.WriteAll = 0;
        driver_install(source, dir, &entry);
        driver_rewrite_settings(dir);
    }
    free_drivers();
    return ENTER;
}
