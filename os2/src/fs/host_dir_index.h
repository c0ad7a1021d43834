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

#include <sys/stat.h>

namespace os2 {

class HostDirIndex {
  public:
    /* The host name in host folder dir whose OS/2 name equals os2_name
     * without regard to ASCII case; "" when there is none. */
    std::string find(const std::string& dir, const std::string& os2_name);

    /* A name was found without the index: the last find() no longer
     * stands for the folder a change comes next in. */
    void found_exactly() { fresh_.clear(); }
    /* Before the layer changes folder dir: true when its index is current,
     * so that changed() may apply the change to it. Right after a find()
     * in the same folder (the lookup of the name to be made) that find's
     * look at the folder serves. */
    bool current(const std::string& dir);
    /* After a change of the layer in folder dir: the host name added and
     * the one removed ("" for none). With was_current false the folder's
     * index is dropped and read again when next needed. */
    void changed(const std::string& dir, bool was_current, const std::string& added,
                 const std::string& removed);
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

    Dir* valid(const std::string& dir, struct stat& st, bool& seen);
    Dir* read(const std::string& dir, int64_t now, struct stat& st, bool seen);
    bool settled(const std::string& dir, int64_t mtime, int64_t ctime, int64_t now);
    int64_t tick(const std::string& dir);

    std::unordered_map<std::string, Dir> dirs_;
    std::string fresh_;   /* the folder whose trusted index the last find() used */
    int64_t tick_ = -1;   /* the timestamp tick of the folders' file system, ns */
    bool coarse_ = false; /* a change of ours was seen to leave a folder's times unmoved */
};

} // namespace os2
