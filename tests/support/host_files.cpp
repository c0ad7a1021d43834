/* Host files and folders for the tests (see host_files.h). */
#include "host_files.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {

/* Every folder make_temp_dir made; removed at exit in case a test did not. */
std::vector<std::string>& made_dirs() {
    // Built on first use, so the list exists however early make_temp_dir is called.
    static std::vector<std::string> dirs;
    return dirs;
}

/* The process that made them: a forked child (a death test) that exits must
 * not remove the folders its parent still uses. */
pid_t made_by = 0;

void remove_made_dirs() {
    if (getpid() != made_by)
        return;
    for (const std::string& dir : made_dirs())
        remove_tree(dir);
}

} // namespace

std::string make_temp_dir(const char* tag) {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + tag + "-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so the template must be writable.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    // This call constructs the list before atexit registers the handler. Exit undoes the two in
    // reverse order, so the list still exists when remove_made_dirs runs.
    if (made_dirs().empty()) {
        made_by = getpid();
        std::atexit(remove_made_dirs);
    }
    made_dirs().push_back(buf.data());
    return buf.data();
}

std::string keep_for_a_look(const std::string& path) {
    const char* keep = std::getenv("KEEP_TEST_DIRS");
    bool wanted = keep != nullptr && std::string(keep) == "1";
    // An empty value counts as unset.
    if (keep != nullptr && *keep != '\0' && !wanted && std::string(keep) != "0")
        throw std::runtime_error("KEEP_TEST_DIRS must be 0 or 1, not \"" + std::string(keep) +
                                 "\"");
    if (!wanted)
        return path + " (removed at exit; KEEP_TEST_DIRS=1 keeps it)";
    std::vector<std::string>& dirs = made_dirs();
    for (auto it = dirs.begin(); it != dirs.end();) {
        // The added slash makes the match end at a folder name: for /tmp/t-abc/x the entry
        // /tmp/t-abc matches, but /tmp/t-ab does not.
        bool holds = path == *it || path.rfind(*it + "/", 0) == 0;
        it = holds ? dirs.erase(it) : it + 1;
    }
    return "kept in " + path;
}

void remove_tree(const std::string& dir) {
    std::error_code ec;
    /* Read-only files must not stop the clean-up. */
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // A folder is visited before its contents, so the access added here also lets the next
        // increment enter it.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(dir, ec);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

unsigned os2_attributes(const std::string& path) {
    unsigned char rest = 0;
    ssize_t n = getxattr(path.c_str(), "user.os2.attr", &rest, 1);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return 0;
    // Without the extended attribute n is -1 and the byte counts as 0. A stored 0x22 on a file its
    // owner cannot write gives 0x23.
    return (n == 1 ? rest : 0u) | ((st.st_mode & S_IWUSR) == 0 ? 0x01u : 0u);
}

bool set_os2_attributes(const std::string& path, unsigned attr) {
    unsigned char rest = (unsigned char)(attr & 0x26);
    // The attribute is set before the mode, because an ordinary user needs write permission to set
    // it and 0444 takes that away. For attr 0x21 the byte is 0x20 and the mode 0444.
    return setxattr(path.c_str(), "user.os2.attr", &rest, 1, 0) == 0 &&
           chmod(path.c_str(), (attr & 0x01) != 0 ? 0444 : 0644) == 0;
}
