/*
 * OS/2 path text: joining and making full paths. The current drive and
 * the current directory of a drive come from DosQCurDisk and DosQCurDir.
 */
#include "proc/os2path.h"

#include "os2.h"

#include <vector>

/* dir and name joined by one backslash. */
std::string os2path_join(const std::string& dir, const std::string& name) {
    if (dir.empty())
        return name;
    char last = dir.back();
    if (last == '\\' || last == '/' || (dir.size() == 2 && last == ':'))
        return dir + name;
    return dir + "\\" + name;
}

/* The full form "X:\A\B" of path, "." and ".." resolved, never above the root. */
std::string os2path_full(const std::string& path) {
    std::string rest = path;
    char drive = 0;
    if (rest.size() >= 2 && rest[1] == ':') {
        drive = rest[0];
        if (drive >= 'a' && drive <= 'z')
            drive = static_cast<char>(drive - 'a' + 'A');
        rest = rest.substr(2);
    }
    if (drive == 0) {
        USHORT disk = 0;
        ULONG map = 0;
        if (DosQCurDisk(&disk, &map) != NO_ERROR || disk < 1 || disk > 26)
            disk = 3;
        drive = static_cast<char>('A' + disk - 1);
    }
    std::string text;
    if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) {
        BYTE cur[CCHMAXPATH] = {0};
        USHORT cb = sizeof cur;
        if (DosQCurDir(static_cast<USHORT>(drive - 'A' + 1), cur, &cb) == NO_ERROR)
            text = reinterpret_cast<char*>(cur);
        text += "\\";
    }
    text += rest;
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 0; i <= text.size(); i++) {
        if (i == text.size() || text[i] == '\\' || text[i] == '/') {
            if (part == "..") {
                if (!parts.empty())
                    parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            part.clear();
        } else {
            part += text[i];
        }
    }
    std::string out(1, drive);
    out += ":\\";
    for (size_t i = 0; i < parts.size(); i++) {
        if (i > 0)
            out += "\\";
        out += parts[i];
    }
    return out;
}
