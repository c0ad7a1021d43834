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
