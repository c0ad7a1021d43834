/*
 * The names of host folders by their case-folded OS/2 name, so that a name
 * looked up without regard to case costs one status call of its folder
 * instead of a listing of it.
 *
 * An index is current while the folder's modification and change times
 * are what they were when it was read. It is not trusted when it was read
 * within the same timestamp tick as the folder's last change: a change in
 * that tick might not have moved the times, so the folder is listed again
 * then. The layer's own changes are applied to the index as they are made.
 */
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <sys/stat.h>

namespace os2 {

/* A folder's host status and the clock just before it was taken. */
struct DirStatus {
    struct stat st {};
    int64_t clock = 0; /* ns since 1970, read before st */
    bool have = false;
};

class HostDirIndex {
  public:
    /* The host clock now, as fine as it goes (ns since 1970). */
    static int64_t clock();

    /* The host name in host folder dir whose OS/2 name equals os2_name
     * without regard to ASCII case; "" when there is none. With
     * status->have, that status of the folder (taken during this call)
     * serves to check the index; else the folder is looked at and its
     * status left there for the caller. */
    std::string find(const std::string& dir, const std::string& os2_name,
                     DirStatus* status = nullptr);

    /* The answer of the folder's index alone, without a host call: when
     * the index is current by `status` (taken during this call) and holds
     * no two host names of one OS/2 name, *answered is set and the host
     * name ("" for none) returned. */
    std::string find_indexed(const std::string& dir, const std::string& os2_name,
                             const DirStatus& status, bool* answered);

    /* A new call of a program: what this call saw of the folders is
     * looked at again. */
    void begin_call() { seen_now_.clear(); }
    /* Before the layer changes folder dir: true when its index is current,
     * so that changed() may apply the change to it. A look at the folder
     * earlier in the same call (the lookup of the name to be made) serves. */
    bool current(const std::string& dir);
    /* After a change of the layer in folder dir: the host name added and
     * the one removed ("" for none). With was_current false the folder's
     * index is dropped and read again when next needed. The folder's
     * status after the change is left in *status when given. */
    void changed(const std::string& dir, bool was_current, const std::string& added,
                 const std::string& removed, DirStatus* status = nullptr);
    /* Drops the indexes of folder dir and of every folder below it (it was
     * moved or removed). */
    void forget_below(const std::string& dir);

  private:
    struct Dir {
        uint64_t dev = 0, ino = 0;
        int64_t mtime = 0, ctime = 0; /* nanoseconds since 1970 */
        bool trusted = false;
        bool doubled = false;                               /* two host names of one OS/2 name */
        std::unordered_map<std::string, std::string> names; /* upper-case OS/2 name -> host */
    };

    Dir* valid(const std::string& dir, DirStatus& status);
    Dir* read(const std::string& dir, DirStatus& status);
    bool settled(const std::string& dir, int64_t mtime, int64_t ctime, int64_t now);
    int64_t tick(const std::string& dir);

    std::unordered_map<std::string, Dir> dirs_;
    /* The folders whose trusted index this call found current. */
    std::unordered_set<std::string> seen_now_;
    int64_t tick_ = -1;   /* the timestamp tick of the folders' file system, ns */
    bool coarse_ = false; /* a change of ours was seen to leave a folder's times unmoved */
};

} // namespace os2
