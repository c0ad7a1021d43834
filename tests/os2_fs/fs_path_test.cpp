/*
 * Paths as OS/2 programs write them, directory searches with OS/2's
 * wildcard rules and attribute masks, and the current drive and
 * directories.
 */
#include "layer_machine.h"

#include "fs/fs_find.h"
#include "machine.h"
#include "os2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <unistd.h>

using namespace os2;

namespace {

// Only FILE_OPEN is passed, so a missing file is an error and is never created. The action code is
// dropped, and callers look at the return code alone.
USHORT open_read(const char* path, HFILE* hf) {
    USHORT action = 0;
    return DosOpen(path, hf, &action, 0, 0, FILE_OPEN, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE,
                   0);
}

/* How read_os2 reports a failed open. */
std::string rc_text(USHORT rc) {
    // Errors and file contents share one string type, so a test table can list either in the same
    // column. An empty file reads as "", which stays distinct from any "rc=" text.
    return "rc=" + std::to_string(rc);
}

/* The contents of a file through the layer, or rc_text of the open's code. */
std::string read_os2(const char* path) {
    HFILE hf = 0;
    USHORT rc = open_read(path, &hf);
    if (rc != NO_ERROR) {
        return rc_text(rc);
    }
    std::string out;
    char buf[100];
    USHORT got = 0;
    // A successful read of zero bytes marks the end of the file. A read that fails also ends the
    // loop, and then the bytes gathered so far are returned without an error mark.
    while (DosRead(hf, buf, sizeof buf, &got) == NO_ERROR && got > 0) {
        out.append(buf, got);
    }
    DosClose(hf);
    return out;
}

/* The names a search returns, one entry per call, in order. */
std::vector<std::string> find_all(const char* pattern, USHORT attr, USHORT* first_rc = nullptr) {
    std::vector<std::string> names;
    // HDIR_CREATE asks for a fresh handle, so a search made here does not disturb one a test has
    // open. With n = 1 each call yields one entry that starts at the front of f.
    HDIR h = HDIR_CREATE;
    FILEFINDBUF f;
    USHORT n = 1;
    USHORT rc = DosFindFirst(pattern, &h, attr, &f, sizeof f, &n, 0);
    if (first_rc) {
        *first_rc = rc;
    }
    while (rc == NO_ERROR && n == 1) {
        names.push_back(f.achName);
        rc = DosFindNext(h, &f, sizeof f, &n);
    }
    // A name in the list means the first call succeeded and h is open. The loop must then have
    // ended by running out of files, and the handle has to be given back. After a failed first
    // call there is nothing to close, and the caller learns the reason through first_rc.
    if (!names.empty()) {
        EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
        EXPECT_EQ(DosFindClose(h), NO_ERROR);
    }
    // Sorting makes the result independent of the order in which the host lists a directory.
    // Expected lists must therefore be in byte order, with "." and ".." ahead of letters.
    std::sort(names.begin(), names.end());
    return names;
}

// A small machine shared by the path tests. Host names are deliberately in mixed case, so a match
// on an upper-case OS/2 path shows that lookup ignores case. Each file has its own contents, which
// tell the tests which file was really opened. The .label file lets tests check that names
// starting with a dot stay out of reach.
class FsPaths : public ::testing::Test {
  protected:
    TestMachine m;
    void SetUp() override {
        m.put("drives/C/CONFIG.SYS", "config");
        m.put("drives/C/Kryx/Data/File.txt", "deep");
        m.put("drives/C/Kryx/readme", "readme");
        m.put("drives/C/.label", "SYSTEM\n");
        m.put("drives/D/SHARED.DAT", "remote");
        m.put("disks/one/INSTALL.EXE", "exe");
    }
};

TEST_F(FsPaths, ResolvesCaseDotsSeparatorsAndClampsAtRoot) {
    struct Case {
        const char* path;
        std::string want;
    };
    // Dots are resolved step by step and stop at the root: in C:\KRYX\..\..\..\CONFIG.SYS the
    // first ".." reaches the root and the other two stay there. A missing last name gives
    // ERROR_OPEN_FAILED, while a missing directory, or a file used as one, gives
    // ERROR_PATH_NOT_FOUND. Directories exist but cannot be opened as files, hence the access
    // denied rows.
    const Case cases[] = {
        {"C:\\CONFIG.SYS", "config"},
        {"c:\\config.sys", "config"},
        {"C:/Config.Sys", "config"},
        {"\\CONFIG.SYS", "config"}, /* current drive C: */
        {"CONFIG.SYS", "config"},   /* current directory: the root */
        {"C:\\KRYX\\DATA\\FILE.TXT", "deep"},
        {"C:\\kryx\\\\data\\\\file.txt", "deep"},
        {"C:\\KRYX\\.\\DATA\\..\\DATA\\FILE.TXT", "deep"},
        {"C:\\..\\..\\CONFIG.SYS", "config"},
        {"C:\\KRYX\\..\\..\\..\\CONFIG.SYS", "config"},
        {"C:..\\CONFIG.SYS", "config"},
        {"C:\\KRYX\\README", "readme"},
        {"D:\\shared.dat", "remote"},
        {"A:\\INSTALL.EXE", "exe"},
        {"C:\\MISSING.TXT", rc_text(ERROR_OPEN_FAILED)}, /* open-only: "open failed" */
        {"C:\\NODIR\\FILE.TXT", rc_text(ERROR_PATH_NOT_FOUND)},
        {"C:\\CONFIG.SYS\\X", rc_text(ERROR_PATH_NOT_FOUND)},
        {"Q:\\CONFIG.SYS", rc_text(ERROR_INVALID_DRIVE)},
        {"1:\\CONFIG.SYS", rc_text(ERROR_INVALID_DRIVE)},
        {"C:\\.label", rc_text(ERROR_INVALID_NAME)},
        {"C:\\BAD|NAME", rc_text(ERROR_INVALID_NAME)},
        {"C:\\BAD<NAME", rc_text(ERROR_INVALID_NAME)},
        {"C:\\WILD*.SYS", rc_text(ERROR_INVALID_NAME)},
        {"C:\\KRYX", rc_text(ERROR_ACCESS_DENIED)},
        {"C:\\", rc_text(ERROR_ACCESS_DENIED)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read_os2(c.path), c.want) << c.path;
    }
    // One component of 256 characters, to reach the limit on a single name.
    std::string longname = "C:\\" + std::string(256, 'A');
    EXPECT_EQ(read_os2(longname.c_str()), rc_text(ERROR_FILENAME_EXCED_RANGE));
    std::string longpath = "C:";
    // Every component has 8 characters, so only the total length can be at fault. From 2
    // characters, each round adds 9: after 33 rounds the path has 299, and the 34th makes it 308.
    while (longpath.size() < 300) {
        longpath += "\\ABCDEFGH";
    }
    EXPECT_EQ(read_os2(longpath.c_str()), rc_text(ERROR_FILENAME_EXCED_RANGE));
}

TEST_F(FsPaths, SymbolicLinksNeverLeadOutOfTheDrive) {
    m.put("outside/SECRET.TXT", "secret");
    // Three links: a directory outside the drive, a file outside it, and a file inside it. The
    // first two must act as if they led nowhere, and the third must work like a normal file.
    ASSERT_EQ(symlink((m.dir + "/outside").c_str(), m.host("drives/C/OUT").c_str()), 0);
    ASSERT_EQ(symlink((m.dir + "/outside/SECRET.TXT").c_str(), m.host("drives/C/S.TXT").c_str()),
              0);
    ASSERT_EQ(symlink(m.host("drives/C/CONFIG.SYS").c_str(), m.host("drives/C/IN.SYS").c_str()), 0);
    // As a directory on the way, an outside link gives path not found. As the last name it gives
    // open failed, the same answer as for a missing file.
    EXPECT_EQ(read_os2("C:\\OUT\\SECRET.TXT"), rc_text(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(read_os2("C:\\S.TXT"), rc_text(ERROR_OPEN_FAILED));
    EXPECT_EQ(read_os2("C:\\IN.SYS"), "config");
    HFILE hf;
    USHORT action;
    EXPECT_EQ(DosOpen("C:\\OUT\\NEW.TXT", &hf, &action, 0, 0, FILE_CREATE,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, 0),
              ERROR_PATH_NOT_FOUND);
    // The error code alone would not show that the host was left untouched, so the folder outside
    // the drive is checked too.
    EXPECT_FALSE(m.exists("outside/NEW.TXT"));
    EXPECT_EQ(DosMkDir("C:\\OUT\\SUB", 0), ERROR_PATH_NOT_FOUND);
    /* A name that is a link out of the drive is taken: creating it is denied. */
    EXPECT_EQ(DosOpen("C:\\S.TXT", &hf, &action, 0, 0, FILE_CREATE,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, 0),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosMkDir("C:\\S.TXT", 0), ERROR_ACCESS_DENIED);
    // The source is a valid file here, so the refusal comes from the target name, which the
    // outward link already occupies.
    EXPECT_EQ(DosMove("C:\\IN.SYS", "C:\\S.TXT", 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(m.get("outside/SECRET.TXT"), "secret");
    // 0x37 sets the read-only, hidden, system, directory and archived bits together, so no entry
    // is left out because of its attributes. A name absent from this list was withheld for another
    // reason.
    std::vector<std::string> names = find_all("C:\\*", 0x37);
    EXPECT_EQ(std::count(names.begin(), names.end(), "OUT"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "S.TXT"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "IN.SYS"), 1);
    /* A link inside the drive is an entry of its own: it goes, its target stays. */
    FILESTATUS st;
    EXPECT_EQ(DosQPathInfo("C:\\IN.SYS", 1, &st, sizeof st, 0), NO_ERROR);
    EXPECT_EQ(DosMove("C:\\IN.SYS", "C:\\IN2.SYS", 0), NO_ERROR);
    EXPECT_EQ(DosDelete("C:\\IN2.SYS", 0), NO_ERROR);
    EXPECT_EQ(m.get("drives/C/CONFIG.SYS"), "config");
    EXPECT_EQ(m.get("outside/SECRET.TXT"), "secret");
}

TEST_F(FsPaths, CurrentDirectoryPerDrive) {
    EXPECT_EQ(DosChDir("c:\\kryx\\data", 0), NO_ERROR);
    EXPECT_EQ(read_os2("FILE.TXT"), "deep");
    EXPECT_EQ(read_os2("..\\README"), "readme");
    /* The current directory keeps the names as stored. */
    BYTE buf[64];
    // cb is both input and output: the room in the buffer going in, and on overflow the size
    // needed coming out. It has to be set again before a later call.
    USHORT cb = sizeof buf;
    // Drive number 0 stands for the current drive, which is still C: at this point.
    EXPECT_EQ(DosQCurDir(0, buf, &cb), NO_ERROR);
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "Kryx\\Data");
    // Kryx\Data has 9 characters and the NUL makes 10, so 3 bytes are too few and cb comes back as
    // 10. The drive is given by number here, with 3 for C:.
    cb = 3;
    EXPECT_EQ(DosQCurDir(3, buf, &cb), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(cb, 10);
    /* Another drive keeps its own. */
    EXPECT_EQ(DosChDir("D:\\", 0), NO_ERROR);
    // Changing the directory of D: does not make it current; that takes this separate call, with 4
    // for D:.
    EXPECT_EQ(DosSelectDisk(4), NO_ERROR);
    cb = sizeof buf;
    EXPECT_EQ(DosQCurDir(0, buf, &cb), NO_ERROR);
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "");
    // A drive letter without a backslash is relative to that drive's own directory, so this finds
    // C:\Kryx\Data\File.txt although D: is current.
    EXPECT_EQ(read_os2("C:FILE.TXT"), "deep");
    USHORT drive;
    ULONG map;
    EXPECT_EQ(DosQCurDisk(&drive, &map), NO_ERROR);
    EXPECT_EQ(drive, 4);
    // Bit 0 is A:, so drives A:, C: and D: give 1 + 4 + 8 = 13. B: is not there, which is why
    // number 2 is refused below.
    EXPECT_EQ(map, (1u << 0) | (1u << 2) | (1u << 3));
    EXPECT_EQ(DosSelectDisk(2), ERROR_INVALID_DRIVE);
    // Zero means the current drive in DosQCurDir, but it is no valid choice for DosSelectDisk.
    EXPECT_EQ(DosSelectDisk(0), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosChDir("C:\\CONFIG.SYS", 0), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosChDir("C:\\NOWHERE", 0), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosQCurDir(2, buf, &cb), ERROR_INVALID_DRIVE);
}

TEST(FsStart, InitialDirectoryFromEnvironment) {
    TestMachine m;
    m.put("drives/C/KRYX/A.TXT", "a");
    m.put("disks/one/INSTALL.EXE", "exe");
    struct Case {
        const char* cwd;
        const char* program;
        USHORT drive;
        const char* dir;
    };
    // OS2_CWD wins over OS2_PROGRAM, as the row with D: and A: shows. Without it the start is the
    // program's directory, and without either it is the root of C:. The program file need not
    // exist, and if its directory is missing too, the start falls back to the root of that drive.
    const Case cases[] = {
        {nullptr, nullptr, 3, ""},           {"C:\\kryx", nullptr, 3, "KRYX"},
        {nullptr, "A:\\INSTALL.EXE", 1, ""}, {nullptr, "C:\\KRYX\\SETUP.EXE", 3, "KRYX"},
        {"D:\\", "A:\\INSTALL.EXE", 4, ""},  {nullptr, "C:\\GONE\\X.EXE", 3, ""},
    };
    for (const Case& c : cases) {
        // The environment outlives a row, so both variables are set or cleared each time.
        // Otherwise a null entry would inherit the value from the row before.
        if (c.cwd) {
            setenv("OS2_CWD", c.cwd, 1);
        } else {
            unsetenv("OS2_CWD");
        }
        if (c.program) {
            setenv("OS2_PROGRAM", c.program, 1);
        } else {
            unsetenv("OS2_PROGRAM");
        }
        // This comes after the environment is prepared and before the first query, so the new
        // start directory is in force whichever of the two reads the variables.
        machine_use(m.dir);
        USHORT drive;
        ULONG map;
        ASSERT_EQ(DosQCurDisk(&drive, &map), NO_ERROR);
        EXPECT_EQ(drive, c.drive) << (c.cwd ? c.cwd : "-") << " " << (c.program ? c.program : "-");
        BYTE buf[64];
        USHORT cb = sizeof buf;
        ASSERT_EQ(DosQCurDir(0, buf, &cb), NO_ERROR);
        EXPECT_STREQ(reinterpret_cast<char*>(buf), c.dir);
    }
    unsetenv("OS2_CWD");
    unsetenv("OS2_PROGRAM");
}

/* Starts a file system on the machine with OS2_CWD set to cwd. */
static void start_in(const std::string& dir, const char* cwd) {
    setenv("OS2_CWD", cwd, 1);
    machine_use(dir);
    USHORT drive;
    ULONG map;
    // The query makes the file system settle its current drive, which needs the start directory.
    DosQCurDisk(&drive, &map);
    // Reached only if the start was accepted. Exit code 0 then differs from the expected 1, so the
    // death test fails.
    std::_Exit(0);
}

/* A start directory that is not there is an error, not a start at a root. */
TEST(FsStartDeathTest, MissingStartDirectoryEndsTheRun) {
    TestMachine m;
    // In turn: a missing directory, a path without a drive, a drive the machine does not have, and
    // a name with a wildcard.
    const char* bad[] = {"C:\\GONE", "KRYX", "Q:\\", "C:\\A*B"};
    for (const char* cwd : bad) {
        EXPECT_EXIT(start_in(m.dir, cwd), testing::ExitedWithCode(1),
                    std::string("OS2_CWD=.*: (no such directory|not a directory)"))
            << cwd;
    }
    unsetenv("OS2_CWD");
}

TEST(FsWildcards, OS2MatchingRules) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.*", "README", true},
        {"*.*", "CONFIG.SYS", true},
        {"*.*", ".", true},
        {"*.*", "..", true},
        {"*", "CONFIG.SYS", true},
        {"*.bdl", "CTRYDRVR.BDL", true},
        {"*.BDL", "CTRYDRVR.BDL.OLD", false},
        {"*.BDL", "BDL", false},
        {"CONFIG.0??", "CONFIG.000", true},
        {"CONFIG.0??", "CONFIG.0", true},
        {"CONFIG.0??", "CONFIG.1000", false},
        {"A?.TXT", "A.TXT", true},
        {"A?.TXT", "AB.TXT", true},
        {"A?.TXT", "ABC.TXT", false},
        {"?", "A", true},
        {"?", "AB", false},
        {"*.", "README", true},
        {"*.", "README.TXT", false},
        {"KRYX.SET", "kryx.set", true},
        {"K*X.*", "KRYX.SET", true},
        {"*X*", "ABXCD", true},
        {"*.SET", "KRYX.SET", true},
        {"**.SET", "KRYX.SET", true},
        {"*.S", "KRYX.SET", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fs_wild_match(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
    }
}

TEST(FsFind, AttributeMasksAndDotEntries) {
    TestMachine m;
    m.put("drives/C/DIR/PLAIN.TXT", "p");
    m.put("drives/C/DIR/RO.TXT", "r");
    m.put("drives/C/DIR/HID.TXT", "h");
    m.put("drives/C/DIR/SYS.TXT", "s");
    std::filesystem::create_directories(m.host("drives/C/DIR/SUB"));
    m.put("drives/C/ROOT.TXT", "x");
    HFILE hf;
    USHORT action;
    ASSERT_EQ(DosOpen("C:\\DIR\\HID.TXT", &hf, &action, 0, 0, FILE_OPEN,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0),
              NO_ERROR);
    DosClose(hf);
    /* Attributes come from the host: hidden and system through the xattr,
     * read-only through the write bit. */
    unsigned char hid = FILE_HIDDEN, sys = FILE_SYSTEM;
    ASSERT_EQ(setxattr_for_test(m.host("drives/C/DIR/HID.TXT"), hid), 0);
    ASSERT_EQ(setxattr_for_test(m.host("drives/C/DIR/SYS.TXT"), sys), 0);
    chmod(m.host("drives/C/DIR/RO.TXT").c_str(), 0444);
    using V = std::vector<std::string>;
    // The mask adds kinds of entries to the normal files and does not filter by them. Read-only
    // files come back even with a mask of 0, while hidden, system and directory entries must each
    // be asked for.
    EXPECT_EQ(find_all("C:\\DIR\\*.*", 0), (V{"PLAIN.TXT", "RO.TXT"}));
    EXPECT_EQ(find_all("C:\\DIR\\*.*", FILE_READONLY | FILE_ARCHIVED), (V{"PLAIN.TXT", "RO.TXT"}));
    EXPECT_EQ(find_all("C:\\DIR\\*.*", FILE_HIDDEN), (V{"HID.TXT", "PLAIN.TXT", "RO.TXT"}));
    EXPECT_EQ(find_all("C:\\DIR\\*.*", FILE_SYSTEM), (V{"PLAIN.TXT", "RO.TXT", "SYS.TXT"}));
    EXPECT_EQ(find_all("C:\\DIR\\*.*", FILE_DIRECTORY),
              (V{".", "..", "PLAIN.TXT", "RO.TXT", "SUB"}));
    EXPECT_EQ(find_all("C:\\DIR\\*.*", 0x37),
              (V{".", "..", "HID.TXT", "PLAIN.TXT", "RO.TXT", "SUB", "SYS.TXT"}));
    /* The root has no "." and "..". */
    EXPECT_EQ(find_all("C:\\*.*", 0x37), (V{"DIR", "ROOT.TXT"}));
    USHORT rc = NO_ERROR;
    // The code for an empty result depends on the pattern: a wildcard without matches gives
    // ERROR_NO_MORE_FILES, an exact name gives ERROR_FILE_NOT_FOUND.
    EXPECT_TRUE(find_all("C:\\DIR\\*.BAK", 0, &rc).empty());
    EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
    EXPECT_TRUE(find_all("C:\\DIR\\NONE.TXT", 0, &rc).empty());
    EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(find_all("C:\\NODIR\\*.*", 0, &rc).empty());
    EXPECT_EQ(rc, ERROR_PATH_NOT_FOUND);
    // SUB exists, but without FILE_DIRECTORY in the mask it is answered like a missing name.
    EXPECT_TRUE(find_all("C:\\DIR\\SUB", 0, &rc).empty());
    EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(find_all("C:\\DIR\\SUB", FILE_DIRECTORY), (V{"SUB"}));
}

TEST(FsFind, PackedBuffersAndHandles) {
    TestMachine m;
    m.put("drives/C/AA.TXT", "1");
    m.put("drives/C/BBBB.TXT", "22");
    m.put("drives/C/CCCCCC.TXT", "333");
    char buf[200];
    HDIR h = HDIR_SYSTEM;
    // Up to ten entries are asked for, and the call changes n to the number it stored, here 3.
    USHORT n = 10;
    ASSERT_EQ(
        DosFindFirst("C:\\*.TXT", &h, 0, reinterpret_cast<PFILEFINDBUF>(buf), sizeof buf, &n, 0),
        NO_ERROR);
    EXPECT_EQ(h, HDIR_SYSTEM);
    ASSERT_EQ(n, 3);
    /* Each entry follows the previous one's name and NUL. */
    std::set<std::string> names;
    size_t off = 0;
    uint32_t total = 0;
    for (int i = 0; i < 3; i++) {
        FILEFINDBUF f;
        // A whole FILEFINDBUF may be longer than what remains of buf, so the copy is cut at the
        // end of the buffer.
        std::memcpy(&f, buf + off, std::min(sizeof f, sizeof buf - off));
        names.insert(std::string(f.achName, f.cchName));
        EXPECT_EQ(std::strlen(f.achName), f.cchName);
        // The unary plus passes a copy of the value, because the macro binds its arguments by
        // reference and a packed field cannot be bound that way. Files of 1, 2 and 3 bytes each
        // occupy 512.
        EXPECT_EQ(+f.cbFileAlloc, 512u);
        total += f.cbFile;
        // 23 bytes come before the name, then the name and its NUL. AA.TXT takes 23 + 6 + 1 = 30
        // bytes and the three entries together take 96, well within the 200.
        off += 23 + f.cchName + 1;
    }
    EXPECT_EQ(names, (std::set<std::string>{"AA.TXT", "BBBB.TXT", "CCCCCC.TXT"}));
    EXPECT_EQ(total, 6u);
    /* A buffer too small for one entry. */
    h = HDIR_CREATE;
    n = 1;
    // 20 bytes cannot hold even the 23 that precede a name.
    EXPECT_EQ(DosFindFirst("C:\\*.TXT", &h, 0, reinterpret_cast<PFILEFINDBUF>(buf), 20, &n, 0),
              ERROR_BUFFER_OVERFLOW);
    /* Handles: unknown ones answer 6; the table runs out. */
    FILEFINDBUF f;
    n = 1;
    EXPECT_EQ(DosFindNext(999, &f, sizeof f, &n), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosFindClose(999), ERROR_INVALID_HANDLE);
    std::vector<HDIR> open;
    USHORT rc = NO_ERROR;
    // Searches are left open on purpose to use up the handles. The limit of 100 ends the loop
    // should the table never fill.
    for (int i = 0; i < 100 && rc == NO_ERROR; i++) {
        // The call replaces h with the new handle, so it must be reset to ask for another one
        // instead of reusing the last.
        h = HDIR_CREATE;
        n = 1;
        rc = DosFindFirst("C:\\*.TXT", &h, 0, &f, sizeof f, &n, 0);
        if (rc == NO_ERROR) {
            open.push_back(h);
        }
    }
    EXPECT_EQ(rc, ERROR_NO_MORE_SEARCH_HANDLES);
    for (HDIR x : open) {
        EXPECT_EQ(DosFindClose(x), NO_ERROR);
    }
}

TEST_F(FsPaths, LayerNamesAreNeverSeen) {
    std::vector<std::string> names = find_all("C:\\*", 0x37);
    // The root returns no "." or "..", so a leading dot here could only be a host name that should
    // have stayed hidden.
    for (const std::string& n : names) {
        EXPECT_NE(n[0], '.') << n;
    }
    HFILE hf;
    USHORT action;
    EXPECT_EQ(DosOpen("C:\\.hidden", &hf, &action, 0, 0, FILE_CREATE | FILE_TRUNCATE,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, 0),
              ERROR_INVALID_NAME);
    EXPECT_EQ(DosDelete("C:\\.label", 0), ERROR_INVALID_NAME);
    EXPECT_EQ(DosMkDir("C:\\.git", 0), ERROR_INVALID_NAME);
    EXPECT_EQ(m.get("drives/C/.label"), "SYSTEM\n");
}

} // namespace

namespace {

TEST(FsNamesCodePage, NonAsciiNamesAreCodePage850OnTheHost) {
    TestMachine m;
    HFILE hf;
    USHORT action;
    /* 0x82 is e acute in code page 850. */
    ASSERT_EQ(DosOpen("C:\\CAF\x82.TXT", &hf, &action, 0, 0, FILE_CREATE,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, 0),
              NO_ERROR);
    DosClose(hf);
    // The code page byte 0x82 must reach the host as the UTF-8 pair C3 A9.
    EXPECT_TRUE(m.exists("drives/C/CAF\xC3\xA9.TXT"));
    // This host name cannot be written in code page 850, so the search leaves it out and does not
    // return a substitute.
    m.put("drives/C/\xE6\x97\xA5.TXT", "no code page 850 form");
    EXPECT_EQ(find_all("C:\\*.TXT", 0), std::vector<std::string>{"CAF\x82.TXT"});
    // The file was created empty, so "" means the open succeeded. An error would give "rc=" text.
    EXPECT_EQ(read_os2("c:\\caf\x82.txt"), "");
}

} // namespace
