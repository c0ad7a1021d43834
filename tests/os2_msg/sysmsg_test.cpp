/* The system message files: a message and a help text for every return
 * code the layer declares, in the "SYSnnnn: " form. */
#include "msg/msgfile.h"
#include "host_files.h"
#include "msg/sysmsg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace {

// A file that cannot be opened gives an empty string and no error, so callers have to notice
// missing content themselves.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Any failed lookup gives an empty string. The result is a copy and does not depend on file
// staying alive.
std::string text_of(const std::string& file, unsigned n) {
    const uint8_t* t = nullptr;
    size_t len = 0;
    if (msgfile_lookup(reinterpret_cast<const uint8_t*>(file.data()), file.size(), n, &t, &len))
        return "";
    return std::string(reinterpret_cast<const char*>(t), len);
}

TEST(SystemMessages, EveryDeclaredCodeHasMessageAndHelp) {
    TempDir tmp("os2sysmsg");
    const std::string& dir = tmp.path;
    std::string err;
    ASSERT_TRUE(write_system_message_files(dir, err)) << err;
    std::string msg = slurp(dir + "/OSO001.MSG"), help = slurp(dir + "/OSO001H.MSG");
    EXPECT_FALSE(std::filesystem::exists(dir + "/OSO001.MSG.tmp"));

    std::string header = slurp(OS2DEF_H);
    // Only decimal values after a single space match; a define written in another way is passed
    // over without a failure.
    std::regex define("#define (ERROR_[A-Z0-9_]+) ([0-9]+)");
    int seen = 0;
    for (std::sregex_iterator it(header.begin(), header.end(), define), end; it != end; ++it) {
        unsigned code = static_cast<unsigned>(std::stoul((*it)[2]));
        char prefix[16];
        // Padded to four digits: code 2 gives "SYS0002: ".
        std::snprintf(prefix, sizeof prefix, "SYS%04u: ", code);
        std::string m = text_of(msg, code), h = text_of(help, code);
        EXPECT_EQ(m.rfind(prefix, 0), 0u) << (*it)[1] << " has no message";
        EXPECT_EQ(h.rfind(prefix, 0), 0u) << (*it)[1] << " has no help";
        // More than ten characters must follow the prefix, line break included, so a bare number
        // does not count as a message.
        EXPECT_GT(m.size(), std::strlen(prefix) + 10) << (*it)[1];
        // The size is checked first because substr throws when its start lies past the end, and a
        // missing message is an empty string here.
        EXPECT_EQ(m.substr(m.size() >= 2 ? m.size() - 2 : 0), "\r\n") << (*it)[1];
        seen++;
    }
    // Without this an unreadable header would let the test pass with nothing checked.
    EXPECT_GT(seen, 0) << "no codes read from " << OS2DEF_H;
    /* Number 0 is success and has no message. */
    EXPECT_EQ(text_of(msg, 0), "");
    EXPECT_EQ(text_of(msg, 2), "SYS0002: The system cannot find the file named.\r\n");
}

TEST(SystemMessages, CodesAreUniqueAndAscending) {
    size_t n = 0;
    const unsigned* codes = sysmsg_codes(&n);
    ASSERT_GT(n, 0u);
    // A strict comparison of neighbours proves both properties at once: a repeated code fails just
    // as one out of order does.
    for (size_t i = 1; i < n; i++)
        EXPECT_LT(codes[i - 1], codes[i]) << "at " << codes[i];
}

} // namespace
