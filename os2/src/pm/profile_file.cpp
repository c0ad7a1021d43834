/*
 * The user profile's layout (profile_file.h): a signature, then records
 * of a 16-bit tag, a 16-bit length and that many data bytes, low byte
 * first, ended by an end record. A group record starts a group; the
 * program records after it belong to it.
 */
#include "pm/profile_file.h"
#include "le_bytes.h"

#include <cstring>

namespace os2 {

namespace {

// Converts a user profile between its file bytes and a Profile of groups with their programs, and
// maps list positions to 32-bit handles. Decoding moves one offset from record to record, bounds
// each record by the file size and each string by its record, and stops at the end record or the
// first error. Encoding writes each group directly before its programs, the order by which
// decoding knows where a program belongs. Handles are computed from positions alone, so removing a
// group shifts the handles of those after it.
const char SIGNATURE[] = "PROFILE1"; /* 8 bytes, no NUL in the file */
constexpr size_t SIGNATURE_SIZE = 8;

enum : uint16_t {
    TAG_GROUP = 1,
    TAG_PROGRAM = 2,
    TAG_END = 0xFFFF,
};

/* Reads one NUL-terminated string of at most max characters from data[*at, end). */
bool take_string(const uint8_t* data, size_t end, size_t* at, size_t max, std::string& out) {
    // The search ends with the record, so a string cannot run on into the next one. With *at equal
    // to end it covers no bytes and fails; *at must not be past end.
    const void* nul = std::memchr(data + *at, 0, end - *at);
    if (nul == nullptr)
        return false;
    size_t len = (size_t)((const uint8_t*)nul - (data + *at));
    if (len > max)
        return false;
    out.assign((const char*)data + *at, len);
    *at += len + 1;
    return true;
}

/* "offset N: what" */
bool fail(std::string& err, size_t offset, const char* what) {
    err = "offset " + std::to_string(offset) + ": " + what;
    return false;
}

} // namespace

/* Reads a whole profile file (profile_file.h). */
bool profile_decode(const uint8_t* data, size_t size, Profile& out, std::string& err) {
    // Groups are added to out as they are read, so after a failure it holds those before the bad
    // record; only a true result means a whole profile.
    out.groups.clear();
    if (size < SIGNATURE_SIZE || std::memcmp(data, SIGNATURE, SIGNATURE_SIZE) != 0)
        return fail(err, 0, "not a profile (no \"PROFILE1\" signature)");
    size_t at = SIGNATURE_SIZE;
    for (;;) {
        // at does not exceed size here (8 at first, later the end of a checked record), so the
        // subtraction cannot wrap.
        if (size - at < 4)
            return fail(err, at, "the file ends before its end record (cut short)");
        uint16_t tag = le_get16(data + at);
        size_t len = le_get16(data + at + 2);
        size_t start = at;
        at += 4;
        if (len > size - at)
            return fail(err, start, "the record's length runs past the end of the file");
        size_t end = at + len;
        if (tag == TAG_END) {
            if (len != 0)
                return fail(err, start, "the end record has data");
            if (end != size)
                return fail(err, end, "bytes after the end record");
            return true;
        }
        if (tag == TAG_GROUP) {
            ProfileGroup g;
            if (len < 2)
                return fail(err, start, "a group record without its visibility");
            g.visibility = le_get16(data + at);
            at += 2;
            if (!take_string(data, end, &at, PROFILE_TITLE_MAX, g.title))
                return fail(err, start, "a group title without its end or longer than 60");
            if (g.title.empty())
                return fail(err, start, "a group without a title");
            if (out.groups.size() >= PROFILE_ENTRIES_MAX)
                return fail(err, start, "more than 900 groups");
            out.groups.push_back(std::move(g));
        } else if (tag == TAG_PROGRAM) {
            ProfileProgram p;
            // The program goes into groups.back(), which needs at least one group.
            if (out.groups.empty())
                return fail(err, start, "a program entry before the first group");
            if (len < 4)
                return fail(err, start, "a program record without its category");
            p.category = le_get16(data + at);
            p.visibility = le_get16(data + at + 2);
            at += 4;
            if (!take_string(data, end, &at, PROFILE_TITLE_MAX, p.title))
                return fail(err, start, "a program title without its end or longer than 60");
            // These follow the title in the order profile_encode writes them; an empty text is
            // just its NUL.
            std::string* texts[] = {&p.executable, &p.parameters, &p.directory, &p.icon};
            for (std::string* t : texts)
                if (!take_string(data, end, &at, PROFILE_TEXT_MAX, *t))
                    return fail(err, start, "a program text without its end or longer than 259");
            if (out.groups.back().programs.size() >= PROFILE_ENTRIES_MAX)
                return fail(err, start, "more than 900 programs in a group");
            out.groups.back().programs.push_back(std::move(p));
        } else {
            return fail(err, start, "a record of an unknown kind");
        }
        // take_string stops at end, so at can only fall short of it here: a leftover byte is an
        // error.
        if (at != end)
            return fail(err, start, "the record holds more than its texts");
        at = end;
    }
}

/* The bytes of a complete profile file. */
std::string profile_encode(const Profile& profile) {
    std::string out(SIGNATURE, SIGNATURE_SIZE);
    for (const ProfileGroup& g : profile.groups) {
        std::string data;
        le_append16(data, g.visibility);
        data += g.title;
        data += '\0';
        le_append16(out, TAG_GROUP);
        // Counts the data without the 4 header bytes: title "Main" gives 2 + 4 + 1 = 7.
        le_append16(out, (uint16_t)data.size());
        out += data;
        for (const ProfileProgram& p : g.programs) {
            data.clear();
            le_append16(data, p.category);
            le_append16(data, p.visibility);
            for (const std::string* t :
                 {&p.title, &p.executable, &p.parameters, &p.directory, &p.icon}) {
                data += *t;
                data += '\0';
            }
            le_append16(out, TAG_PROGRAM);
            le_append16(out, (uint16_t)data.size());
            out += data;
        }
    }
    le_append16(out, TAG_END);
    le_append16(out, 0);
    return out;
}

/* Group handles are 0x10000 apart; a group's programs follow its handle. */
uint32_t profile_group_handle(size_t group) {
    return (uint32_t)((group + 1) << 16);
}

uint32_t profile_program_handle(size_t group, size_t program) {
    // The added 1 keeps the low half from being 0, which marks a group: group 1, program 2 gives
    // 0x20003.
    return profile_group_handle(group) + (uint32_t)program + 1;
}

// Turns a group handle back into an index: 0x20000 gives 1. Program handles, 0 and groups past the
// list give -1.
long profile_group_index(const Profile& p, uint32_t handle) {
    if ((handle & 0xFFFF) != 0)
        return -1;
    size_t index = (handle >> 16);
    if (index == 0 || index > p.groups.size())
        return -1;
    return (long)index - 1;
}

} // namespace os2
