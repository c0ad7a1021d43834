/*
 * os2vm profile DIR [--json]: the program groups and entries of the
 * machine's user profile, read as a program on the machine reads them
 * (a replacement cut short is put right first). A damaged profile is
 * named with what is wrong, exit code 1, and left as it is.
 */
#include "commands.h"

#include "machine.h"
#include "nls/codepage.h"
#include "pm/profile_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

/* A JSON string of a code page 850 text. */
std::string profile_json_string(const std::string& s) {
    std::string utf8 = cp_to_utf8(850, s.data(), s.size());
    std::string out = "\"";
    for (unsigned char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}

/* The profile as the JSON of the host interface. */
std::string profile_json(const os2::Profile& p) {
    std::string out = "{\"groups\":[";
    for (size_t i = 0; i < p.groups.size(); i++) {
        const os2::ProfileGroup& g = p.groups[i];
        out += i ? ",{" : "{";
        out += "\"title\":" + profile_json_string(g.title) + ",\"programs\":[";
        for (size_t j = 0; j < g.programs.size(); j++) {
            const os2::ProfileProgram& e = g.programs[j];
            out += j ? ",{" : "{";
            out += "\"title\":" + profile_json_string(e.title);
            out += ",\"executable\":" + profile_json_string(e.executable);
            out += ",\"parameters\":" + profile_json_string(e.parameters);
            out += ",\"directory\":" + profile_json_string(e.directory);
            out += ",\"category\":" + std::to_string(e.category) + "}";
        }
        out += "]}";
    }
    return out + "]}\n";
}

/* The profile as indented text for a reader. */
std::string profile_text(const os2::Profile& p) {
    std::string out;
    for (const os2::ProfileGroup& g : p.groups) {
        out += "group " + profile_json_string(g.title) + "\n";
        for (const os2::ProfileProgram& e : g.programs)
            out += "  program " + profile_json_string(e.title) + " category " +
                   std::to_string(e.category) + "\n    executable " +
                   profile_json_string(e.executable) + "\n    parameters " +
                   profile_json_string(e.parameters) + "\n    directory " +
                   profile_json_string(e.directory) + "\n";
    }
    return out;
}

} // namespace

/* os2vm profile DIR [--json] */
int cmd_profile(int argc, char** argv) {
    const char* dir = nullptr;
    bool json = false;
    for (int i = 0; i < argc; i++) {
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (dir == nullptr && argv[i][0] != '-') {
            dir = argv[i];
        } else {
            std::fprintf(stderr,
                         "os2vm profile: unexpected '%s'\nusage: os2vm profile DIR "
                         "[--json]\n",
                         argv[i]);
            return 2;
        }
    }
    if (dir == nullptr) {
        std::fprintf(stderr, "os2vm profile: the machine folder DIR is missing\n"
                             "usage: os2vm profile DIR [--json]\n");
        return 2;
    }
    os2::MachineConfig cfg;
    std::string err;
    if (!os2::machine_load(dir, cfg, err)) {
        std::fprintf(stderr, "os2vm profile: %s\n", err.c_str());
        return 1;
    }
    /* The layer's file calls below read the same machine. */
    setenv("OS2_MACHINE", cfg.dir.c_str(), 1);
    unsetenv("OS2_FAULTS");
    unsetenv("OS2_TRACE");
    os2::Profile profile;
    os2::ProfileResult r = os2::profile_read(profile);
    if (r.error != 0) {
        std::fprintf(stderr, "os2vm profile: %s\n", r.message.c_str());
        return 1;
    }
    std::string out = json ? profile_json(profile) : profile_text(profile);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
