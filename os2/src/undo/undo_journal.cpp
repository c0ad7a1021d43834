/*
 * Writes the notes of an undo file: one record per host path, before the
 * process first changes the path, appended with one write().
 */
#include "undo/undo_journal.h"

#include "proc/program_name.h"
#include "undo/undo_format.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace os2 {

namespace {

struct Journal {
    bool checked = false;
    int fd = -1;
    std::unordered_set<std::string> noted;
};

Journal& journal() {
    static Journal j;
    return j;
}

[[noreturn]] void journal_failed(const char* path, const std::string& what) {
    std::fprintf(stderr, "%s: OS2_UNDO: %s: %s\n", program_name().c_str(), path, what.c_str());
    std::_Exit(1);
}

/* The open undo file, or -1 when the run keeps none. */
int journal_fd() {
    Journal& j = journal();
    if (!j.checked) {
        j.checked = true;
        const char* path = std::getenv("OS2_UNDO");
        if (path != nullptr && *path != '\0') {
            /* The file was made by os2vm with its header: a missing one is a mistake. */
            j.fd = open(path, O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            if (j.fd < 0)
                journal_failed(path,
                               std::string("cannot be opened (") + std::strerror(errno) + ")");
        }
    }
    return j.fd;
}

/* Writes the record of one path, once. */
void note_path(const std::string& host_path) {
    int fd = journal_fd();
    if (fd < 0)
        return;
    Journal& j = journal();
    if (!j.noted.insert(host_path).second)
        return;
    UndoRecord r{};
    r.kind = UNDO_BEFORE;
    r.path = host_path;
    std::string err;
    if (!undo_read_state(host_path, r.state, err))
        journal_failed(std::getenv("OS2_UNDO"), "cannot note " + err);
    if (!undo_append(fd, undo_encode(r)))
        journal_failed(std::getenv("OS2_UNDO"),
                       std::string("cannot be written (") + std::strerror(errno) + ")");
}

/* The directory that holds a host path ("" for a path without a slash). */
std::string parent_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

void note_tree(const std::string& path) {
    note_path(path);
    DIR* d = opendir(path.c_str());
    if (d == nullptr)
        return;
    while (struct dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        std::string child = path + "/" + e->d_name;
        if (e->d_type == DT_DIR)
            note_tree(child);
        else
            note_path(child);
    }
    closedir(d);
}

} // namespace

void undo_before_change(const std::string& host_path) {
    if (journal_fd() < 0)
        return;
    std::string parent = parent_of(host_path);
    if (!parent.empty())
        note_path(parent);
    note_path(host_path);
}

void undo_before_tree_change(const std::string& host_path) {
    if (journal_fd() < 0)
        return;
    std::string parent = parent_of(host_path);
    if (!parent.empty())
        note_path(parent);
    note_tree(host_path);
}

void undo_before_move(const std::string& from, const std::string& to) {
    if (journal_fd() < 0)
        return;
    struct stat st;
    if (lstat(from.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        undo_before_tree_change(from);
    else
        undo_before_change(from);
    undo_before_change(to);
}

} // namespace os2
