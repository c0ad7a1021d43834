/* The message-file format: texts by number, gaps, and files that lie. */
#include "msg/msgfile.h"
#include "os2/os2def.h"

#include <gtest/gtest.h>

namespace {

// Returns "" both for an empty text and for a failed lookup, so callers have to look at rc to tell
// them apart.
std::string lookup(const std::string& file, unsigned n, int* rc) {
    const uint8_t* t = nullptr;
    size_t len = 0;
    *rc = msgfile_lookup(reinterpret_cast<const uint8_t*>(file.data()), file.size(), n, &t, &len);
    return *rc == NO_ERROR ? std::string(reinterpret_cast<const char*>(t), len) : "";
}

TEST(MsgFile, TextsByNumberWithGaps) {
    std::string f = msgfile_build({"zero\r\n", std::nullopt, "", "three\r\nlines\r\n"});
    int rc;
    EXPECT_EQ(lookup(f, 0, &rc), "zero\r\n");
    EXPECT_EQ(rc, NO_ERROR);
    lookup(f, 1, &rc);
    EXPECT_EQ(rc, ERROR_MR_MID_NOT_FOUND);
    /* An empty text is present but empty: its offset is not 0. */
    EXPECT_EQ(lookup(f, 2, &rc), "");
    EXPECT_EQ(rc, NO_ERROR);
    EXPECT_EQ(lookup(f, 3, &rc), "three\r\nlines\r\n");
    // Numbers run from 0 to 3, so 4 is the first one past the end; 65535 is the largest a USHORT
    // can hold.
    lookup(f, 4, &rc);
    EXPECT_EQ(rc, ERROR_MR_MID_NOT_FOUND);
    lookup(f, 65535, &rc);
    EXPECT_EQ(rc, ERROR_MR_MID_NOT_FOUND);
}

TEST(MsgFile, MalformedFilesAreRefused) {
    std::string good = msgfile_build({"abc\r\n"});
    int rc;
    struct Case {
        const char* what;
        std::string data;
    } cases[] = {
        {"empty", ""},
        {"short header", good.substr(0, 12)},
        {"bad magic", "X" + good.substr(1)},
        {"count beyond the file",
         good.substr(0, 8) + std::string("\xFF\xFF\x00\x00", 4) + good.substr(12)},
        {"text beyond the end", good.substr(0, good.size() - 2)},
    };
    // Text 0 exists in the undamaged file, so a refusal can only come from the damage.
    for (const Case& c : cases) {
        lookup(c.data, 0, &rc);
        EXPECT_EQ(rc, ERROR_MR_INV_MSGF_FORMAT) << c.what;
    }
    std::string huge_offset = good;
    // These bytes belong to the offset of text 0. The change sends it far past the end of a very
    // small file, which must be refused before anything is read there.
    huge_offset[16] = '\xF0';
    huge_offset[19] = '\x7F';
    lookup(huge_offset, 0, &rc);
    EXPECT_EQ(rc, ERROR_MR_INV_MSGF_FORMAT);
}

} // namespace
