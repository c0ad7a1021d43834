/*
 * The product settings file: a plain sequence of typed items (16-bit type,
 * 16-bit length, that many bytes of data; low byte first, no header, no
 * trailer), read into cb.Table, changed there by the screens and the
 * application entries, and written back from a complete new copy beside
 * the old file that then takes the old one's place.
 *
 * The environment entries live in two items: type 21 holds the names and
 * type 22 the values, each a list of NUL-terminated strings ended by an
 * empty string. In memory they are the table {count, entries}.
 */
#pragma once

#include <cstddef>

#include "os2.h"
#include "settings_tables.h"
#include "state.h"

/* Item types the reader, the writer and the application entries know. */
enum : USHORT {
    ITEM_PRODUCT = 3,        /* first item of a product record, no data */
    ITEM_PRODUCTS = 4,       /* 16-bit counter of products */
    ITEM_PRODUCT_NAME = 5,   /* string */
    ITEM_PRODUCT_TAG = 6,    /* 4 characters */
    ITEM_COUNTER7 = 7,       /* 16-bit counter */
    ITEM_APP = 8,            /* first item of an application entry, no data */
    ITEM_APP_TAG = 9,        /* 4 characters */
    ITEM_EXT_LIST = 10,      /* NUL-terminated strings */
    ITEM_MAIN_FLAG = 12,     /* 16-bit: 1 for a product's main application */
    ITEM_APP_NAME = 13,      /* string */
    ITEM_MODULE = 14,        /* string */
    ITEM_SHORT_NAME = 15,    /* string */
    ITEM_DEFAULT_EXT = 17,   /* string */
    ITEM_ITEM18 = 18,        /* 4 bytes kept in cb.Table.Item18 */
    ITEM_MSGFILE_COUNT = 19, /* 16-bit: number of type-20 items right after it */
    ITEM_MSGFILE = 20,       /* 65 bytes: 10, message file (32), module (32) */
    ITEM_ENV_NAMES = 21,     /* environment names */
    ITEM_ENV_VALUES = 22,    /* environment values */
    ITEM_TYPE_DESC = 24,     /* string */
    ITEM_DESC_LIST = 25,     /* NUL-terminated strings */
    ITEM_KEYWORD = 30,       /* string */
    ITEM_COUNTRY31 = 31,     /* written back only while cb.Table.WriteAll is 1 */
    ITEM_COUNTRY32 = 32,
    ITEM_STYLE = 33,          /* string */
    ITEM_PRODUCT_FILE = 34,   /* string */
    ITEM_PRODUCT_KIND = 35,   /* 16-bit */
    ITEM_PRODUCT_VALUES = 36, /* 16-bit values */
    ITEM_APP_FLAGS = 39,      /* two 16-bit values and 8 zero bytes */
};

/* Sizes of the file format */
enum {
    ITEM_HEAD_SIZE = 4,
    ITEM18_SIZE = 4,
    MSGFILE_SIZE = 65,
    MSGFILE_NAME_SIZE = 32,
    APP_FLAGS_SIZE = 12,
    APP_ITEM_COUNT = 13,   /* items of one application entry */
    ENV_VALUE_BLOCK = 100, /* a value read from the file gets at least this block */
};

/*
 * Reads KRYX.SET from the current directory into cb.Table (items, item 18,
 * the environment of items 21 and 22) and saves its status for the writer;
 * sets cb.Table.WriteAll to 1. Returns 0, or 1 when memory ran out (shown),
 * a list of items 21 or 22 is empty, or the file ends inside an item.
 */
USHORT read_settings();

/*
 * Builds the environment table {*count, *envs} from a names list of nlen
 * bytes and a values list of vlen bytes (NUL-terminated strings; the first
 * empty string or the end of the data ends a list). Releases what the
 * table held; replaces *envs by a larger array when it has more than
 * ENV_MAX names. Returns 0, or 1 when a list has length 0 or memory ran out.
 */
USHORT parse_environment(const BYTE* names, USHORT nlen, const BYTE* values, USHORT vlen,
                         USHORT* count, EnvEntry** envs);

/*
 * Packs the table's names and values into the two lists of the file
 * format (buffers of PACKED_MAX + 1 bytes), each ended by an empty string.
 * Lists longer than PACKED_MAX bytes of strings take the assertion exit.
 * Returns 0.
 */
USHORT pack_environment(char* names, USHORT* nlen, char* values, USHORT* vlen, USHORT count,
                        const EnvEntry* envs);

/*
 * Writes cb.Table as the file `file_name`: a complete new copy with the
 * saved date and time is made beside it and then takes its place, so an
 * end at any moment leaves the old file or the new one. Returns 0.
 */
USHORT write_settings(const char* file_name);

/*
 * Puts right what a write of the settings file `name` that ended early
 * left beside it. The new copy takes the name only when its completion
 * mark proves it whole and the write had begun its renames (a file
 * another program has put under the name since is kept as NAME.000 ...
 * NAME.998); a copy without that proof is deleted, never put in place.
 * The old file moved aside comes back when the name is free. Copies and
 * marks no longer needed are deleted. The reader and the writer call it
 * first; it changes nothing when no write was cut short. Returns 0, or
 * the code of the call that kept the new copy from its name.
 */
USHORT settings_recover(const char* name);

/*
 * The file to read for the settings file `name` (into out, size bytes)
 * without changing anything: the file settings_recover would leave under
 * the name (the proven new copy, the old file moved aside, or the file
 * itself). Renames and deletes nothing.
 */
void settings_whole_file(const char* name, char* out, size_t size);

/*
 * Writes the completion mark for the new copy of `name` that lies beside
 * it ("$$N"), as the writer does once the copy is closed. Returns 0, or
 * ERROR_FILE_NOT_FOUND when there is no copy.
 */
USHORT settings_mark_complete(const char* name);

/*
 * Adds the application entries the install type needs, packs the
 * environment and writes the settings file of the program directory with
 * the wait marker shown. Returns 0.
 */
USHORT update_settings();

/* Adds the graphics product to the table. 0 done or present, 1 failed. */
USHORT add_graphics_entries();

/* Adds the spreadsheet to the table. 0 done or present, 1 failed. */
USHORT add_spreadsheet_entries();

/*
 * Appends one application entry (13 items) to the item list. Returns 0,
 * or 1 after a failed allocation (shown).
 */
USHORT add_application(const char* tag, USHORT main_flag, const char* name, const char* module,
                       const char* short_name, const char* extension, const char* description,
                       const char* keyword, const char* style, USHORT ext_len, const char* ext_list,
                       USHORT desc_len, const char* desc_list, USHORT flag39);

/*
 * Copies text into buffer (size bytes) turning every "\000" into one NUL
 * and ends the result with a NUL. Returns the bytes used including that
 * final NUL; a text too long for the buffer is cut to fit.
 */
USHORT expand_list(const char* text, char* buffer, size_t size);

/*
 * Helpers shared by the reader, the writer and the application entries.
 */

/* A 16-bit value of the file, low byte first. */
inline USHORT settings_get16(const BYTE* p) {
    return (USHORT)(p[0] | (p[1] << 8));
}

/* Stores a 16-bit value low byte first. */
inline void settings_put16(BYTE* p, USHORT v) {
    p[0] = (BYTE)(v & 0xFF);
    p[1] = (BYTE)(v >> 8);
}

/* ASCII letters compared without regard to case. */
bool settings_name_equal(const char* a, const char* b);

/* Index of the environment entry named `name` (case ignored), or -1. */
int settings_find_env(const char* name);

/*
 * Adds the environment entry {name, value} in a new array one entry
 * longer; a file that had no environment lists gets its items 21 and 22
 * at the end, so the entry is written. False after a failed allocation
 * (shown with INSERROR 13).
 */
bool settings_add_env(const char* name, const char* value);

/* Index of the first item of `type` from `start`, or -1. */
int settings_find_item(USHORT type, int start = 0);

/*
 * Inserts `n` items at index `at` of cb.Table.Items (a new array; later
 * items move back), each with a copy of its data. Returns 0, or 1 after a
 * failed allocation (shown with INSERROR 13).
 */
struct SettingsNewItem {
    USHORT Type;
    USHORT Length;
    const void* Data;
};
USHORT settings_insert_items(int at, const SettingsNewItem* items, int n);

/* Shows INSERROR 13 (not enough memory) and returns 1. */
USHORT settings_no_memory();
