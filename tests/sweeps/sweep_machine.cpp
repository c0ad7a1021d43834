/*
 * The start machine of the sweeps and the checks of the user files.
 */
#include "sweep_machine.h"

#include "host_files.h"
#include "run_util.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// The text ends with a line end and holds three statements. When whole_text judges a changed
// STARTUP.CMD, it asks for a line matching each of them, so a run may add lines but must not lose
// one of these.
const char STARTUP[] = "@ECHO OFF\r\nREM the user's own start-up commands\r\nSTART PMSHELL\r\n";

// Turns a failed host tool into an exception that carries its exit code and error text, so that
// the making of a machine stops at the first tool that fails.
void must(const RunResult& r, const std::string& what) {
    if (r.code != 0)
        throw std::runtime_error(what + " failed (" + std::to_string(r.code) + "): " + r.err);
}

/* Backup names under which an old form may lie while its file is being replaced. */
std::vector<std::string> backups_of(const std::string& os2_path) {
    // The trailing backslash stays in dir: C:\OS2\OS2.INI gives C:\OS2\, and a name can be
    // appended as it is.
    std::string dir = os2_path.substr(0, os2_path.find_last_of('\\') + 1);
    std::string name = base_name(os2_path);
    std::string stem = name.substr(0, name.find('.'));
    std::vector<std::string> out;
    if (name == "KRYX.SET")
        return {dir + "KRYX.$$O"};
    if (name == "OS2.INI")
        return {dir + "OS2INI.OLD"};
    // The other files are looked for under numbered extensions: C:\CONFIG.SYS may lie under
    // C:\CONFIG.000 to C:\CONFIG.004. An old form under a higher number is not found and counts as
    // lost.
    for (int n = 0; n < 5; n++) {
        char ext[8];
        // The remainder holds the number to three digits, so the dot, the digits and the closing
        // zero take five of the eight bytes.
        snprintf(ext, sizeof ext, ".%03u", static_cast<unsigned>(n) % 1000u);
        out.push_back(dir + stem + ext);
    }
    return out;
}

/* The statement a line of CONFIG.SYS or STARTUP.CMD starts: the text before "=", in capitals. */
std::string statement(const std::string& line) {
    // A line without "=" is its own key as a whole, because find then gives npos. So "files=40"
    // and "FILES=60" both give FILES, while a REM line has to come back with the same words.
    std::string key = line.substr(0, line.find('='));
    for (char& c : key)
        c = (char)toupper((unsigned char)c);
    return key;
}

/* The lines of a text without their line ends. */
std::vector<std::string> text_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        // A last line without a line end still counts: end becomes the size of the text and the
        // loop stops after it. "A\r\nB" gives A and B, and "A\r\n" gives A alone, with no empty
        // line behind it.
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

/* A text that ends with a line end and still has a line for each statement of the old one. */
bool whole_text(const std::string& bytes, const std::string& old_bytes) {
    // A text cut off inside a line fails here. One cut off between two lines passes this test and
    // is caught below only if a statement of the old text is gone.
    if (bytes.empty() || bytes.back() != '\n')
        return false;
    std::vector<std::string> now = text_lines(bytes);
    // Only the statement counts, so values and order may change, and one new line can answer for
    // several old lines with the same statement.
    for (const std::string& line : text_lines(old_bytes)) {
        bool kept = false;
        for (const std::string& l : now)
            kept = kept || statement(l) == statement(line);
        if (!kept)
            return false;
    }
    return true;
}

/* A settings file or profile that its os2vm decoder reads to the end. */
bool decodes(const std::string& machine, const std::string& os2_path) {
    // The settings decoder takes the file itself, the profile decoder the machine folder; for
    // OS2.INI the path serves only to choose the command. The exit code alone decides, and the
    // printed JSON is not looked at.
    std::vector<std::string> argv =
        base_name(os2_path) == "KRYX.SET"
            ? std::vector<std::string>{OS2VM_BIN, "settings", host_path(machine, os2_path),
                                       "--json"}
            : std::vector<std::string>{OS2VM_BIN, "profile", machine, "--json"};
    return run_program(argv, {}, "", machine).code == 0;
}

// Picks the test by file name. A name without a test, such as OS2SYS.INI or a dictionary, gives
// false, so such a file has to match its old or new bytes exactly even after a failed call.
bool whole_other_form(const std::string& machine, const std::string& os2_path,
                      const std::string& bytes, const std::string& old_bytes) {
    std::string name = base_name(os2_path);
    if (name == "CONFIG.SYS" || name == "STARTUP.CMD")
        return whole_text(bytes, old_bytes);
    if (name == "KRYX.SET" || name == "OS2.INI")
        return decodes(machine, os2_path);
    return false;
}

} // namespace

// The machines, the disk set and the point folders all lie under base, so one removal takes them
// all. An empty base means that the world was not made.
SweepWorld::~SweepWorld() {
    if (!base.empty() && !keep)
        remove_tree(base);
}

const std::vector<std::string>& user_files() {
    static const std::vector<std::string> files = {"C:\\CONFIG.SYS", "C:\\STARTUP.CMD",
                                                   "C:\\KRYX\\KRYX.SET", "C:\\OS2\\OS2.INI",
                                                   "C:\\OS2\\OS2SYS.INI"};
    return files;
}

// The directory plays no part, only the start of the name: C:\CONFIG.BAK and C:\OS2\OS2.001 both
// count. Drive A: is left out because it holds the disk set.
bool user_file_name(const std::string& os2_path) {
    if (os2_path.empty() || os2_path.rfind("A:", 0) == 0 || os2_path.rfind("a:", 0) == 0)
        return false;
    std::string name = base_name(os2_path);
    for (const char* prefix : {"KRYX.SET", "KRYX.$$", "VORLATMP.", "VORLANEW.", "STARTUP.",
                               "CONFIG.", "OS2.", "OS2SYS.", "OS2INI."})
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// C:\KRYX\KRYX.SET in machine m becomes m/drives/C/KRYX/KRYX.SET. The path must begin with a
// drive, a colon and a backslash, as three characters are cut off unseen; a shorter one makes
// substr throw. Only the drive letter is put in capitals.
std::string host_path(const std::string& machine, const std::string& os2_path) {
    std::string rest = os2_path.substr(3);
    for (char& c : rest)
        if (c == '\\')
            c = '/';
    return machine + "/drives/" + std::string(1, (char)toupper((unsigned char)os2_path[0])) + "/" +
           rest;
}

void make_set_machine(const std::string& base, const std::string& product,
                      const std::string& machine) {
    std::string set = base + "/set-" + product;
    // Machines made under the same base share one set per product, so a second call with that base
    // skips the making of the disks.
    if (!fs::exists(set)) {
        std::vector<std::string> mkdisks = {MKDISKS_BIN, "--product", product, "--format",
                                            "1.44",      "--out",     set};
#ifdef SWEEP_INSTALLER_STAND_IN
        write_file(base + "/INSTALL.EXE", std::string(40000, 'I'));
        mkdisks.insert(mkdisks.end(), {"--installer", base + "/INSTALL.EXE"});
#endif
        must(run_program(mkdisks, {}, "", base), "mkdisks");
    }
    must(run_program({OS2VM_BIN, "new", machine, "--version", "20.10"}, {}, "", base), "os2vm new");
    std::vector<std::string> disks;
    for (const auto& e : fs::directory_iterator(set))
        disks.push_back(e.path().string());
    // A directory iterator gives its entries in no fixed order, and both the changer's order and
    // the choice of the first disk below rest on this sort. Disks 0, 1 and 2 are inserted as 0, 1,
    // 2, 0.
    std::sort(disks.begin(), disks.end());
    /* Disk 0 (the INSTALL disk) ends up in the drive again, the changer's disks in order. */
    disks.push_back(disks.front());
    for (const std::string& disk : disks)
        must(run_program({OS2VM_BIN, "insert", machine, "A:", disk}, {}, "", base), "os2vm insert");
    write_file(host_path(machine, "C:\\STARTUP.CMD"), STARTUP);
}

SweepWorld& sweep_world() {
    static SweepWorld world;
    static std::once_flag made;
    // Callers on other threads wait here until the world is complete. If the making throws, the
    // flag stays unset, and the next call begins again with a new temporary folder.
    std::call_once(made, [] {
        SweepWorld& w = world;
        w.base = make_temp_dir();
        w.start = w.base + "/start";
        make_set_machine(w.base, "kryx", w.start);

        /* The earlier installation: a fresh standard one on a copy gives its settings file. */
        std::string fresh = w.base + "/fresh";
        fs::copy(w.start, fresh, fs::copy_options::recursive);
        SweepRun first = run_installer(fresh, read_file(SWEEP_STANDARD_KEYS), "");
        if (first.code != 0)
            throw std::runtime_error("the fresh installation failed: " + first.err);
        // Only the settings file is taken from the fresh installation, and the directories are
        // made empty below. CONFIG.SYS and the profiles of the start machine therefore stay as
        // they were before any installation.
        write_file(host_path(w.start, "C:\\KRYX\\KRYX.SET"),
                   read_file(host_path(fresh, "C:\\KRYX\\KRYX.SET")));
        for (const char* dir : {"WORK", "TEMPLATE", "BACKUP", "TEMP"})
            fs::create_directories(host_path(w.start, std::string("C:\\KRYX\\") + dir));
        remove_tree(fresh);

        w.keys = split_key_script(read_file(SWEEP_KEYS));
        // The clean run works on a copy, so the start machine still holds these bytes when each
        // point copies it.
        for (const std::string& f : user_files())
            w.old_form[f] = read_file(host_path(w.start, f));

        std::string clean = w.base + "/clean";
        fs::copy(w.start, clean, fs::copy_options::recursive);
        std::string trace = w.base + "/clean.trace";
        SweepRun r = run_installer(clean, answer_script(w.keys, 0, ""), "", trace);
        if (r.code != 0)
            throw std::runtime_error("the clean run failed (" + std::to_string(r.code) +
                                     "): " + r.err);
        w.calls = parse_trace(read_file(trace));
        // The run leaves its screens in the machine folder, so they have to be read before that
        // folder is removed below.
        w.clean_screens = read_file(clean + "/sweep.screens");
        for (const std::string& f : user_files())
            w.new_form[f] = read_file(host_path(clean, f));
        remove_tree(clean);
    });
    return world;
}

std::string copy_start_machine(const std::string& point) {
    /* Beside the start machine, as its changer names the set relative to it. */
    std::string dir = sweep_world().base + "/point-" + point;
    // fs::copy without an overwrite option fails on a file that is already there, so a folder left
    // under the same name goes first. Points that run side by side need different names.
    fs::remove_all(dir);
    fs::copy(sweep_world().start, dir, fs::copy_options::recursive);
    return dir;
}

std::string check_user_files(const std::string& machine, bool other_forms, FileCounts* counts) {
    const SweepWorld& w = sweep_world();
    return check_file_forms(machine, user_files(), w.old_form, w.new_form, other_forms, counts);
}

std::string check_file_forms(const std::string& machine, const std::vector<std::string>& files,
                             const std::map<std::string, std::string>& old_form,
                             const std::map<std::string, std::string>& new_form, bool other_forms,
                             FileCounts* counts) {
    std::string problems;
    for (const std::string& f : files) {
        auto old_at = old_form.find(f);
        // A missing old form is kept apart from an empty one: without this flag, an empty file
        // that was not there before would pass as unchanged.
        bool had = old_at != old_form.end();
        const std::string old_bytes = had ? old_at->second : "";
        // Throws when a file has no new form, so the caller may list only files that the clean run
        // leaves. make_world fills user_files and new_form together for this reason.
        const std::string& new_bytes = new_form.at(f);
        std::string path = host_path(machine, f);
        if (fs::exists(path)) {
            std::string bytes = read_file(path);
            if ((had && bytes == old_bytes) || bytes == new_bytes)
                continue;
            if (other_forms && whole_other_form(machine, f, bytes, old_bytes))
                counts->other++;
            else
                problems += f + " is neither its old nor its new form (" +
                            std::to_string(bytes.size()) + " bytes, old " +
                            (had ? std::to_string(old_bytes.size()) : "none") + ", new " +
                            std::to_string(new_bytes.size()) + ")\n";
            continue;
        }
        if (!had)
            continue; /* not made yet */
        // The file is gone from its own name. A backup has to match the old bytes exactly here,
        // even when other_forms is set.
        bool kept = false;
        for (const std::string& b : backups_of(f))
            kept = kept || (fs::exists(host_path(machine, b)) &&
                            read_file(host_path(machine, b)) == old_bytes);
        if (kept)
            counts->renamed++;
        else
            problems += f + " is gone and its old form lies under no backup name\n";
    }
    return problems;
}

bool profile_decodes(const std::string& machine) {
    return run_program({OS2VM_BIN, "profile", machine, "--json"}, {}, "", machine).code == 0;
}

// One failed point keeps the whole base folder, since the disk set and the start machine lie there
// too. Folders of points that passed are still removed at once.
void drop_point(const std::string& machine, bool failed) {
    if (failed)
        sweep_world().keep = true;
    else
        remove_tree(machine);
}
