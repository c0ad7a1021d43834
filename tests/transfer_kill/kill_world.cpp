/*
 * Helpers of the transfer's kill runs (kill_world.h).
 */
#include "kill_world.h"

#include <strings.h>

#include <filesystem>
#include <stdexcept>

#include "host_files.h"
#include "run_util.h"

namespace fs = std::filesystem;

namespace {

/* True when path (an OS/2 path) lies below dir, ignoring ASCII case. */
bool below(const std::string& path, const std::string& dir) {
    // The length test comes first so that path[dir.size()] is in range, and it leaves out dir
    // itself. The backslash test keeps out neighbours with the same beginning: for C:\KRYX,
    // position 7 must be a backslash, so C:\KRYX2\A.DSX does not count.
    return path.size() > dir.size() + 1 &&
           strncasecmp(path.c_str(), dir.c_str(), dir.size()) == 0 && path[dir.size()] == '\\';
}

// DosWrite is absent because copy_points picks out writes before it asks here.
bool file_call(const std::string& name) {
    return name == "DosOpen" || name == "DosSetFileInfo" || name == "DosClose" ||
           name == "DosDelete" || name == "DosMove";
}

} // namespace

Tree tree_of(const std::string& host_dir) {
    Tree t;
    if (!fs::exists(host_dir))
        return t;
    for (const auto& e : fs::recursive_directory_iterator(host_dir)) {
        std::string rel = fs::relative(e.path(), host_dir).string();
        // Folders are entries too, so tree_diff also reports an empty folder that is missing or
        // extra.
        if (e.is_directory())
            t[rel + "/"] = "";
        else
            t[rel] = read_file(e.path().string());
    }
    return t;
}

std::string tree_diff(const Tree& want, const Tree& got) {
    std::string out;
    for (const auto& [path, bytes] : want) {
        auto it = got.find(path);
        if (it == got.end())
            out += path + " is missing\n";
        else if (it->second != bytes)
            out += path + " differs (" + std::to_string(it->second.size()) + " bytes, want " +
                   std::to_string(bytes.size()) + ")\n";
    }
    for (const auto& [path, bytes] : got)
        if (want.find(path) == want.end())
            out += path + " is extra (" + std::to_string(bytes.size()) + " bytes)\n";
    return out;
}

bool copy_temporary(const std::string& path) {
    std::string name = fs::path(path).filename().string();
    return strcasecmp(name.c_str(), "VORLACPY.$$$") == 0;
}

std::vector<std::string> make_set(const std::string& base, const std::string& product) {
    std::string out = base + "/set-" + product;
    int disks = product == "kryx" ? 5 : 6;
    // An existing folder counts as the finished set, so later calls with the same base only list
    // its disks.
    if (!fs::exists(out)) {
        std::string stand_in = base + "/INSTALL.EXE";
        write_file(stand_in, std::string(40000, 'I'));
        RunResult r = run_program({MKDISKS_BIN, "--product", product, "--format", "1.44", "--out",
                                   out, "--installer", stand_in},
                                  {}, "", base);
        if (r.code != 0)
            throw std::runtime_error("mkdisks failed: " + r.err);
    }
    std::vector<std::string> folders;
    for (int i = 1; i <= disks; i++)
        folders.push_back(out + "/" + product + "-" + std::to_string(i));
    return folders;
}

void copy_machine(const std::string& from, const std::string& to) {
    // fs::copy fails on files that already exist, and leftovers of an earlier point would spoil
    // the comparison, so the target goes first.
    fs::remove_all(to);
    fs::create_directories(fs::path(to).parent_path());
    fs::copy(from, to, fs::copy_options::recursive);
}

std::string machine_host(const std::string& machine, const std::string& os2_path) {
    // Drops the drive, colon and backslash: C:\VORLA\KRYX becomes drives/C/VORLA/KRYX below the
    // machine. A path shorter than three characters throws.
    std::string rest = os2_path.substr(3);
    for (char& c : rest)
        if (c == '\\')
            c = '/';
    return machine + "/drives/" + os2_path.substr(0, 1) + "/" + rest;
}

std::string KillPoint::rule() const {
    return call.name + ":" + std::to_string(call.nth) + "=" + code;
}

std::string KillPoint::where() const {
    return rule() + " (" + call.file + (call.to.empty() ? "" : " -> " + call.to) + ")";
}

std::vector<KillPoint> copy_points(const std::vector<TracedCall>& calls, const std::string& dir) {
    std::vector<KillPoint> points;
    // Both point into calls, which stays unchanged here; add_write copies the call into the point.
    const TracedCall* first_write = nullptr;
    const TracedCall* last_write = nullptr;
    auto add_write = [&](const TracedCall* w) {
        points.push_back({*w, "kill"});
        points.push_back({*w, "torn"});
    };
    auto flush_writes = [&] {
        if (first_write != nullptr)
            add_write(first_write);
        // A copy made with a single write yields two points, not the same two twice.
        if (last_write != nullptr && last_write != first_write)
            add_write(last_write);
        first_write = last_write = nullptr;
    };
    for (const TracedCall& c : calls) {
        // Testing the target as well takes in a rename that ends below dir. Calls on files
        // elsewhere, such as a copy's source, are passed over and do not split a group of writes.
        bool ours = below(c.file, dir) || below(c.to, dir);
        if (!ours)
            continue;
        if (c.name == "DosWrite") {
            if (first_write == nullptr)
                first_write = &c;
            last_write = &c;
            continue;
        }
        if (!file_call(c.name))
            continue;
        // An opening below dir starts the next file, so the writes gathered so far belong to the
        // one before. Open, three writes, close and move give seven points: three kills at once,
        // then kill and torn for writes one and three.
        if (c.name == "DosOpen")
            flush_writes();
        points.push_back({c, "kill"});
    }
    // No opening follows the last file, so its writes are still held here.
    flush_writes();
    return points;
}
