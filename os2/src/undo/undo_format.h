/*
 * The undo file of a run (docs/undo.md): a journal of what a run is about
 * to change on a machine's host folders and images, written as the run
 * goes, so that `os2vm undo` can put everything back, also after a run that
 * was killed.
 *
 * The file starts with an 8-byte magic and holds records, each
 *
 *   kind (1 byte) | payload length (8 bytes, little-endian) | payload | CRC-32 (4 bytes)
 *
 * with the CRC over kind, length and payload. Numbers in payloads are
 * little-endian; a string is its length (8 bytes) and its bytes. A record
 * is written with one write() to a file opened for appending, before the
 * change it announces, so a run that ends at any point leaves whole records
 * for every change that was made; only the last record can be cut, and
 * then its change was never made.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace os2 {

constexpr char UNDO_MAGIC[9] = "KXUNDO1\n";
constexpr size_t UNDO_MAGIC_SIZE = 8;

/* The kinds of record. */
enum UndoKind : uint8_t {
    UNDO_HEADER = 'H',   /* the machine folder and machine.toml as the run found them */
    UNDO_BEFORE = 'B',   /* a host path as it was before the run first changed it */
    UNDO_END = 'E',      /* a host path as the run left it */
    UNDO_FINISHED = 'F', /* the run ended: its exit code; every end record is written */
    UNDO_RESTORED = 'R', /* `os2vm undo` put this path back */
    UNDO_DONE = 'D',     /* `os2vm undo` has put everything back */
};

/* What a host path was. */
enum UndoType : uint8_t { UNDO_ABSENT = 0, UNDO_FILE = 1, UNDO_DIR = 2, UNDO_LINK = 3 };

/* One extended attribute of a host path, with its full host name (user.os2.*). */
struct UndoXattr {
    std::string name;
    std::string value;
};

/*
 * The whole state of a host path: for a file its bytes, for a link its
 * target, for a directory only its own mode, attributes and times (its
 * entries have states of their own).
 */
struct UndoState {
    UndoType type = UNDO_ABSENT;
    uint32_t mode = 0; /* permission bits */
    int64_t atime_ns = 0;
    int64_t mtime_ns = 0;
    std::vector<UndoXattr> xattrs; /* in the order the host lists them */
    std::string data;              /* file content or link target */
};

/*
 * What a path looks like without its content, enough to tell that
 * something changed it since: type, size, the two times and the mode.
 * The change time moves at every change of content, attributes or name.
 */
struct UndoStamp {
    UndoType type = UNDO_ABSENT;
    uint32_t mode = 0;
    uint64_t size = 0;
    int64_t mtime_ns = 0;
    int64_t ctime_ns = 0;
    bool operator==(const UndoStamp&) const = default;
};

/* One record as read back. */
struct UndoRecord {
    UndoKind kind;
    std::string path; /* H: the machine folder; B, E, R: the host path */
    std::string toml; /* H: machine.toml's bytes */
    UndoState state;  /* B */
    UndoStamp stamp;  /* E */
    int32_t code = 0; /* F: the program's exit code */
};

/* Reads the full state of a host path (never following a link); false with err. */
bool undo_read_state(const std::string& path, UndoState& out, std::string& err);
/* Reads the stamp of a host path (never following a link). */
UndoStamp undo_read_stamp(const std::string& path);

/* The bytes of one record, ready for one write(). */
std::string undo_encode(const UndoRecord& r);

/*
 * Reads the records of an undo file's bytes. A record cut short at the
 * very end (its length past the end, or its check sum wrong) is dropped
 * and *cut set: a record is written before its change, so that change was
 * never made. Anything else that does not read (no magic, an unknown kind,
 * a bad check sum before the end, a payload that does not parse) is a
 * damaged or foreign file: false with err, and nothing is returned.
 */
bool undo_decode(const std::string& bytes, std::vector<UndoRecord>& out, bool* cut,
                 std::string& err);

/* Appends bytes to an open file descriptor with one write() where it can; false with errno. */
bool undo_append(int fd, const std::string& bytes);

} // namespace os2
