/*
 * os2vm run --changes on machines made by os2vm new: small host scripts
 * stand in for programs that change the drives, and the installer itself
 * shows that quitting at its first screen changes nothing.
 */
#include "changes_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

namespace {

/* The paths of one list ("created", ...) of the JSON report. */
std::set<std::string> json_paths(const std::string& json, const std::string& list) {
    std::set<std::string> out;
    // The quotes, colon and bracket make this match the list's key and not a bare word. A missing
    // list gives the same empty set as an empty one.
    size_t at = json.find("\"" + list + "\":[");
    if (at == std::string::npos)
        return out;
    // The list is taken to end at the first ']', so file names used in these tests must not
    // contain that character.
    size_t end = json.find(']', at);
    std::string part = json.substr(at, end - at);
    // A path is a run of plain characters or of backslash pairs, so an escaped quote, as in A
    // \"Q\".TXT, does not end it early.
    std::regex path("\"path\":\"((?:[^\"\\\\]|\\\\.)*)\"");
    for (std::sregex_iterator i(part.begin(), part.end(), path), e; i != e; ++i) {
        std::string p = (*i)[1];
        std::string plain;
        for (size_t k = 0; k < p.size(); k++)
            plain += (p[k] == '\\' && k + 1 < p.size()) ? p[++k] : p[k];
        out.insert(plain);
    }
    return out;
}

/* The paths the plain report marks with mark ('+', '~', '-'), sizes cut off. */
std::set<std::string> plain_paths(const std::string& out, char mark) {
    std::set<std::string> paths;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        // The blank first line and the closing summary fail this check, as neither starts with a
        // mark and a space.
        if (line.size() < 3 || line[0] != mark || line[1] != ' ')
            continue;
        std::string p = line.substr(2);
        // A created file has its size after the last space, a folder has none. Cutting at the last
        // space keeps spaces within names: C:\KRYX\A "Q".TXT 3 loses just the 3.
        if (mark == '+' && p.back() != '\\')
            p = p.substr(0, p.rfind(' '));
        // The JSON form gives folders without the trailing backslash, so it is removed here to
        // make the two sets equal.
        if (p.back() == '\\')
            p.pop_back();
        paths.insert(p);
    }
    return paths;
}

TEST(RunChanges, ReportsCreatedChangedRemovedAndKeepsTheExitCode) {
    TestMachine m;
    m.put("C:\\OLD\\GONE.TMP", "old");
    m.put("C:\\KEEP.TXT", "same");
    put_script(m, "RUN.SH",
               "mkdir \"$d/KRYX\"; printf 1234567 > \"$d/KRYX/KRYX.EXE\"\n"
               "printf 'rem more\\r\\n' >> \"$d/CONFIG.SYS\"\n"
               "rm \"$d/OLD/GONE.TMP\"\n"
               "exit 7\n");
    RunResult r = run_changes(m, {"--changes"}, "C:\\RUN.SH");
    EXPECT_EQ(r.code, 7) << r.err;
    // Comparing the whole text also fixes the order, which is by path and not by kind of change.
    // The new folder counts as created, hence 2, and the 7 after KRYX.EXE is its size in bytes.
    // KEEP.TXT and RUN.SH existed before the run and stay out.
    EXPECT_EQ(r.out, "\n~ C:\\CONFIG.SYS\n"
                     "+ C:\\KRYX\\\n"
                     "+ C:\\KRYX\\KRYX.EXE 7\n"
                     "- C:\\OLD\\GONE.TMP\n"
                     "2 created, 1 changed, 1 removed\n");
}

TEST(RunChanges, SeesEveryKindOfChange) {
    // The first case writes SAME over same, again 4 bytes, and takes the old time back from a copy
    // kept outside the drive, so just a comparison of contents can notice it. The other cases
    // leave the contents alone.
    struct Case {
        const char* what;
        const char* script;
    } cases[] = {
        {"content put back to the same size and time",
         "cp -p \"$d/KEEP.TXT\" \"$d/../ref\"; printf SAME > \"$d/KEEP.TXT\"; "
         "touch -r \"$d/../ref\" \"$d/KEEP.TXT\"\n"},
        {"attributes", "setfattr -n user.os2.attr -v 0x02 \"$d/KEEP.TXT\"\n"},
        {"an extended attribute", "setfattr -n user.os2.ea.X -v 0xfdff0100 \"$d/KEEP.TXT\"\n"},
        {"read-only", "chmod a-w \"$d/KEEP.TXT\"\n"},
        {"the time alone", "touch -d '2001-01-01 00:00' \"$d/KEEP.TXT\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new machine for every case keeps one case's change out of the next report.
        TestMachine m;
        m.put("C:\\KEEP.TXT", "same");
        put_script(m, "RUN.SH", c.script);
        RunResult r = run_changes(m, {"--changes"}, "C:\\RUN.SH");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "\n~ C:\\KEEP.TXT\n0 created, 1 changed, 0 removed\n");
    }
}

TEST(RunChanges, TheLayersOwnFilesAndUntouchedFilesAreNotReported) {
    TestMachine m;
    m.put("C:\\KEEP.TXT", "same");
    // The folder is made and removed again within the run, so there is no net difference, and
    // reading KEEP.TXT is not a change either. The .label file does remain, but must not be
    // listed.
    put_script(m, "RUN.SH",
               "echo LABEL > \"$d/.label\"; cat \"$d/KEEP.TXT\" > /dev/null; "
               "mkdir -p \"$d/OS2/X\"; rmdir \"$d/OS2/X\"\n");
    RunResult r = run_changes(m, {"--changes"}, "C:\\RUN.SH");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "\n0 created, 0 changed, 0 removed\n");
}

TEST(RunChanges, JsonParsesAndMatchesThePlainForm) {
    const char* script = "mkdir \"$d/KRYX\"; printf abc > \"$d/KRYX/A \\\"Q\\\".TXT\"\n"
                         "printf x >> \"$d/CONFIG.SYS\"; rm \"$d/GONE.TXT\"\n";
    // The script can't run twice on one machine with the same result: KRYX would exist already and
    // GONE.TXT would be missing. So both forms get a machine of their own.
    TestMachine plain_m, json_m;
    for (const TestMachine* m : {&plain_m, &json_m}) {
        m->put("C:\\GONE.TXT", "x");
        put_script(*m, "RUN.SH", script);
    }
    RunResult plain = run_changes(plain_m, {"--changes"}, "C:\\RUN.SH");
    RunResult json = run_changes(json_m, {"--changes", "--json"}, "C:\\RUN.SH");
    ASSERT_EQ(plain.code, 0) << plain.err;
    ASSERT_EQ(json.code, 0) << json.err;
    ASSERT_EQ(json.out.back(), '\n');
    // The search starts at 1 to skip the line end before the report; the next one found must be
    // the last character.
    EXPECT_EQ(json.out.find('\n', 1), json.out.size() - 1) << "one line after the line end";
    // The expected text stops at the opening quote of the time, whose value differs from run to
    // run.
    EXPECT_NE(json.out.find("{\"path\":\"C:\\\\KRYX\\\\A \\\"Q\\\".TXT\",\"dir\":false,\"size\":3,"
                            "\"time\":\""),
              std::string::npos)
        << json.out;
    EXPECT_EQ(json_paths(json.out, "created"), plain_paths(plain.out, '+'));
    EXPECT_EQ(json_paths(json.out, "changed"), plain_paths(plain.out, '~'));
    EXPECT_EQ(json_paths(json.out, "removed"), plain_paths(plain.out, '-'));
    // Two empty sets would also be equal, so one list is checked against fixed paths as well.
    EXPECT_EQ(json_paths(json.out, "created"),
              (std::set<std::string>{"C:\\KRYX", "C:\\KRYX\\A \"Q\".TXT"}));
}

TEST(RunChanges, ChangesOnAChangersDiskImageAreSeen) {
    TestMachine m;
    std::string img = m.dir() + "/disk.img";
    RunResult made =
        run_program({"/usr/bin/mformat", "-C", "-f", "1440", "-i", img, "::"}, {}, "", m.dir());
    ASSERT_EQ(made.code, 0) << made.err;
    m.insert(img);
    // The script changes the image behind the inserted disk from the host side. Its source file
    // lies outside drive C, so the report holds just the file on A:, with 5 bytes for "hello".
    put_script(m, "RUN.SH",
               "printf hello > \"$d/../h.txt\"; mcopy -i \"$OS2_MACHINE/disk.img\" "
               "\"$d/../h.txt\" ::H.TXT\n");
    RunResult r = run_changes(m, {"--changes"}, "C:\\RUN.SH");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "\n+ A:\\H.TXT (disk 0) 5\n1 created, 0 changed, 0 removed\n");
}

/* --changes-out puts the report in a file of its own, whole, so that a
 * script reads it apart from the program's own output; the program's
 * standard output keeps only what the program wrote. */
TEST(RunChanges, ReportGoesToItsFileWhole) {
    struct Case {
        std::vector<std::string> opts;
        bool json;
    } cases[] = {{{"--json"}, true}, {{"--changes", "--json"}, true}, {{}, false}};
    for (const Case& c : cases) {
        TestMachine m;
        put_script(m, "RUN.SH", "printf 'Please wait.... '\nmkdir \"$d/KRYX\"\nexit 3\n");
        std::string file = m.dir() + "/../report";
        std::vector<std::string> opts = {"--changes-out", file};
        opts.insert(opts.end(), c.opts.begin(), c.opts.end());
        RunResult r = run_changes(m, opts, "C:\\RUN.SH");
        EXPECT_EQ(r.code, 3) << r.err;
        EXPECT_EQ(r.out, "Please wait.... ");
        std::string report = read_file(file);
        if (c.json) {
            RunResult check =
                run_program({"/usr/bin/python3", "-m", "json.tool", file}, {}, "", m.dir());
            EXPECT_EQ(check.code, 0) << check.err << report;
            EXPECT_EQ(json_paths(report, "created"), (std::set<std::string>{"C:\\KRYX"}));
        } else {
            EXPECT_EQ(report, "+ C:\\KRYX\\\n1 created, 0 changed, 0 removed\n");
        }
        /* No temporary of the report is left beside it. */
        size_t entries = 0;
        for (const auto& e : std::filesystem::directory_iterator(m.dir() + "/.."))
            entries += e.path().filename().string().rfind("report", 0) == 0;
        EXPECT_EQ(entries, 1u);
    }
}

/* A report that cannot be written is one line and exit code 1 (the
 * program's own failing code is kept), and no part of it is left. */
TEST(RunChanges, AReportThatCannotBeWrittenFailsTheRun) {
    struct Case {
        const char* file;
        const char* script_exit;
        int code;
    } cases[] = {
        {"/dev/full", "0", 1},
        {"missing/report", "0", 1},
        {"missing/report", "5", 5},
    };
    for (const Case& c : cases) {
        TestMachine m;
        put_script(m, "RUN.SH", std::string("exit ") + c.script_exit + "\n");
        std::string file = c.file[0] == '/' ? c.file : m.dir() + "/../" + c.file;
        RunResult r = run_changes(m, {"--changes-out", file}, "C:\\RUN.SH");
        EXPECT_EQ(r.code, c.code) << c.file;
        EXPECT_EQ(r.err.rfind("os2vm run: --changes-out: " + file + ": ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_FALSE(std::filesystem::exists(m.dir() + "/../missing"));
    }
}

TEST(RunChanges, BadOptionsAreRefused) {
    TestMachine m;
    RunResult r = run_changes(m, {"--json"}, "C:\\RUN.SH");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.rfind("os2vm run: --json goes with --changes\nusage: os2vm run DIR", 0), 0u)
        << r.err;
}

/* Quitting the installer at its first screen leaves every drive as it was. */
TEST(RunChanges, QuittingTheInstallerAtOnceChangesNothing) {
    TestMachine m;
    std::string base = m.dir() + "/..";
    std::string disks = base + "/set-changes";
    RunResult made = make_stand_in_set(disks);
    ASSERT_EQ(made.code, 0) << made.err;
    m.insert(disks + "/kryx-1");
    RunResult r = run_program({OS2VM_BIN, "run", m.dir(), "--changes", "A:\\INSTALL.EXE"}, {},
                              "<F3> <F3>", base);
    std::filesystem::remove_all(disks);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.out.find("0 created, 0 changed, 0 removed\n"), std::string::npos) << r.out;
}

/*
 * A whole standard installation reports exactly what it did: the program
 * directory and everything in it, the backups it made, CONFIG.SYS and the
 * user profile changed, STARTUP.CMD made (the machine has none), and
 * nothing else on any drive.
 */
TEST(RunChanges, AStandardInstallationReportsExactlyWhatItDid) {
    TestMachine m("--version 20.10");
    std::string disks = m.dir() + "/../set-standard";
    RunResult made = make_stand_in_set(disks);
    ASSERT_EQ(made.code, 0) << made.err;
    /* The changer holds the disks in set order; the first one is in the drive. */
    for (int i = 1; i <= 5; i++)
        m.insert(disks + "/kryx-" + std::to_string(i));
    m.insert(disks + "/kryx-1");
    RunResult r =
        run_program({OS2VM_BIN, "run", m.dir(), "--changes", "--cwd", "A:\\", "A:\\INSTALL.EXE"},
                    {"OS2_KEYS=" KEYS_DIR "/kryx-standard.keys"}, "", m.dir());
    std::filesystem::remove_all(disks);
    std::filesystem::remove(m.dir() + "/../stand-in-standard");
    ASSERT_EQ(r.code, 0) << r.err;
    std::set<std::string> created = plain_paths(r.out, '+');
    std::set<std::string> others;
    size_t in_program_dir = 0;
    for (const std::string& p : created) {
        if (p.rfind("C:\\KRYX\\", 0) == 0)
            in_program_dir++;
        else
            others.insert(p);
    }
    EXPECT_EQ(others, (std::set<std::string>{"C:\\CONFIG.000", "C:\\KRYX", "C:\\OS2\\OS2.BAK",
                                             "C:\\OS2\\OS2SYS.BAK", "C:\\STARTUP.CMD"}));
    EXPECT_EQ(plain_paths(r.out, '~'),
              (std::set<std::string>{"C:\\CONFIG.SYS", "C:\\OS2\\OS2.INI"}));
    EXPECT_TRUE(plain_paths(r.out, '-').empty());
    /* Every file and folder below the program directory is in the report. */
    size_t on_disk = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(m.host("C:\\KRYX")))
        on_disk += e.path().filename().string()[0] != '.';
    EXPECT_EQ(in_program_dir, on_disk);
    EXPECT_GT(on_disk, 40u);
}

} // namespace
