/*
 * The profiles of a new machine (new_profile.h): the groups a fresh
 * system shows, with the command processors and a few system programs.
 */
#include "new_profile.h"

#include "pm/profile_file.h"

#include <fstream>

namespace {

/* One program entry of the default list. */
os2::ProfileProgram new_program(const char* title, const char* exe, const char* params,
                                uint16_t category) {
    os2::ProfileProgram p;
    p.title = title;
    p.executable = exe;
    p.parameters = params;
    p.directory = "C:\\";
    p.category = category;
    return p;
}

/* Writes bytes as a host file; false with err. */
bool new_profile_file(const std::filesystem::path& path, const std::string& bytes,
                      std::string& err) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    out.close();
    if (!out) {
        err = "cannot write " + path.string();
        return false;
    }
    return true;
}

} // namespace

/* The default user profile (new_profile.h). */
std::string new_user_profile(const NewMachine& m) {
    os2::Profile p;
    os2::ProfileGroup main;
    main.title = "Main Group";
    main.programs.push_back(new_program("OS/2 Full Screen", "C:\\OS2\\CMD.EXE", "", 1));
    main.programs.push_back(new_program("OS/2 Window", "C:\\OS2\\CMD.EXE", "", 2));
    if (m.version_major >= 20)
        main.programs.push_back(
            new_program("DOS Full Screen", "C:\\OS2\\MDOS\\COMMAND.COM", "", 4));
    os2::ProfileGroup utilities;
    utilities.title = "Utilities";
    utilities.programs.push_back(new_program("System Editor", "C:\\OS2\\E.EXE", "", 3));
    utilities.programs.push_back(new_program("Help", "C:\\OS2\\VIEW.EXE", "C:\\OS2\\HELP", 3));
    os2::ProfileGroup games;
    games.title = "Games";
    p.groups = {main, utilities, games};
    return os2::profile_encode(p);
}

/* The system profile (new_profile.h). */
std::string new_system_profile(const NewMachine&) {
    return os2::profile_encode(os2::Profile{});
}

/* Writes OS2.INI and OS2SYS.INI (new_profile.h). */
bool new_profiles_write(const std::filesystem::path& root, const NewMachine& m, std::string& err) {
    return new_profile_file(root / "drives/C/OS2/OS2.INI", new_user_profile(m), err) &&
           new_profile_file(root / "drives/C/OS2/OS2SYS.INI", new_system_profile(m), err);
}
