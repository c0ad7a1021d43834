/*
 * DosGetCtryInfo and the table of national formats behind it. Texts are
 * code page 850 bytes (the pound sign 0x9C, the florin 0x9F, the yen 0xBE).
 * Date format: 0 month-day-year, 1 day-month-year, 2 year-month-day.
 * Currency format: bit 0 the symbol follows the amount, bit 1 a blank
 * between them, bit 2 the symbol takes the decimal separator's place.
 * Time format: bit 0 the 24-hour clock.
 */
#include "nls/country.h"
#include "nls/codepage.h"
#include "proc/proc_call.h"

#include <cstring>

namespace {

struct CountryFormat {
    USHORT country;
    USHORT date_fmt;
    const char* currency;
    const char* thousands;
    const char* decimal;
    const char* date_sep;
    const char* time_sep;
    UCHAR currency_fmt;
    UCHAR decimals;
    UCHAR time_fmt;
    const char* data_sep;
};

const CountryFormat countries[] = {
    {1, 0, "$", ",", ".", "-", ":", 0, 2, 0, ","},      /* United States */
    {2, 2, "$", " ", ",", "-", ":", 3, 2, 1, ";"},      /* Canada (French) */
    {3, 1, "$", ",", ".", "/", ":", 0, 2, 0, ","},      /* Latin America */
    {31, 1, "\x9F", ".", ",", "-", ":", 2, 2, 1, ";"},  /* Netherlands */
    {32, 1, "F", ".", ",", "/", ":", 3, 2, 1, ";"},     /* Belgium */
    {33, 1, "F", " ", ",", "/", ":", 3, 2, 1, ";"},     /* France */
    {34, 1, "Pts", ".", ",", "/", ":", 3, 0, 1, ";"},   /* Spain */
    {39, 1, "L.", ".", ",", "/", ".", 2, 0, 1, ";"},    /* Italy */
    {41, 1, "Fr.", "'", ".", ".", ".", 2, 2, 1, ";"},   /* Switzerland */
    {44, 1, "\x9C", ",", ".", "/", ":", 0, 2, 1, ","},  /* United Kingdom */
    {45, 1, "kr", ".", ",", "-", ".", 2, 2, 1, ";"},    /* Denmark */
    {46, 2, "Kr", " ", ",", "-", ".", 3, 2, 1, ";"},    /* Sweden */
    {47, 1, "Kr", ".", ",", ".", ".", 2, 2, 1, ";"},    /* Norway */
    {49, 1, "DM", ".", ",", ".", ".", 3, 2, 1, ";"},    /* Germany */
    {61, 1, "$", ",", ".", "/", ":", 0, 2, 1, ","},     /* Australia */
    {81, 2, "\xBE", ",", ".", "-", ":", 0, 0, 1, ","},  /* Japan */
    {82, 2, "W", ",", ".", ".", ":", 0, 0, 1, ","},     /* Korea */
    {86, 2, "\xBE", ",", ".", ".", ":", 0, 2, 1, ","},  /* China */
    {88, 2, "NT$", ",", ".", "/", ":", 0, 2, 1, ","},   /* Taiwan */
    {351, 1, "Esc.", ".", ",", "-", ":", 3, 2, 1, ";"}, /* Portugal */
    {358, 1, "mk", " ", ",", ".", ".", 3, 2, 1, ";"},   /* Finland */
    {972, 1, "NIS", ",", ".", "/", ":", 2, 2, 1, ","},  /* Israel */
};

/* Copies a short text into a fixed field, NUL-terminated. */
void country_put(char* field, size_t cb, const char* text) {
    std::memset(field, 0, cb);
    std::strncpy(field, text, cb - 1);
}

} // namespace

/* Fills info for a country (code page left to the caller); false for an unknown country. */
bool country_info(USHORT country, COUNTRYINFO* info) {
    for (const CountryFormat& c : countries) {
        if (c.country != country)
            continue;
        std::memset(info, 0, sizeof *info);
        info->country = c.country;
        info->fsDateFmt = c.date_fmt;
        country_put(info->szCurrency, sizeof info->szCurrency, c.currency);
        country_put(info->szThousandsSeparator, sizeof info->szThousandsSeparator, c.thousands);
        country_put(info->szDecimal, sizeof info->szDecimal, c.decimal);
        country_put(info->szDateSeparator, sizeof info->szDateSeparator, c.date_sep);
        country_put(info->szTimeSeparator, sizeof info->szTimeSeparator, c.time_sep);
        info->fsCurrencyFmt = c.currency_fmt;
        info->cDecimalPlace = c.decimals;
        info->fsTimeFmt = c.time_fmt;
        country_put(info->szDataSeparator, sizeof info->szDataSeparator, c.data_sep);
        return true;
    }
    return false;
}

/* The national formats of a country (0 = the machine's) for a code page (0 = current). */
USHORT DosGetCtryInfo(USHORT cbBuf, PCOUNTRYCODE pctryc, PCOUNTRYINFO pctryi, PUSHORT pcbCtryInfo) {
    std::string args = proc::format("%u %u %u", cbBuf, pctryc ? pctryc->country : 0,
                                    pctryc ? pctryc->codepage : 0);
    USHORT rc;
    if (proc::fault("DosGetCtryInfo", nullptr, &rc))
        return proc::done("DosGetCtryInfo", args, rc);
    if (pctryc == nullptr || pctryi == nullptr || pcbCtryInfo == nullptr)
        return proc::done("DosGetCtryInfo", args, ERROR_INVALID_PARAMETER);
    const os2::MachineConfig& m = os2::machine();
    COUNTRYINFO info;
    USHORT country = pctryc->country;
    if (country == 0) {
        /* The machine's own country is always answered, in the formats of
         * the United States when the table has no entry for it. */
        country = static_cast<USHORT>(m.country);
        if (!country_info(country, &info))
            country_info(1, &info);
        info.country = country;
    } else if (!country_info(country, &info)) {
        return proc::done("DosGetCtryInfo", args, ERROR_NLS_NO_COUNTRY_FILE);
    }
    info.codepage =
        pctryc->codepage != 0 ? pctryc->codepage : static_cast<USHORT>(os2_current_codepage());
    if (info.codepage == 932 && std::strcmp(info.szCurrency, "\xBE") == 0)
        country_put(info.szCurrency, sizeof info.szCurrency, "\\"); /* the yen sign of 932 */
    size_t n = cbBuf < sizeof info ? cbBuf : sizeof info;
    std::memcpy(pctryi, &info, n);
    *pcbCtryInfo = static_cast<USHORT>(n);
    if (n < sizeof info)
        return proc::done("DosGetCtryInfo", args, ERROR_NLS_TABLE_TRUNCATED);
    return proc::done("DosGetCtryInfo", args + proc::format(" -> %u", info.country), NO_ERROR);
}
