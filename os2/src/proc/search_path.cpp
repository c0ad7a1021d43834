/*
 * DosSearchPath: looks for a file in the directories of a list (given,
 * or taken from an environment variable), optionally the current
 * directory first, asking the file system whether each candidate is a
 * file. The result is the full path of the first one found.
 */
#include "proc/environment.h"
#include "proc/os2path.h"
#include "proc/proc_call.h"

#include <vector>

namespace {

/* The non-empty entries of a ";"-separated list, blanks around them dropped. */
std::vector<std::string> search_dirs(const std::string& list) {
    std::vector<std::string> dirs;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        std::string dir = list.substr(start, end - start);
        size_t a = dir.find_first_not_of(" \t");
        size_t b = dir.find_last_not_of(" \t");
        if (a != std::string::npos)
            dirs.push_back(dir.substr(a, b - a + 1));
        start = end + 1;
    }
    return dirs;
}

} // namespace

/* Finds pszFileName along a path list or an environment variable's list. */
USHORT DosSearchPath(USHORT fsSearch, PCSZ pszPath, PCSZ pszFileName, PBYTE pbResultBuf,
                     USHORT cbResultBuf) {
    std::string args = proc::format("0x%04x %s %s %u", fsSearch, proc::quote(pszPath).c_str(),
                                    proc::quote(pszFileName).c_str(), cbResultBuf);
    USHORT rc;
    if (proc::fault("DosSearchPath", pszFileName, &rc))
        return proc::done("DosSearchPath", args, rc);
    if (pszFileName == nullptr || *pszFileName == '\0' || pbResultBuf == nullptr ||
        (fsSearch & ~(SEARCH_CUR_DIRECTORY | SEARCH_ENVIRONMENT | SEARCH_IGNORENETERRS)) != 0)
        return proc::done("DosSearchPath", args, ERROR_INVALID_PARAMETER);
    std::string list;
    if (fsSearch & SEARCH_ENVIRONMENT) {
        const char* value = env_lookup(pszPath);
        if (value == nullptr)
            return proc::done("DosSearchPath", args, ERROR_ENVVAR_NOT_FOUND);
        list = value;
    } else if (pszPath != nullptr) {
        list = pszPath;
    }
    std::vector<std::string> candidates;
    if (fsSearch & SEARCH_CUR_DIRECTORY)
        candidates.push_back(pszFileName);
    for (const std::string& dir : search_dirs(list))
        candidates.push_back(os2path_join(dir, pszFileName));
    for (const std::string& candidate : candidates) {
        if (!os2path_is_file(candidate))
            continue;
        std::string full = os2path_full(candidate);
        if (full.size() + 1 > cbResultBuf)
            return proc::done("DosSearchPath", args, ERROR_BUFFER_OVERFLOW);
        proc::copy_bounded(reinterpret_cast<char*>(pbResultBuf), cbResultBuf, full);
        return proc::done("DosSearchPath", args + " -> " + proc::quote(full.c_str()), NO_ERROR);
    }
    return proc::done("DosSearchPath", args, ERROR_FILE_NOT_FOUND);
}
