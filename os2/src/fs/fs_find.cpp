/*
 * Directory searches: DosFindFirst, DosFindNext and DosFindClose, with
 * OS/2's wildcard rules and attribute masks. A search takes the matching
 * entries of its directory when it starts and hands them out in turn;
 * each FILEFINDBUF is packed right after the previous one's name.
 */
#include "fs/fs_find.h"

#include "fs/fs_state.h"
#include "fs/host_names.h"
#include "machine.h"
#include "os2.h"

#include <cstring>
#include <map>
#include <vector>

namespace os2 {

namespace {

struct Search {
    std::vector<VolEntry> entries;
    size_t next = 0;
    std::shared_ptr<Volume> vol;
    int drive = 0;
    int disk = -1;
    uint32_t cluster = 512;
    std::string full; /* the search pattern as given, for fault rules */
};

std::map<HDIR, Search> g_searches;
constexpr HDIR MAX_SEARCHES = 64;

/* ASCII upper case. */
char up(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

} // namespace

/* Forgets every search. */
void fs_reset_searches() {
    g_searches.clear();
}

/* OS/2 wildcard match (see fs_find.h). */
bool fs_wild_match(const std::string& pattern_in, const std::string& name) {
    std::string pattern = pattern_in;
    /* "NAME." asks for names without an extension. */
    if (pattern.size() > 1 && pattern.back() == '.' && pattern[pattern.size() - 2] != '.') {
        if (name.find('.') != std::string::npos) {
            return false;
        }
        pattern.pop_back();
    }
    /* m(i, j): pattern[i..] matches name[j..]. */
    size_t P = pattern.size(), N = name.size();
    /* One block, row i at i * (N + 1). */
    std::vector<char> table((P + 1) * (N + 1), 0);
    auto m = [&table, N](size_t i, size_t j) -> char& { return table[i * (N + 1) + j]; };
    m(P, N) = 1;
    for (size_t i = P; i-- > 0;) {
        char p = pattern[i];
        for (size_t j = N + 1; j-- > 0;) {
            bool end = j == N;
            char n = end ? 0 : name[j];
            bool r = false;
            if (p == '*') {
                r = m(i + 1, j) || (!end && m(i, j + 1));
            } else if (p == '?') {
                /* One character, or none at the end of a name part. */
                r = (!end && n != '.' && m(i + 1, j + 1)) || ((end || n == '.') && m(i + 1, j));
            } else if (p == '.') {
                /* "NAME." and "*.*" also match a name without a dot. */
                r = (!end && n == '.' && m(i + 1, j + 1)) || (end && m(i + 1, j));
            } else {
                r = !end && up(p) == up(n) && m(i + 1, j + 1);
            }
            m(i, j) = r;
        }
    }
    return m(0, 0) != 0;
}

/* True when the mask shows an entry with these attributes. */
bool fs_attr_wanted(uint8_t attr, uint16_t mask) {
    /* Hidden, system and directory entries only when the mask asks. */
    return (attr & ~mask & (FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY)) == 0;
}

/* The FILESTATUS of a directory entry. */
void fs_fill_status(const VolEntry& e, uint32_t cluster, FILESTATUS& out) {
    uint16_t d, t;
    fs_time_to_fat(e.created, &d, &t);
    std::memcpy(&out.fdateCreation, &d, 2);
    std::memcpy(&out.ftimeCreation, &t, 2);
    fs_time_to_fat(e.accessed, &d, &t);
    std::memcpy(&out.fdateLastAccess, &d, 2);
    std::memcpy(&out.ftimeLastAccess, &t, 2);
    fs_time_to_fat(e.written, &d, &t);
    std::memcpy(&out.fdateLastWrite, &d, 2);
    std::memcpy(&out.ftimeLastWrite, &t, 2);
    out.cbFile = static_cast<ULONG>(e.size > 0xFFFFFFFFu ? 0xFFFFFFFFu : e.size);
    uint64_t alloc = (e.size + cluster - 1) / cluster * cluster;
    out.cbFileAlloc = static_cast<ULONG>(alloc > 0xFFFFFFFFu ? 0xFFFFFFFFu : alloc);
    out.attrFile = e.attr;
}

} // namespace os2

using namespace os2;

/* Copies entries into the buffer while they fit; *count in: how many are
 * wanted, out: how many were given. */
static uint16_t hand_out(Search& s, PFILEFINDBUF buf, USHORT cb, USHORT* count) {
    USHORT want = *count;
    USHORT given = 0;
    size_t used = 0;
    char* out = reinterpret_cast<char*>(buf);
    while (given < want && s.next < s.entries.size()) {
        const VolEntry& e = s.entries[s.next];
        size_t len = std::min<size_t>(e.name.size(), 255);
        size_t need = offsetof(FILEFINDBUF, achName) + len + 1;
        if (used + need > cb) {
            if (given == 0) {
                return ERROR_BUFFER_OVERFLOW;
            }
            break;
        }
        FILEFINDBUF f;
        std::memset(&f, 0, sizeof f);
        FILESTATUS st;
        fs_fill_status(e, s.cluster, st);
        std::memcpy(&f, &st, sizeof st);
        f.cchName = static_cast<UCHAR>(len);
        std::memcpy(f.achName, e.name.data(), len);
        f.achName[len] = 0;
        std::memcpy(out + used, &f, need);
        used += need;
        given++;
        s.next++;
    }
    *count = given;
    return given == 0 ? ERROR_NO_MORE_FILES : NO_ERROR;
}

/* Starts a search and hands out the first entries. */
USHORT DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, USHORT usAttribute, PFILEFINDBUF pfindbuf,
                    USHORT cbBuf, PUSHORT pcSearch, ULONG ulReserved) {
    (void)ulReserved;
    FsPath p;
    uint16_t rc = fs_resolve(pszFileSpec, p, true);
    char attr[8];
    std::snprintf(attr, sizeof attr, "0x%04x", usAttribute);
    std::string args = fs_quote(pszFileSpec) + " " + attr;
    uint16_t code;
    if (call_fault("DosFindFirst", rc == NO_ERROR ? p.full.c_str() : pszFileSpec, &code)) {
        return fs_done("DosFindFirst", args, code);
    }
    if (rc == NO_ERROR &&
        (phdir == nullptr || pfindbuf == nullptr || pcSearch == nullptr || *pcSearch == 0)) {
        rc = ERROR_INVALID_PARAMETER;
    }
    if (rc == NO_ERROR && p.path.empty()) {
        rc = ERROR_FILE_NOT_FOUND; /* the root itself has no entry */
    }
    if (rc != NO_ERROR) {
        if (pcSearch) {
            *pcSearch = 0;
        }
        return fs_done("DosFindFirst", args, rc);
    }
    /* The handle: the system's own, an existing one reused, or a new one. */
    HDIR h = *phdir;
    if (h == HDIR_CREATE) {
        h = 0;
        for (HDIR i = 2; i < 2 + MAX_SEARCHES; i++) {
            if (g_searches.find(i) == g_searches.end()) {
                h = i;
                break;
            }
        }
        if (h == 0) {
            *pcSearch = 0;
            return fs_done("DosFindFirst", args, ERROR_NO_MORE_SEARCH_HANDLES);
        }
    } else if (h != HDIR_SYSTEM && g_searches.find(h) == g_searches.end()) {
        *pcSearch = 0;
        return fs_done("DosFindFirst", args, ERROR_INVALID_HANDLE);
    }
    g_searches.erase(h);
    Search s;
    rc = fs_volume(p.drive, s.vol, &s.disk);
    std::vector<VolEntry> all;
    std::string dir = p.parent();
    std::string pattern = p.leaf();
    bool wild = pattern.find_first_of("*?") != std::string::npos;
    if (rc == NO_ERROR && (wild || pattern.empty())) {
        rc = s.vol->list(dir, all);
    } else if (rc == NO_ERROR) {
        /* One name: looked up, not searched for. */
        VolEntry e;
        rc = s.vol->stat(p.path, e);
        if (rc == NO_ERROR) {
            all.push_back(std::move(e));
        } else if (rc == ERROR_FILE_NOT_FOUND) {
            rc = NO_ERROR;
        }
    }
    if (rc == NO_ERROR) {
        s.drive = p.drive;
        s.cluster = s.vol->cluster();
        s.full = p.full;
        if (!dir.empty() && (usAttribute & FILE_DIRECTORY)) {
            /* A subdirectory's own two entries, with its times. */
            VolEntry self;
            if (s.vol->stat(dir, self) == 0) {
                VolEntry parent = self;
                std::string up_dir = dir.find('\\') == std::string::npos
                                         ? std::string()
                                         : dir.substr(0, dir.rfind('\\'));
                if (!up_dir.empty()) {
                    s.vol->stat(up_dir, parent);
                }
                self.name = ".";
                parent.name = "..";
                parent.attr = FILE_DIRECTORY;
                all.insert(all.begin(), {self, parent});
            }
        }
        for (VolEntry& e : all) {
            if (fs_attr_wanted(e.attr, usAttribute) && fs_wild_match(pattern, e.name)) {
                s.entries.push_back(std::move(e));
            }
        }
        if (s.entries.empty()) {
            rc = wild ? ERROR_NO_MORE_FILES : ERROR_FILE_NOT_FOUND;
        } else {
            rc = hand_out(s, pfindbuf, cbBuf, pcSearch);
        }
    } else if (rc == ERROR_FILE_NOT_FOUND) {
        rc = ERROR_PATH_NOT_FOUND;
    }
    if (rc != NO_ERROR) {
        *pcSearch = 0;
        return fs_done("DosFindFirst", args, rc);
    }
    *phdir = h;
    std::string got = " -> hdir=" + std::to_string(h) + " " + std::to_string(*pcSearch);
    g_searches[h] = std::move(s);
    return fs_done("DosFindFirst", args + got, NO_ERROR);
}

/* Hands out the next entries of a search. */
USHORT DosFindNext(HDIR hdir, PFILEFINDBUF pfindbuf, USHORT cbBuf, PUSHORT pcSearch) {
    fs_begin();
    std::string args = std::to_string(hdir);
    auto it = g_searches.find(hdir);
    uint16_t code;
    if (call_fault("DosFindNext", it == g_searches.end() ? nullptr : it->second.full.c_str(),
                   &code)) {
        return fs_done("DosFindNext", args, code);
    }
    if (it == g_searches.end()) {
        return fs_done("DosFindNext", args, ERROR_INVALID_HANDLE);
    }
    if (pfindbuf == nullptr || pcSearch == nullptr || *pcSearch == 0) {
        return fs_done("DosFindNext", args, ERROR_INVALID_PARAMETER);
    }
    Search& s = it->second;
    /* A search on a disk that left the drive cannot go on; its entries
     * are at hand, so the machine's changer says so without a host call. */
    const DriveConfig& cfg = machine().drives[s.drive];
    uint16_t rc = NO_ERROR;
    if (cfg.kind == DriveKind::Floppy && cfg.inserted < 0) {
        rc = ERROR_NOT_READY;
    } else if (cfg.kind == DriveKind::Floppy && cfg.inserted != s.disk) {
        rc = ERROR_WRONG_DISK;
    }
    if (rc == NO_ERROR) {
        rc = hand_out(s, pfindbuf, cbBuf, pcSearch);
    } else {
        *pcSearch = 0;
    }
    return fs_done("DosFindNext", args + " -> " + std::to_string(*pcSearch), rc);
}

/* Ends a search. */
USHORT DosFindClose(HDIR hdir) {
    fs_begin();
    std::string args = std::to_string(hdir);
    auto it = g_searches.find(hdir);
    uint16_t code;
    if (call_fault("DosFindClose", it == g_searches.end() ? nullptr : it->second.full.c_str(),
                   &code)) {
        return fs_done("DosFindClose", args, code);
    }
    if (it == g_searches.end()) {
        return fs_done("DosFindClose", args, ERROR_INVALID_HANDLE);
    }
    g_searches.erase(it);
    return fs_done("DosFindClose", args, NO_ERROR);
}
