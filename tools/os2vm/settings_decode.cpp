/*
 * Decoding a settings file for a reader: the item walk, the environment
 * lists, the JSON form of the host interface and a text form that says
 * what each known item type holds (tags, strings, string lists, 16-bit
 * values, the error-message item, the environment as name = value).
 */
#include "settings_decode.h"

#include "shown_text.h"

#include <cstdio>

namespace {

/* Unicode of the code page 850 characters 0x80..0xFF. */
const uint16_t cp850_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

/* How the text form shows an item's data. */
enum class Shape { Hex, None, Tag, String, List, Values, MessageFile };

// The shape is only a first choice: an item whose bytes do not fit it is still printed, as plain
// hex. The role is a label for the text form, padded there to 22 columns, which "extension
// descriptions" fills exactly.
struct TypeInfo {
    uint16_t type;
    const char* role;
    Shape shape;
};

// The table serves two purposes, so a new row changes both: how settings_to_text labels and
// decodes an item, and which files settings_plausible accepts. Rows with Shape::Hex therefore
// still matter, since they make their type a known one. The first row with a matching type wins.
const TypeInfo type_table[] = {
    {3, "product record", Shape::None},
    {4, "product count", Shape::Values},
    {5, "product name", Shape::String},
    {6, "product tag", Shape::Tag},
    {7, "counter", Shape::Values},
    {8, "application entry", Shape::None},
    {9, "application tag", Shape::Tag},
    {10, "extensions", Shape::List},
    {12, "main application", Shape::Values},
    {13, "application name", Shape::String},
    {14, "module", Shape::String},
    {15, "short name", Shape::String},
    {17, "default extension", Shape::String},
    {18, "item 18", Shape::Hex},
    {19, "message files", Shape::Values},
    {20, "message file", Shape::MessageFile},
    {21, "environment names", Shape::List},
    {22, "environment values", Shape::List},
    {24, "file type", Shape::String},
    {25, "extension descriptions", Shape::List},
    {30, "start keyword", Shape::String},
    {31, "country item", Shape::Hex},
    {32, "country item", Shape::Hex},
    {33, "style", Shape::String},
    {34, "product file", Shape::String},
    {35, "product kind", Shape::Values},
    {36, "product values", Shape::Values},
    {39, "application flags", Shape::Values},
};

// Null means an unknown type. settings_to_text then prints an empty role and hex data.
const TypeInfo* type_info(uint16_t type) {
    for (const TypeInfo& t : type_table)
        if (t.type == type)
            return &t;
    return nullptr;
}

// Reads two bytes without a bounds check, so each caller first makes sure they exist. The low byte
// comes first: 0x15 0x00 gives 21.
uint16_t get16(const uint8_t* p) {
    return (uint16_t)(p[0] | (p[1] << 8));
}

/* The strings of a list: up to the first empty one or the end of the data. */
std::vector<std::string> list_strings(const std::vector<uint8_t>& d) {
    // The bytes "A\0B\0\0" give A and B. An empty string cannot be an element, because it ends the
    // list.
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < d.size() && d[pos] != 0) {
        std::string s;
        while (pos < d.size() && d[pos] != 0)
            s += (char)d[pos++];
        // Steps over the terminating NUL. When the last string has none, pos ends up one past the
        // size, which the loop condition still handles, and the string is kept.
        pos++;
        out.push_back(s);
    }
    return out;
}

// Three bytes are the longest form, enough for cp850_high because its entries are 16-bit. For
// example 0x00E9 becomes C3 A9 and 0x2591 becomes E2 96 91.
void put_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += (char)cp;
    } else if (cp < 0x800) {
        out += (char)(0xC0 | (cp >> 6));
        out += (char)(0x80 | (cp & 0x3F));
    } else {
        out += (char)(0xE0 | (cp >> 12));
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    }
}

/* A JSON string literal of UTF-8 text. */
std::string json_quote(const std::string& s) {
    std::string out = "\"";
    // The unsigned type matters: as a negative char, a UTF-8 byte from 0x80 up would pass the c <
    // 0x20 test and be escaped. Such bytes are copied unchanged, so the input must already be
    // UTF-8.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20) {
            char buf[8];
            snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}

/* A quoted code page 850 string for the text form, control bytes as \xNN. */
std::string text_quote(const std::string& s) {
    std::string out = "\"";
    // Escaping looks at the raw bytes and the conversion is done one character at a time, so this
    // takes code page 850 text, not text already converted.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += settings_cp850_to_utf8(std::string(1, (char)c));
        }
    }
    return out + "\"";
}

std::string hex(const std::vector<uint8_t>& d) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : d) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

/* A NUL-padded field of a fixed-size record. */
std::string padded(const std::vector<uint8_t>& d, size_t from, size_t n) {
    // A field that fills all its n bytes needs no NUL. The check against d.size() ends the loop
    // early when the data is shorter than the field.
    std::string s;
    for (size_t i = from; i < from + n && i < d.size() && d[i] != 0; i++)
        s += (char)d[i];
    return s;
}

/* The decoded data of one item, or "" when its shape does not fit its bytes. */
std::string item_data_text(const SettingsFileItem& item, Shape shape) {
    // An empty result can stand for "does not fit" because every successful decoding yields some
    // text: quotes around an empty string, "-" for no data, "(empty)" for an empty list.
    const std::vector<uint8_t>& d = item.data;
    std::string out;
    switch (shape) {
    case Shape::None:
        return d.empty() ? "-" : "";
    case Shape::Tag:
        // A tag is exactly four bytes with no terminator, unlike a string.
        return d.size() == 4 ? text_quote(std::string(d.begin(), d.end())) : "";
    case Shape::String:
        if (d.empty() || d.back() != 0)
            return "";
        // Only the final NUL is dropped; one further inside would show as \x00.
        return text_quote(std::string(d.begin(), d.end() - 1));
    case Shape::List:
        for (const std::string& s : list_strings(d))
            out += (out.empty() ? "" : " ") + text_quote(s);
        return out.empty() ? "(empty)" : out;
    case Shape::Values:
        // An odd size must be turned away here, or get16 would read past the end on the last step.
        if (d.empty() || d.size() % 2 != 0)
            return "";
        for (size_t i = 0; i < d.size(); i += 2)
            out += (i ? " " : "") + std::to_string(get16(&d[i]));
        return out;
    case Shape::MessageFile:
        // 65 is one number byte plus two 32-byte name fields, at offsets 1 and 33.
        if (d.size() != 65)
            return "";
        return std::to_string(d[0]) + " " + text_quote(padded(d, 1, 32)) + " " +
               text_quote(padded(d, 33, 32));
    case Shape::Hex:
        break;
    }
    return "";
}

} // namespace

std::string settings_cp850_to_utf8(const std::string& s) {
    std::string out;
    // c is unsigned so that the index stays within 0..127: byte 0x82 takes entry 2, 0x00E9. Bytes
    // below 0x80, control bytes included, keep their value.
    for (unsigned char c : s)
        put_utf8(out, c < 0x80 ? c : cp850_high[c - 0x80]);
    return out;
}

bool settings_plausible(const SettingsFile& file) {
    // A file that is cut later on still passes if one of its whole items has a known type.
    for (const SettingsFileItem& item : file.items)
        if (type_info(item.type) != nullptr)
            return true;
    return false;
}

SettingsFile settings_decode(const std::vector<uint8_t>& bytes) {
    SettingsFile file;
    size_t pos = 0;
    const SettingsFileItem* names = nullptr;
    const SettingsFileItem* values = nullptr;
    while (pos < bytes.size()) {
        // The order of the tests matters: the first makes sure the four header bytes exist before
        // get16 reads the length and before 4 is subtracted from an unsigned count. With 10 bytes
        // left and a length of 7, 6 < 7 marks the file as cut.
        if (bytes.size() - pos < 4 || bytes.size() - pos - 4 < get16(&bytes[pos + 2])) {
            file.cut = true;
            file.cut_offset = pos;
            break;
        }
        SettingsFileItem item;
        item.type = get16(&bytes[pos]);
        item.length = get16(&bytes[pos + 2]);
        item.data.assign(bytes.begin() + (long)pos + 4,
                         bytes.begin() + (long)pos + 4 + item.length);
        // Each step moves at least four bytes, so items of length zero cannot stall the loop.
        pos += 4 + (size_t)item.length;
        file.items.push_back(std::move(item));
    }
    // The pointers are taken only once the vector is complete, since push_back may move its
    // elements. If a type occurs more than once, its last item counts.
    for (const SettingsFileItem& item : file.items) {
        if (item.type == 21)
            names = &item;
        else if (item.type == 22)
            values = &item;
    }
    // Names and values are paired by position, and both items must be present. A name without a
    // value gets an empty one; surplus values are dropped.
    if (names != nullptr && values != nullptr) {
        std::vector<std::string> n = list_strings(names->data);
        std::vector<std::string> v = list_strings(values->data);
        for (size_t i = 0; i < n.size(); i++)
            file.environment.push_back(
                {settings_cp850_to_utf8(n[i]), i < v.size() ? settings_cp850_to_utf8(v[i]) : ""});
    }
    return file;
}

// The cut flag is not part of this form, so a caller that needs it has to look at file.cut.
std::string settings_to_json(const SettingsFile& file) {
    std::string out = "{\"items\":[";
    for (size_t i = 0; i < file.items.size(); i++) {
        const SettingsFileItem& item = file.items[i];
        out += i ? "," : "";
        out += "{\"type\":" + std::to_string(item.type) +
               ",\"length\":" + std::to_string(item.length) + ",\"data\":\"" + hex(item.data) +
               "\"}";
    }
    out += "],\"environment\":[";
    for (size_t i = 0; i < file.environment.size(); i++) {
        out += i ? "," : "";
        out += "{\"name\":" + json_quote(file.environment[i].name) +
               ",\"value\":" + json_quote(file.environment[i].value) + "}";
    }
    return out + "]}\n";
}

std::string settings_to_text(const SettingsFile& file) {
    std::string out;
    // Holds only the fixed-width front of a line. The decoded data can be far longer and is
    // appended to the string instead.
    char line[160];
    for (size_t i = 0; i < file.items.size(); i++) {
        const SettingsFileItem& item = file.items[i];
        const TypeInfo* info = type_info(item.type);
        std::string data = item_data_text(item, info != nullptr ? info->shape : Shape::Hex);
        // Reached for unknown types, for Shape::Hex and for data that does not fit its shape.
        if (data.empty())
            data = item.data.empty() ? "-" : hex(item.data);
        snprintf(line, sizeof line, "%4zu  type %2u  length %5u  %-22s ", i, item.type, item.length,
                 info != nullptr ? info->role : "");
        out += line + data + "\n";
    }
    if (file.cut) {
        snprintf(line, sizeof line, "the file ends inside the item at offset %zu\n",
                 file.cut_offset);
        out += line;
    }
    out += "environment:\n";
    // These strings were converted to UTF-8 by settings_decode, so only their control bytes still
    // need escaping.
    for (const SettingsFileEnv& e : file.environment)
        out += "  " + shown_controls(e.name) + " = " + shown_controls(e.value) + "\n";
    return out;
}
