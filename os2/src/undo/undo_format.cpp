/*
 * Encoding and decoding of the undo file's records, and the host state of
 * a path as a record keeps it.
 */
#include "undo/undo_format.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace os2 {

namespace {

/* CRC-32 (the reflected 0xEDB88320 polynomial), table made once. */
uint32_t crc32(const char* p, size_t n) {
    // The first call fills the table through the lambda, and C++ guarantees that this
    // initialisation runs once even if threads race for it; later calls go straight to the loop
    // below.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            // Eight shifts push the index through the polynomial, which is mixed in whenever a 1
            // bit falls out. For i = 128, seven shifts leave 1 and the eighth makes the entry
            // 0xEDB88320.
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Starting from all ones makes leading zero bytes count towards the sum; the last line inverts
    // it again, so empty input gives 0.
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++)
        c = table[(c ^ static_cast<unsigned char>(p[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void put_u64(std::string& s, uint64_t v) {
    // The lowest byte goes first whatever the host's own byte order: 0x0102 becomes 02 01 and six
    // zero bytes.
    for (int i = 0; i < 8; i++)
        s.push_back(static_cast<char>(v >> (8 * i)));
}

void put_u32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; i++)
        s.push_back(static_cast<char>(v >> (8 * i)));
}

void put_str(std::string& s, const std::string& v) {
    // The length in front lets the string hold NUL bytes, as file contents may; "ab" takes 10
    // bytes.
    put_u64(s, v.size());
    s += v;
}

/* Reads a payload from its front; every read fails once past its end. */
struct Reader {
    // Only a reference is kept, so the payload must outlive the reader.
    const std::string& s;
    // Never goes past s.size(), so the subtractions below cannot wrap.
    size_t pos = 0;
    // Once false it stays false. A failed read returns zero or an empty string, so a caller can
    // make a run of reads and test this once at the end.
    bool ok = true;

    uint64_t u64() {
        if (s.size() - pos < 8) {
            ok = false;
            return 0;
        }
        uint64_t v = 0;
        // The step through unsigned char keeps a byte of 0x80 or more from being sign-extended
        // over the higher bytes.
        for (int i = 0; i < 8; i++)
            v |= static_cast<uint64_t>(static_cast<unsigned char>(s[pos + i])) << (8 * i);
        pos += 8;
        return v;
    }
    uint32_t u32() {
        if (s.size() - pos < 4) {
            ok = false;
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < 4; i++)
            v |= static_cast<uint32_t>(static_cast<unsigned char>(s[pos + i])) << (8 * i);
        pos += 4;
        return v;
    }
    uint8_t u8() {
        if (pos >= s.size()) {
            ok = false;
            return 0;
        }
        return static_cast<uint8_t>(s[pos++]);
    }
    std::string str() {
        uint64_t n = u64();
        // The length is compared with what is left rather than added to pos, since a huge damaged
        // length could wrap the sum and pass.
        if (!ok || n > s.size() - pos) {
            ok = false;
            return {};
        }
        std::string v = s.substr(pos, n);
        pos += n;
        return v;
    }
    // Bytes left over count as a failure too, so a payload must match its layout exactly.
    bool done() const { return ok && pos == s.size(); }
};

int64_t ns_of(const struct timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

UndoType type_of(mode_t m) {
    if (S_ISREG(m))
        return UNDO_FILE;
    if (S_ISDIR(m))
        return UNDO_DIR;
    if (S_ISLNK(m))
        return UNDO_LINK;
    // Sockets, pipes and devices end here as well. undo_read_state has already seen that something
    // exists, so it turns this value into an error.
    return UNDO_ABSENT;
}

/* The user.* extended attributes of a path, in the host's order; false with errno. */
bool read_xattrs(const std::string& path, std::vector<UndoXattr>& out) {
    // A call without a buffer only asks for the size. A file system without extended attributes
    // counts as having none, which is a success.
    ssize_t n = llistxattr(path.c_str(), nullptr, 0);
    if (n < 0)
        return errno == ENOTSUP;
    std::string names(static_cast<size_t>(n), '\0');
    n = llistxattr(path.c_str(), names.data(), names.size());
    if (n < 0)
        return false;
    names.resize(static_cast<size_t>(n));
    // The host returns the names one after another, each ended by a NUL: "user.a" takes 7 bytes,
    // and the + 1 steps over its NUL.
    for (size_t at = 0; at < names.size();) {
        std::string name = names.c_str() + at;
        at += name.size() + 1;
        if (name.compare(0, 5, "user.") != 0)
            continue;
        ssize_t len = lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
        if (len < 0)
            return false;
        std::string value(static_cast<size_t>(len), '\0');
        len = lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
        if (len < 0)
            return false;
        value.resize(static_cast<size_t>(len));
        out.push_back({name, value});
    }
    return true;
}

// The order of fields here is the format: get_state must read them in the same order.
void put_state(std::string& s, const UndoState& st) {
    s.push_back(static_cast<char>(st.type));
    put_u32(s, st.mode);
    put_u64(s, static_cast<uint64_t>(st.atime_ns));
    put_u64(s, static_cast<uint64_t>(st.mtime_ns));
    put_u64(s, st.xattrs.size());
    for (const UndoXattr& x : st.xattrs) {
        put_str(s, x.name);
        put_str(s, x.value);
    }
    put_str(s, st.data);
}

bool get_state(Reader& r, UndoState& st) {
    // On an empty payload this yields 0, which passes the range test as UNDO_ABSENT; the test of
    // r.ok after the count catches that case.
    uint8_t type = r.u8();
    if (type > UNDO_LINK)
        return false;
    st.type = static_cast<UndoType>(type);
    st.mode = r.u32();
    st.atime_ns = static_cast<int64_t>(r.u64());
    st.mtime_ns = static_cast<int64_t>(r.u64());
    // The 16 bytes are the two length fields of an attribute whose name and value are both empty.
    // With 40 bytes left, a count of 3 is refused before the loop starts.
    uint64_t count = r.u64();
    /* Each attribute takes at least 16 bytes: a count past the payload is damage. */
    if (!r.ok || count > (r.s.size() - r.pos) / 16)
        return false;
    for (uint64_t i = 0; i < count && r.ok; i++) {
        UndoXattr x;
        x.name = r.str();
        x.value = r.str();
        st.xattrs.push_back(std::move(x));
    }
    st.data = r.str();
    return r.ok;
}

} // namespace

bool undo_read_state(const std::string& path, UndoState& out, std::string& err) {
    // Clears what the caller passed in, so that an absent path gives the default state and
    // attributes are not added to old ones.
    out = UndoState{};
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        // ENOTDIR means that a parent in the path is not a directory, so nothing can exist at the
        // path either.
        if (errno == ENOENT || errno == ENOTDIR)
            return true; /* absent */
        err = path + ": " + std::strerror(errno);
        return false;
    }
    out.type = type_of(st.st_mode);
    if (out.type == UNDO_ABSENT) {
        err = path + ": neither a file, a directory nor a link";
        return false;
    }
    // Keeps the set-user-ID, set-group-ID and sticky bits with the permissions and drops the type
    // bits: 0100644 becomes 0644.
    out.mode = st.st_mode & 07777;
    // The times come from the lstat above, before the content is read, because that read can
    // itself move the access time.
    out.atime_ns = ns_of(st.st_atim);
    out.mtime_ns = ns_of(st.st_mtim);
    if (out.type != UNDO_LINK && !read_xattrs(path, out.xattrs)) {
        err = path + ": cannot read its attributes: " + std::strerror(errno);
        return false;
    }
    if (out.type == UNDO_LINK) {
        std::string target(static_cast<size_t>(st.st_size) + 1, '\0');
        ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0) {
            err = path + ": " + std::strerror(errno);
            return false;
        }
        target.resize(static_cast<size_t>(n));
        out.data = target;
    } else if (out.type == UNDO_FILE) {
        // The path may have changed since lstat: O_NOFOLLOW makes the open fail on a link, and
        // O_NONBLOCK keeps it from hanging on a pipe.
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            err = path + ": " + std::strerror(errno);
            return false;
        }
        out.data.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        for (;;) {
            // A full buffer must grow before the next read, since a read of zero bytes would look
            // like the end of the file. A 100-byte file fills its buffer, gets 65536 bytes more,
            // reads 0 and is trimmed back to 100; one that has grown since lstat is read on to its
            // end.
            if (got == out.data.size())
                out.data.resize(out.data.size() + 65536);
            ssize_t n = read(fd, out.data.data() + got, out.data.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                // The message is built before close, which may change errno.
                err = path + ": " + std::strerror(errno);
                close(fd);
                return false;
            }
            if (n == 0)
                break;
            got += static_cast<size_t>(n);
        }
        out.data.resize(got);
        close(fd);
    }
    return true;
}

UndoStamp undo_read_stamp(const std::string& path) {
    UndoStamp s;
    struct stat st;
    // Any failure gives the default stamp, which reads as absent; unlike undo_read_state, no
    // reason is reported.
    if (lstat(path.c_str(), &st) != 0)
        return s;
    s.type = type_of(st.st_mode);
    s.mode = st.st_mode & 07777;
    // A directory's size is the file system's own bookkeeping, so it is left out of the
    // comparison.
    s.size = s.type == UNDO_DIR ? 0 : static_cast<uint64_t>(st.st_size);
    s.mtime_ns = ns_of(st.st_mtim);
    s.ctime_ns = ns_of(st.st_ctim);
    return s;
}

std::string undo_encode(const UndoRecord& r) {
    std::string payload;
    // Each layout here has its counterpart in the switch of undo_decode; the two must change
    // together.
    switch (r.kind) {
    case UNDO_HEADER:
        put_str(payload, r.path);
        put_str(payload, r.toml);
        break;
    case UNDO_BEFORE:
        put_str(payload, r.path);
        put_state(payload, r.state);
        break;
    case UNDO_END:
        put_str(payload, r.path);
        payload.push_back(static_cast<char>(r.stamp.type));
        put_u32(payload, r.stamp.mode);
        put_u64(payload, r.stamp.size);
        put_u64(payload, static_cast<uint64_t>(r.stamp.mtime_ns));
        put_u64(payload, static_cast<uint64_t>(r.stamp.ctime_ns));
        break;
    case UNDO_FINISHED:
        put_u32(payload, static_cast<uint32_t>(r.code));
        break;
    case UNDO_RESTORED:
        put_str(payload, r.path);
        break;
    case UNDO_DONE:
        break;
    }
    std::string out;
    // 13 is the frame around a payload: 1 byte of kind, 8 of length and 4 of check sum. An
    // UNDO_DONE record is just these 13 bytes.
    out.reserve(payload.size() + 13);
    out.push_back(static_cast<char>(r.kind));
    put_u64(out, payload.size());
    out += payload;
    // The sum is computed before put_u32 appends anything, so it covers kind, length and payload
    // but not itself.
    put_u32(out, crc32(out.data(), out.size()));
    return out;
}

bool undo_decode(const std::string& bytes, std::vector<UndoRecord>& out, bool* cut,
                 std::string& err) {
    out.clear();
    *cut = false;
    if (bytes.size() < UNDO_MAGIC_SIZE || bytes.compare(0, UNDO_MAGIC_SIZE, UNDO_MAGIC) != 0) {
        err = "not an undo file (it does not begin as one)";
        return false;
    }
    // Records gather here and reach out only at the end, so a failure halfway leaves out empty.
    std::vector<UndoRecord> records;
    size_t pos = UNDO_MAGIC_SIZE;
    while (pos < bytes.size()) {
        size_t left = bytes.size() - pos;
        uint64_t len = 0;
        if (left >= 9)
            for (int i = 0; i < 8; i++)
                len |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[pos + 1 + i]))
                       << (8 * i);
        // Testing left first keeps left - 13 from wrapping. With 20 bytes left, a payload of up to
        // 7 fits.
        if (left < 13 || len > left - 13) {
            *cut = true; /* the last record, cut short */
            break;
        }
        // Counts the bytes under the check sum, which follows them: a payload of 4 gives a body of
        // 13 and a record of 17.
        size_t body = 9 + static_cast<size_t>(len);
        uint32_t sum = 0;
        for (int i = 0; i < 4; i++)
            sum |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[pos + body + i]))
                   << (8 * i);
        bool last = pos + body + 4 == bytes.size();
        if (sum != crc32(bytes.data() + pos, body)) {
            if (last) {
                *cut = true;
                break;
            }
            err = "damaged: the record at byte " + std::to_string(pos) + " does not check";
            return false;
        }
        std::string payload = bytes.substr(pos + 9, static_cast<size_t>(len));
        Reader r{payload};
        UndoRecord rec{};
        rec.kind = static_cast<UndoKind>(bytes[pos]);
        switch (rec.kind) {
        case UNDO_HEADER:
            rec.path = r.str();
            rec.toml = r.str();
            break;
        case UNDO_BEFORE:
            rec.path = r.str();
            if (!get_state(r, rec.state))
                r.ok = false;
            break;
        case UNDO_END: {
            rec.path = r.str();
            uint8_t type = r.u8();
            // Marking the reader as failed, instead of returning, leads to the shared test after
            // the switch, which builds the message.
            if (type > UNDO_LINK)
                r.ok = false;
            rec.stamp.type = static_cast<UndoType>(type);
            rec.stamp.mode = r.u32();
            rec.stamp.size = r.u64();
            rec.stamp.mtime_ns = static_cast<int64_t>(r.u64());
            rec.stamp.ctime_ns = static_cast<int64_t>(r.u64());
            break;
        }
        case UNDO_FINISHED:
            rec.code = static_cast<int32_t>(r.u32());
            break;
        case UNDO_RESTORED:
            rec.path = r.str();
            break;
        case UNDO_DONE:
            break;
        default:
            err = "damaged: unknown record kind at byte " + std::to_string(pos);
            return false;
        }
        // Paths are stored with their length, so a NUL inside one would survive decoding, yet
        // system calls would stop at it and act on a shorter path. The two kinds excepted here
        // carry no path.
        if (!r.done() || (rec.kind != UNDO_FINISHED && rec.kind != UNDO_DONE &&
                          (rec.path.empty() || rec.path.find('\0') != std::string::npos))) {
            err = "damaged: the record at byte " + std::to_string(pos) + " does not read";
            return false;
        }
        records.push_back(std::move(rec));
        pos += body + 4;
    }
    // A file holding only the magic, or whose header record was cut, also ends here.
    if (records.empty() || records.front().kind != UNDO_HEADER) {
        err = "damaged: it does not start with the run's header";
        return false;
    }
    out = std::move(records);
    return true;
}

// A short write goes on from where it stopped, and an interrupted one is repeated. On failure the
// bytes already written stay in the file as a cut record.
bool undo_append(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace os2
