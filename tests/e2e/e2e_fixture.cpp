/*
 * Builds diskette sets with mkdisks, puts them into drive A: of a simulated machine, runs the
 * installer on scripted keys and reads back files, settings and profile for comparison. SetUp
 * comes first because it sets work_, where the sets are made and the programs run. load_set
 * rewrites the machine's configuration and may set direct_, which run_keys reads to choose how the
 * installer is started, so a set is loaded before a run. The settings readers search the tool's
 * JSON output as plain text, so they depend on its compact form and field order.
 */
#include "e2e_fixture.h"

#include <filesystem>

#include "host_files.h"

namespace fs = std::filesystem;

void Road::SetUp() {
    work_ = fs::path(machine_.dir()).parent_path().string();
    fs::create_directories(machine_.dir() + "/drives/D");
    // The leading newline puts the header on its own line even if the file does not end with one.
    // The capacity is 200 times 1024 times 1024 bytes.
    machine_.append_toml("\n[drive.D]\nkind = \"remote\"\nroot = \"drives/D\"\n"
                         "capacity = 209715200\ncluster = 2048\n");
}

// Returns the folder with the unpacked files, which expect_installed takes as its files_dir.
std::string Road::load_set(const std::string& product, const std::string& format) {
    std::string out = work_ + "/set-" + product + "-" + format;
    std::string files = work_ + "/files-" + product + "-" + format;
    // A set is built once per work folder and reused when loaded again; drive A: is rewritten each
    // time, so tests can switch between sets.
    if (!fs::exists(out)) {
        std::vector<std::string> argv = {MKDISKS_BIN, "--product", product,   "--format", format,
                                         "--out",     out,         "--files", files};
        RunResult made = run_program(argv, {}, "", work_);
        // Only a set that is too large is tried again; other failures go straight to the check
        // below with their message.
        if (made.code != 0 && made.err.find("over capacity") != std::string::npos) {
            /* A sanitizer build's installer does not fit a diskette: the disks carry a
             * stand-in and the runs start the installer itself for the OS/2 program. */
            fs::remove_all(out);
            fs::remove_all(files);
            write_file(work_ + "/INSTALL.EXE", "a stand-in for the installer\n");
            argv.push_back("--installer");
            argv.push_back(work_ + "/INSTALL.EXE");
            made = run_program(argv, {}, "", work_);
            // Stays set for later runs of this object.
            direct_ = true;
        }
        EXPECT_EQ(made.code, 0) << made.err;
    }
    /* Drive A: of the format, holding this set only. */
    std::string toml = read_file(machine_.dir() + "/machine.toml");
    size_t at = toml.find("[drive.A]");
    // The section ends at the next line that starts with "[", or at the end of the file. That
    // newline is replaced too, which is why the new text ends with its own.
    size_t end = toml.find("\n[", at + 1);
    std::string section = "[drive.A]\nkind = \"floppy\"\ncapacity = ";
    // The space for files on each diskette, not its raw size: 2371 or 2847 units of 512 bytes.
    section += format == "1.2" ? "1213952" : "1457664";
    section += "\ndisks = [";
    std::vector<std::string> disks;
    for (const auto& e : fs::directory_iterator(out))
        disks.push_back(e.path().string());
    // Directory order is unspecified, and disk 1 must come first because inserted = 0 selects it.
    // Sorting as text keeps the numbers in order up to nine disks; "-10" would come before "-2".
    std::sort(disks.begin(), disks.end());
    for (size_t i = 0; i < disks.size(); i++)
        section += (i ? ", \"" : "\"") + disks[i] + "\"";
    section += "]\ninserted = 0\n";
    toml.replace(at, end == std::string::npos ? std::string::npos : end + 1 - at, section);
    write_file(machine_.dir() + "/machine.toml", toml);
    return files;
}

RunResult Road::run(const std::string& keys_name, const std::string& cwd,
                    const std::string& program) const {
    return run_keys(read_file(std::string(E2E_KEYS_DIR) + "/" + keys_name), cwd, program);
}

RunResult Road::run_keys(const std::string& keys, const std::string& cwd,
                         const std::string& program) const {
    // The direct start hands over machine, program and folder as environment variables, where the
    // other way uses arguments; the keys are the same.
    if (direct_)
        return run_program(
            {INSTALL_BIN},
            {"OS2_MACHINE=" + machine_.dir(), "OS2_PROGRAM=" + program, "OS2_CWD=" + cwd}, keys,
            work_);
    return run_program({OS2VM_BIN, "run", machine_.dir(), "--cwd", cwd, program}, {}, keys, work_);
}

// A missing file gives "" just like an empty one; use exists to tell them apart.
std::string Road::bytes(const std::string& os2_path) const {
    std::string host = machine_.host(os2_path);
    return fs::exists(host) ? read_file(host) : "";
}

bool Road::exists(const std::string& os2_path) const {
    return fs::exists(machine_.host(os2_path));
}

std::string Road::settings_json(const std::string& os2_path) const {
    RunResult r =
        run_program({OS2VM_BIN, "settings", machine_.host(os2_path), "--json"}, {}, "", work_);
    EXPECT_EQ(r.code, 0) << os2_path << ": " << r.err;
    return r.out;
}

std::string Road::profile_json() const {
    RunResult r = run_program({OS2VM_BIN, "profile", machine_.dir(), "--json"}, {}, "", work_);
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out;
}

namespace {

/* The string value after "key": at or after from in a flat JSON text ("" when none). */
std::string json_string(const std::string& json, const std::string& key, size_t& from) {
    size_t at = json.find("\"" + key + "\":\"", from);
    if (at == std::string::npos) {
        from = std::string::npos;
        return "";
    }
    // Skips the key, its two quotes, the colon and the opening quote: 4 + 4 = 8 characters for
    // "name":".
    at += key.size() + 4;
    std::string value;
    while (at < json.size() && json[at] != '"') {
        // Drops the backslash and takes the next character as it is, so an escaped quote does not
        // end the value.
        if (json[at] == '\\' && at + 1 < json.size())
            at++;
        value += json[at++];
    }
    from = at;
    return value;
}

} // namespace

std::map<std::string, std::string> Road::settings_env(const std::string& os2_path) const {
    std::string json = settings_json(os2_path);
    std::map<std::string, std::string> env;
    // Starts at the environment part so that names before it are not taken. Each name must be
    // followed by its value, since both searches move the same position forward.
    size_t from = json.find("\"environment\"");
    while (from != std::string::npos) {
        std::string name = json_string(json, "name", from);
        if (from == std::string::npos)
            break;
        env[name] = json_string(json, "value", from);
    }
    return env;
}

std::vector<std::string> Road::settings_items(const std::string& os2_path, unsigned type) const {
    std::string json = settings_json(os2_path);
    std::vector<std::string> items;
    // The comma closes the number, so type 2 does not also match type 21.
    std::string head = "{\"type\":" + std::to_string(type) + ",";
    for (size_t at = json.find(head); at != std::string::npos; at = json.find(head, at + 1)) {
        size_t from = at;
        items.push_back(json_string(json, "data", from));
    }
    return items;
}

// place gives the target path for a file name, "" to leave the file to the caller, or "-" and a
// path that must not exist. The result counts the files compared, so a caller can notice an empty
// folder.
int Road::expect_installed(const std::string& files_dir,
                           const std::function<std::string(const std::string&)>& place) const {
    int compared = 0;
    for (const auto& e : fs::directory_iterator(files_dir)) {
        std::string name = e.path().filename().string();
        std::string where = place(name);
        if (where.empty())
            continue; /* checked by the caller */
        if (where.rfind("-", 0) == 0) {
            EXPECT_FALSE(exists(where.substr(1))) << where.substr(1) << " is left out";
            continue;
        }
        EXPECT_TRUE(exists(where)) << where;
        EXPECT_TRUE(read_file(e.path().string()) == bytes(where)) << where << " differs";
        compared++;
    }
    return compared;
}

void expect_screens_in_order(const std::string& transcript,
                             const std::vector<std::string>& phrases) {
    std::vector<Screen> screens = parse_screens(transcript);
    size_t s = 0;
    for (const std::string& p : phrases) {
        // s stays on the screen that matched, so the next phrase may be on the same screen but not
        // on an earlier one.
        while (s < screens.size() && screens[s].text().find(p) == std::string::npos)
            s++;
        ASSERT_LT(s, screens.size()) << "no screen shows \"" << p << "\" in its turn";
    }
}

std::string hex_of(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // unsigned char keeps bytes above 127 from becoming negative indexes. "K" is 0x4B and gives
    // "4b".
    for (unsigned char c : text) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}
