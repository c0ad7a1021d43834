/* The program name of the layer's messages (see program_name.h). */
#include "proc/program_name.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

std::string program_name_of(const char* os2_program, const char* host_name) {
    if (os2_program != nullptr && *os2_program != '\0') {
        std::string p = os2_program;
        size_t sep = p.find_last_of("\\/:");
        std::string base = sep == std::string::npos ? p : p.substr(sep + 1);
        size_t dot = base.rfind('.');
        // A dot at index 0 is no extension, so ".EXE" stays whole, while "INSTALL.EXE" is cut at 7
        // to "INSTALL".
        if (dot != std::string::npos && dot > 0)
            base.resize(dot);
        for (char& c : base)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A path that ends in a separator, such as "C:\OS2\", leaves no base and falls through to
        // the host name.
        if (!base.empty())
            return base;
    }
    return host_name != nullptr && *host_name != '\0' ? host_name : "os2";
}

const std::string& program_name() {
    // Built on the first call, which may come before main from the start path check; later changes
    // to the environment are not seen.
    static const std::string name =
        program_name_of(std::getenv("OS2_PROGRAM"), program_invocation_short_name);
    return name;
}
