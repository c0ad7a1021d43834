/*
 * The country table of the COUNTRY catalogue, the system's country in it
 * and the display adapter's name, for the country-dependent statements of
 * CONFIG.SYS (configsys.h).
 */
#include <cstdio>
#include <cstring>

#include "catalogue_names.h"
#include "configsys.h"
#include "memory.h"
#include "screen/boxes.h"
#include "screen/catalogue.h"

namespace {

/* Country 1: what the statements use when the system's country is not known. */
char fallback_layout[] = "US";
const CountryEntry FALLBACK_COUNTRY = {1, 437, fallback_layout};

const char COUNTRY_FILE[] = "COUNTRY.MSG";

/* Text n of the COUNTRY catalogue up to its first CR, into text. */
USHORT country_text(USHORT n, char* text, USHORT size) {
    USHORT len = 0;
    memset(text, 0, size);
    USHORT rc = DosGetMessage(nullptr, 0, text, (USHORT)(size - 1), n, COUNTRY_FILE, &len);
    if (rc != NO_ERROR)
        return rc;
    text[len < size ? len : size - 1] = '\0';
    char* cr = strchr(text, '\r');
    if (cr != nullptr)
        *cr = '\0';
    return NO_ERROR;
}

unsigned country_number(const char* text) {
    unsigned v = 0;
    for (; *text >= '0' && *text <= '9' && v < 65535; text++)
        v = v * 10 + (unsigned)(*text - '0');
    return v > 65535 ? 65535 : v;
}

/* Releases the table. */
void free_country_table() {
    if (cb.CountryTable != nullptr)
        for (USHORT i = 0; i < cb.CountryCount; i++)
            release(&cb.CountryTable[i].KeyboardLayout);
    release(&cb.CountryTable);
    cb.CountryCount = 0;
}

/* Fills cb.CountryTable from the catalogue; returns 0 or the code of the failing call. */
USHORT load_country_table() {
    char text[64];
    USHORT rc = country_text(CT_COUNT, text, sizeof text);
    if (rc != NO_ERROR)
        return rc;
    unsigned count = country_number(text) / 3;
    if (count == 0)
        return ERROR_MR_MID_NOT_FOUND;
    cb.CountryTable =
        static_cast<CountryEntry*>(allocate(&rc, (unsigned)(count * sizeof(CountryEntry))));
    if (cb.CountryTable == nullptr)
        return rc != NO_ERROR ? rc : (USHORT)ERROR_NOT_ENOUGH_MEMORY;
    for (unsigned i = 0; i < count; i++) {
        CountryEntry& e = cb.CountryTable[i];
        cb.CountryCount = (USHORT)(i + 1);
        if ((rc = country_text((USHORT)(CT_FIRST + 3 * i), text, sizeof text)) != NO_ERROR)
            return rc;
        e.Country = (USHORT)country_number(text);
        if ((rc = country_text((USHORT)(CT_FIRST + 3 * i + 1), text, sizeof text)) != NO_ERROR)
            return rc;
        e.CodePage = (USHORT)country_number(text);
        if ((rc = country_text((USHORT)(CT_FIRST + 3 * i + 2), text, sizeof text)) != NO_ERROR)
            return rc;
        text[2] = '\0'; /* a layout is two letters */
        e.KeyboardLayout = copy_string(text);
        if (e.KeyboardLayout == nullptr)
            return ERROR_NOT_ENOUGH_MEMORY;
    }
    return NO_ERROR;
}

/* The adapter name for VioGetConfig's adapter type. */
USHORT adapter_text(USHORT adapter) {
    switch (adapter) {
    case DISPLAY_CGA:
        return IN_CGA;
    case DISPLAY_VGA:
        return IN_VGA;
    case DISPLAY_8514A:
        return IN_BGA;
    default:
        return IN_EGA;
    }
}

} // namespace

const CountryEntry* current_country() {
    if (cb.CountryTable == nullptr || cb.CountryIndex >= cb.CountryCount)
        return &FALLBACK_COUNTRY;
    return &cb.CountryTable[cb.CountryIndex];
}

void read_country_and_adapter() {
    free_country_table();
    cb.CountryIndex = 0;
    USHORT rc = load_country_table();
    if (rc != NO_ERROR) {
        /* Country 1 stands in; the statements need a code page and a layout. */
        free_country_table();
        error_box(rc);
    }

    COUNTRYCODE code = {0, 0};
    COUNTRYINFO info;
    USHORT got = 0;
    memset(&info, 0, sizeof info);
    if (cb.CountryTable != nullptr && DosGetCtryInfo(sizeof info, &code, &info, &got) == NO_ERROR) {
        for (USHORT i = 0; i < cb.CountryCount; i++)
            if (cb.CountryTable[i].Country == info.country) {
                cb.CountryIndex = i;
                break;
            }
    }

    VIOCONFIGINFO config;
    memset(&config, 0, sizeof config);
    config.cb = 32;
    USHORT adapter = VioGetConfig(0, &config, 0) == NO_ERROR ? config.adapter : 0xFFFF;
    snprintf(cb.AdapterName, sizeof cb.AdapterName, "%s", insint(adapter_text(adapter)));
}
