/*
 * Country driver files (.BDL): a header word, then records of a 16-bit
 * tag, a 16-bit data length and the data. The record tagged 0x0210 holds
 * the driver's country code and its description; the other records (name
 * of the driver family, collating sequence, case map, currency, date and
 * number formats) stand before and after it, so a reader has to skip
 * records by their length to find it. CTRYDRVR.BDL is the US driver.
 */
#include "distgen.h"

#include <cstring>
#include <strings.h>

namespace {

struct Country {
    const char* file;
    uint16_t code;
    const char* description;
    const char* currency;
    uint8_t date_order; /* 0 MDY, 1 DMY, 2 YMD */
    char thousands, decimal, date_sep;
};

const Country countries[] = {
    {"USA.BDL", 1, "United States (English)", "$", 0, ',', '.', '/'},
    {"UK.BDL", 44, "United Kingdom (English)", "\x9c", 1, ',', '.', '/'},
    {"GERMANY.BDL", 49, "Germany (German)", "DM", 1, '.', ',', '.'},
    {"DENMARK.BDL", 45, "Denmark (Danish)", "kr", 1, '.', ',', '-'},
    {"NORWAY.BDL", 47, "Norway (Norwegian)", "Kr", 1, '.', ',', '.'},
    {"PORTUGAL.BDL", 351, "Portugal (Portuguese)", "Esc.", 1, '.', ',', '-'},
    {"BRAZIL.BDL", 55, "Brazil (Portuguese)", "Cr$", 1, '.', ',', '/'},
    {"FRANCE.BDL", 33, "France (French)", "F", 1, ' ', ',', '/'},
    {"SWEDEN.BDL", 46, "Sweden (Swedish)", "Kr", 2, ' ', ',', '-'},
    {"NETHERL.BDL", 31, "Netherlands (Dutch)", "f", 1, '.', ',', '-'},
    {"SWITZ.BDL", 41, "Switzerland (German)", "Fr.", 1, '\'', '.', '.'},
};

void record(std::vector<uint8_t>& f, uint16_t tag, const std::vector<uint8_t>& data) {
    distgen_u16(f, tag);
    distgen_u16(f, (uint32_t)data.size());
    f.insert(f.end(), data.begin(), data.end());
}

std::vector<uint8_t> driver(const Country& c) {
    std::vector<uint8_t> f;
    distgen_u16(f, 0x4442); /* header word */
    std::vector<uint8_t> family;
    distgen_str(family, "Vorla country driver 2.0");
    record(f, 0x0100, family);
    /* Collating sequence and case map: one byte per character. */
    std::vector<uint8_t> collate(256), upper(256);
    for (int i = 0; i < 256; i++) {
        collate[i] = (uint8_t)((i >= 'a' && i <= 'z') ? i - 32 : i);
        upper[i] = collate[i];
    }
    DistRandom rnd(c.file);
    for (int i = 128; i < 256; i++)
        collate[i] = (uint8_t)('A' + rnd.below(26));
    record(f, 0x0300, collate);
    std::vector<uint8_t> id;
    distgen_u16(id, c.code);
    distgen_str(id, c.description);
    record(f, 0x0210, id);
    record(f, 0x0310, upper);
    std::vector<uint8_t> money;
    distgen_str(money, c.currency);
    money.resize(8, 0);
    money.push_back((uint8_t)c.thousands);
    money.push_back((uint8_t)c.decimal);
    money.push_back(2);
    record(f, 0x0220, money);
    std::vector<uint8_t> dates = {c.date_order, (uint8_t)c.date_sep, ':', 0, 1};
    record(f, 0x0230, dates);
    /* Month and day names, long and short. */
    std::vector<uint8_t> names;
    distgen_text(rnd, names, 1400);
    record(f, 0x0240, names);
    return f;
}

} // namespace

/* Every driver file name, CTRYDRVR.BDL first. */
const std::vector<std::string>& distgen_country_names() {
    static std::vector<std::string> names = [] {
        std::vector<std::string> n{"CTRYDRVR.BDL"};
        for (const Country& c : countries)
            n.push_back(c.file);
        return n;
    }();
    return names;
}

/* The driver file of that name. */
bool distgen_country(const std::string& name, std::vector<uint8_t>& out) {
    if (strcasecmp(name.c_str(), "CTRYDRVR.BDL") == 0) {
        out = driver(countries[0]);
        return true;
    }
    for (const Country& c : countries)
        if (strcasecmp(name.c_str(), c.file) == 0) {
            out = driver(c);
            return true;
        }
    return false;
}
