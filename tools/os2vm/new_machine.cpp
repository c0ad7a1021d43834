/*
 * The default machine: an OS/2 system on a 200 MB drive C: with the
 * usual \OS2 tree and its system files, an empty 1.44 MB floppy drive A:.
 *
 * The machine is built in a temporary folder beside the target and
 * renamed into place once every part is written, so an interrupted
 * `os2vm new` never leaves a machine that loads but lacks files. Each
 * part of the machine is one writer in the table `new_parts`; areas that
 * own a system file add their writer there.
 */
#include "new_machine.h"
#include "new_profile.h"

#include "msg/sysmsg.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

/* A whole number in [lo, hi] from text; false when it is not one. */
bool new_number(const char* text, int64_t lo, int64_t hi, int& out) {
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (*end != '\0' || v < lo || v > hi)
        return false;
    out = static_cast<int>(v);
    return true;
}

/* The code page a country's own keyboards and printers use. */
int new_native_codepage(int country) {
    switch (country) {
    case 2:
        return 863;
    case 45:
    case 47:
        return 865;
    case 351:
        return 860;
    default:
        return 437;
    }
}

/* The adapter name of DEVINFO=SCR for a display. */
const char* new_screen_adapter(const std::string& display) {
    if (display == "CGA")
        return "CGA";
    if (display == "EGA" || display == "MONO")
        return "EGA";
    return "VGA";
}

/* The virtual video driver of the DOS sessions for a display. */
const char* new_dos_video(const std::string& display) {
    if (display == "CGA")
        return "VCGA.SYS";
    if (display == "EGA")
        return "VEGA.SYS";
    if (display == "MONO")
        return "VMONO.SYS";
    return display == "8514" ? "V8514A.SYS" : "VVGA.SYS";
}

/* Writes a host file in one piece; false with err. */
bool new_write_file(const fs::path& path, const std::string& data, std::string& err) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) {
        err = "cannot write " + path.string();
        return false;
    }
    return true;
}

/* A code-page table file of the machine (KEYBOARD.DCP, VIOTBL.DCP):
 * a header naming the table kind and the code pages, then empty tables.
 * Only its presence and place matter to programs here. */
std::string new_dcp(const char* kind, const NewMachine& m) {
    std::string data = "DCP ";
    data += kind;
    data += '\0';
    for (int cp : m.codepages) {
        data += static_cast<char>(cp & 0xFF);
        data += static_cast<char>((cp >> 8) & 0xFF);
    }
    data.resize(512, '\0');
    return data;
}

using PartWriter = bool (*)(const fs::path& root, const NewMachine& m, std::string& err);

/* machine.toml at the machine folder's root. It is written last: the
 * check that reads it back wants drive C:'s folder to exist. */
bool part_machine_toml(const fs::path& root, const NewMachine& m, std::string& err) {
    return os2::machine_save(new_machine_config(root.string(), m), err);
}

/* The folders of drive C:. */
bool part_tree(const fs::path& root, const NewMachine& m, std::string& err) {
    const char* dirs[] = {"OS2/DLL",    "OS2/SYSTEM", "OS2/INSTALL", "OS2/HELP",
                          "OS2/BITMAP", "OS2/APPS",   "OS2/MDOS"};
    std::error_code ec;
    for (const char* d : dirs) {
        if (m.version_major < 20 && std::strcmp(d, "OS2/MDOS") == 0)
            continue;
        fs::create_directories(root / "drives/C" / d, ec);
        if (ec) {
            err = "cannot make " + (root / "drives/C" / d).string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

/* CONFIG.SYS in the root of drive C:. */
bool part_config_sys(const fs::path& root, const NewMachine& m, std::string& err) {
    return new_write_file(root / "drives/C/CONFIG.SYS", new_config_sys(m), err);
}

/* KEYBOARD.DCP and VIOTBL.DCP in C:\OS2. */
bool part_code_page_tables(const fs::path& root, const NewMachine& m, std::string& err) {
    return new_write_file(root / "drives/C/OS2/KEYBOARD.DCP", new_dcp("KBD", m), err) &&
           new_write_file(root / "drives/C/OS2/VIOTBL.DCP", new_dcp("SCR", m), err);
}

/* SYSLEVEL.OS2 in C:\OS2\INSTALL. */
bool part_syslevel(const fs::path& root, const NewMachine& m, std::string& err) {
    return new_write_file(root / "drives/C/OS2/INSTALL/SYSLEVEL.OS2", new_syslevel(m), err);
}

/* OSO001.MSG and OSO001H.MSG in C:\OS2\SYSTEM. */
bool part_system_messages(const fs::path& root, const NewMachine&, std::string& err) {
    return write_system_message_files((root / "drives/C/OS2/SYSTEM").string(), err);
}

/* The parts of a new machine, in the order they are written. Areas that
 * own a system file's format add their writer here: the system message
 * files come from the message area, the profiles from new_profile. */
const struct {
    const char* what;
    PartWriter write;
} new_parts[] = {
    {"directories", part_tree},
    {"CONFIG.SYS", part_config_sys},
    {"code-page tables", part_code_page_tables},
    {"service level", part_syslevel},
    {"system message files", part_system_messages},
    {"profiles", new_profiles_write},
    {"machine settings", part_machine_toml},
};

} // namespace

/* Reads the options of `os2vm new`. */
bool new_machine_options(int argc, char** argv, std::string& dir, NewMachine& m, std::string& err) {
    int first_cp = 850;
    for (int i = 0; i < argc; i++) {
        std::string a = argv[i];
        if (a.rfind("--", 0) != 0) {
            if (!dir.empty()) {
                err = "more than one machine folder given ('" + a + "')";
                return false;
            }
            dir = a;
            continue;
        }
        if (i + 1 >= argc) {
            err = "option " + a + " needs a value";
            return false;
        }
        const char* v = argv[++i];
        int n = 0;
        if (a == "--version") {
            int major = 0, minor = 0;
            if (std::strlen(v) != 5 || v[2] != '.' ||
                std::sscanf(v, "%2d.%2d", &major, &minor) != 2 || (major != 10 && major != 20) ||
                minor % 10 != 0 || std::strspn(v, "0123456789.") != 5) {
                err = std::string("--version: '") + v +
                      "' is not a version such as 10.10, 20.00 or 20.10";
                return false;
            }
            m.version_major = major;
            m.version_minor = minor;
        } else if (a == "--country") {
            if (!new_number(v, os2::MACHINE_COUNTRY_MIN, os2::MACHINE_COUNTRY_MAX, n)) {
                err = std::string("--country: '") + v + "' is not a country code (" +
                      std::to_string(os2::MACHINE_COUNTRY_MIN) + " to " +
                      std::to_string(os2::MACHINE_COUNTRY_MAX) + ")";
                return false;
            }
            m.country = n;
        } else if (a == "--codepage") {
            const int known[] = {437, 850, 860, 863, 865, 932};
            bool ok = new_number(v, 1, 65535, n);
            bool listed = false;
            for (int k : known)
                listed = listed || k == n;
            if (!ok || !listed) {
                err = std::string("--codepage: '") + v +
                      "' is not one of 437, 850, 860, 863, 865, 932";
                return false;
            }
            first_cp = n;
        } else if (a == "--display") {
            std::string d = v;
            for (char& c : d)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (d != "MONO" && d != "CGA" && d != "EGA" && d != "VGA" && d != "8514") {
                err = std::string("--display: '") + v + "' is not MONO, CGA, EGA, VGA or 8514";
                return false;
            }
            m.display = d;
        } else if (a == "--rows") {
            if (!new_number(v, 12, 124, n)) {
                err = std::string("--rows: '") + v + "' is not a row count (12 to 124)";
                return false;
            }
            m.rows = n;
        } else if (a == "--cols") {
            if (!new_number(v, os2::MACHINE_COLS_MIN, os2::MACHINE_COLS_MAX, n)) {
                err = std::string("--cols: '") + v + "' is not a column count (" +
                      std::to_string(os2::MACHINE_COLS_MIN) + " to " +
                      std::to_string(os2::MACHINE_COLS_MAX) + ")";
                return false;
            }
            m.cols = n;
        } else if (a == "--syslevel") {
            if (!new_number(v, 0, 99999, n)) {
                err = std::string("--syslevel: '") + v + "' is not a level (0 to 99999)";
                return false;
            }
            m.syslevel = n;
        } else {
            err = "unknown option " + a;
            return false;
        }
    }
    if (dir.empty()) {
        err = "no machine folder given";
        return false;
    }
    /* The second prepared code page: the country's own one, or 850. */
    int native = new_native_codepage(m.country);
    int second = first_cp == 932 ? 437 : (native != first_cp ? native : 850);
    m.codepages = {first_cp, second};
    return true;
}

/* The keyboard layout of a country for DEVINFO=KBD. */
std::string new_keyboard_layout(int country) {
    static const struct {
        int country;
        const char* layout;
    } layouts[] = {{1, "US"},  {2, "CF"},  {3, "LA"},  {31, "NL"}, {32, "BE"},  {33, "FR"},
                   {34, "SP"}, {39, "IT"}, {41, "SF"}, {44, "UK"}, {45, "DK"},  {46, "SV"},
                   {47, "NO"}, {49, "GR"}, {61, "US"}, {81, "JP"}, {351, "PO"}, {358, "SU"}};
    for (const auto& l : layouts)
        if (l.country == country)
            return l.layout;
    return "US";
}

/* The SET statements of the machine's CONFIG.SYS. */
std::vector<std::pair<std::string, std::string>> new_environment(const NewMachine& m) {
    if (m.version_major < 20)
        return {
            {"PATH", "C:\\OS2;C:\\OS2\\SYSTEM;C:\\OS2\\INSTALL;C:\\;"},
            {"DPATH", "C:\\OS2;C:\\OS2\\SYSTEM;C:\\OS2\\INSTALL;C:\\;"},
            {"PROMPT", "[$p]"},
            {"HELP", "C:\\OS2\\HELP"},
            {"KEYS", "ON"},
            {"COMSPEC", "C:\\OS2\\CMD.EXE"},
        };
    return {
        {"USER_INI", "C:\\OS2\\OS2.INI"},
        {"SYSTEM_INI", "C:\\OS2\\OS2SYS.INI"},
        {"OS2_SHELL", "C:\\OS2\\CMD.EXE"},
        {"AUTOSTART", "PROGRAMS,TASKLIST,FOLDERS"},
        {"RUNWORKPLACE", "C:\\OS2\\PMSHELL.EXE"},
        {"COMSPEC", "C:\\OS2\\CMD.EXE"},
        {"PATH", "C:\\OS2;C:\\OS2\\SYSTEM;C:\\OS2\\MDOS\\WINOS2;C:\\OS2\\INSTALL;C:\\;"
                 "C:\\OS2\\MDOS;C:\\OS2\\APPS;"},
        {"DPATH", "C:\\OS2;C:\\OS2\\SYSTEM;C:\\OS2\\MDOS\\WINOS2;C:\\OS2\\INSTALL;C:\\;"
                  "C:\\OS2\\BITMAP;C:\\OS2\\MDOS;C:\\OS2\\APPS;"},
        {"PROMPT", "$i[$p]"},
        {"HELP", "C:\\OS2\\HELP;C:\\OS2\\HELP\\TUTORIAL;"},
        {"GLOSSARY", "C:\\OS2\\HELP\\GLOSS;"},
        {"KEYS", "ON"},
        {"BOOKSHELF", "C:\\OS2\\BOOK"},
        {"EPMPATH", "C:\\OS2\\APPS"},
    };
}

/* CONFIG.SYS of the boot drive, lines ending CR LF. */
std::string new_config_sys(const NewMachine& m) {
    char buf[128];
    std::vector<std::string> lines;
    auto set_lines = [&]() {
        for (const auto& [name, value] : new_environment(m))
            lines.push_back("SET " + name + "=" + value);
    };
    std::snprintf(buf, sizeof buf, "COUNTRY=%03d,C:\\OS2\\SYSTEM\\COUNTRY.SYS", m.country);
    std::string country = buf;
    std::string codepage = "CODEPAGE=";
    for (size_t i = 0; i < m.codepages.size(); i++)
        codepage += (i ? "," : "") + std::to_string(m.codepages[i]);
    std::string kbd = "DEVINFO=KBD," + new_keyboard_layout(m.country) + ",C:\\OS2\\KEYBOARD.DCP";
    std::string scr =
        std::string("DEVINFO=SCR,") + new_screen_adapter(m.display) + ",C:\\OS2\\VIOTBL.DCP";
    if (m.version_major < 20) {
        lines = {"IFS=C:\\OS2\\HPFS.IFS /CACHE:64 /CRECL:4",
                 "PROTSHELL=C:\\OS2\\PMSHELL.EXE C:\\OS2\\OS2.INI C:\\OS2\\OS2SYS.INI "
                 "C:\\OS2\\CMD.EXE",
                 "LIBPATH=.;C:\\OS2\\DLL;C:\\;"};
        set_lines();
        lines.insert(lines.end(), {"BUFFERS=30",
                                   "IOPL=YES",
                                   "DISKCACHE=64",
                                   "MAXWAIT=3",
                                   "MEMMAN=SWAP,MOVE",
                                   "SWAPPATH=C:\\OS2\\SYSTEM",
                                   "BREAK=OFF",
                                   "THREADS=128",
                                   "PRIORITY_DISK_IO=YES",
                                   "PROTECTONLY=NO",
                                   "SHELL=C:\\OS2\\COMMAND.COM /P C:\\OS2",
                                   "RMSIZE=640",
                                   "DEVICE=C:\\OS2\\DOS.SYS",
                                   "DEVICE=C:\\OS2\\POINTDD.SYS",
                                   "DEVICE=C:\\OS2\\MOUSEA04.SYS TYPE=PDIMOUSE$",
                                   "DEVICE=C:\\OS2\\COM01.SYS",
                                   country,
                                   codepage,
                                   kbd,
                                   scr});
    } else {
        lines = {"IFS=C:\\OS2\\HPFS.IFS /CACHE:384 /CRECL:4 /AUTOCHECK:C",
                 "PROTSHELL=C:\\OS2\\PMSHELL.EXE"};
        set_lines();
        lines.push_back("LIBPATH=.;C:\\OS2\\DLL;C:\\OS2\\MDOS;C:\\;");
        lines.insert(lines.end(),
                     {"BUFFERS=30",
                      "IOPL=YES",
                      "DISKCACHE=384,LW",
                      "MAXWAIT=3",
                      "MEMMAN=SWAP,PROTECT",
                      "SWAPPATH=C:\\OS2\\SYSTEM 2048 2048",
                      "BREAK=OFF",
                      "THREADS=256",
                      "PRINTMONBUFSIZE=134,134,134",
                      country,
                      "BASEDEV=PRINT01.SYS",
                      "BASEDEV=IBM1FLPY.ADD",
                      "BASEDEV=IBM1S506.ADD",
                      "BASEDEV=OS2DASD.DMD",
                      "PROTECTONLY=NO",
                      "SHELL=C:\\OS2\\MDOS\\COMMAND.COM C:\\OS2\\MDOS",
                      "FCBS=16,8",
                      "RMSIZE=640",
                      "DEVICE=C:\\OS2\\MDOS\\VEMM.SYS",
                      "DOS=LOW,NOUMB",
                      "DEVICE=C:\\OS2\\MDOS\\VXMS.SYS /UMB",
                      "DEVICE=C:\\OS2\\MDOS\\VDPMI.SYS",
                      "DEVICE=C:\\OS2\\MDOS\\VDPX.SYS",
                      "DEVICE=C:\\OS2\\MDOS\\VMOUSE.SYS",
                      "DEVICE=C:\\OS2\\POINTDD.SYS",
                      "DEVICE=C:\\OS2\\MOUSE.SYS",
                      "DEVICE=C:\\OS2\\COM.SYS",
                      "DEVICE=C:\\OS2\\MDOS\\VCOM.SYS",
                      codepage,
                      kbd,
                      scr,
                      std::string("SET VIDEO_DEVICES=VIO_") +
                          (m.display == "8514" ? "8514A" : new_screen_adapter(m.display)),
                      std::string("SET VIO_") +
                          (m.display == "8514" ? "8514A" : new_screen_adapter(m.display)) +
                          "=DEVICE(BVH" + new_screen_adapter(m.display) + ")",
                      std::string("DEVICE=C:\\OS2\\MDOS\\") + new_dos_video(m.display)});
    }
    std::string text;
    for (const std::string& l : lines)
        text += l + "\r\n";
    return text;
}

/* \OS2\INSTALL\SYSLEVEL.OS2. Layout: 0xFF 0xFF "SYSLEVEL", reserved bytes,
 * a 16-bit layout version at 15, the 32-bit offset of the level record at
 * 33; the record at 37: system id (16 bits), edition, version, revision,
 * date (16 bits), a reserved byte, the component prefix "XR" at 45, the
 * level as five decimal digits at 47 and a NUL, the previous level, the
 * component's name (80 bytes) and its id. */
std::string new_syslevel(const NewMachine& m) {
    std::string d(176, '\0');
    d[0] = '\xFF';
    d[1] = '\xFF';
    std::memcpy(&d[2], "SYSLEVEL", 8);
    d[15] = 1;
    d[33] = 37;
    d[37] = 0x00;
    d[38] = 0x10;
    d[40] = static_cast<char>(m.version_major / 10 * 16 + m.version_minor / 10);
    char level[8];
    std::snprintf(level, sizeof level, "%05d", m.syslevel % 100000);
    std::memcpy(&d[45], "XR", 2);
    std::memcpy(&d[47], level, 5);
    std::memcpy(&d[53], "XR00000", 7);
    const char* name = "OS/2 Base Operating System";
    std::memcpy(&d[61], name, std::strlen(name));
    std::memcpy(&d[141], "562107701", 9);
    return d;
}

/* The settings of the new machine in the folder dir. */
os2::MachineConfig new_machine_config(const std::string& dir, const NewMachine& m) {
    os2::MachineConfig cfg;
    cfg.dir = dir;
    cfg.version_major = m.version_major;
    cfg.version_minor = m.version_minor;
    cfg.boot = 'C';
    cfg.country = m.country;
    cfg.codepages = m.codepages;
    cfg.display = m.display;
    cfg.rows = m.rows;
    cfg.cols = m.cols;
    cfg.env = new_environment(m);
    os2::DriveConfig& c = cfg.drives['C' - 'A'];
    c.kind = os2::DriveKind::Fixed;
    c.root = dir + "/drives/C";
    c.capacity = os2::FIXED_DRIVE_CAPACITY;
    c.cluster = os2::FIXED_DRIVE_CLUSTER;
    os2::DriveConfig& a = cfg.drives['A' - 'A'];
    a.kind = os2::DriveKind::Floppy;
    a.capacity = os2::FLOPPY_DRIVE_CAPACITY;
    a.cluster = os2::FLOPPY_DRIVE_CLUSTER;
    return cfg;
}

/* Writes a complete machine into dir, through a temporary folder beside it. */
bool new_machine_write(const std::string& dir, const NewMachine& m, std::string& err) {
    std::error_code ec;
    fs::path target = fs::absolute(fs::path(dir), ec).lexically_normal();
    if (target.has_filename() == false)
        target = target.parent_path();
    if (fs::exists(target, ec) && !(fs::is_directory(target, ec) && fs::is_empty(target, ec))) {
        err = target.string() + " already exists and is not an empty folder";
        return false;
    }
    fs::create_directories(target.parent_path(), ec);
    std::string tmpl =
        (target.parent_path() / ("." + target.filename().string() + ".new-XXXXXX")).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        err = "cannot make a folder beside " + target.string() + ": " + std::strerror(errno);
        return false;
    }
    fs::path tmp = name.data();
    for (const auto& part : new_parts) {
        if (!part.write(tmp, m, err)) {
            err = std::string(part.what) + ": " + err;
            fs::remove_all(tmp, ec);
            return false;
        }
    }
    fs::permissions(tmp,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    ec);
    if (fs::exists(target, ec))
        fs::remove(target, ec); /* the empty folder the user made */
    fs::rename(tmp, target, ec);
    if (ec) {
        err = "cannot move the new machine to " + target.string() + ": " + ec.message();
        fs::remove_all(tmp, ec);
        return false;
    }
    return true;
}
