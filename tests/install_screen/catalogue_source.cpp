/* A reader of catalogue sources for the tests; see catalogue_source.h. */
#include "catalogue_source.h"

#include <fstream>
#include <vector>

/* The bytes of one quoted source line without its quotes. */
static std::string unquote(const std::string& line) {
    std::string out;
    for (size_t i = 1; i + 1 < line.size(); i++) {
        char c = line[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        char e = line[++i];
        if (e == 'x') {
            // An x escape takes exactly two hex digits: \x41 adds the byte 0x41 and leaves i on
            // the 1.
            out += (char)std::stoi(line.substr(i + 1, 2), nullptr, 16);
            i += 2;
        } else {
            out += e;
        }
    }
    return out;
}

std::map<int, std::string> read_catalogue_source(const std::string& name) {
    std::map<int, std::vector<std::string>> lines;
    std::ifstream in(std::string(MESSAGES_DIR) + "/" + name + ".txt");
    std::string line;
    int current = -1;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '@') {
            current = std::stoi(line.substr(1));
            // Creates the entry even when no quoted line follows, so that number maps to an empty
            // text.
            lines[current];
        } else if (current >= 0 && line.front() == '"' && line.back() == '"') {
            lines[current].push_back(unquote(line));
        }
    }
    std::map<int, std::string> texts;
    for (auto& [n, parts] : lines) {
        std::string text;
        for (size_t i = 0; i < parts.size(); i++)
            text += (i ? " " : "") + parts[i];
        texts[n] = text;
    }
    return texts;
}
