/*
 * The installation roads from start to end: standard Kryx and Vistrel
 * from both diskette formats, each product into the other's directory,
 * server installations and the node installations started from them, an
 * upgrade over an installation the running-product check finds, and F3 at
 * every screen of the standard road. Each test has its own machine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <set>

#include "e2e_fixture.h"
#include "host_files.h"

namespace {

/* The default CONFIG.SYS of os2vm new, with the directory put into LIBPATH. */
std::string with_libpath(const std::string& config, const std::string& dir) {
    std::string out = config;
    size_t at = out.find("LIBPATH=.;");
    EXPECT_NE(at, std::string::npos);
    out.insert(at + 10, dir + ";");
    return out;
}

/* STARTUP.CMD as the keyboard-speed step writes it for dir. */
std::string startup_for(const std::string& dir) {
    return "@echo off\r\n"
           "@REM SPEED.EXE - Vorla Keyboard Speed Utility\r\n"
           "@REM Causes keyboard repeat rate to be increased - see Manual for details\r\n" +
           dir + "\\SPEED.EXE Fast\r\nexit\r\n";
}

/* The JSON of a profile program entry. */
std::string program_entry(const std::string& title, const std::string& dir, const std::string& exe,
                          const std::string& params) {
    auto esc = [](std::string s) {
        for (size_t at = s.find('\\'); at != std::string::npos; at = s.find('\\', at + 2))
            s.insert(at, "\\");
        return s;
    };
    return "{\"title\":\"" + title + "\",\"executable\":\"" + esc(dir + "\\" + exe) +
           "\",\"parameters\":\"" + esc(params) + "\",\"directory\":\"" + esc(dir) +
           "\",\"category\":3}";
}

bool exists_host(const std::string& path) {
    return std::filesystem::exists(path);
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

/* Vistrel's template files: moved into the template directory of a standard installation,
 * routed into PALETTES, MASTERS and SYMBOLS on a server. */
bool vistrel_template(const std::string& name) {
    for (const char* ext : {".PAL", ".MAS", ".SYM", ".GPH", ".PRS"})
        if (ends_with(name, ext))
            return true;
    return false;
}

/* The environment entries of the work-directories step for dir. */
void expect_dirs(const std::map<std::string, std::string>& env, const std::string& dir) {
    EXPECT_EQ(env.count("vorlaworkdir") ? env.at("vorlaworkdir") : "", dir + "\\WORK");
    EXPECT_EQ(env.count("vorlatemplate") ? env.at("vorlatemplate") : "", dir + "\\TEMPLATE");
    EXPECT_EQ(env.count("vorlabackup") ? env.at("vorlabackup") : "", dir + "\\BACKUP");
    EXPECT_EQ(env.count("vorlatemp") ? env.at("vorlatemp") : "", dir + "\\TEMP");
}

class Roads : public Road {
  protected:
    void SetUp() override {
        Road::SetUp();
        config_ = bytes("C:\\CONFIG.SYS");
        ini_ = bytes("C:\\OS2\\OS2.INI");
    }
    /* The files a standard installation of Kryx leaves in dir. */
    void expect_kryx_files(const std::string& files, const std::string& dir) {
        int n = expect_installed(files, [&](const std::string& name) -> std::string {
            if (name.rfind("COUNT.", 0) == 0)
                return "-" + dir + "\\" + name;
            if (name == "KRYX.SET")
                return ""; /* checked through os2vm settings */
            return dir + "\\" + name;
        });
        EXPECT_EQ(n, 35); /* all but the settings file and the COUNT files */
        EXPECT_EQ(bytes(dir + "\\VRLUSER1.DIC"), read_file(files + "/CUSTOM.SPL"));
        for (const char* t : {"DEFAULT.GPH", "DEFAULT.QB2"})
            EXPECT_EQ(bytes(dir + "\\TEMPLATE\\" + t), read_file(files + "/" + t)) << t;
    }
    /* The files a standard installation of Vistrel leaves in dir. */
    void expect_vistrel_files(const std::string& files, const std::string& dir) {
        int n = expect_installed(files, [&](const std::string& name) -> std::string {
            if (name.rfind("COUNT.", 0) == 0)
                return "-" + dir + "\\" + name;
            if (name == "KRYX.SET")
                return "";
            if (vistrel_template(name)) {
                EXPECT_FALSE(exists(dir + "\\" + name)) << name << " was moved";
                return dir + "\\TEMPLATE\\" + name;
            }
            return dir + "\\" + name;
        });
        EXPECT_GT(n, 40);
        EXPECT_EQ(bytes(dir + "\\VRLUSER1.DIC"), read_file(files + "/CUSTOM.SPL"));
    }
    /* CONFIG.SYS, CONFIG.000 and STARTUP.CMD after a first standard installation into dir. */
    void expect_system_files(const std::string& dir) {
        EXPECT_EQ(bytes("C:\\CONFIG.SYS"), with_libpath(config_, dir));
        EXPECT_EQ(bytes("C:\\CONFIG.000"), config_);
        EXPECT_EQ(bytes("C:\\STARTUP.CMD"), startup_for(dir));
    }

    std::string config_, ini_;
};

/* A standard installation from a full disk set, every proposal taken. */
struct StandardCase {
    const char* name;
    const char* product;
    const char* format;
    const char* keys;
    const char* dir;
    const char* transferring; /* heading of the transfer screens */
    const char* templates;    /* heading of the template screen */
    const char* last_disk;    /* label named on the screen that ends the transfer */
};
void PrintTo(const StandardCase& c, std::ostream* os) {
    *os << c.name;
}

class Standard : public Roads, public ::testing::WithParamInterface<StandardCase> {};

TEST_P(Standard, EveryScreenAndFile) {
    const StandardCase& c = GetParam();
    std::string files = load_set(c.product, c.format);
    RunResult r = run(c.keys);
    ASSERT_EQ(r.code, 0) << r.err;
    bool kryx = std::string(c.product) == "kryx";
    std::string dir = c.dir;
    expect_screens_in_order(
        r.transcript,
        {"Install the [S]tandard or [N]etwork Edition", "Release 2.0",
         "Specifying Your Hard-Disk Drive", "Program Directory", c.transferring,
         "Insert the disk labeled", c.last_disk, "have been transferred successfully",
         "Work Directory:", "Temporary Directory:", c.templates, "Selecting a Country Driver",
         "Setting the Keyboard Speed", "Created and updated C:\\STARTUP.CMD",
         "Modifying Your OS/2 CONFIG File", "renamed CONFIG.000", "Adding ",
         "has been added to the folder", "Installation Completed"});
    if (kryx)
        expect_kryx_files(files, dir);
    else
        expect_vistrel_files(files, dir);
    expect_system_files(dir);
    expect_dirs(settings_env(dir + "\\KRYX.SET"), dir);
    std::vector<std::string> tags = settings_items(dir + "\\KRYX.SET", 9);
    ASSERT_FALSE(tags.empty());
    EXPECT_EQ(tags.front(), hex_of(kryx ? "KRYX" : "ZLKN"));
    std::string profile = profile_json();
    EXPECT_NE(profile.find(kryx
                               ? program_entry("Kryx for OS/2", dir, "KRYX.EXE", "")
                               : program_entry("Vistrel Graphics", dir, "VTL.EXE", "Presentation")),
              std::string::npos)
        << profile;
    EXPECT_EQ(bytes("C:\\OS2\\OS2.BAK"), ini_);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, Standard,
    ::testing::Values(StandardCase{"Kryx144", "kryx", "1.44", "kryx-standard.keys", "C:\\KRYX",
                                   "Transferring the Kryx for OS/2 Program Files",
                                   "Transferring the Kryx Template Files", "System Disk 4"},
                      StandardCase{"Kryx12", "kryx", "1.2", "kryx-standard.keys", "C:\\KRYX",
                                   "Transferring the Kryx for OS/2 Program Files",
                                   "Transferring the Kryx Template Files", "System Disk 4"},
                      StandardCase{"Vistrel144", "vtl", "1.44", "vtl-standard.keys", "C:\\VTL",
                                   "Transferring the Vistrel Graphics Program Files",
                                   "Template Files", "Designsets, Palettes & Symbols 3"}),
    [](const ::testing::TestParamInfo<StandardCase>& i) { return i.param.name; });

/* One product installed into the program directory of the other's standard installation,
 * which the running-product check proposes: the settings file keeps its directories and
 * gains the second product's entries. */
struct BesideCase {
    const char* name;
    const char* first;
    const char* first_keys;
    const char* second;
    const char* second_keys;
    const char* dir;
    const char* first_entry;  /* profile entry of the first product */
    const char* second_entry; /* and of the second */
};
void PrintTo(const BesideCase& c, std::ostream* os) {
    *os << c.name;
}

class Beside : public Roads, public ::testing::WithParamInterface<BesideCase> {};

TEST_P(Beside, SecondProductJoinsTheFirst) {
    const BesideCase& c = GetParam();
    std::string dir = c.dir;
    std::string first_files = load_set(c.first);
    RunResult r1 = run(c.first_keys);
    ASSERT_EQ(r1.code, 0) << r1.err;
    std::string second_files = load_set(c.second);
    RunResult r2 = run(c.second_keys);
    ASSERT_EQ(r2.code, 0) << r2.err;
    bool kryx_second = std::string(c.second) == "kryx";

    expect_screens_in_order(
        r2.transcript,
        {"Release 2.0", "Program Directory", dir, "has files in it", "Insert the disk labeled",
         "have been transferred successfully", "Template Files", "Selecting a Country Driver",
         "includes all the information", "has been added to the folder", "Installation Completed"});
    /* The directories stay those of the first installation: no work-directory screens, and
     * STARTUP.CMD already starts the speed utility. */
    EXPECT_EQ(r2.transcript.find("Work Directory:"), std::string::npos);
    EXPECT_EQ(r2.transcript.find("Setting the Keyboard Speed"), std::string::npos);

    if (kryx_second)
        expect_kryx_files(second_files, dir);
    else
        expect_vistrel_files(second_files, dir);
    /* The first product's own program files are still there as installed. */
    for (const char* own :
         {"KRYX.EXE", "KRYXCHK.DLL", "KV2SOLV.DLL", "VTL.EXE", "VTLCHK.DLL", "KV2VTL.DLL"}) {
        std::string from = std::string(kryx_second ? second_files : first_files) + "/" + own;
        if (!exists_host(from))
            from = (kryx_second ? first_files : second_files) + "/" + own;
        EXPECT_EQ(bytes(dir + "\\" + own), read_file(from)) << own;
    }

    std::string set = dir + "\\KRYX.SET";
    expect_dirs(settings_env(set), dir);
    std::vector<std::string> tags = settings_items(set, 9);
    /* Every application entry of both products, once. */
    for (const char* tag : {"KRYX", "NOTE", "FPIC", "SLVR", "BSLV", "ZLKN"})
        EXPECT_EQ(std::count(tags.begin(), tags.end(), hex_of(tag)), 1) << tag;
    EXPECT_EQ(tags.size(), 6u);
    std::vector<std::string> products = settings_items(set, 6);
    EXPECT_EQ(std::count(products.begin(), products.end(), hex_of("KRYX")), 1);
    EXPECT_EQ(std::count(products.begin(), products.end(), hex_of("ZLKN")), 1);

    /* System files: one LIBPATH entry, CONFIG.000 of the first run, one SPEED line. */
    expect_system_files(dir);
    std::string profile = profile_json();
    EXPECT_NE(profile.find(c.first_entry), std::string::npos) << profile;
    EXPECT_NE(profile.find(c.second_entry), std::string::npos) << profile;
}

const std::string kryx_in_vtl = program_entry("Kryx for OS/2", "C:\\VTL", "KRYX.EXE", "");
const std::string vtl_in_vtl =
    program_entry("Vistrel Graphics", "C:\\VTL", "VTL.EXE", "Presentation");
const std::string kryx_in_kryx = program_entry("Kryx for OS/2", "C:\\KRYX", "KRYX.EXE", "");
const std::string vtl_in_kryx =
    program_entry("Vistrel Graphics", "C:\\KRYX", "VTL.EXE", "Presentation");

INSTANTIATE_TEST_SUITE_P(
    Roads, Beside,
    ::testing::Values(BesideCase{"KryxBesideVistrel", "vtl", "vtl-standard.keys", "kryx",
                                 "kryx-existing-dir.keys", "C:\\VTL", vtl_in_vtl.c_str(),
                                 kryx_in_vtl.c_str()},
                      BesideCase{"VistrelBesideKryx", "kryx", "kryx-standard.keys", "vtl",
                                 "vtl-existing-dir.keys", "C:\\KRYX", kryx_in_kryx.c_str(),
                                 vtl_in_kryx.c_str()}),
    [](const ::testing::TestParamInfo<BesideCase>& i) { return i.param.name; });

/* Kryx again over an installation in C:\SHEET with its own work directory: the running-
 * product check finds it, the directory is proposed, the directories of its settings file
 * stay (KeepDirs), the user's files and system files are kept and only the program files
 * are renewed. */
TEST_F(Roads, UpgradeOverTheInstallationFound) {
    std::string files = load_set("kryx");
    RunResult r1 = run("kryx-first-sheet.keys");
    ASSERT_EQ(r1.code, 0) << r1.err;
    std::string dir = "C:\\SHEET";
    ASSERT_EQ(settings_env(dir + "\\KRYX.SET").at("vorlaworkdir"), "C:\\SHEET\\DATA");
    std::string settings_before = settings_json(dir + "\\KRYX.SET");
    std::string config = bytes("C:\\CONFIG.SYS"), startup = bytes("C:\\STARTUP.CMD");
    machine_.put("C:\\SHEET\\DATA\\MYBOOK.QB2", "the user's own work");
    /* An older program file, as a release before this one left it. */
    machine_.put("C:\\SHEET\\KRYX.EXE", "an older program");

    RunResult r = run("kryx-existing-dir.keys");
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<Screen> screens = parse_screens(r.transcript);
    bool proposed = false;
    for (const Screen& s : screens)
        if (s.text().find("Type a name for your Kryx program directory") != std::string::npos &&
            s.text().find("C:\\SHEET") != std::string::npos)
            proposed = true;
    EXPECT_TRUE(proposed) << "the directory found is proposed";
    expect_screens_in_order(
        r.transcript, {"Program Directory", "C:\\SHEET, has files in it", "Insert the disk labeled",
                       "have been transferred successfully", "Transferring the Kryx Template Files",
                       "Selecting a Country Driver", "includes all the information",
                       "has been added to the folder", "Installation Completed"});
    EXPECT_EQ(r.transcript.find("Work Directory:"), std::string::npos);
    EXPECT_EQ(r.transcript.find("Setting the Keyboard Speed"), std::string::npos);

    expect_kryx_files(files, dir);
    EXPECT_EQ(bytes("C:\\SHEET\\DATA\\MYBOOK.QB2"), "the user's own work");
    /* The settings file holds what it held: its directories, and only Kryx. */
    EXPECT_EQ(settings_json(dir + "\\KRYX.SET"), settings_before);
    std::vector<std::string> tags = settings_items(dir + "\\KRYX.SET", 9);
    EXPECT_EQ(std::count(tags.begin(), tags.end(), hex_of("ZLKN")), 0);
    EXPECT_EQ(bytes("C:\\CONFIG.SYS"), config);
    EXPECT_EQ(bytes("C:\\CONFIG.000"), config_);
    EXPECT_EQ(bytes("C:\\STARTUP.CMD"), startup);
    EXPECT_NE(profile_json().find(program_entry("Kryx for OS/2", dir, "KRYX.EXE", "")),
              std::string::npos);
}

/* The key tokens of a key script file, comments dropped ("<insert A: 1>" is one token). */
std::vector<std::string> key_tokens(const std::string& script) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < script.size()) {
        char c = script[i];
        if (c == '#') {
            i = script.find('\n', i);
            if (i == std::string::npos)
                break;
        } else if (c == '"' || c == '<') {
            char close = c == '"' ? '"' : '>';
            size_t end = script.find(close, i + 1);
            EXPECT_NE(end, std::string::npos);
            tokens.push_back(script.substr(i, end + 1 - i));
            i = end + 1;
            continue;
        }
        i++;
    }
    return tokens;
}

/* F3 twice (the key and the confirmation box) after the first `keys` tokens of the standard
 * Kryx road, that is at one of its screens. */
struct QuitCase {
    const char* name;
    size_t keys;
};
void PrintTo(const QuitCase& c, std::ostream* os) {
    *os << c.name;
}

class QuitAt : public Roads, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitAt, EndsWithCode1AndNothingHalfWritten) {
    std::string files = load_set("kryx");
    std::string script = read_file(std::string(E2E_KEYS_DIR) + "/kryx-standard.keys");
    std::vector<std::string> tokens = key_tokens(script);
    ASSERT_EQ(tokens.size(), 28u);
    /* The files a whole run leaves, from a run on a copy of the machine's drive C:. */
    namespace fs = std::filesystem;
    std::string drive = machine_.dir() + "/drives/C", saved = work_ + "/C-before";
    fs::copy(drive, saved, fs::copy_options::recursive);
    RunResult whole = run("kryx-standard.keys");
    ASSERT_EQ(whole.code, 0) << whole.err;
    std::map<std::string, std::string> after;
    for (const char* f :
         {"C:\\CONFIG.SYS", "C:\\STARTUP.CMD", "C:\\OS2\\OS2.INI", "C:\\KRYX\\KRYX.SET"})
        after[f] = bytes(f);
    fs::remove_all(drive);
    fs::rename(saved, drive);
    load_set("kryx"); /* disk 0 in the drive again */

    std::string keys;
    for (size_t i = 0; i < GetParam().keys; i++)
        keys += tokens[i] + " ";
    RunResult r = run_keys(keys + "<F3> <F3>");
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.err.find("no more keys"), std::string::npos) << r.err;
    std::vector<Screen> screens = parse_screens(r.transcript);
    /* The quit box, then at the end the user's screen as it was before the start: blank,
     * grey on black, the cursor shown at the top left. */
    ASSERT_GE(screens.size(), 2u);
    const Screen& box = screens[screens.size() - 2];
    EXPECT_NE(box.text().find("If you need to quit Install"), std::string::npos) << box.text();
    const Screen& user = screens.back();
    for (size_t row = 0; row < user.rows.size(); row++) {
        EXPECT_EQ(user.rows[row].find_first_not_of(' '), std::string::npos) << "row " << row;
        EXPECT_EQ(user.attrs[row].find_first_not_of("07"), std::string::npos) << "row " << row;
    }
    EXPECT_EQ(user.cursor, "--- cursor 0 0 on");

    /* Each user file as it was or whole as a complete run leaves it. */
    auto old_or_new = [&](const std::string& f, const std::string& old) {
        std::string now = bytes(f);
        EXPECT_TRUE(now == old || now == after[f]) << f << " is half-written";
    };
    old_or_new("C:\\CONFIG.SYS", config_);
    old_or_new("C:\\OS2\\OS2.INI", ini_);
    old_or_new("C:\\STARTUP.CMD", "");
    std::string set = bytes("C:\\KRYX\\KRYX.SET");
    EXPECT_TRUE(set.empty() || set == read_file(files + "/KRYX.SET") ||
                set == after["C:\\KRYX\\KRYX.SET"])
        << "KRYX.SET is half-written";
    if (bytes("C:\\CONFIG.SYS") != config_) {
        EXPECT_EQ(bytes("C:\\CONFIG.000"), config_);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Roads, QuitAt,
    ::testing::Values(QuitCase{"Edition", 0}, QuitCase{"Introduction", 2}, QuitCase{"Drive", 3},
                      QuitCase{"ProgramDirectory", 4}, QuitCase{"Disk1", 5}, QuitCase{"Disk2", 7},
                      QuitCase{"Disk3", 9}, QuitCase{"Disk4", 11}, QuitCase{"Transferred", 13},
                      QuitCase{"WorkDirectory", 14}, QuitCase{"TemplateDirectory", 15},
                      QuitCase{"BackupDirectory", 16}, QuitCase{"TemporaryDirectory", 17},
                      QuitCase{"TemplateTransfer", 18}, QuitCase{"CountryDriver", 19},
                      QuitCase{"KeyboardSpeed", 20}, QuitCase{"ConfigSys", 22},
                      QuitCase{"FolderQuestion", 24}, QuitCase{"FolderList", 25}),
    [](const ::testing::TestParamInfo<QuitCase>& i) { return i.param.name; });

/* Server installations on the network drive D:, one product or both in one directory, and
 * the node installation started from the directory they made. */
struct ServerCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> servers; /* product, key script */
    const char* server_dir;
    const char* node_keys;
    const char* personal;
    std::vector<const char*> personal_files; /* copied from the server directory */
    std::vector<const char*> templates;      /* copied into the personal TEMPLATE */
    std::vector<const char*> tags;           /* application tags of the personal settings */
    std::vector<std::pair<const char*, const char*>> programs; /* profile: title, file */
    std::vector<const char*> node_screens;
};
void PrintTo(const ServerCase& c, std::ostream* os) {
    *os << c.name;
}

class Server : public Roads, public ::testing::WithParamInterface<ServerCase> {
  protected:
    /* The server's files of one product's set in dir: templates of Vistrel routed into
     * PALETTES, MASTERS and SYMBOLS, the compressed main program file left out. */
    void expect_server_files(const std::string& files, const std::string& dir,
                             const std::set<std::string>& skip) {
        int n = expect_installed(files, [&](const std::string& name) -> std::string {
            if (skip.count(name))
                return "";
            if (name == "KRYX.V20" || name == "VTL.V20")
                return "-" + dir + "\\" + name;
            for (auto [ext, sub] : {std::pair{".PAL", "PALETTES"}, std::pair{".MAS", "MASTERS"},
                                    std::pair{".SYM", "SYMBOLS"}})
                if (ends_with(name, ext)) {
                    EXPECT_FALSE(exists(dir + "\\" + name)) << name << " is routed";
                    return dir + "\\" + sub + "\\" + name;
                }
            return dir + "\\" + name;
        });
        EXPECT_GT(n, 0);
        EXPECT_EQ(bytes(dir + "\\VRLUSER1.DIC"), read_file(files + "/CUSTOM.SPL"));
    }
};

TEST_P(Server, ServerThenNode) {
    const ServerCase& c = GetParam();
    std::string dir = c.server_dir, personal = c.personal;
    std::set<std::string> written; /* names a later server run overwrites */
    std::vector<std::string> sets;
    for (auto [product, keys] : c.servers) {
        sets.push_back(load_set(product));
        RunResult r = run(keys);
        ASSERT_EQ(r.code, 0) << product << ": " << r.err;
        expect_screens_in_order(r.transcript,
                                {"[N]etwork Edition", "Server Install Program",
                                 "Server's Hard-Disk Drive", dir, "Insert the disk labeled",
                                 "have been transferred successfully", "Selecting a Country Driver",
                                 "on the server"});
        /* A server installation asks nothing of the workstation. */
        EXPECT_EQ(r.transcript.find("Work Directory:"), std::string::npos);
        EXPECT_EQ(r.transcript.find("Keyboard Speed"), std::string::npos);
    }
    /* The last set's files are all as on its disks, an earlier set's where not overwritten;
     * the settings file of the first set is kept (a directory's KRYX.SET is never replaced). */
    for (size_t i = sets.size(); i-- > 0;) {
        std::set<std::string> skip = written;
        if (i > 0)
            skip.insert("KRYX.SET");
        else
            skip.erase("KRYX.SET");
        expect_server_files(sets[i], dir, skip);
        for (const auto& e : std::filesystem::directory_iterator(sets[i]))
            written.insert(e.path().filename().string());
    }
    EXPECT_EQ(bytes("C:\\CONFIG.SYS"), config_);
    EXPECT_EQ(bytes("C:\\OS2\\OS2.INI"), ini_);
    EXPECT_FALSE(exists("C:\\STARTUP.CMD"));

    /* The node, started from the server directory. */
    std::map<std::string, std::string> server_before;
    for (const auto& e : std::filesystem::recursive_directory_iterator(machine_.host(dir)))
        if (e.is_regular_file())
            server_before[e.path().string()] = read_file(e.path().string());
    RunResult r = run(c.node_keys, dir, dir + "\\INSTALL.EXE");
    ASSERT_EQ(r.code, 0) << r.err;
    expect_screens_in_order(r.transcript, {c.node_screens.begin(), c.node_screens.end()});
    EXPECT_EQ(r.transcript.find("Selecting a Country Driver"), std::string::npos);
    for (const char* name : c.personal_files)
        EXPECT_EQ(bytes(personal + "\\" + name), bytes(dir + "\\" + name)) << name;
    for (const char* name : c.templates)
        EXPECT_EQ(bytes(personal + "\\TEMPLATE\\" + name), bytes(dir + "\\" + name)) << name;
    /* The program files stay on the server, unchanged. */
    EXPECT_FALSE(exists(personal + "\\KRYX.EXE"));
    EXPECT_FALSE(exists(personal + "\\VTL.EXE"));
    for (const auto& [path, content] : server_before)
        EXPECT_TRUE(read_file(path) == content) << path << " changed";

    std::string set = personal + "\\KRYX.SET";
    expect_dirs(settings_env(set), personal);
    std::vector<std::string> tags = settings_items(set, 9);
    for (const char* tag : c.tags)
        EXPECT_EQ(std::count(tags.begin(), tags.end(), hex_of(tag)), 1) << tag;
    EXPECT_EQ(bytes("C:\\CONFIG.SYS"),
              with_libpath(config_, dir) + "set vorlapersonal=" + personal + "\r\n");
    EXPECT_EQ(bytes("C:\\CONFIG.000"), config_);
    EXPECT_EQ(bytes("C:\\STARTUP.CMD"), startup_for(personal));
    std::string profile = profile_json();
    for (auto [title, file] : c.programs) {
        std::string params = "-p" + personal;
        if (std::string(file) == "VTL.EXE")
            params += " Presentation";
        EXPECT_NE(profile.find(program_entry(title, dir, file, params)), std::string::npos)
            << title << ": " << profile;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Roads, Server,
    ::testing::Values(ServerCase{"KryxNode8",
                                 {{"kryx", "kryx-server.keys"}},
                                 "D:\\VORLA\\KRYX",
                                 "node.keys",
                                 "C:\\KRYX",
                                 {"SPEED.EXE", "KRYX.DSX", "SAMPLES.DSX"},
                                 {"DEFAULT.GPH", "DEFAULT.QB2"},
                                 {"KRYX"},
                                 {{"Kryx for OS/2", "KRYX.EXE"}},
                                 {"Node Install Program", "Kryx for OS/2 Personal Directory",
                                  "have been transferred successfully", "Work Directory:",
                                  "Setting the Keyboard Speed", "Modifying Your OS/2 CONFIG File",
                                  "has been added to the folder", "Install has finished"}},
                      ServerCase{"VistrelNode4",
                                 {{"vtl", "vtl-server.keys"}},
                                 "D:\\VORLA\\VTL",
                                 "node.keys",
                                 "C:\\VTL",
                                 {"SPEED.EXE", "VTL.DSX", "VRLUSER1.DIC"},
                                 {"DEFAULT.GPH", "DEFAULT.PRS"},
                                 {"ZLKN"},
                                 {{"Vistrel Graphics", "VTL.EXE"}},
                                 {"Node Install Program", "Vistrel Graphics Personal Directory",
                                  "have been transferred successfully", "Work Directory:",
                                  "Setting the Keyboard Speed", "Modifying Your OS/2 CONFIG File",
                                  "has been added to the folder", "Install has finished"}},
                      ServerCase{
                          "BothNode10",
                          {{"kryx", "kryx-server.keys"}, {"vtl", "vtl-server-beside-kryx.keys"}},
                          "D:\\VORLA\\KRYX",
                          "node-both.keys",
                          "C:\\KRYX",
                          {"SPEED.EXE", "KRYX.DSX", "SAMPLES.DSX", "VTL.DSX", "VRLUSER1.DIC"},
                          {"DEFAULT.GPH", "DEFAULT.QB2", "DEFAULT.PRS"},
                          {"KRYX", "ZLKN"},
                          {{"Kryx for OS/2", "KRYX.EXE"}, {"Vistrel Graphics", "VTL.EXE"}},
                          {"Node Install Program", "Select the node edition",
                           "Kryx and Vistrel Personal Directory",
                           "have been transferred successfully", "Work Directory:",
                           "Setting the Keyboard Speed", "Modifying Your OS/2 CONFIG File",
                           "has been added to the folder", "Install has finished"}}),
    [](const ::testing::TestParamInfo<ServerCase>& i) { return i.param.name; });

} // namespace
