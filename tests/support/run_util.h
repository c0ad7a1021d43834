/*
 * Helpers of the installer-control tests: machines made with os2vm new in
 * fresh temporary folders, files placed on their drives, headless runs of
 * a program with a key script, and the screens of a transcript.
 */
#pragma once

#include "host_files.h"
#include "vio/keys_ended.h" /* EXIT_KEYS_ENDED */

#include <string>
#include <vector>

/* A machine folder made by os2vm new (removed when the object goes). */
class TestMachine {
  public:
    explicit TestMachine(const std::string& new_args = "");
    ~TestMachine();
    TestMachine(const TestMachine&) = delete;
    TestMachine& operator=(const TestMachine&) = delete;

    const std::string& dir() const { return dir_; }
    /* Host path of an OS/2 path on a fixed drive ("C:\OS2\X" -> DIR/drives/C/OS2/X). */
    std::string host(const std::string& os2_path) const;
    /* Writes a file (making its folders) at an OS/2 path of a fixed drive. */
    void put(const std::string& os2_path, const std::string& bytes) const;
    /* A disk folder under the machine holding the named files (empty content), with a label. */
    std::string disk(const std::string& name, const std::vector<std::string>& files,
                     const std::string& label = "") const;
    /* Puts a disk folder or image into drive A: (os2vm insert). */
    void insert(const std::string& disk_path) const;
    /* Replaces the line of machine.toml that starts with key (e.g. "modules ="). */
    void set_toml_line(const std::string& key, const std::string& line) const;
    /* Appends text to machine.toml. */
    void append_toml(const std::string& text) const;

  private:
    std::string dir_;
};

struct RunResult {
    int code = -1;
    std::string out;
    std::string err;
    std::string transcript;
};

/* One run of program with extra environment entries NAME=VALUE; keys is the key script. */
RunResult run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::string& keys, const std::string& work_dir);

/*
 * A disk set of the product in folder out, made by mkdisks for diskettes of
 * the format (as folders, or as images) around a small stand-in installer
 * written beside out: a sanitizer build of the installer does not fit a
 * diskette. The test build's installer then replaces the stand-in on the
 * first disk folder (images keep it). The result of mkdisks.
 */
RunResult make_stand_in_set(const std::string& out, const std::string& product = "kryx",
                            const std::string& format = "1.44", bool images = false);

/* One screen of a transcript. */
struct Screen {
    std::vector<std::string> rows;
    std::vector<std::string> attrs;
    std::string cursor;
    /* All rows joined with line breaks. */
    std::string text() const;
};

/* The screens of a transcript in order. */
std::vector<Screen> parse_screens(const std::string& transcript);

/* One item of a product settings file: 16-bit type, 16-bit length (low byte first), the data. */
std::string settings_item(unsigned type, const std::string& data);
