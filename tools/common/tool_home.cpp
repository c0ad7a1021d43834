/*
 * Finds the folder of the running program from the /proc/self/exe link, and makes host paths
 * absolute by rewriting their text, without resolving symbolic links.
 */
#include "tool_home.h"

#include <unistd.h>

#include <climits>
#include <filesystem>

std::string tool_program_dir() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "";
    std::string self(buf, static_cast<size_t>(n));
    size_t slash = self.find_last_of('/');
    // A program at "/lzw" has its last slash at 0 and gives "/".
    return slash == std::string::npos || slash == 0 ? "/" : self.substr(0, slash);
}

std::string tool_clean_path(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec)
        return path;
    return p.lexically_normal().string();
}
