/*
 * What an installation leaves on a drive, as a comparable value: every
 * folder and file below a host folder with the file's bytes and its write
 * time. Folder times are left out: they are the time of the run.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct TreeItem {
    bool folder = false;
    std::string bytes;
    int64_t mtime = 0;
};

/* Relative path -> item for everything below root ("" when root is missing). */
std::map<std::string, TreeItem> tree_snapshot(const std::string& root);

/* "" when both trees are the same, else a line naming the first difference. */
std::string tree_difference(const std::map<std::string, TreeItem>& want,
                            const std::map<std::string, TreeItem>& got);
