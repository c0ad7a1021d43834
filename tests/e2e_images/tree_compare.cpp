/* Trees of host files compared item by item (see tree_compare.h). */
#include "tree_compare.h"

#include "host_files.h"

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

std::map<std::string, TreeItem> tree_snapshot(const std::string& root) {
    std::map<std::string, TreeItem> out;
    std::error_code ec;
    // The error_code overload returns false for a missing root instead of throwing, so the caller
    // gets an empty map.
    if (!fs::is_directory(root, ec))
        return out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        TreeItem item;
        item.folder = e.is_directory();
        // A folder keeps empty bytes and mtime 0, so the byte and time checks in tree_difference
        // always match for two folders.
        if (!item.folder) {
            item.bytes = read_file(e.path().string());
            struct stat st {};
            if (stat(e.path().c_str(), &st) == 0)
                item.mtime = st.st_mtime;
        }
        // Keys are relative to root, so trees under different host folders can be matched by path.
        out[fs::relative(e.path(), root).string()] = item;
    }
    return out;
}

std::string tree_difference(const std::map<std::string, TreeItem>& want,
                            const std::map<std::string, TreeItem>& got) {
    // The map is sorted, so the first difference is the lowest path, with missing entries and
    // changed ones found in the same pass.
    for (const auto& [path, item] : want) {
        auto it = got.find(path);
        if (it == got.end())
            return path + " is missing";
        // The word names what got holds: a wanted folder reads "is a file instead".
        if (it->second.folder != item.folder)
            return path + " is a " + (item.folder ? "file" : "folder") + " instead";
        if (it->second.bytes != item.bytes)
            return path + " differs (" + std::to_string(it->second.bytes.size()) + " bytes, " +
                   std::to_string(item.bytes.size()) + " expected)";
        if (it->second.mtime != item.mtime)
            return path + " has the write time " + std::to_string(it->second.mtime) + ", not " +
                   std::to_string(item.mtime);
    }
    // Every wanted path is in got by now, so only extra ones remain.
    for (const auto& [path, item] : got)
        if (want.count(path) == 0)
            return path + " is there too";
    return "";
}
