/*
 * 8.3 names and FAT dates: the conversions between the names and stamps
 * that OS/2 programs see and the 11-byte names and 16-bit date and time
 * words stored in directory entries.
 */
#include "fat/fat_image.h"

#include <cstring>
#include <ctime>

namespace fat {

/* True for a byte that may stand in a stored 8.3 name. */
static bool name_char_ok(unsigned char c) {
    if (c < 0x20 || c == 0x7F)
        return false;
    if (c >= 0x80)
        return true;
    return std::strchr("\"*+,./:;<=>?[\\]| ", c) == nullptr;
}

/* Validates and upper-cases one 8.3 name into its 11-byte directory form. */
uint16_t fat_name_to_raw(const std::string& name, uint8_t raw[11]) {
    std::memset(raw, ' ', 11);
    if (name == "." || name == "..") {
        std::memcpy(raw, name.data(), name.size());
        return NO_ERROR;
    }
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty())
        return ERROR_INVALID_NAME;
    if (ext.find('.') != std::string::npos)
        return ERROR_INVALID_NAME;
    if (base.size() > 8 || ext.size() > 3)
        return ERROR_FILENAME_EXCED_RANGE;
    for (size_t i = 0; i < base.size(); i++) {
        unsigned char c = (unsigned char)base[i];
        if (!name_char_ok(c))
            return ERROR_INVALID_NAME;
        raw[i] = (c >= 'a' && c <= 'z') ? (uint8_t)(c - 32) : c;
    }
    for (size_t i = 0; i < ext.size(); i++) {
        unsigned char c = (unsigned char)ext[i];
        if (!name_char_ok(c))
            return ERROR_INVALID_NAME;
        raw[8 + i] = (c >= 'a' && c <= 'z') ? (uint8_t)(c - 32) : c;
    }
    /* 0xE5 marks a deleted entry; a name starting with it is stored as 0x05. */
    if (raw[0] == 0xE5)
        raw[0] = 0x05;
    return NO_ERROR;
}

/* The display form "NAME.EXT" of an 11-byte directory name. */
std::string fat_raw_to_name(const uint8_t raw[11]) {
    std::string base((const char*)raw, 8), ext((const char*)raw + 8, 3);
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    while (!ext.empty() && ext.back() == ' ')
        ext.pop_back();
    if (!base.empty() && (unsigned char)base[0] == 0x05)
        base[0] = (char)0xE5;
    return ext.empty() ? base : base + "." + ext;
}

/* FAT date and time of a host time (local time, seconds rounded down to even). */
FatStamp fat_stamp_from_time(int64_t unix_time) {
    time_t t = (time_t)unix_time;
    struct tm tm;
    FatStamp s;
    if (localtime_r(&t, &tm) == nullptr)
        return s;
    int year = tm.tm_year + 1900;
    if (year < 1980) {
        s.date = (1 << 5) | 1; /* 1980-01-01 00:00:00 */
        return s;
    }
    if (year > 2107)
        year = 2107;
    s.date = (uint16_t)(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    s.time = (uint16_t)((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    return s;
}

/* Host time (local time) of a FAT date and time; 0 for a zero date. */
int64_t fat_stamp_to_time(FatStamp stamp) {
    if (stamp.date == 0)
        return 0;
    struct tm tm;
    std::memset(&tm, 0, sizeof tm);
    tm.tm_year = (stamp.date >> 9) + 80;
    tm.tm_mon = ((stamp.date >> 5) & 15) - 1;
    tm.tm_mday = stamp.date & 31;
    tm.tm_hour = stamp.time >> 11;
    tm.tm_min = (stamp.time >> 5) & 63;
    tm.tm_sec = (stamp.time & 31) * 2;
    tm.tm_isdst = -1;
    return (int64_t)mktime(&tm);
}

/* A volume label as its directory entry's 11 bytes (fat_image.h). */
uint16_t fat_label_to_raw(const std::string& label, uint8_t raw[11]) {
    std::memset(raw, ' ', 11);
    if (label.size() > 11)
        return ERROR_INVALID_NAME;
    for (size_t i = 0; i < label.size(); i++) {
        unsigned char c = (unsigned char)label[i];
        if (c < 0x20 || std::strchr("\"*+,./:;<=>?[\\]|", c) != nullptr)
            return ERROR_INVALID_NAME;
        raw[i] = (c >= 'a' && c <= 'z') ? (uint8_t)(c - 32) : c;
    }
    return NO_ERROR;
}

} // namespace fat
