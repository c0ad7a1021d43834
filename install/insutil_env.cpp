/*
 * The environment entries of the settings file: parsing the names list
 * (item 21) and the values list (item 22) into a table {count, entries},
 * packing a table back into the two lists, and looking entries up by name
 * without regard to case.
 *
 * Lists are walked within their stated length only: a list need not end
 * with its empty string, and a name or value of any length is kept whole
 * (a value gets a block of at least ENV_VALUE_BLOCK bytes, as the screens
 * that later replace values expect).
 */
#include <cstring>

#include "insutil.h"
#include "memory.h"
#include "report.h"

namespace {

/* Length of the string at p, stopping at a NUL or after n bytes. */
size_t env_string_length(const BYTE* p, size_t n) {
    const void* z = memchr(p, 0, n);
    return z != nullptr ? (size_t)((const BYTE*)z - p) : n;
}

/* Number of strings before the first empty one (or the end of the data). */
USHORT env_count_strings(const BYTE* list, size_t len) {
    size_t pos = 0;
    unsigned n = 0;
    while (pos < len && list[pos] != 0 && n < 0xFFFF) {
        pos += env_string_length(list + pos, len - pos) + 1;
        n++;
    }
    return (USHORT)n;
}

/* A block of at least `min_size` bytes holding the len bytes at p and a NUL. */
char* env_copy(const BYTE* p, size_t len, size_t min_size) {
    size_t size = len + 1 > min_size ? len + 1 : min_size;
    USHORT rc;
    char* s = static_cast<char*>(allocate(&rc, (unsigned)size));
    if (s != nullptr)
        memcpy(s, p, len);
    return s;
}

/* Makes sure *envs has room for n entries (a new zeroed array when it has not). */
bool env_make_room(EnvEntry** envs, USHORT n) {
    if (*envs != nullptr && n <= ENV_MAX)
        return true;
    USHORT rc;
    unsigned room = n > ENV_MAX ? n : (unsigned)ENV_MAX;
    auto* fresh = static_cast<EnvEntry*>(allocate(&rc, room * (unsigned)sizeof(EnvEntry)));
    if (fresh == nullptr)
        return false;
    release(envs);
    *envs = fresh;
    return true;
}

/* Appends `s` and its NUL to a packed list, keeping `used` within PACKED_MAX. */
void env_append(char* list, unsigned* used, const char* s, const char* condition, int line) {
    if (s == nullptr)
        s = "";
    size_t len = strlen(s);
    size_t next = (size_t)*used + len + 1;
    if (next > PACKED_MAX)
        assert_exit(condition, "insutil", line, (unsigned)next);
    memcpy(list + *used, s, len + 1);
    *used = (unsigned)next;
}

} // namespace

bool settings_name_equal(const char* a, const char* b) {
    for (;; a++, b++) {
        unsigned char x = (unsigned char)*a, y = (unsigned char)*b;
        if (x >= 'A' && x <= 'Z')
            x = (unsigned char)(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = (unsigned char)(y + 32);
        if (x != y)
            return false;
        if (x == 0)
            return true;
    }
}

int settings_find_env(const char* name) {
    if (cb.Table.Envs == nullptr)
        return -1;
    for (USHORT j = 0; j < cb.Table.EnvCount; j++)
        if (cb.Table.Envs[j].Name != nullptr && settings_name_equal(cb.Table.Envs[j].Name, name))
            return j;
    return -1;
}

USHORT parse_environment(const BYTE* names, USHORT nlen, const BYTE* values, USHORT vlen,
                         USHORT* count, EnvEntry** envs) {
    if (nlen == 0)
        return 1;
    settings_clear_env(count, *envs);
    USHORT n = env_count_strings(names, nlen);
    if (!env_make_room(envs, n))
        return 1;

    size_t pos = 0;
    for (USHORT i = 0; i < n; i++) {
        size_t len = env_string_length(names + pos, nlen - pos);
        (*envs)[i].Name = env_copy(names + pos, len, len + 1);
        (*envs)[i].Value = nullptr;
        *count = (USHORT)(i + 1);
        if ((*envs)[i].Name == nullptr)
            return 1;
        pos += len + 1;
    }

    if (vlen == 0)
        return 1;
    USHORT nv = env_count_strings(values, vlen);
    pos = 0;
    for (USHORT i = 0; i < n; i++) {
        /* Entries without a value of their own get an empty one. */
        size_t len = i < nv ? env_string_length(values + pos, vlen - pos) : 0;
        const BYTE* src = i < nv ? values + pos : (const BYTE*)"";
        (*envs)[i].Value = env_copy(src, len, ENV_VALUE_BLOCK);
        if ((*envs)[i].Value == nullptr)
            return 1;
        pos += len + 1;
    }
    return 0;
}

USHORT pack_environment(char* names, USHORT* nlen, char* values, USHORT* vlen, USHORT count,
                        const EnvEntry* envs) {
    unsigned ecnt = 0, vcnt = 0;
    for (USHORT j = 0; j < count; j++) {
        env_append(names, &ecnt, envs[j].Name, "ecnt <= 512", __LINE__);
        env_append(values, &vcnt, envs[j].Value, "vcnt <= 512", __LINE__);
    }
    names[ecnt] = 0;
    values[vcnt] = 0;
    *nlen = (USHORT)(ecnt + 1);
    *vlen = (USHORT)(vcnt + 1);
    return 0;
}

/* Adds {name, value} in a new array one entry longer; lists the file lacked are added as items. */
bool settings_add_env(const char* name, const char* value) {
    if (!cb.Table.EnvParsed) {
        SettingsNewItem lists[2];
        int n = 0;
        if (settings_find_item(ITEM_ENV_NAMES) < 0)
            lists[n++] = SettingsNewItem{ITEM_ENV_NAMES, 0, nullptr};
        if (settings_find_item(ITEM_ENV_VALUES) < 0)
            lists[n++] = SettingsNewItem{ITEM_ENV_VALUES, 0, nullptr};
        if (settings_insert_items(cb.Table.Count, lists, n) != 0)
            return false;
        cb.Table.EnvParsed = 1;
    }
    USHORT rc;
    unsigned n = cb.Table.EnvCount + 1u;
    auto* fresh = static_cast<EnvEntry*>(allocate(&rc, n * (unsigned)sizeof(EnvEntry)));
    if (fresh == nullptr) {
        settings_no_memory();
        return false;
    }
    fresh[n - 1].Name = copy_string(name);
    fresh[n - 1].Value = copy_string(value);
    if (fresh[n - 1].Name == nullptr || fresh[n - 1].Value == nullptr) {
        release(&fresh[n - 1].Name);
        release(&fresh[n - 1].Value);
        release(&fresh);
        settings_no_memory();
        return false;
    }
    for (USHORT j = 0; j < cb.Table.EnvCount; j++)
        fresh[j] = cb.Table.Envs[j];
    release(&cb.Table.Envs);
    cb.Table.Envs = fresh;
    cb.Table.EnvCount = (USHORT)n;
    return true;
}
