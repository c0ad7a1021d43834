/*
 * libFuzzer target for the settings-file reader: each input becomes
 * KRYX.SET on drive C: of a scratch machine and is read into cb.Table;
 * when its environment lists fit the packed limit it is written back in
 * its place and read again, which must give the same items in the same
 * order with the same data (the environment lists and item 18 aside,
 * which the writer takes from the table).
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fuzz_machine.h"
#include "insutil.h"
#include "memory.h"
#include "state.h"

namespace {

std::string fuzz_drive; /* host folder of drive C: */

/* Writes bytes to a host file of drive C:. */
void fuzz_put(const char* name, const uint8_t* data, size_t size) {
    std::string path = fuzz_drive + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        abort();
    if (size > 0 && fwrite(data, 1, size, f) != size)
        abort();
    fclose(f);
}

/* Releases the table as the end of a run does. */
void fuzz_release() {
    if (cb.Table.Envs != nullptr) {
        for (USHORT j = 0; j < cb.Table.EnvCount; j++) {
            release(&cb.Table.Envs[j].Name);
            release(&cb.Table.Envs[j].Value);
        }
        release(&cb.Table.Envs);
    }
    cb.Table.EnvCount = 0;
    if (cb.Table.Items != nullptr) {
        for (USHORT i = 0; i < cb.Table.Count; i++)
            release(&cb.Table.Items[i].Data);
        release(&cb.Table.Items);
    }
    cb.Table.Count = 0;
}

/* True when the packed lists of the table stay within the limit. */
bool fuzz_packable() {
    size_t names = 0, values = 0;
    for (USHORT j = 0; j < cb.Table.EnvCount; j++) {
        names += strlen(cb.Table.Envs[j].Name) + 1;
        values += strlen(cb.Table.Envs[j].Value) + 1;
    }
    return names <= PACKED_MAX && values <= PACKED_MAX;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string dir = make_temp_dir("settings-fuzz");
    fuzz_machine(dir, 104857600);
    fuzz_drive = dir + "/drives/C";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    /* Past 4096 items the table has no room: a memory box, not a parse. */
    if (size > 16000)
        return 0;
    fuzz_put("KRYX.SET", data, size);
    if (read_settings() == 0 && fuzz_packable()) {
        std::vector<SettingsItem> first(cb.Table.Items, cb.Table.Items + cb.Table.Count);
        std::vector<std::string> bytes;
        for (const SettingsItem& item : first)
            bytes.emplace_back((const char*)item.Data, item.Data != nullptr ? item.Length : 0);
        pack_environment(cb.Table.NameBuf, &cb.Table.NameLen, cb.Table.ValueBuf, &cb.Table.ValueLen,
                         cb.Table.EnvCount, cb.Table.Envs);
        bool parsed = cb.Table.EnvParsed != 0;
        write_settings("C:\\KRYX.SET");
        fuzz_release();

        /* The file written is whole and holds the same items in the same order. */
        if (read_settings() != 0 || cb.Table.Count != first.size())
            abort();
        for (size_t i = 0; i < first.size(); i++) {
            const SettingsItem& item = cb.Table.Items[i];
            if (item.Type != first[i].Type)
                abort();
            bool env = parsed && (item.Type == ITEM_ENV_NAMES || item.Type == ITEM_ENV_VALUES);
            if (env || item.Type == ITEM_ITEM18)
                continue;
            if (std::string((const char*)item.Data, item.Data != nullptr ? item.Length : 0) !=
                bytes[i])
                abort();
        }
    }
    fuzz_release();
    return 0;
}
