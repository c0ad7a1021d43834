/*
 * The command lines of os2vm, mkdisks and lzw as a user types them: --help
 * and -h print the usage on standard output with exit code 0; a wrong
 * command line names what is wrong and ends with exit code 2. Then the
 * demo machine of os2vm demo through a standard installation, the long
 * listing of os2vm list and os2vm settings on files that are no settings
 * files (exit code 1).
 */
#include "run_util.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <regex>

namespace fs = std::filesystem;

namespace {

/* A temporary folder of one test, removed at its end (also when it fails). */
struct TempDir {
    std::string path = make_temp_dir();
    ~TempDir() { remove_tree(path); }
};

RunResult run(const std::vector<std::string>& argv, const TempDir& t) {
    return run_program(argv, {}, "", t.path);
}

TEST(ToolsHelp, EveryToolAndCommandPrintsItsUsageOnStandardOutput) {
    TempDir t;
    const std::vector<std::vector<std::string>> cases = {
        {OS2VM_BIN},
        {OS2VM_BIN, "new"},
        {OS2VM_BIN, "demo"},
        {OS2VM_BIN, "insert"},
        {OS2VM_BIN, "eject"},
        {OS2VM_BIN, "run"},
        {OS2VM_BIN, "list"},
        {OS2VM_BIN, "profile"},
        {OS2VM_BIN, "settings"},
        {OS2VM_BIN, "resources"},
        {OS2VM_BIN, "shot"},
        {MKDISKS_BIN},
        {LZW_BIN},
    };
    for (const auto& base : cases) {
        std::string name = base.size() > 1 ? base[1] : fs::path(base[0]).filename().string();
        for (const char* flag : {"--help", "-h"}) {
            std::vector<std::string> argv = base;
            argv.push_back(flag);
            SCOPED_TRACE(name + " " + flag);
            RunResult r = run(argv, t);
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.out.rfind("Usage: ", 0), 0u) << r.out;
            EXPECT_NE(r.out.find(" " + name), std::string::npos) << r.out;
        }
    }
}

/* --help anywhere among a command's options wins over the option it follows. */
TEST(ToolsHelp, HelpAfterOtherWordsStillHelps) {
    TempDir t;
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{OS2VM_BIN, "new", t.path + "/m", "--help"},
          {OS2VM_BIN, "list", "nowhere", "-h"},
          {MKDISKS_BIN, "--product", "kryx", "--help"},
          {LZW_BIN, "pack", "in", "--help"}}) {
        SCOPED_TRACE(argv[1]);
        RunResult r = run(argv, t);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out.rfind("Usage: ", 0), 0u) << r.out;
    }
    EXPECT_FALSE(fs::exists(t.path + "/m"));
}

TEST(ToolsUsage, WrongCommandLinesNameTheFaultAndExitWithTwo) {
    TempDir t;
    struct Case {
        std::vector<std::string> argv;
        const char* says;
    } cases[] = {
        {{OS2VM_BIN}, "a command is missing"},
        {{OS2VM_BIN, "frobnicate"}, "unknown command 'frobnicate'"},
        {{OS2VM_BIN, "new", "m", "--rows"}, "--rows needs a value"},
        {{OS2VM_BIN, "new", "m", "--frobnicate", "1"}, "--frobnicate"},
        {{OS2VM_BIN, "demo"}, "DIR is missing"},
        {{OS2VM_BIN, "demo", "a", "b"}, "one folder"},
        {{OS2VM_BIN, "list"}, "DIR is missing"},
        {{OS2VM_BIN, "insert", "m", "A:"}, "DIR, a drive and a DISK are needed"},
        {{OS2VM_BIN, "eject", "m", "A:", "B:"}, "too many words"},
        {{OS2VM_BIN, "list", "m", "--wide"}, "unexpected '--wide'"},
        {{OS2VM_BIN, "profile", "m", "--xml"}, "unexpected '--xml'"},
        {{OS2VM_BIN, "settings"}, "FILE is missing"},
        {{OS2VM_BIN, "resources", "a", "b"}, "one program FILE"},
        {{OS2VM_BIN, "shot", "t.txt", "1", "s.png"}, "ending in .svg"},
        {{OS2VM_BIN, "shot", "t.txt", "x", "s.svg"}, "screen number"},
        {{MKDISKS_BIN}, "--product is missing"},
        {{MKDISKS_BIN, "--product", "foo", "--format", "1.44", "--out", "o"},
         "unknown product 'foo'"},
        {{MKDISKS_BIN, "--product", "kryx", "--out", "o"}, "--format is missing"},
        {{MKDISKS_BIN, "--product", "kryx", "--format", "720", "--out", "o"},
         "unknown format '720'"},
        {{MKDISKS_BIN, "--product", "kryx", "--format", "1.44"}, "--out or --files"},
        {{MKDISKS_BIN, "--images", "--frobnicate"}, "unknown option '--frobnicate'"},
        {{MKDISKS_BIN, "--product"}, "--product needs a value"},
        {{LZW_BIN}, "a command is missing"},
        {{LZW_BIN, "squeeze", "a", "b"}, "unknown command 'squeeze'"},
        {{LZW_BIN, "pack", "a"}, "needs IN and OUT"},
        {{LZW_BIN, "unpack", "a", "b", "c"}, "too many words"},
        {{LZW_BIN, "pack", "a", "b", "xy"}, "bad BYTE"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (size_t i = 1; i < c.argv.size(); i++)
            line += c.argv[i] + " ";
        SCOPED_TRACE(fs::path(c.argv[0]).filename().string() + " " + line);
        RunResult r = run(c.argv, t);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    /* Nothing was made by a refused command line. */
    EXPECT_TRUE(fs::is_empty(t.path) ||
                std::all_of(fs::directory_iterator(t.path), fs::directory_iterator(),
                            [](const fs::directory_entry& e) {
                                return e.path().filename().string().rfind("run.", 0) == 0;
                            }));
}

/* The demo machine as the README starts it, through the standard installation. */
TEST(Os2vmDemo, MakesTheDemoMachineThatTheStandardInstallationRunsOn) {
    TempDir t;
    RunResult r = run({OS2VM_BIN, "demo", "demo"}, t);
    bool direct = false;
    if (r.code != 0 && r.err.find("over capacity") != std::string::npos) {
        /* A sanitizer build's installer does not fit a diskette. The failed demo
         * left nothing; an os2vm beside a mkdisks that puts a stand-in on the
         * disks makes it, and the installer is started itself for the OS/2 program. */
        EXPECT_FALSE(fs::exists(t.path + "/demo"));
        fs::create_directory(t.path + "/tools");
        fs::copy_file(OS2VM_BIN, t.path + "/tools/os2vm");
        write_file(t.path + "/INSTALL.EXE", "a stand-in for the installer\n");
        write_file(t.path + "/tools/mkdisks", std::string("#!/bin/sh\nexec '") + MKDISKS_BIN +
                                                  "' \"$@\" --installer '" + t.path +
                                                  "/INSTALL.EXE'\n");
        chmod((t.path + "/tools/mkdisks").c_str(), 0755);
        r = run({t.path + "/tools/os2vm", "demo", "demo"}, t);
        direct = true;
    }
    ASSERT_EQ(r.code, 0) << r.err;
    std::string machine = t.path + "/demo/machine";
    EXPECT_NE(read_file(machine + "/machine.toml").find("version = \"20.10\""), std::string::npos);
    EXPECT_EQ(read_file(machine + "/drives/C/STARTUP.CMD"),
              "@ECHO OFF\r\nREM Commands run at every start of OS/2\r\n"
              "START /MIN /N \"Clock\" PMCLOCK.EXE\r\n");
    for (const char* disk : {"kryx-1", "kryx-5", "vtl-1", "vtl-6"})
        EXPECT_TRUE(fs::exists(t.path + "/demo/disks/" + disk + "/.label")) << disk;
    RunResult list = run({OS2VM_BIN, "list", machine}, t);
    ASSERT_EQ(list.code, 0) << list.err;
    EXPECT_NE(list.out.find("* disk 0: " + t.path + "/demo/disks/kryx-1 (folder)"),
              std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("  disk 4: " + t.path + "/demo/disks/kryx-5 (folder)"),
              std::string::npos)
        << list.out;
    EXPECT_EQ(list.out.find("disk 5:"), std::string::npos) << "the Vistrel set stays out";

    RunResult install =
        direct
            ? run_program({INSTALL_BIN},
                          {"OS2_MACHINE=" + machine, "OS2_PROGRAM=A:\\INSTALL.EXE", "OS2_CWD=A:\\"},
                          read_file(KRYX_KEYS), t.path)
            : run_program({OS2VM_BIN, "run", machine, "--cwd", "A:\\", "A:\\INSTALL.EXE"}, {},
                          read_file(KRYX_KEYS), t.path);
    EXPECT_EQ(install.code, 0) << install.err;
    EXPECT_TRUE(fs::exists(machine + "/drives/C/KRYX/KRYX.EXE"));

    /* A second demo into the same folder is refused and changes nothing. */
    std::string toml = read_file(machine + "/machine.toml");
    r = run({direct ? t.path + "/tools/os2vm" : OS2VM_BIN, "demo", "demo"}, t);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("already exists"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(machine + "/machine.toml"), toml);
}

/* Without its mkdisks beside it os2vm demo fails and leaves no half demo. */
TEST(Os2vmDemo, AFailedStepLeavesNothing) {
    TempDir t;
    fs::copy_file(OS2VM_BIN, t.path + "/os2vm");
    RunResult r = run({t.path + "/os2vm", "demo", "demo"}, t);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("mkdisks"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(t.path + "/demo"));
    fs::create_directory(t.path + "/empty");
    r = run({t.path + "/os2vm", "demo", "empty"}, t);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(fs::is_directory(t.path + "/empty") && fs::is_empty(t.path + "/empty"));
}

/* os2vm list --long: each file's date and time of last writing and its attributes. */
TEST(Os2vmList, LongListingShowsDatesTimesAndAttributes) {
    TestMachine m;
    m.put("C:\\NOTES\\README.TXT", "hello");
    std::string host = m.host("C:\\NOTES\\README.TXT");
    struct tm when = {};
    when.tm_year = 93;
    when.tm_mon = 3;
    when.tm_mday = 21;
    when.tm_hour = 14;
    when.tm_min = 30;
    when.tm_sec = 6;
    when.tm_isdst = -1;
    struct timespec ts[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), ts, 0), 0);
    unsigned char attr = 0x02 | 0x20; /* hidden, archive */
    ASSERT_EQ(setxattr(host.c_str(), "user.os2.attr", &attr, 1, 0), 0);
    ASSERT_EQ(chmod(host.c_str(), 0444), 0); /* read-only */

    TempDir t;
    RunResult r = run({OS2VM_BIN, "list", m.dir(), "--long"}, t);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(
        std::regex_search(r.out, std::regex("\n +README.TXT +5 1993-04-21 14:30:06 RH-A\n")))
        << r.out;
    EXPECT_TRUE(std::regex_search(
        r.out,
        std::regex("\n +NOTES\\\\ + [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} [-R][-H][-S][-A]\n")))
        << r.out;
    /* Without --long the listing stays as it was: names and sizes. */
    r = run({OS2VM_BIN, "list", m.dir()}, t);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\n +README.TXT +5\n"))) << r.out;
    EXPECT_EQ(r.out.find("1993-04-21"), std::string::npos);
    chmod(host.c_str(), 0644);
}

/* A file that is no settings file is named so, and nothing is decoded from it. */
TEST(Os2vmSettings, FilesThatAreNoSettingsFilesAreNamedSo) {
    TempDir t;
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"README.md", "# The Kryx installation set\n\nBuild it with cmake.\n",
         "its first item runs past the end"},
        {"EMPTY.SET", "", "it is empty"},
        {"ODD.SET", settings_item(0x7777, "ab") + settings_item(0x1234, ""),
         "none of its items is of a type the products write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(t.path + "/" + c.name, c.bytes);
        RunResult r = run({OS2VM_BIN, "settings", t.path + "/" + c.name}, t);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("is not a settings file (" + std::string(c.says)), std::string::npos)
            << r.err;
    }
    /* A real settings file cut short is still a damaged settings file. */
    write_file(t.path + "/CUT.SET", settings_item(4, std::string("\1\0", 2)) + "\x09");
    RunResult r = run({OS2VM_BIN, "settings", t.path + "/CUT.SET"}, t);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("ends inside the item at offset 6"), std::string::npos) << r.err;
}

} // namespace
