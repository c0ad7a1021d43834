/*
 * Helpers of the installer-control tests: temporary machines, host files,
 * child runs with captured output, transcript parsing.
 */
#include "run_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Builds a throwaway machine with the os2vm tool, runs programs and turns what they leave into
// values a test can compare. The TestMachine constructor, insert and make_stand_in_set all go
// through run_program, which captures output in files under a work folder. With keys given, the
// child is also told where to write its screens, and parse_screens splits that transcript. The
// machine sits one level below its temporary folder, so the run files of its own set-up stay
// outside it.
extern char** environ;

namespace fs = std::filesystem;

// Puts type and length as 16-bit words, low byte first, ahead of the data: type 5 with "ab" gives
// the bytes 05 00 02 00 61 62. The length word can describe at most 65535 bytes.
std::string settings_item(unsigned type, const std::string& data) {
    std::string s;
    s += (char)(type & 0xFF);
    s += (char)(type >> 8);
    s += (char)(data.size() & 0xFF);
    s += (char)(data.size() >> 8);
    return s + data;
}

RunResult run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::string& keys, const std::string& work_dir) {
    RunResult r;
    std::string out_path = work_dir + "/run.out";
    std::string err_path = work_dir + "/run.err";
    std::string keys_path = work_dir + "/run.keys";
    std::string screens_path = work_dir + "/run.screens";
    // Without this, a run that writes no screens would return the transcript of an earlier run in
    // the same folder.
    unlink(screens_path.c_str());

    std::vector<std::string> vars;
    for (char** e = environ; *e != nullptr; e++)
        if (strncmp(*e, "OS2_", 4) != 0)
            vars.emplace_back(*e);
    if (!keys.empty()) {
        write_file(keys_path, keys);
        vars.push_back("OS2_KEYS=" + keys_path);
        vars.push_back("OS2_SCREENS=" + screens_path);
    }
    for (const std::string& v : env)
        vars.push_back(v);

    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The pointers refer to the strings inside vars, so vars must be complete by now: a later
    // push_back could move them.
    std::vector<char*> envp;
    for (const std::string& v : vars)
        envp.push_back(const_cast<char*>(v.c_str()));
    envp.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        // Code 126 tells a failed set-up of the child from 127, a program that could not be run.
        if (out < 0 || err < 0 || in < 0 || chdir(work_dir.c_str()) != 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A killed child gets a code above 128, for example 137 for signal 9.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    r.transcript = read_file(screens_path);
    return r;
}

TestMachine::TestMachine(const std::string& new_args) {
    std::string base = make_temp_dir();
    dir_ = base + "/machine";
    std::vector<std::string> argv = {OS2VM_BIN, "new", dir_};
    // The arguments are split at white space, so none of them can contain a blank.
    std::istringstream words(new_args);
    for (std::string w; words >> w;)
        argv.push_back(w);
    RunResult r = run_program(argv, {}, "", base);
    if (r.code != 0)
        throw std::runtime_error("os2vm new failed: " + r.err);
}

TestMachine::~TestMachine() {
    // The parent is the folder make_temp_dir made, so the run files beside the machine go too.
    remove_tree(fs::path(dir_).parent_path().string());
}

std::string TestMachine::host(const std::string& os2_path) const {
    // Skips drive letter, colon and backslash: "C:\DIR\F" becomes drives/C/DIR/F, and "C:\" the
    // drive folder itself. The letter's case is kept.
    std::string rest = os2_path.size() > 3 ? os2_path.substr(3) : "";
    for (char& c : rest)
        if (c == '\\')
            c = '/';
    return dir_ + "/drives/" + std::string(1, os2_path[0]) + (rest.empty() ? "" : "/" + rest);
}

void TestMachine::put(const std::string& os2_path, const std::string& bytes) const {
    write_file(host(os2_path), bytes);
}

std::string TestMachine::disk(const std::string& name, const std::vector<std::string>& files,
                              const std::string& label) const {
    std::string path = dir_ + "/disks/" + name;
    fs::create_directories(path);
    for (const std::string& f : files)
        write_file(path + "/" + f, "x");
    if (!label.empty())
        write_file(path + "/.label", label + "\n");
    return path;
}

void TestMachine::insert(const std::string& disk_path) const {
    RunResult r = run_program({OS2VM_BIN, "insert", dir_, "A:", disk_path}, {}, "",
                              fs::path(dir_).parent_path().string());
    if (r.code != 0)
        throw std::runtime_error("os2vm insert failed: " + r.err);
}

void TestMachine::set_toml_line(const std::string& key, const std::string& line) const {
    std::istringstream in(read_file(dir_ + "/machine.toml"));
    std::string out;
    bool done = false;
    for (std::string l; std::getline(in, l);) {
        // The key is compared as a prefix and only the first match is replaced, so "size" would
        // also fit a line starting with "sizes".
        if (!done && l.rfind(key, 0) == 0) {
            l = line;
            done = true;
        }
        out += l + "\n";
    }
    if (!done)
        throw std::runtime_error("machine.toml has no line " + key);
    write_file(dir_ + "/machine.toml", out);
}

void TestMachine::append_toml(const std::string& text) const {
    // In TOML, keys added at the end belong to the last table opened, unless the text opens its
    // own.
    write_file(dir_ + "/machine.toml", read_file(dir_ + "/machine.toml") + text);
}

std::string Screen::text() const {
    std::string t;
    for (const std::string& r : rows)
        t += r + "\n";
    return t;
}

std::vector<Screen> parse_screens(const std::string& transcript) {
    std::vector<Screen> screens;
    std::istringstream in(transcript);
    enum { NONE, ROWS, ATTRS } part = NONE;
    for (std::string l; std::getline(in, l);) {
        if (l.rfind("=== screen", 0) == 0) {
            screens.emplace_back();
            part = ROWS;
        } else if (l.rfind("=== beep", 0) == 0) {
            part = NONE;
        } else if (l == "--- attr") {
            part = ATTRS;
        } else if (l.rfind("--- cursor", 0) == 0) {
            if (!screens.empty())
                screens.back().cursor = l;
            part = NONE;
        } else if (part == ROWS) {
            // ROWS is set only when a Screen has just been added, so back() has an element here.
            // Lines read while part is NONE are dropped.
            screens.back().rows.push_back(l);
        } else if (part == ATTRS) {
            screens.back().attrs.push_back(l);
        }
    }
    return screens;
}

RunResult make_stand_in_set(const std::string& out, const std::string& product,
                            const std::string& format, bool images) {
    std::string stand_in = out + ".stand-in";
    // mkdisks is given this small file as the installer; the real program replaces it on the first
    // disk below.
    write_file(stand_in, "stand-in");
    std::vector<std::string> argv = {MKDISKS_BIN, "--product", product,       "--format", format,
                                     "--out",     out,         "--installer", stand_in};
    if (images)
        argv.push_back("--images");
    RunResult made = run_program(argv, {}, "", fs::path(out).parent_path().string());
    std::string first = out + "/" + product + "-1";
    // The copy needs disk 1 as a folder; if there is none, the set stays as mkdisks made it.
    if (made.code == 0 && fs::is_directory(first)) {
        fs::copy_file(INSTALL_BIN, first + "/INSTALL.EXE", fs::copy_options::overwrite_existing);
        chmod((first + "/INSTALL.EXE").c_str(), 0755);
    }
    return made;
}
