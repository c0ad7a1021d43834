/*
 * Writing machine.toml: the settings go through the TOML library's own
 * writer, which quotes and escapes every string, and a new file replaces
 * the old one only after it has been read back by the loader as the same
 * settings. So a setting the file cannot hold (text that is not UTF-8, a
 * size past the limits) fails the write instead of leaving a machine that
 * does not load.
 */
#include "machine.h"

#include "nls/codepage.h"

#include <toml++/toml.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <unistd.h>

namespace os2 {

namespace {

/* The path to write into machine.toml: relative when inside the folder. */
std::string relative_path(const std::string& dir, const std::string& p) {
    std::string prefix = dir + "/";
    if (p.compare(0, prefix.size(), prefix) == 0) {
        return p.substr(prefix.size());
    }
    return p;
}

const char* drive_kind_name(DriveKind k) {
    switch (k) {
    case DriveKind::Fixed:
        return "fixed";
    case DriveKind::Remote:
        return "remote";
    default:
        return "floppy";
    }
}

/* The [system] table. */
toml::table system_table(const MachineConfig& cfg) {
    char version[16];
    std::snprintf(version, sizeof version, "%02d.%02d", cfg.version_major, cfg.version_minor);
    toml::array codepages;
    for (int cp : cfg.codepages) {
        codepages.push_back(cp);
    }
    toml::array modules;
    for (const std::string& m : cfg.modules) {
        modules.push_back(m);
    }
    return toml::table{
        {"version", std::string(version)},
        {"boot", std::string(1, cfg.boot)},
        {"country", cfg.country},
        {"codepages", codepages},
        {"display", cfg.display},
        {"rows", cfg.rows},
        {"cols", cfg.cols},
        {"modules", modules},
    };
}

/* One [drive.X] table. */
toml::table drive_table(const MachineConfig& cfg, const DriveConfig& d) {
    toml::table t{
        {"kind", std::string(drive_kind_name(d.kind))},
        {"capacity", static_cast<int64_t>(d.capacity)},
        {"cluster", static_cast<int64_t>(d.cluster)},
    };
    if (!d.root.empty()) {
        t.insert("root", relative_path(cfg.dir, d.root));
    }
    if (d.kind == DriveKind::Floppy) {
        toml::array disks;
        for (const std::string& p : d.disks) {
            disks.push_back(relative_path(cfg.dir, p));
        }
        t.insert("disks", disks);
        t.insert("inserted", d.inserted);
        if (!d.writable.empty()) {
            toml::array writable;
            for (const std::string& p : d.writable) {
                writable.push_back(relative_path(cfg.dir, p));
            }
            t.insert("writable", writable);
        }
    }
    return t;
}

/* The first setting that is not UTF-8 text, "" when all are. A TOML file
 * holds only UTF-8, and the library would write other bytes as different
 * characters. */
std::string first_non_utf8(const MachineConfig& cfg) {
    if (!utf8_valid(cfg.display)) {
        return "system.display";
    }
    for (const std::string& m : cfg.modules) {
        if (!utf8_valid(m)) {
            return "system.modules";
        }
    }
    for (const auto& [k, v] : cfg.env) {
        if (!utf8_valid(k) || !utf8_valid(v)) {
            return "env";
        }
    }
    for (int i = 0; i < MACHINE_DRIVES; i++) {
        std::string key = std::string("drive.") + static_cast<char>('A' + i);
        const DriveConfig& d = cfg.drives[i];
        if (!utf8_valid(relative_path(cfg.dir, d.root))) {
            return key + ".root";
        }
        for (const std::string& p : d.disks) {
            if (!utf8_valid(relative_path(cfg.dir, p))) {
                return key + ".disks";
            }
        }
    }
    return "";
}

/* Writes text to path and flushes it to the disk; false with err. */
bool write_whole_file(const std::string& path, const std::string& text, std::string& err) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        err = path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = (std::fflush(f) == 0) && ok;
    ok = (fsync(fileno(f)) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        err = path + ": " + std::strerror(errno);
    }
    return ok;
}

/* Basic strings in double quotes, characters past ASCII as they are. */
constexpr toml::format_flags WRITE_FLAGS = toml::format_flags::allow_unicode_strings;

} // namespace

/* machine.toml's text: [system], [env], then the drives, each part made
 * by the TOML library. A TOML table keeps its keys sorted, but the
 * environment is in the order the file gives, so [env] is written one
 * variable at a time. */
std::string machine_toml_text(const MachineConfig& cfg) {
    std::ostringstream out;
    out << toml::toml_formatter(toml::table{{"system", system_table(cfg)}}, WRITE_FLAGS)
        << "\n\n[env]\n";
    for (const auto& [k, v] : cfg.env) {
        out << toml::toml_formatter(toml::table{{k, v}}, WRITE_FLAGS) << "\n";
    }
    toml::table drives;
    for (int i = 0; i < MACHINE_DRIVES; i++) {
        if (cfg.drives[i].kind != DriveKind::None) {
            drives.insert(std::string(1, static_cast<char>('A' + i)),
                          drive_table(cfg, cfg.drives[i]));
        }
    }
    if (!drives.empty()) {
        out << "\n" << toml::toml_formatter(toml::table{{"drive", drives}}, WRITE_FLAGS) << "\n";
    }
    return out.str();
}

/* Writes cfg.dir/machine.toml through a temporary file that must read back. */
bool machine_save(const MachineConfig& cfg, std::string& err) {
    std::string bad = first_non_utf8(cfg);
    if (!bad.empty()) {
        err = "machine.toml: " + bad + ": not UTF-8 text, which machine.toml cannot hold";
        return false;
    }
    std::string text = machine_toml_text(cfg);
    std::string path = cfg.dir + "/machine.toml";
    std::string tmp = cfg.dir + "/.machine.toml.new";
    if (!write_whole_file(tmp, text, err)) {
        std::remove(tmp.c_str());
        return false;
    }
    MachineConfig back;
    std::string why;
    if (!machine_load_file(cfg.dir, tmp, back, why)) {
        err = path + ": the new settings do not read back (" + why + "); the old file is kept";
        std::remove(tmp.c_str());
        return false;
    }
    if (machine_toml_text(back) != text) {
        err = path + ": the new settings read back different; the old file is kept";
        std::remove(tmp.c_str());
        return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        err = path + ": " + std::strerror(errno);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace os2
