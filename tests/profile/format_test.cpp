/*
 * The profile layout: what profile_encode writes is what profile_decode
 * reads, and every damaged file is refused with the place and the fault.
 */
#include <gtest/gtest.h>

#include <string>

#include "pm/profile_file.h"

namespace {

/* A profile with two groups, one of them empty. */
os2::Profile sample() {
    os2::Profile p;
    os2::ProfileGroup g;
    g.title = "Main Group";
    os2::ProfileProgram e;
    e.title = "Editor";
    e.executable = "C:\\OS2\\E.EXE";
    e.parameters = "-x";
    e.directory = "C:\\";
    e.category = 3;
    g.programs.push_back(e);
    // 60 and 259 characters are the longest texts accepted, so the sample covers both limits. The
    // first entry was copied into the group, so e can be reused; parameters, directory and
    // category carry over.
    e.title = std::string(60, 'T');
    e.executable = std::string(259, 'X');
    e.visibility = 1;
    g.programs.push_back(e);
    p.groups.push_back(g);
    // A group without programs at the end checks that the decoder does not need a program record
    // after each group.
    os2::ProfileGroup empty;
    empty.title = "Empty";
    empty.visibility = 1;
    p.groups.push_back(empty);
    return p;
}

// Passes the size along with the bytes, so zero bytes inside do not end the data.
bool decode(const std::string& bytes, os2::Profile& p, std::string& err) {
    return os2::profile_decode((const uint8_t*)bytes.data(), bytes.size(), p, err);
}

/* Record bytes: tag, length, data. */
std::string record(unsigned tag, const std::string& data) {
    std::string s;
    // Tag and length are 16 bits each, low byte first: tag 1 with 7 bytes of data starts 01 00 07
    // 00. Data must stay below 65536 bytes for the length to be true.
    s += (char)(tag & 0xFF);
    s += (char)(tag >> 8);
    s += (char)(data.size() & 0xFF);
    s += (char)(data.size() >> 8);
    return s + data;
}

// Eight bytes, which is why the first record starts at offset 8 in the messages below.
const std::string SIG = "PROFILE1";
const std::string END = record(0xFFFF, "");
// Two bytes, the title and its closing zero make 7. The explicit length is needed because the text
// starts with a zero byte.
const std::string GROUP = record(1, std::string("\0\0Main\0", 7));

} // namespace

TEST(ProfileFormat, WhatIsWrittenIsReadBack) {
    os2::Profile in = sample();
    std::string bytes = os2::profile_encode(in);
    os2::Profile out;
    std::string err;
    ASSERT_TRUE(decode(bytes, out, err)) << err;
    ASSERT_EQ(out.groups.size(), 2u);
    EXPECT_EQ(out.groups[0].title, "Main Group");
    ASSERT_EQ(out.groups[0].programs.size(), 2u);
    const os2::ProfileProgram& a = out.groups[0].programs[0];
    EXPECT_EQ(a.title, "Editor");
    EXPECT_EQ(a.executable, "C:\\OS2\\E.EXE");
    EXPECT_EQ(a.parameters, "-x");
    EXPECT_EQ(a.directory, "C:\\");
    EXPECT_EQ(a.category, 3);
    EXPECT_EQ(out.groups[0].programs[1].title, std::string(60, 'T'));
    EXPECT_EQ(out.groups[0].programs[1].executable.size(), 259u);
    EXPECT_EQ(out.groups[0].programs[1].visibility, 1);
    EXPECT_EQ(out.groups[1].title, "Empty");
    EXPECT_TRUE(out.groups[1].programs.empty());
    // Encoding the result again catches differences in fields not compared above, such as the
    // visibility of the empty group.
    EXPECT_EQ(os2::profile_encode(out), bytes);
}

TEST(ProfileFormat, EveryCutShortFileIsRefused) {
    std::string bytes = os2::profile_encode(sample());
    // Tries every length from 0 to one byte short of the whole. A cut exactly between two records
    // is also refused, because the end record is then missing.
    for (size_t n = 0; n < bytes.size(); n++) {
        os2::Profile p;
        std::string err;
        EXPECT_FALSE(decode(bytes.substr(0, n), p, err)) << "cut at " << n;
        EXPECT_FALSE(err.empty());
    }
}

TEST(ProfileFormat, DamagedFilesAreRefusedWithWhatIsWrong) {
    // Each case breaks one rule in an otherwise valid file. For the length case the header
    // promises 7 bytes but just the two of "xy" follow, and offset 8 is where that record starts.
    // The title of 61 is one over the limit. The case without an end record stops after a whole
    // group, so what is missing is the proof that the file is complete.
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"no signature", "PROFILE2" + END, "offset 0: not a profile"},
        {"length past the end", SIG + record(1, std::string("\0\0Main\0", 7)).substr(0, 4) + "xy",
         "offset 8: the record's length runs past the end"},
        {"a group title without its end", SIG + record(1, std::string("\0\0Main", 6)) + END,
         "a group title without its end"},
        {"a group title of 61",
         SIG + record(1, std::string("\0\0", 2) + std::string(61, 'a') + '\0') + END,
         "longer than 60"},
        {"an empty group title", SIG + record(1, std::string("\0\0\0", 3)) + END,
         "a group without a title"},
        {"a program before any group",
         SIG + record(2, std::string(4, '\0') + std::string(5, '\0')) + END,
         "before the first group"},
        {"a program text without its end",
         SIG + GROUP + record(2, std::string(4, '\0') + std::string("T\0C:\\X.EXE", 10)) + END,
         "a program text without its end"},
        {"a program record with more than its texts",
         SIG + GROUP + record(2, std::string(4, '\0') + std::string(5, '\0') + "zz") + END,
         "more than its texts"},
        {"an unknown record", SIG + record(7, "") + END, "unknown kind"},
        {"bytes after the end", SIG + END + "x", "bytes after the end record"},
        {"no end record", SIG + GROUP, "cut short"},
        {"an end record with data", SIG + record(0xFFFF, "x"), "the end record has data"},
    };
    for (const Case& c : cases) {
        os2::Profile p;
        std::string err;
        EXPECT_FALSE(decode(c.bytes, p, err)) << c.what;
        // Compares part of the message, so the offset matters just in the cases that spell it out.
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
    }
}

TEST(ProfileFormat, HandlesNameGroupsAndTheirPrograms) {
    os2::Profile p = sample();
    EXPECT_EQ(os2::profile_group_index(p, os2::profile_group_handle(0)), 0);
    EXPECT_EQ(os2::profile_group_index(p, os2::profile_group_handle(1)), 1);
    // A handle is made from an index alone, without looking at the profile, so one past the last
    // group can be formed; the lookup has to refuse it.
    EXPECT_EQ(os2::profile_group_index(p, os2::profile_group_handle(2)), -1);
    // A program's handle must not pass for its group, or a call expecting a group would accept it.
    EXPECT_EQ(os2::profile_group_index(p, os2::profile_program_handle(0, 0)), -1);
    EXPECT_EQ(os2::profile_group_index(p, 0), -1);
    EXPECT_EQ(os2::profile_group_index(p, 0xFFFFFFFF), -1);
}
