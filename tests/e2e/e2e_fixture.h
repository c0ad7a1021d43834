/*
 * A machine for whole installations: drive C:, the network drive D:, and
 * the disk sets of mkdisks put into drive A: one product at a time. Runs
 * go through os2vm run with a key script of keys/ (a sanitizer build's
 * installer, too large for a diskette, is started directly for the OS/2
 * program instead); the checks read the files left through os2vm settings
 * and os2vm profile.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "run_util.h"

class Road : public ::testing::Test {
  protected:
    void SetUp() override;

    /* Makes the product's set (once per format) and puts it into drive A:, disk 0 inserted;
     * returns the folder of the set's installed files (mkdisks --files). */
    std::string load_set(const std::string& product, const std::string& format = "1.44");
    /* Runs program (an OS/2 path) in cwd with the key script keys/NAME. */
    RunResult run(const std::string& keys_name, const std::string& cwd = "A:\\",
                  const std::string& program = "A:\\INSTALL.EXE") const;
    /* The same with a key script given as text. */
    RunResult run_keys(const std::string& keys, const std::string& cwd = "A:\\",
                       const std::string& program = "A:\\INSTALL.EXE") const;

    /* Bytes of an OS/2 file on C: or D: ("" when missing). */
    std::string bytes(const std::string& os2_path) const;
    bool exists(const std::string& os2_path) const;
    /* os2vm settings FILE --json of an OS/2 file. */
    std::string settings_json(const std::string& os2_path) const;
    /* os2vm profile --json. */
    std::string profile_json() const;
    /* The (name, value) pairs of the settings file's environment entries. */
    std::map<std::string, std::string> settings_env(const std::string& os2_path) const;
    /* The lower-case hex data of every item of type in the settings file. */
    std::vector<std::string> settings_items(const std::string& os2_path, unsigned type) const;

    /* Expects every file of a set's files folder where place(NAME) says, byte for byte;
     * a place beginning with "-" names where the file must be missing. Returns the number
     * of files compared. */
    int expect_installed(const std::string& files_dir,
                         const std::function<std::string(const std::string&)>& place) const;

    TestMachine machine_;
    std::string work_;
    /* The installer is started as the host program for the OS/2 one (os2vm run otherwise). */
    bool direct_ = false;
};

/* Expects the phrases to appear in the screens in this order (each in a later screen than
 * or the same screen as the one before). */
void expect_screens_in_order(const std::string& transcript,
                             const std::vector<std::string>& phrases);

/* Hex of a text (the settings files' item data). */
std::string hex_of(const std::string& text);
