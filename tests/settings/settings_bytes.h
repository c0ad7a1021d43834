/*
 * Building settings files byte by byte for the tests: items, strings with
 * their NUL, lists of strings, 16-bit values, and the items of a prepared
 * file of the distribution set.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;

/* Appends one item: type, length, data. */
inline void put_item(Bytes& f, uint16_t type, const Bytes& data) {
    f.push_back((uint8_t)(type & 0xFF));
    f.push_back((uint8_t)(type >> 8));
    f.push_back((uint8_t)(data.size() & 0xFF));
    f.push_back((uint8_t)(data.size() >> 8));
    f.insert(f.end(), data.begin(), data.end());
}

/* Raw bytes of a literal that may hold NULs: raw("A\0B", 3). */
inline Bytes raw(const char* s, size_t n) {
    return Bytes(s, s + n);
}

/* A string and its NUL. */
inline Bytes str(const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

/* Four characters without a NUL. */
inline Bytes tag(const char* t) {
    return Bytes(t, t + 4);
}

/* 16-bit values, low byte first. */
inline Bytes u16s(std::initializer_list<unsigned> values) {
    Bytes b;
    for (unsigned v : values) {
        b.push_back((uint8_t)(v & 0xFF));
        b.push_back((uint8_t)(v >> 8));
    }
    return b;
}

/* NUL-terminated strings one after another; `end` adds the ending empty string. */
inline Bytes strings(std::initializer_list<std::string> parts, bool end = true) {
    Bytes b;
    for (const std::string& p : parts) {
        Bytes s = str(p);
        b.insert(b.end(), s.begin(), s.end());
    }
    if (end)
        b.push_back(0);
    return b;
}

/* A 65-byte error-message item: 10, file and module NUL-padded to 32 bytes each. */
inline Bytes message_file(const std::string& file, const std::string& module) {
    Bytes b(65, 0);
    b[0] = 10;
    for (size_t i = 0; i < file.size() && i < 32; i++)
        b[1 + i] = (uint8_t)file[i];
    for (size_t i = 0; i < module.size() && i < 32; i++)
        b[33 + i] = (uint8_t)module[i];
    return b;
}

/* An environment as the two list items 21 and 22. */
inline void put_env(Bytes& f, const std::vector<std::pair<std::string, std::string>>& env) {
    Bytes names, values;
    for (auto& [n, v] : env) {
        Bytes a = str(n), b = str(v);
        names.insert(names.end(), a.begin(), a.end());
        values.insert(values.end(), b.begin(), b.end());
    }
    names.push_back(0);
    values.push_back(0);
    put_item(f, 21, names);
    put_item(f, 22, values);
}

/*
 * A prepared settings file of one product as the distribution set carries
 * it: item 18, the counters 4 and 7, item 19 with two error-message items,
 * the environment (four directories and "startup"), the country items 31
 * and 32, the product record and the product's main application entry.
 * `graphics` chooses the graphics product, otherwise the spreadsheet.
 */
inline Bytes prepared_file(bool graphics) {
    Bytes f;
    put_item(f, 18, {0x00, 0x00, 0x02, 0x00});
    put_item(f, 4, u16s({1}));
    put_item(f, 7, u16s({graphics ? 1u : 10u}));
    put_item(f, 19, u16s({2}));
    put_item(f, 20, message_file("kv2err.msg", "kv2core"));
    put_item(f, 20,
             graphics ? message_file("zlkerr.msg", "kv2vtl")
                      : message_file("kryxerr.msg", "kv2waf"));
    std::string dir = graphics ? "C:\\VTL\\" : "C:\\KRYX\\";
    std::vector<std::pair<std::string, std::string>> env = {
        {"vorlaworkdir", dir + "WORK"},
        {"vorlatemplate", dir + "TEMPLATE"},
        {"vorlabackup", dir + "BACKUP"},
        {"vorlatemp", dir + "TEMP"},
        {"startup", graphics ? "Presentation" : "Worksheet"},
    };
    if (graphics) {
        env.push_back({"graphentry", "kv2gent"});
        env.push_back({"Zelkan_Defs", "2101000000000000"});
    }
    put_env(f, env);
    put_item(f, 31, u16s({1, 850}));
    put_item(f, 32, {'$', 0, ',', 0, '.', 0});
    put_item(f, 3, {});
    put_item(f, 5, str(graphics ? "Vistrel Graphics" : "Vorla Kryx"));
    put_item(f, 6, tag(graphics ? "ZLKN" : "KRYX"));
    put_item(f, 34, str(graphics ? "vtl.v20" : "kryx.v20"));
    put_item(f, 35, u16s({graphics ? 6u : 10u}));
    put_item(f, 36, graphics ? u16s({10, 8, 2, 3, 4, 5}) : u16s({6, 8, 2, 3, 4, 5, 7, 9, 1, 10}));
    put_item(f, 8, {});
    put_item(f, 9, tag(graphics ? "ZLKN" : "KRYX"));
    put_item(f, 12, u16s({1}));
    put_item(f, 13, str(graphics ? "Presentation" : "Worksheet"));
    return f;
}
