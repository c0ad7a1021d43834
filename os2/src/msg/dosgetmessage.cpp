/*
 * DosGetMessage: text n of a named message file, with %1..%9 replaced by
 * the insertion strings. A plain file name is looked for first among the
 * message files bound into the program, then on disk in the program's
 * directory and along DPATH; a name with a drive or directory is read
 * from there only. Files on disk are read straight from their volumes:
 * the fault rules and the trace see the one DosGetMessage call, matched
 * against the file it found, and none of its own lookups.
 */
#include "os2.h"

#include "fs/fs_state.h"
#include "machine.h"
#include "msg/msg_bound.h"
#include "msg/msgfile.h"

#include <cstdlib>
#include <memory>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

/* Message files larger than this are not ours. */
static const size_t msg_max_file = 4u << 20;

/* Reads a whole message file straight from its volume: a call's own
 * lookups are not the program's calls, so they neither meet the fault
 * rules nor appear in the trace. *full is the path found ("C:\\OS2\\X.MSG").
 * 0, 2 when it does not exist, 318 when it cannot be read. */
static USHORT msg_read_disk(const std::string& path, std::string& data, std::string* full) {
    os2::fs_begin();
    os2::FsPath p;
    std::shared_ptr<os2::Volume> vol;
    std::unique_ptr<os2::VolFile> file;
    USHORT rc = os2::fs_resolve(path.c_str(), p);
    if (rc == NO_ERROR && p.path.empty())
        rc = ERROR_FILE_NOT_FOUND;
    if (rc == NO_ERROR)
        rc = os2::fs_volume(p.drive, vol);
    if (rc == NO_ERROR)
        rc = vol->open(p.path, false, file);
    if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND || rc == ERROR_INVALID_DRIVE ||
        rc == ERROR_NOT_READY || rc == ERROR_INVALID_NAME || rc == ERROR_FILENAME_EXCED_RANGE)
        return ERROR_FILE_NOT_FOUND;
    if (rc != NO_ERROR)
        return ERROR_MR_UN_ACC_MSGF;
    *full = p.full;
    data.clear();
    char buf[16384];
    for (uint64_t off = 0;;) {
        uint32_t got = 0;
        if (file->read(off, buf, sizeof buf, &got) != NO_ERROR || data.size() + got > msg_max_file)
            return ERROR_MR_UN_ACC_MSGF;
        if (got == 0)
            break;
        data.append(buf, got);
        off += got;
    }
    return NO_ERROR;
}

/* The directories searched for a plain file name: the program's own, then DPATH. */
static std::vector<std::string> msg_search_dirs() {
    std::vector<std::string> dirs;
    if (const char* prog = std::getenv("OS2_PROGRAM")) {
        std::string p = prog;
        size_t cut = p.find_last_of("\\:");
        if (cut != std::string::npos)
            dirs.push_back(p.substr(0, cut + 1));
    }
    for (const auto& [name, value] : os2::machine().env) {
        if (strcasecmp(name.c_str(), "DPATH") != 0)
            continue;
        size_t start = 0;
        while (start <= value.size()) {
            size_t end = value.find(';', start);
            if (end == std::string::npos)
                end = value.size();
            std::string d = value.substr(start, end - start);
            if (!d.empty())
                dirs.push_back(d);
            start = end + 1;
        }
    }
    return dirs;
}

/* Joins a directory and a file name with one backslash. */
static std::string msg_join(const std::string& dir, const char* name) {
    if (dir.empty() || dir.back() == '\\' || dir.back() == ':')
        return dir + name;
    return dir + "\\" + name;
}

/* Finds the stored text; 0, 317 (no such number), 2 (no such file), 318 (the
 * file cannot be read), 319 (it is not a message file). *found is the file
 * the text came from: the path on disk, or the name of a bound file. */
static USHORT msg_find(const char* file, unsigned n, std::string& text, std::string* found) {
    const uint8_t* t = nullptr;
    size_t len = 0;
    bool plain = std::strpbrk(file, "\\/:") == nullptr;
    bool bound_file = false;
    if (plain) {
        size_t size = 0;
        if (const uint8_t* data = msg_bound_find(file, &size)) {
            bound_file = true;
            *found = file;
            if (msgfile_lookup(data, size, n, &t, &len) == 0) {
                text.assign(reinterpret_cast<const char*>(t), len);
                return NO_ERROR;
            }
        }
    }
    std::vector<std::string> paths;
    if (plain) {
        for (const std::string& d : msg_search_dirs())
            paths.push_back(msg_join(d, file));
    } else {
        paths.push_back(file);
    }
    for (const std::string& p : paths) {
        std::string data;
        USHORT rc = msg_read_disk(p, data, found);
        if (rc == ERROR_FILE_NOT_FOUND)
            continue;
        if (rc != NO_ERROR)
            return rc;
        int lr =
            msgfile_lookup(reinterpret_cast<const uint8_t*>(data.data()), data.size(), n, &t, &len);
        if (lr == 319)
            return ERROR_MR_INV_MSGF_FORMAT;
        if (lr != 0)
            return ERROR_MR_MID_NOT_FOUND;
        text.assign(reinterpret_cast<const char*>(t), len);
        return NO_ERROR;
    }
    return bound_file ? ERROR_MR_MID_NOT_FOUND : ERROR_FILE_NOT_FOUND;
}

/* Replaces %1..%9 with the insertion strings; others stay as they are. */
static std::string msg_insert(const std::string& text, PCHAR* table, USHORT count) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            unsigned k = static_cast<unsigned>(text[i + 1] - '1');
            if (k < count && table && table[k]) {
                out += table[k];
                i++;
                continue;
            }
        }
        out += c;
    }
    return out;
}

USHORT DosGetMessage(PCHAR* ppchVTable, USHORT usVCount, PCHAR pchBuf, USHORT cbBuf,
                     USHORT usMsgNum, PCSZ pszFileName, PUSHORT pcbMsg) {
    /* Catalogues are read a text at a time: the trace line is made only when traced. */
    std::string args;
    if (os2::call_trace_enabled())
        args = std::to_string(usVCount) + "," + std::to_string(cbBuf) + "," +
               std::to_string(usMsgNum) + "," + (pszFileName ? pszFileName : "(null)");
    USHORT rc = NO_ERROR;
    std::string text;
    /* Rules match the file the call resolved to, as for the file calls;
     * until one is found, the name as given. */
    std::string found = pszFileName ? pszFileName : "";
    if (usVCount > 9)
        rc = ERROR_MR_INV_IVCOUNT;
    else if (!pchBuf || !pcbMsg || !pszFileName)
        rc = ERROR_INVALID_PARAMETER;
    else if (!*pszFileName)
        rc = ERROR_FILE_NOT_FOUND;
    else
        rc = msg_find(pszFileName, usMsgNum, text, &found);
    uint16_t code = NO_ERROR;
    if (os2::call_fault("DosGetMessage", pszFileName ? found.c_str() : nullptr, &code)) {
        if (pcbMsg)
            *pcbMsg = 0;
        os2::call_trace("DosGetMessage", args, code);
        return code;
    }
    if (rc == NO_ERROR) {
        /* Without insertion strings every %n stays as it is. */
        if (usVCount > 0 && ppchVTable)
            text = msg_insert(text, ppchVTable, usVCount);
        size_t n = text.size() < cbBuf ? text.size() : cbBuf;
        std::memcpy(pchBuf, text.data(), n);
        *pcbMsg = static_cast<USHORT>(n);
        if (n < text.size())
            rc = ERROR_MR_MSG_TOO_LONG;
    } else if (pcbMsg) {
        *pcbMsg = 0;
    }
    os2::call_trace("DosGetMessage", args, rc);
    return rc;
}
