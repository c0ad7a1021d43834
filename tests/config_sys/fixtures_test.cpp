/*
 * The fixture cases: each folder of fixtures/ is one run of a step on a
 * fresh machine. Its case.txt says how the machine is made and the step
 * run (lines "key = value"):
 *   args     the step and its arguments (config_step.cpp)
 *   machine  the arguments of os2vm new
 *   keys     the key script
 *   faults   fault rules for the run
 *   remove   OS2 paths removed from drive C: before the run (blank-separated)
 *   shows    a text a message box must show (one per line)
 *   screen   a text a screen row must show (one per line)
 *   attr     "NAME 0xNN": the OS/2 attributes given to C:\NAME before the run
 *   after    "NAME 0xNN": the attributes C:\NAME must carry afterwards
 *   gone     a file of the root that must not be there afterwards
 * in/ holds files put on drive C: (paths below its root), out/ the files
 * the root of C: must hold afterwards, byte for byte; a file of the root
 * not in out/ must be as it was before the run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "step_run.h"

namespace fs = std::filesystem;

namespace {

struct Case {
    std::string name;
    std::map<std::string, std::string> keys;
    std::vector<std::string> shows;
    std::vector<std::string> screen;
    std::vector<std::string> attr, after, gone;
};

Case read_case(const fs::path& folder) {
    Case c;
    c.name = folder.filename().string();
    std::ifstream in(folder / "case.txt");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        size_t eq = line.find(" = ");
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 3);
        if (key == "shows")
            c.shows.push_back(value);
        else if (key == "screen")
            c.screen.push_back(value);
        else if (key == "attr")
            c.attr.push_back(value);
        else if (key == "after")
            c.after.push_back(value);
        else if (key == "gone")
            c.gone.push_back(value);
        else
            c.keys[key] = value;
    }
    return c;
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

/* The name and the attribute byte of an "attr" or "after" line. */
std::pair<std::string, unsigned> name_and_attr(const std::string& text) {
    std::vector<std::string> w = words(text);
    if (w.size() != 2)
        ADD_FAILURE() << "expected NAME 0xNN: " << text;
    return {w.empty() ? "" : w[0], w.size() == 2 ? (unsigned)std::stoul(w[1], nullptr, 16) : 0u};
}

/* The OS/2 path of a file below in/ or out/. */
std::string os2_path(const fs::path& base, const fs::path& file) {
    std::string rel = fs::relative(file, base).string();
    for (char& ch : rel)
        if (ch == '/')
            ch = '\\';
    return "C:\\" + rel;
}

/* The characters of a UTF-8 row, one string each. */
std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> out;
    for (size_t i = 0; i < row.size();) {
        size_t n = 1;
        unsigned char c = (unsigned char)row[i];
        if (c >= 0xF0)
            n = 4;
        else if (c >= 0xE0)
            n = 3;
        else if (c >= 0xC0)
            n = 2;
        out.push_back(row.substr(i, n));
        i += n;
    }
    return out;
}

/* The texts inside the message boxes of a transcript, each on one line, blanks collapsed. */
std::string box_texts(const std::string& transcript) {
    std::string all;
    for (const Screen& screen : parse_screens(transcript)) {
        for (size_t r = 0; r < screen.rows.size(); r++) {
            std::vector<std::string> top = cells(screen.rows[r]);
            size_t left = 0, right = 0;
            for (size_t i = 1; i < top.size(); i++) {
                if (top[i] == "┌")
                    left = i;
                else if (top[i] == "┐" && left != 0)
                    right = i;
            }
            if (left == 0 || right == 0)
                continue;
            std::string text;
            for (size_t k = r + 1; k < screen.rows.size(); k++) {
                std::vector<std::string> row = cells(screen.rows[k]);
                if (row.size() <= right || row[left] != "│")
                    break;
                for (size_t i = left + 1; i < right; i++)
                    text += row[i];
                text += " ";
            }
            std::string collapsed;
            for (char ch : text)
                if (ch != ' ' || (!collapsed.empty() && collapsed.back() != ' '))
                    collapsed += ch;
            all += collapsed + "\n";
        }
    }
    return all;
}

class Fixture : public ::testing::TestWithParam<std::string> {};

TEST_P(Fixture, RootFilesAfterTheStep) {
    fs::path folder = fs::path(FIXTURES_DIR) / GetParam();
    Case c = read_case(folder);
    TestMachine machine(c.keys["machine"]);
    for (const std::string& path : words(c.keys["remove"]))
        fs::remove(machine.host(path));
    if (fs::is_directory(folder / "in"))
        for (const auto& e : fs::recursive_directory_iterator(folder / "in"))
            if (e.is_regular_file())
                machine.put(os2_path(folder / "in", e.path()), read_file(e.path().string()));
    for (const std::string& line : c.attr) {
        auto [name, attr] = name_and_attr(line);
        ASSERT_TRUE(set_os2_attributes(machine.host("C:\\" + name), attr)) << name;
    }
    machine.put("C:\\KRYX\\KRYX.EXE", "x");
    machine.put("C:\\SERVER\\KRYX\\KRYX.EXE", "x");
    std::map<std::string, std::string> before;
    for (const auto& [name, bytes] : root_files(machine))
        before[name] = bytes;

    RunResult r = run_step(machine, words(c.keys["args"]), c.keys["keys"] + "\n", c.keys["faults"]);
    ASSERT_EQ(r.code, 0) << r.err << r.transcript;

    std::map<std::string, std::string> expected;
    if (fs::is_directory(folder / "out"))
        for (const auto& e : fs::directory_iterator(folder / "out"))
            expected[e.path().filename().string()] = read_file(e.path().string());
    for (const auto& [name, bytes] : root_files(machine)) {
        auto want = expected.find(name);
        if (want != expected.end()) {
            EXPECT_EQ(bytes, want->second) << name;
            expected.erase(want);
        } else {
            EXPECT_TRUE(before.count(name) != 0 && before[name] == bytes)
                << name << " is new or changed:\n"
                << bytes;
        }
    }
    for (const auto& [name, bytes] : expected)
        ADD_FAILURE() << name << " is missing";
    for (const std::string& line : c.after) {
        auto [name, attr] = name_and_attr(line);
        EXPECT_EQ(os2_attributes(machine.host("C:\\" + name)), attr) << name;
    }
    for (const std::string& name : c.gone)
        EXPECT_FALSE(fs::exists(machine.host("C:\\" + name))) << name << " is left";
    std::string boxes = box_texts(r.transcript);
    for (const std::string& text : c.shows)
        EXPECT_NE(boxes.find(text), std::string::npos) << text << "\nin the boxes:\n" << boxes;
    for (const std::string& text : c.screen)
        EXPECT_NE(r.transcript.find(text), std::string::npos) << text << "\n" << r.transcript;
}

std::vector<std::string> case_names() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(FIXTURES_DIR))
        if (e.is_directory())
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Cases, Fixture, ::testing::ValuesIn(case_names()), [](const auto& info) {
    std::string n = info.param;
    for (char& ch : n)
        if (!isalnum((unsigned char)ch))
            ch = '_';
    return n;
});

} // namespace
