/*
 * The application entries: what the installer adds to the settings table
 * when one product joins a settings file of the other, so that the shared
 * desktop knows it. A product record (6 items) goes after the first item
 * of type 36, the application entries (13 items each) at the end of the
 * list, and the counters of types 4, 7 and 19 follow; the graphics product
 * also gets its error-message item (type 20) and two environment entries.
 * Every text comes from the INSINT catalogue.
 */
#include <cstring>

#include "insutil.h"
#include "memory.h"
#include "screen/catalogue.h"

namespace {

enum { LIST_BUF = 1000 };

/* True when an item of type 9 holds the 4-character tag. */
bool app_tag_present(const char* tag) {
    for (USHORT i = 0; i < cb.Table.Count; i++) {
        const SettingsItem& item = cb.Table.Items[i];
        if (item.Type == ITEM_APP_TAG && item.Length >= 4 && item.Data != nullptr &&
            memcmp(item.Data, tag, 4) == 0)
            return true;
    }
    return false;
}

/* The first item of `type` holding a 16-bit value, or null. */
BYTE* app_counter(USHORT type) {
    int i = settings_find_item(type);
    if (i < 0 || cb.Table.Items[i].Length < 2 || cb.Table.Items[i].Data == nullptr)
        return nullptr;
    return cb.Table.Items[i].Data;
}

/* Adds 1 to the first 16-bit item of `type`. False when there is none. */
bool app_count_up(USHORT type) {
    BYTE* p = app_counter(type);
    if (p == nullptr)
        return false;
    settings_put16(p, (USHORT)(settings_get16(p) + 1));
    return true;
}

/* A string item: the text and its NUL. */
SettingsNewItem app_string(USHORT type, const char* text) {
    return SettingsNewItem{type, (USHORT)(strlen(text) + 1), text};
}

/*
 * Inserts a product record after the first item of type 36 (at the end
 * when there is none): 3; 5 name; 6 tag; 34 file; 35 kind; 36 values.
 */
USHORT app_insert_product(const char* name, const char* tag, const char* file, USHORT kind,
                          const USHORT* values, int nvalues) {
    BYTE kind_bytes[2];
    settings_put16(kind_bytes, kind);
    BYTE value_bytes[20];
    for (int k = 0; k < nvalues; k++)
        settings_put16(value_bytes + 2 * k, values[k]);
    const SettingsNewItem record[] = {
        {ITEM_PRODUCT, 0, nullptr},
        app_string(ITEM_PRODUCT_NAME, name),
        {ITEM_PRODUCT_TAG, 4, tag},
        app_string(ITEM_PRODUCT_FILE, file),
        {ITEM_PRODUCT_KIND, 2, kind_bytes},
        {ITEM_PRODUCT_VALUES, (USHORT)(2 * nvalues), value_bytes},
    };
    int at = settings_find_item(ITEM_PRODUCT_VALUES);
    at = at < 0 ? cb.Table.Count : at + 1;
    return settings_insert_items(at, record, (int)(sizeof record / sizeof record[0]));
}

/* Inserts the graphics product's error-message item after those following item 19. */
USHORT app_insert_message_file() {
    int i19 = settings_find_item(ITEM_MSGFILE_COUNT);
    if (i19 < 0 || app_counter(ITEM_MSGFILE_COUNT) == nullptr)
        return 1;
    int at = i19 + 1;
    while (at < cb.Table.Count && cb.Table.Items[at].Type == ITEM_MSGFILE)
        at++;
    BYTE data[MSGFILE_SIZE] = {};
    data[0] = 10;
    /* Two name fields of MSGFILE_NAME_SIZE bytes, zero-padded (the block is zeroed). */
    const char* names[] = {insint(IN_ERROR_MESSAGES), insint(IN_KV2VTL)};
    for (int i = 0; i < 2; i++)
        memcpy(data + 1 + i * MSGFILE_NAME_SIZE, names[i], strnlen(names[i], MSGFILE_NAME_SIZE));
    const SettingsNewItem item = {ITEM_MSGFILE, MSGFILE_SIZE, data};
    if (settings_insert_items(at, &item, 1) != 0)
        return 1;
    app_count_up(ITEM_MSGFILE_COUNT);
    return 0;
}

/* Appends an application entry whose two lists are catalogue texts with "\000" parts. */
USHORT app_add_listed(const char* tag, USHORT main_flag, const char* name, const char* module,
                      const char* short_name, const char* extension, const char* description,
                      const char* keyword, const char* style, const char* ext_text,
                      const char* desc_text, USHORT flag39) {
    char ext[LIST_BUF], desc[LIST_BUF];
    USHORT ext_len = ext_text != nullptr ? expand_list(ext_text, ext, sizeof ext) : 0;
    USHORT desc_len = desc_text != nullptr ? expand_list(desc_text, desc, sizeof desc) : 0;
    return add_application(tag, main_flag, name, module, short_name, extension, description,
                           keyword, style, ext_len, ext, desc_len, desc, flag39);
}

} // namespace

USHORT expand_list(const char* text, char* buffer, size_t size) {
    if (size == 0)
        return 0;
    size_t out = 0;
    while (*text != 0 && out + 1 < size) {
        if (strncmp(text, "\\000", 4) == 0) {
            buffer[out++] = 0;
            text += 4;
        } else {
            buffer[out++] = *text++;
        }
    }
    buffer[out++] = 0;
    return (USHORT)(out > 0xFFFF ? 0xFFFF : out);
}

USHORT add_application(const char* tag, USHORT main_flag, const char* name, const char* module,
                       const char* short_name, const char* extension, const char* description,
                       const char* keyword, const char* style, USHORT ext_len, const char* ext_list,
                       USHORT desc_len, const char* desc_list, USHORT flag39) {
    BYTE flag[2];
    settings_put16(flag, main_flag);
    BYTE flags39[APP_FLAGS_SIZE] = {};
    settings_put16(flags39, flag39);
    settings_put16(flags39 + 2, flag39);
    const SettingsNewItem entry[APP_ITEM_COUNT] = {
        {ITEM_APP, 0, nullptr},
        {ITEM_APP_TAG, 4, tag},
        {ITEM_MAIN_FLAG, 2, flag},
        app_string(ITEM_APP_NAME, name),
        app_string(ITEM_MODULE, module),
        app_string(ITEM_SHORT_NAME, short_name),
        app_string(ITEM_DEFAULT_EXT, extension),
        app_string(ITEM_TYPE_DESC, description),
        app_string(ITEM_KEYWORD, keyword),
        app_string(ITEM_STYLE, style),
        {ITEM_EXT_LIST, ext_len, ext_len > 0 ? ext_list : nullptr},
        {ITEM_DESC_LIST, desc_len, desc_len > 0 ? desc_list : nullptr},
        {ITEM_APP_FLAGS, APP_FLAGS_SIZE, flags39},
    };
    return settings_insert_items(cb.Table.Count, entry, APP_ITEM_COUNT);
}

USHORT add_graphics_entries() {
    if (app_tag_present("ZLKN"))
        return 0;
    if (settings_find_env(insint(IN_ENV_STARTUP)) < 0)
        return 1;

    if (settings_find_env(insint(IN_GRAPHENTRY)) < 0 &&
        !settings_add_env(insint(IN_GRAPHENTRY), insint(IN_KV2GENT)))
        return 1;
    if (settings_find_env(insint(IN_DEFS_KEY)) < 0 &&
        !settings_add_env(insint(IN_DEFS_NAME), insint(IN_DEFS_VALUE)))
        return 1;

    if (app_insert_message_file() != 0)
        return 1;
    if (!app_count_up(ITEM_PRODUCTS))
        return 1;
    static const USHORT values[] = {10, 8, 2, 3, 4, 5};
    if (app_insert_product(insint(IN_GRAPHICS_APP_TITLE), "ZLKN", insint(IN_GRAPHICS_VERSION_FILE),
                           6, values, 6) != 0)
        return 1;
    if (!app_count_up(ITEM_COUNTER7))
        return 1;
    return app_add_listed("ZLKN", 1, insint(IN_PRESENTATION), insint(IN_KV2VTL), insint(IN_PRES),
                          insint(IN_PRS), insint(IN_PRESENTATION_TYPE), "", insint(IN_DEFAULT),
                          insint(IN_GRAPHICS_TYPE_EXTS), insint(IN_GRAPHICS_TYPE_NAMES), 0);
}

USHORT add_spreadsheet_entries() {
    if (app_tag_present("KRYX"))
        return 0;
    int j = settings_find_env(insint(IN_ENV_STARTUP));
    if (j < 0)
        return 1;
    char* value = copy_string(insint(IN_WORKSHEET));
    if (value == nullptr)
        return settings_no_memory();
    release(&cb.Table.Envs[j].Value);
    cb.Table.Envs[j].Value = value;

    if (!app_count_up(ITEM_PRODUCTS))
        return 1;
    static const USHORT values[] = {6, 8, 2, 3, 4, 5, 7, 9, 1, 10};
    if (app_insert_product(insint(IN_SHEET_APP_TITLE), "KRYX", insint(IN_SHEET_VERSION_FILE), 10,
                           values, 10) != 0)
        return 1;
    BYTE* c7 = app_counter(ITEM_COUNTER7);
    if (c7 == nullptr)
        return 1;
    settings_put16(c7, 11);

    USHORT ret =
        app_add_listed("KRYX", 1, insint(IN_WORKSHEET), insint(IN_KV2WAF), insint(IN_SHEET),
                       insint(IN_QB2), insint(IN_SHEET_SAVE_TYPE), insint(IN_AUTOKRYX), "",
                       insint(IN_SHEET_OPEN_EXTS), insint(IN_SHEET_OPEN_TYPES), 1);
    if (ret == 0)
        ret = app_add_listed("NOTE", 0, insint(IN_NOTE), insint(IN_KV2NOTE), insint(IN_NOTE_LOWER),
                             insint(IN_NOT), "", "", "", nullptr, nullptr, 0);
    if (ret == 0)
        ret = app_add_listed("FPIC", 0, insint(IN_FILE2PICTURE), "", "", insint(IN_CGM),
                             insint(IN_CGM_TYPE), "", "", nullptr, nullptr, 0);
    if (ret == 0)
        ret = app_add_listed("SLVR", 0, insint(IN_SOLVER), insint(IN_KV2SOLV), insint(IN_SOLVER),
                             insint(IN_SLV), "", "", "", nullptr, nullptr, 0);
    if (ret == 0)
        ret = app_add_listed("BSLV", 0, insint(IN_BACKSOLVER), insint(IN_KV2SOLV),
                             insint(IN_BSOLVE), insint(IN_GRA), "", "", "", nullptr, nullptr, 0);
    return ret;
}
