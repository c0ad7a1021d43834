/*
 * The item list of the settings table: finding items by type and putting
 * new ones in. cb.Table.Items is one allocated array of cb.Table.Count
 * items, each owning a data block of exactly its length (none for length
 * 0); an insertion builds the whole new array first, so a failed
 * allocation leaves the table as it was.
 */
#include <cstring>

#include "insutil.h"
#include "memory.h"

int settings_find_item(USHORT type, int start) {
    for (int i = start < 0 ? 0 : start; i < cb.Table.Count; i++)
        if (cb.Table.Items[i].Type == type)
            return i;
    return -1;
}

USHORT settings_insert_items(int at, const SettingsNewItem* items, int n) {
    unsigned total = cb.Table.Count + (unsigned)n;
    if (n <= 0)
        return 0;
    if (total > 0xFFFF || total * sizeof(SettingsItem) > 65536)
        return settings_no_memory();
    if (at < 0 || at > cb.Table.Count)
        at = cb.Table.Count;

    USHORT rc;
    auto* fresh = static_cast<SettingsItem*>(allocate(&rc, total * (unsigned)sizeof(SettingsItem)));
    if (fresh == nullptr)
        return settings_no_memory();
    for (int k = 0; k < n; k++) {
        SettingsItem& item = fresh[at + k];
        item.Type = items[k].Type;
        item.Length = items[k].Length;
        item.Data = nullptr;
        if (item.Length == 0)
            continue;
        item.Data = static_cast<BYTE*>(allocate(&rc, item.Length));
        if (item.Data == nullptr) {
            for (int j = 0; j < k; j++)
                release(&fresh[at + j].Data);
            release(&fresh);
            return settings_no_memory();
        }
        if (items[k].Data != nullptr)
            memcpy(item.Data, items[k].Data, item.Length);
    }
    for (int i = 0; i < at; i++)
        fresh[i] = cb.Table.Items[i];
    for (int i = at; i < cb.Table.Count; i++)
        fresh[i + n] = cb.Table.Items[i];
    release(&cb.Table.Items);
    cb.Table.Items = fresh;
    cb.Table.Count = (USHORT)total;
    return 0;
}
