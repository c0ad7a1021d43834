/*
 * Releasing the settings tables (settings_tables.h). The reader, the
 * environment parser and every way out of the installer release through
 * these. A block the system refuses to free is left as it is: nothing is
 * shown, since this runs on the way out too.
 */
#include "settings_tables.h"

#include "memory.h"

void settings_release_items() {
    if (cb.Table.Items != nullptr) {
        for (USHORT i = 0; i < cb.Table.Count; i++)
            release_quiet(&cb.Table.Items[i].Data);
        release_quiet(&cb.Table.Items);
    }
    cb.Table.Count = 0;
}

void settings_clear_env(USHORT* count, EnvEntry* envs) {
    if (envs != nullptr) {
        for (USHORT j = 0; j < *count; j++) {
            release_quiet(&envs[j].Name);
            release_quiet(&envs[j].Value);
        }
    }
    *count = 0;
}

namespace {

/* The entries' strings, then the array; the count, not ENV_MAX, says how many entries. */
void settings_release_env(EnvEntry** envs, USHORT* count) {
    if (*envs == nullptr)
        return;
    settings_clear_env(count, *envs);
    release_quiet(envs);
}

} // namespace

void release_settings_tables() {
    settings_release_env(&cb.Table.Envs, &cb.Table.EnvCount);
    settings_release_env(&cb.PrevEnvs, &cb.PrevEnvCount);
    settings_release_items();
}
