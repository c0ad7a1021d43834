/*
 * In-process tests of copy_disk on a disk directory C:\DISK: the selection
 * rules by install type, the routing of graphics server files, stored
 * files and their installed names (the first "!" only, bytes refused as
 * name characters), hidden and system files, a kept KRYX.SET, extended
 * attributes by stored name, a stored file's failure retried or quit, a
 * broken stream, a target that is the disk itself, and search failures.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <vector>

#include "copy_fixture.h"
#include "insttype.h"
#include "state.h"
#include "transfer/copy.h"
#include "testing/vio_testing.h"

namespace fs = std::filesystem;

namespace {

// Both paths end in a backslash because the tests and helpers append bare names to them: TARGET +
// "KRYX.V20" becomes C:\KRYX\KRYX.V20.
const char DISK[] = "C:\\DISK\\";
const char TARGET[] = "C:\\KRYX\\";

/* What is on the disk: plain files as given, stored files packed with their first byte. */
struct DiskFile {
    // The name as it stands on the disk. For a stored file it holds the "!" that the first byte
    // replaces, so KRYX.V!0 packed with "2" is installed as KRYX.V20.
    std::string name;
    std::string content;
    std::string first; /* "" for a plain file */
};

// Base of the fixtures below. A derived class describes its disk in files() and, where needed,
// adds its own steps in prepare(), its injected call failures in faults() and its key script in
// keys().
class CopyDisk : public CopyFixture {
  protected:
    // Not pure virtual, because the EmptyDisk test runs on this class itself and needs a disk
    // without files.
    virtual std::vector<DiskFile> files() { return {}; }
    // Makes both directories before any file is put into them. Overrides that set attributes,
    // dates or lengths must call this first, as the files they change are created here.
    void prepare(TestMachine& m) override {
        fs::create_directories(m.host("C:\\DISK"));
        fs::create_directories(m.host("C:\\KRYX"));
        for (const DiskFile& f : files()) {
            // An empty first byte selects a plain copy of the content. Otherwise pack_file writes
            // the stored form, and it is given the host path where put takes the OS/2 path.
            if (f.first.empty())
                m.put(std::string(DISK) + f.name, f.content);
            else
                pack_file(m.host(std::string(DISK) + f.name), f.content, f.first);
        }
    }
    // The name may include a subdirectory, as in PALETTES\A.PAL, since it is only appended to
    // TARGET.
    std::string in_target(const std::string& name) const { return bytes(TARGET + name); }
    bool target_has(const std::string& name) const { return exists(TARGET + name); }
    /* Names in the target directory (host names). */
    std::vector<std::string> target_names() const {
        // The order is whatever the host directory gives, so callers compare only the count,
        // emptiness or a single expected name. Subdirectories would be listed too, but not what is
        // inside them.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(machine_->host("C:\\KRYX")))
            names.push_back(e.path().filename().string());
        return names;
    }
};

/* The selection rules: COUNT files left out of standard types, the start files of servers. */
struct SelectCase {
    // Also becomes the last part of the test's name, so it must be unique within the suite and
    // made of letters, digits or underscores, as GoogleTest demands.
    const char* name;
    USHORT type;
    // Whether COUNT.EXE, COUNT.ICO and count.ri must arrive in the target.
    bool count_files;
    // Whether KRYX.V20 and VTL.V20 must arrive in the target.
    bool start_files;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SelectCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const SelectCase& c, std::ostream* os) {
    *os << c.name;
}

class CopyDiskSelect : public CopyDisk, public ::testing::WithParamInterface<SelectCase> {
    // count.ri in small letters shows that the rule ignores case, and COUNTX.EXE that sharing the
    // beginning of the name is not enough. The two start files are stored ones, so the rule has to
    // hold for names with a "!" in them.
    std::vector<DiskFile> files() override {
        return {{"COUNT.EXE", "c1", ""},    {"COUNT.ICO", "c2", ""},      {"count.ri", "c3", ""},
                {"KRYX.V!0", "sheet", "2"}, {"VTL.V!0", "graphics", "2"}, {"README.TXT", "r", ""},
                {"COUNTX.EXE", "cx", ""}};
    }
};

// The type reaches copy_disk through the shared cb and not as an argument, so it has to be set
// before the call. README.TXT and COUNTX.EXE must arrive whatever the type is.
TEST_P(CopyDiskSelect, ByInstallType) {
    cb.InstallType = GetParam().type;
    EXPECT_EQ(copy_disk(DISK, TARGET), 0);
    for (const char* n : {"COUNT.EXE", "COUNT.ICO", "count.ri"})
        EXPECT_EQ(target_has(n), GetParam().count_files) << n;
    EXPECT_EQ(target_has("KRYX.V20"), GetParam().start_files);
    EXPECT_EQ(target_has("VTL.V20"), GetParam().start_files);
    // The content is compared only where the file is expected; for the other types the checks
    // above already demand that it is absent.
    if (GetParam().start_files) {
        EXPECT_EQ(in_target("KRYX.V20"), "sheet");
    }
    EXPECT_EQ(in_target("README.TXT"), "r");
    EXPECT_EQ(in_target("COUNTX.EXE"), "cx");
}

// The four standard types take the start files without the COUNT files, the three servers the
// reverse, and the node takes both. A new install type needs a row here.
INSTANTIATE_TEST_SUITE_P(
    Types, CopyDiskSelect,
    ::testing::Values(SelectCase{"SheetStandard", INST_SHEET, false, true},
                      SelectCase{"GraphicsBesideSheet", INST_GRAPHICS_BESIDE_SHEET, false, true},
                      SelectCase{"SheetBesideGraphics", INST_SHEET_BESIDE_GRAPHICS, false, true},
                      SelectCase{"GraphicsStandard", INST_GRAPHICS, false, true},
                      SelectCase{"SheetServer", INST_SHEET_SERVER, true, false},
                      SelectCase{"GraphicsServerBesideSheet", INST_GRAPHICS_SERVER_BESIDE_SHEET,
                                 true, false},
                      SelectCase{"GraphicsServer", INST_GRAPHICS_SERVER, true, false},
                      SelectCase{"SheetNode", INST_SHEET_NODE, true, true}),
    [](const ::testing::TestParamInfo<SelectCase>& i) { return i.param.name; });

/* Graphics servers put palettes, masters and symbols into their subdirectories. */
struct RouteCase {
    const char* name;
    USHORT type;
    // True when the files must land in PALETTES, MASTERS and SYMBOLS, false when they all stay
    // directly in the target.
    bool routed;
};
void PrintTo(const RouteCase& c, std::ostream* os) {
    *os << c.name;
}

class CopyDiskRoute : public CopyDisk, public ::testing::WithParamInterface<RouteCase> {
    // Each extension comes once plain and once stored. B.P!L shows no .PAL until its first byte
    // "A" is put in, so routing has to work for such names as well. The .DSX pair belongs to no
    // subdirectory and must stay in the target for every type.
    std::vector<DiskFile> files() override {
        return {{"A.PAL", "a", ""}, {"B.P!L", "b", "A"}, {"C.MAS", "c", ""}, {"D.M!S", "d", "A"},
                {"E.SYM", "e", ""}, {"F.S!M", "f", "Y"}, {"G.DSX", "g", ""}, {"H.D!X", "h", "S"}};
    }
    // The subdirectories are made for every type, also for those that must not use them. A file
    // staying in the target is then due to the rule and not to a missing directory.
    void prepare(TestMachine& m) override {
        CopyDisk::prepare(m);
        for (const char* d : {"PALETTES", "MASTERS", "SYMBOLS"})
            fs::create_directories(m.host(std::string("C:\\KRYX\\") + d));
    }
};

// One set of files is checked against two layouts: with routing A.PAL is read from PALETTES\A.PAL,
// without it from the target itself.
TEST_P(CopyDiskRoute, BySubdirectory) {
    cb.InstallType = GetParam().type;
    EXPECT_EQ(copy_disk(DISK, TARGET), 0);
    bool r = GetParam().routed;
    EXPECT_EQ(in_target(r ? "PALETTES\\A.PAL" : "A.PAL"), "a");
    EXPECT_EQ(in_target(r ? "PALETTES\\B.PAL" : "B.PAL"), "b");
    EXPECT_EQ(in_target(r ? "MASTERS\\C.MAS" : "C.MAS"), "c");
    EXPECT_EQ(in_target(r ? "MASTERS\\D.MAS" : "D.MAS"), "d");
    EXPECT_EQ(in_target(r ? "SYMBOLS\\E.SYM" : "E.SYM"), "e");
    EXPECT_EQ(in_target(r ? "SYMBOLS\\F.SYM" : "F.SYM"), "f");
    EXPECT_EQ(in_target("G.DSX"), "g");
    EXPECT_EQ(in_target("H.DSX"), "h");
    // Reading the routed file would not reveal a second copy left directly in the target, so its
    // absence there is checked too.
    EXPECT_EQ(target_has("A.PAL"), !r);
}

// The two false rows show that neither half of the condition is enough: GraphicsStandard is
// graphics but no server, SheetServer is a server but not graphics.
INSTANTIATE_TEST_SUITE_P(Types, CopyDiskRoute,
                         ::testing::Values(RouteCase{"GraphicsServer", INST_GRAPHICS_SERVER, true},
                                           RouteCase{"GraphicsServerBesideSheet",
                                                     INST_GRAPHICS_SERVER_BESIDE_SHEET, true},
                                           RouteCase{"GraphicsStandard", INST_GRAPHICS, false},
                                           RouteCase{"SheetServer", INST_SHEET_SERVER, false}),
                         [](const ::testing::TestParamInfo<RouteCase>& i) { return i.param.name; });

/* Stored names: the first byte takes the place of the first "!" only; sizes around 8 KB windows. */
class CopyDiskNames : public CopyDisk {
    // 70000 bytes are eight windows of 8192 (65536) and 4464 bytes more, so the expander has to
    // write out full windows and then a partial one; the size is also beyond what a 16-bit count
    // can hold. K!!.DAT with "X" must become KX!.DAT, its second mark kept.
    std::vector<DiskFile> files() override {
        return {{"SPEED.EX!", pattern_bytes(70000, 3), "E"},
                {"K!!.DAT", "two marks", "X"},
                {"EMPTY.DAT", "", ""},
                {"PLAIN.BIN", pattern_bytes(64001, 4), ""}};
    }
    void prepare(TestMachine& m) override {
        CopyDisk::prepare(m);
        // Set after the base class has written the file, as writing would stamp it anew. A fixed
        // past time makes a copy that merely got the current time stand out.
        set_mtime(m.host("C:\\DISK\\SPEED.EX!"), 700000000);
    }
};

TEST_F(CopyDiskNames, InstalledNamesAndContent) {
    cb.InstallType = INST_SHEET;
    EXPECT_EQ(copy_disk(DISK, TARGET), 0);
    EXPECT_EQ(in_target("SPEED.EXE"), pattern_bytes(70000, 3));
    EXPECT_EQ(in_target("KX!.DAT"), "two marks");
    // Presence is checked on its own, so the test does not lean on what bytes gives for a missing
    // file.
    EXPECT_TRUE(target_has("EMPTY.DAT"));
    EXPECT_EQ(in_target("EMPTY.DAT"), "");
    EXPECT_EQ(in_target("PLAIN.BIN"), pattern_bytes(64001, 4));
    // One name for each of the four disk files: no work file remains, and none is there under its
    // stored name as well.
    EXPECT_EQ(target_names().size(), 4u);
    FILESTATUS src, dst;
    ASSERT_EQ(DosQPathInfo("C:\\DISK\\SPEED.EX!", FIL_STANDARD, &src, sizeof src, 0), 0);
    ASSERT_EQ(DosQPathInfo("C:\\KRYX\\SPEED.EXE", FIL_STANDARD, &dst, sizeof dst, 0), 0);
    // The date and the time of last writing are two 16-bit fields next to each other, so four
    // bytes from fdateLastWrite cover both.
    EXPECT_EQ(memcmp(&dst.fdateLastWrite, &src.fdateLastWrite, 4), 0);
    // Both fields are expected back at 0 once the copy is done, checked here through their sum.
    EXPECT_EQ(cb.CopySrcOpen + cb.CopyDstOpen, 0);
}

/* A first byte that is no name character, or that makes "." : nothing made, the run ends. */
struct InvalidCase {
    const char* name;
    const char* stored;
    // Passed on to pack_file as text. Bytes that cannot be typed are written like 0x7F; a real
    // zero byte would simply end this C string.
    const char* first;
};
void PrintTo(const InvalidCase& c, std::ostream* os) {
    *os << c.name;
}

class CopyDiskInvalid : public CopyDisk, public ::testing::WithParamInterface<InvalidCase> {
    std::vector<DiskFile> files() override {
        return {{GetParam().stored, "payload", GetParam().first}};
    }
    // A single F3 is enough here. The failing calls further down need an Enter for the system's
    // message first.
    std::string keys() override { return "<F3>"; }
};

TEST_P(CopyDiskInvalid, RefusedAndEnded) {
    cb.InstallType = INST_SHEET;
    // EXPECT_EXIT runs the copy in a child process, because F3 ends the program with code 1.
    // Changes to cb are lost with the child, but its file changes are on the host, so the checks
    // below see them.
    EXPECT_EXIT(copy_disk(DISK, TARGET), ::testing::ExitedWithCode(1), "");
    EXPECT_TRUE(target_names().empty());
    EXPECT_TRUE(exists(std::string(DISK) + GetParam().stored));
}

// In the Dot case the stored name is just "!", so the whole installed name would be ".", which
// means the directory itself. The other rows put a refused character into the otherwise good name
// UP!.DAT.
INSTANTIATE_TEST_SUITE_P(
    Bytes, CopyDiskInvalid,
    ::testing::Values(InvalidCase{"Backslash", "UP!.DAT", "\\"},
                      InvalidCase{"Slash", "UP!.DAT", "/"}, InvalidCase{"Colon", "UP!.DAT", ":"},
                      InvalidCase{"Star", "UP!.DAT", "*"}, InvalidCase{"Question", "UP!.DAT", "?"},
                      InvalidCase{"Quote", "UP!.DAT", "\""}, InvalidCase{"Less", "UP!.DAT", "<"},
                      InvalidCase{"Greater", "UP!.DAT", ">"}, InvalidCase{"Bar", "UP!.DAT", "|"},
                      InvalidCase{"Control", "UP!.DAT", "0x01"},
                      InvalidCase{"Zero", "UP!.DAT", "0x00"},
                      InvalidCase{"Delete", "UP!.DAT", "0x7F"}, InvalidCase{"Dot", "!", "."}),
    [](const ::testing::TestParamInfo<InvalidCase>& i) { return i.param.name; });

/* Hidden and system files are not copied. */
class CopyDiskHidden : public CopyDisk {
    std::vector<DiskFile> files() override {
        return {{"HIDDEN.DAT", "h", ""}, {"SYSTEM.DAT", "s", ""}, {"SHOWN.DAT", "n", ""}};
    }
    // Each attribute is set on a file of its own, so either one alone must be enough to leave the
    // file out. SHOWN.DAT has neither and proves that the copy ran.
    void prepare(TestMachine& m) override {
        CopyDisk::prepare(m);
        set_host_attr(m.host("C:\\DISK\\HIDDEN.DAT"), FILE_HIDDEN);
        set_host_attr(m.host("C:\\DISK\\SYSTEM.DAT"), FILE_SYSTEM);
    }
};

TEST_F(CopyDiskHidden, Skipped) {
    cb.InstallType = INST_SHEET;
    EXPECT_EQ(copy_disk(DISK, TARGET), 0);
    EXPECT_EQ(target_names(), std::vector<std::string>{"SHOWN.DAT"});
}

/* A KRYX.SET already in the target is the user's: kept. Without one the disk's is copied. */
struct SettingsCase {
    const char* name;
    // Whether both settings files are in the target before the copy starts.
    bool existing;
};
void PrintTo(const SettingsCase& c, std::ostream* os) {
    *os << c.name;
}

class CopyDiskSettings : public CopyDisk, public ::testing::WithParamInterface<SettingsCase> {
    std::vector<DiskFile> files() override {
        return {{"KRYX.SET", "from disk", ""}, {"VTL.SET", "vtl from disk", ""}};
    }
    // The user's file is spelled kryx.set while the disk has KRYX.SET, so finding it must not
    // depend on case. The old VTL.SET is there to show that the protection covers KRYX.SET only:
    // it must be overwritten.
    void prepare(TestMachine& m) override {
        CopyDisk::prepare(m);
        if (GetParam().existing) {
            m.put("C:\\KRYX\\kryx.set", "mine");
            m.put("C:\\KRYX\\VTL.SET", "old vtl");
        }
    }
};

TEST_P(CopyDiskSettings, UsersFileKept) {
    cb.InstallType = INST_SHEET;
    EXPECT_EQ(copy_disk(DISK, TARGET), 0);
    EXPECT_EQ(in_target(GetParam().existing ? "kryx.set" : "KRYX.SET"),
              GetParam().existing ? "mine" : "from disk");
    EXPECT_EQ(in_target("VTL.SET"), "vtl from disk");
}

INSTANTIATE_TEST_SUITE_P(Target, CopyDiskSettings,
                         ::testing::Values(SettingsCase{"Existing", true},
                                           SettingsCase{"Missing", false}),
                         [](const ::testing::TestParamInfo<SettingsCase>& i) {
                             return i.param.name;
                         });

/* Extended attributes go with KRYX.EXE and VTL.EXE found as such, not with a stored KRYX.EX!. */
struct EaDiskCase {
    const char* name;
    // The name on the disk, which decides whether the attributes are copied.
    const char* stored;
    const char* installed;
    const char* first;
    // Whether the .ICON attribute must be found on the installed file.
    bool copied;
};
void PrintTo(const EaDiskCase& c, std::ostream* os) {
    *os << c.name;
}

class CopyDiskEas : public CopyDisk, public ::testing::WithParamInterface<EaDiskCase> {
    std::vector<DiskFile> files() override {
        return {{GetParam().stored, "program", GetParam().first}, {"LAST.DAT", "x", ""}};
    }
    // The attribute is put on the disk file in every case, also where it must not be copied. Its
    // absence in the target then comes from the rule and not from a source without attributes.
    void prepare(TestMachine& m) override {
        CopyDisk::prepare(m);
        set_host_ea(m.host(std::string(DISK) + GetParam().stored), ".ICON",
                    std::string("\xF9\xFF", 2) + "icon bits");
    }
};

TEST_P(CopyDiskEas, ByStoredName) {
    cb.InstallType = INST_SHEET;
    EXPECT_EQ(copy_disk(DISK, TARGET), 0);
    EXPECT_EQ(in_target(GetParam().installed), "program");
    // Read straight from the host file, where "" stands for no such attribute. The content check
    // before it makes sure the program itself arrived either way.
    EXPECT_EQ(host_ea(machine_->host(std::string(TARGET) + GetParam().installed), ".ICON"),
              GetParam().copied ? std::string("\xF9\xFF", 2) + "icon bits" : "");
}

// The first and last rows both install KRYX.EXE, but only the one found under that name on the
// disk brings its attributes. vtl.exe shows that the comparison ignores case.
INSTANTIATE_TEST_SUITE_P(
    Names, CopyDiskEas,
    ::testing::Values(EaDiskCase{"SheetProgram", "KRYX.EXE", "KRYX.EXE", "", true},
                      EaDiskCase{"GraphicsProgram", "vtl.exe", "vtl.exe", "", true},
                      EaDiskCase{"OtherProgram", "SPEED.EXE", "SPEED.EXE", "", false},
                      EaDiskCase{"StoredSheetProgram", "KRYX.EX!", "KRYX.EXE", "E", false}),
    [](const ::testing::TestParamInfo<EaDiskCase>& i) { return i.param.name; });

/* A stored file's read failing part way: Enter retries it whole, F3 ends with nothing left. */
struct StoredFaultCase {
    const char* name;
    // Written as the call, an optional @ and file pattern, a colon and which matching call fails,
    // then = and the error it fails with. DosRead@C:\DISK\BIG.DA!:4=21 makes the fourth read of
    // that file fail with 21.
    const char* rule;
    const char* keys;
    // True when the answer ends the program, false when the retry must complete the file.
    bool ends;
};
void PrintTo(const StoredFaultCase& c, std::ostream* os) {
    *os << c.name;
}

class CopyDiskStoredFault : public CopyDisk, public ::testing::WithParamInterface<StoredFaultCase> {
    // The file has to stay large enough to need at least four reads in its packed form. With a
    // smaller one the rule for read 4 would never strike and the keys would be left over.
    std::vector<DiskFile> files() override { return {{"BIG.DA!", pattern_bytes(200000, 9), "T"}}; }
    std::string faults() override { return GetParam().rule; }
    std::string keys() override { return GetParam().keys; }
};

TEST_P(CopyDiskStoredFault, RetriedWholeOrEnded) {
    cb.InstallType = INST_SHEET;
    if (GetParam().ends) {
        // Ending part way must also remove the partly written work file, hence the empty target.
        EXPECT_EXIT(copy_disk(DISK, TARGET), ::testing::ExitedWithCode(1), "");
        EXPECT_TRUE(target_names().empty());
        return;
    }
    EXPECT_EQ(copy_disk(DISK, TARGET), 0);
    // The whole content is compared, because a retry that went on from the failed call instead of
    // starting over could lose or repeat a piece.
    EXPECT_EQ(in_target("BIG.DAT"), pattern_bytes(200000, 9));
    // No key left means that both boxes really came up. A fault that never struck would pass the
    // two checks above.
    EXPECT_EQ(vio_test_keys_left(), 0u);
}

/* A stored file's failing call is reported naming the file whose call failed. */
struct StoredNameCase {
    const char* name;
    const char* rule;
    // Part of the message as shown, compared by substring.
    const char* named;     /* the file the box names */
    const char* not_named; /* a file it must not name */
};
void PrintTo(const StoredNameCase& c, std::ostream* os) {
    *os << c.name;
}

class CopyDiskStoredNames : public CopyDisk, public ::testing::WithParamInterface<StoredNameCase> {
    std::vector<DiskFile> files() override { return {{"BIG.DA!", pattern_bytes(200000, 9), "T"}}; }
    std::string faults() override { return GetParam().rule; }
    /* The system's message, then Enter at the retry question. */
    std::string keys() override { return "<Enter> <Enter>"; }
};

// Each fault strikes once and is retried, so the copy must succeed as well. What matters is the
// text on the screen in between, which is why the transcript is searched after the copy.
TEST_P(CopyDiskStoredNames, TheFailingFileIsNamed) {
    cb.InstallType = INST_SHEET;
    EXPECT_EQ(copy_disk(DISK, TARGET), 0);
    EXPECT_EQ(in_target("BIG.DAT"), pattern_bytes(200000, 9));
    std::string shown = flat_text(transcript());
    EXPECT_NE(shown.find(GetParam().named), std::string::npos) << GetParam().named;
    EXPECT_EQ(shown.find(GetParam().not_named), std::string::npos) << GetParam().not_named;
    // VORLACPY is the work file the data is written to before it gets its installed name. The
    // messages must give the installed name, as the user never chose the other one.
    EXPECT_EQ(shown.find("VORLACPY"), std::string::npos);
    EXPECT_EQ(target_names(), std::vector<std::string>{"BIG.DAT"});
}

// The rules for the target use C:\KRYX\* and so strike whether the file has its work name or its
// installed name at that moment. Faults on the disk side must name BIG.DA!, those on the target
// side BIG.DAT.
INSTANTIATE_TEST_SUITE_P(
    Calls, CopyDiskStoredNames,
    ::testing::Values(StoredNameCase{"WriteProtected", "DosWrite@C:\\KRYX\\*:2=19",
                                     "C:\\KRYX\\BIG.DAT is write protected",
                                     "C:\\DISK\\BIG.DA! is"},
                      StoredNameCase{"WriteFull", "DosWrite@C:\\KRYX\\*:2=112",
                                     "Disk became full while writing or creating C:\\KRYX\\BIG.DAT",
                                     "creating C:\\DISK"},
                      StoredNameCase{"ReadShared", "DosRead@C:\\DISK\\BIG.DA!:3=32",
                                     "cannot access C:\\DISK\\BIG.DA!", "C:\\KRYX\\BIG.DAT"},
                      /* Closing the complete file, giving it its installed name. */
                      StoredNameCase{"CloseFault", "DosClose@C:\\KRYX\\*:1=19",
                                     "C:\\KRYX\\BIG.DAT is write protected", "device C:\\DISK"},
                      StoredNameCase{"DatesDenied", "DosSetFileInfo@C:\\KRYX\\*:1=19",
                                     "C:\\KRYX\\BIG.DAT is write protected", "device C:\\DISK"},
                      StoredNameCase{"SourceCloseFault", "DosClose@C:\\DISK\\*:1=21",
                                     "C:\\DISK\\BIG.DA!", "C:\\KRYX\\BIG.DAT"},
                      StoredNameCase{"MoveDenied", "DosMove@C:\\KRYX\\*:1=5", "C:\\KRYX\\BIG.DAT",
                                     "device C:\\DISK"}),
    [](const ::testing::TestParamInfo<StoredNameCase>& i) { return i.param.name; });

// WindowRetried and WindowQuit have the same fault and differ only in the second key, so the
// outcome hangs on the answer alone. The first Enter takes the system's message, the second key
// answers the retry question.
INSTANTIATE_TEST_SUITE_P(
    Reads, CopyDiskStoredFault,
    ::testing::Values(
        /* Read 1 is the first byte, reads 2 and on are the expander's windows. */
        StoredFaultCase{"WindowRetried", "DosRead@C:\\DISK\\BIG.DA!:4=21", "<Enter> <Enter>",
                        false},
        StoredFaultCase{"WindowQuit", "DosRead@C:\\DISK\\BIG.DA!:4=21", "<Enter> <F3>", true},
        StoredFaultCase{"WindowFinal", "DosRead@C:\\DISK\\BIG.DA!:3=30", "<Enter> <F3>", true},
        StoredFaultCase{"WriteFullRetried", "DosWrite@C:\\KRYX\\VORLACPY.$$$:2=112",
                        "<Enter> <Enter>", false},
        StoredFaultCase{"FirstByteRetried", "DosRead@C:\\DISK\\BIG.DA!:1=21", "<Enter> <Enter>",
                        false},
        StoredFaultCase{"OpenRetried", "DosOpen@C:\\DISK\\BIG.DA!:1=32", "<Enter> <Enter>", false}),
    [](const ::testing::TestParamInfo<StoredFaultCase>& i) { return i.param.name; });

/* A stored file cut short: the expander finds a broken stream; final, nothing left. */
class CopyDiskTruncated : public CopyDisk {
    std::vector<DiskFile> files() override { return {{"CUT.DA!", pattern_bytes(50000, 5), "T"}}; }
    // The cut comes after packing, so the beginning of the stream is good and only its end is
    // missing. The packed file must be longer than 3000 bytes, since resize_file would otherwise
    // extend it with zeros.
    void prepare(TestMachine& m) override {
        CopyDisk::prepare(m);
        fs::resize_file(m.host("C:\\DISK\\CUT.DA!"), 3000);
    }
    /* The system's message for invalid data, then INSERROR 1. */
    std::string keys() override { return "<Enter> <F3>"; }
};

TEST_F(CopyDiskTruncated, FinalWithoutFile) {
    cb.InstallType = INST_SHEET;
    EXPECT_EXIT(copy_disk(DISK, TARGET), ::testing::ExitedWithCode(1), "");
    EXPECT_TRUE(target_names().empty());
}

/* The disk directory given again as the target under another spelling: files stay whole. */
class CopyDiskOntoItself : public CopyDisk {
    // With "!" as its first byte SELF!.DAT gets back the very name it is stored under, so
    // expanding it here would write over its own source.
    std::vector<DiskFile> files() override {
        return {{"PLAIN.DAT", pattern_bytes(1000), ""}, {"SELF!.DAT", "stored", "!"}};
    }
};

TEST_F(CopyDiskOntoItself, LeftAsTheyAre) {
    cb.InstallType = INST_SHEET;
    // This resolves to C:\DISK\, but neither its case nor its text matches DISK. Comparing the two
    // strings would not notice that source and target are the same directory.
    EXPECT_EQ(copy_disk(DISK, "c:\\kryx\\..\\disk\\"), 0);
    EXPECT_EQ(bytes("C:\\DISK\\PLAIN.DAT"), pattern_bytes(1000));
    // Checks only that the packed file was not emptied or reduced to its first byte; its exact
    // packed bytes are not compared.
    EXPECT_GT(bytes("C:\\DISK\\SELF!.DAT").size(), 1u);
    EXPECT_TRUE(target_names().empty());
}

/* Search failures: shown, and the disk counts as failed. */
struct SearchCase {
    const char* name;
    const char* rule;
};
void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.name;
}

class CopyDiskSearch : public CopyDisk, public ::testing::WithParamInterface<SearchCase> {
    // Two files, so that the search has to ask for a next entry and the DosFindNext fault can
    // strike.
    std::vector<DiskFile> files() override { return {{"A.DAT", "a", ""}, {"B.DAT", "b", ""}}; }
    std::string faults() override { return GetParam().rule; }
    std::string keys() override { return "<Enter>"; }
};

// Unlike a failing file, a failing search gives no retry question: one Enter takes the message,
// and copy_disk returns 1 instead of ending the program.
TEST_P(CopyDiskSearch, Fails) {
    cb.InstallType = INST_SHEET;
    EXPECT_EQ(copy_disk(DISK, TARGET), 1);
    EXPECT_EQ(vio_test_keys_left(), 0u) << "the failure was shown";
}

// The faults cover a search from start to end. Even a search that fails only when it is closed
// must make the result 1.
INSTANTIATE_TEST_SUITE_P(
    Calls, CopyDiskSearch,
    ::testing::Values(SearchCase{"TargetLookup", "DosFindFirst@C:\\KRYX\\*:1=5"},
                      SearchCase{"DiskSearch", "DosFindFirst@C:\\DISK\\*:1=21"},
                      SearchCase{"NextEntry", "DosFindNext:1=34"},
                      SearchCase{"Close", "DosFindClose:1=6"}),
    [](const ::testing::TestParamInfo<SearchCase>& i) { return i.param.name; });

/* An empty disk copies nothing and succeeds. */
TEST_F(CopyDisk, EmptyDisk) {
    // Finding no file at all must not count as a failed search: the result is 0, and no key is
    // needed.
    cb.InstallType = INST_SHEET;
    EXPECT_EQ(copy_disk(DISK, TARGET), 0);
    EXPECT_TRUE(target_names().empty());
}

} // namespace

namespace {

/* A long name from a folder disk: copied whole where the target takes it; where the full
 * target name is too long for OS/2 the copy is refused and the user asked, nothing made. */
struct LongNameCase {
    const char* name;
    // Ends in a backslash like TARGET, as the long name is appended to it directly.
    const char* target;
    bool fits;
};
void PrintTo(const LongNameCase& c, std::ostream* os) {
    *os << c.name;
}

class CopyDiskLongName : public CopyDisk, public ::testing::WithParamInterface<LongNameCase> {
  protected:
    static std::string long_name() { return std::string(240, 'L') + ".TEXT"; }
    std::vector<DiskFile> files() override { return {{long_name(), "long", ""}}; }
    void prepare(TestMachine& m) override {
        CopyDisk::prepare(m);
        // Made for both cases, so that the refusal comes from the length of the name and not from
        // a missing directory.
        fs::create_directories(m.host("C:\\KRYX\\DEEPER\\DIRECTORY"));
    }
    /* The name's error, then F3 at the retry question. */
    std::string keys() override { return "<Enter> <F3>"; }
};

TEST_P(CopyDiskLongName, CopiedOrRefused) {
    cb.InstallType = INST_SHEET;
    std::string target = GetParam().target;
    // In the fitting case no box comes up, so the prepared keys simply stay unread.
    if (GetParam().fits) {
        EXPECT_EQ(copy_disk(DISK, target.c_str()), 0);
        EXPECT_EQ(bytes(target + long_name()), "long");
        return;
    }
    EXPECT_EXIT(copy_disk(DISK, target.c_str()), ::testing::ExitedWithCode(1), "");
    // The deep directory is looked at directly, because target_names lists only C:\KRYX, where
    // DEEPER is always present.
    EXPECT_TRUE(fs::is_empty(machine_->host("C:\\KRYX\\DEEPER\\DIRECTORY")));
}

INSTANTIATE_TEST_SUITE_P(
    Targets, CopyDiskLongName,
    ::testing::Values(LongNameCase{"Fits", "C:\\KRYX\\", true},
                      LongNameCase{"TooLong", "C:\\KRYX\\DEEPER\\DIRECTORY\\", false}),
    [](const ::testing::TestParamInfo<LongNameCase>& i) { return i.param.name; });

} // namespace
