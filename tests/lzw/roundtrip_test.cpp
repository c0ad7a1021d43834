/*
 * Packing and expanding a table of inputs gives them back, through the
 * decoding core in memory and through the lzw tool on host files; the
 * tool's name byte, its failures and its exit codes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "lzw_pack.h"
#include "host_files.h"
#include "lzw_test_util.h"

namespace {

// The name labels failure messages, and CompressibleInputsShrink also reads it: an input whose
// name starts with "random" is exempt from the size check there.
struct Input {
    const char* name;
    std::vector<unsigned char> data;
};

/* Text with words repeated the way prose repeats them. */
std::vector<unsigned char> text_bytes(size_t n) {
    static const char* words[] = {"the ",       "installer ", "copies ",  "files ",
                                  "from ",      "disk ",      "to ",      "a ",
                                  "directory ", "and ",       "expands ", "them.\n"};
    std::vector<unsigned char> v;
    // A fixed seed and wrapping 32-bit arithmetic give the same text on every run, so a failing
    // case can be repeated.
    uint32_t x = 12345;
    // Whole words are appended, so v can pass n by up to 9 bytes (the longest words have 10); the
    // resize below cuts it back to n, perhaps inside a word.
    while (v.size() < n) {
        x = x * 1103515245 + 12345;
        // The index comes from the upper half of x because the low bits of this kind of generator
        // repeat after short periods.
        const char* w = words[(x >> 16) % 12];
        v.insert(v.end(), w, w + std::strlen(w));
    }
    v.resize(n);
    return v;
}

/* Records of small integers and padding, like a program's tables. */
std::vector<unsigned char> binary_bytes(size_t n) {
    std::vector<unsigned char> v(n);
    // Each 16-byte record holds its number times 3 in bytes 0 to 3, zeros in 4 to 7 and 0xFF in 8
    // to 15. Byte 33 lies in record 2 and is 6. The number wraps at 256, so the whole pattern
    // repeats every 4096 bytes.
    for (size_t i = 0; i < n; i++)
        v[i] = (i % 16 < 4) ? static_cast<unsigned char>(i / 16 * 3) : (i % 16 < 8 ? 0 : 0xFF);
    return v;
}

// The table is built afresh on each call with the same contents. An entry of 100000 bytes or more
// must pack to under half its size unless its name starts with "random".
std::vector<Input> inputs() {
    std::vector<Input> t;
    t.push_back({"empty", {}});
    t.push_back({"one byte", {0x42}});
    t.push_back({"two bytes", {0x00, 0xFF}});
    t.push_back({"run of 100000", std::vector<unsigned char>(100000, 'a')});
    t.push_back({"run of zeros 1 MB", std::vector<unsigned char>(1 << 20, 0)});
    t.push_back({"random 70000", random_bytes(70000, 1)});
    t.push_back({"text 300000", text_bytes(300000)});
    t.push_back({"binary 200000", binary_bytes(200000)});
    // One stream passes from text through random bytes to records, 600000 + 300000 + 400000 bytes,
    // so strings learned in one part are of little use in the next.
    std::vector<unsigned char> mixed = text_bytes(600000);
    auto r = random_bytes(300000, 9);
    mixed.insert(mixed.end(), r.begin(), r.end());
    auto b = binary_bytes(400000);
    mixed.insert(mixed.end(), b.begin(), b.end());
    t.push_back({"mixed 1.3 MB", mixed});
    return t;
}

TEST(PackRoundTrip, CoreExpandsWhatThePackerWrote) {
    for (const auto& in : inputs()) {
        std::vector<unsigned char> stream = lzw_pack_stream(in.data.data(), in.data.size());
        // Even the empty input has a stream, a clear code and an end code, so the first byte can
        // be read below.
        ASSERT_FALSE(stream.empty());
        // A stream opens with clear code 256 in 9 bits, lowest bit first: the eight zero bits fill
        // byte 0 and the set bit lands in bit 0 of byte 1.
        EXPECT_EQ(stream[0], 0x00) << in.name;
        MemoryRun m;
        m.stream = stream;
        ASSERT_EQ(m.run(), NO_ERROR) << in.name;
        EXPECT_EQ(m.output, in.data) << in.name;
        /* One read per window of the stream: the first, then one per 8189 bytes or more. */
        EXPECT_LE(static_cast<size_t>(m.reads), stream.size() / 8189 + 2) << in.name;
    }
}

TEST(PackRoundTrip, CompressibleInputsShrink) {
    for (const auto& in : inputs()) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The single run of exactly 100000 bytes is not below the limit and stays in.
        if (in.data.size() < 100000 || std::string(in.name).rfind("random", 0) == 0)
            continue;
        std::vector<unsigned char> stream = lzw_pack_stream(in.data.data(), in.data.size());
        // The mixed input has 300000 random bytes among its 1300000, so its text and records must
        // shrink enough to bring the whole under 650000.
        EXPECT_LT(stream.size(), in.data.size() / 2) << in.name;
    }
}

// An existing file is replaced, and empty data leaves a file of 0 bytes. The stream closes on
// return, so the bytes are handed to the system before the tool is started.
void write_file(const std::string& path, const std::vector<unsigned char>& data) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// A file that cannot be opened gives an empty vector, just as an empty file does, so callers check
// the size before they index the result.
std::vector<unsigned char> read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

bool exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

/* Runs the lzw tool; returns its exit code and its standard error in *err. */
int run_lzw(const std::string& args, const TempDir& dir, std::string* err = nullptr) {
    // Each run overwrites this file, so *err holds the messages of the latest run alone. It lies
    // in the test's own directory, next to the inputs.
    std::string errfile = (dir / "stderr.txt");
    /* A bounded run: a tool reading a device without end fails the case, not the suite. */
    std::string cmd = "timeout 30 " + std::string(LZW_TOOL) + " " + args + " 2>'" + errfile + "'";
    // The command goes through the shell, which splits args as written; a caller quotes whatever
    // must stay one word. The result is a wait status, decoded below, not an exit code.
    int status = std::system(cmd.c_str());
    if (err) {
        auto e = read_file(errfile);
        *err = std::string(e.begin(), e.end());
    }
    // A run stopped by the time limit comes back as timeout's own code, 124, and a shell killed by
    // a signal as -1; neither matches the 0 or 1 the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LzwTool, PackAndUnpackRoundTrip) {
    TempDir dir;
    for (const auto& in : inputs()) {
        write_file((dir / "in"), in.data);
        // The name byte is passed explicitly, so the check of stored[0] does not depend on how the
        // tool derives it from file names.
        ASSERT_EQ(run_lzw("pack " + (dir / "in") + " " + (dir / "packed") + " 0x01", dir), 0)
            << in.name;
        std::vector<unsigned char> stored = read_file((dir / "packed"));
        // One name byte and at least one stream byte must be there before stored[0] and begin() +
        // 1 are used.
        ASSERT_GE(stored.size(), 2u);
        EXPECT_EQ(stored[0], 0x01) << in.name;
        EXPECT_EQ(std::vector<unsigned char>(stored.begin() + 1, stored.end()),
                  lzw_pack_stream(in.data.data(), in.data.size()))
            << in.name;
        // From the second input on, "out" already exists, so this also covers unpacking over an
        // older and perhaps longer file.
        ASSERT_EQ(run_lzw("unpack " + (dir / "packed") + " " + (dir / "out"), dir), 0) << in.name;
        EXPECT_EQ(read_file((dir / "out")), in.data) << in.name;
    }
}

TEST(LzwTool, NameByte) {
    TempDir dir;
    // In "KRYX.V!0" the "!" is at index 6, where this name has '2'. The '0' expected by the other
    // derived cases is the last character of this input name, not of the output name.
    write_file((dir / "KRYX.V20"), bytes_of("version"));
    struct Case {
        std::string out, byte;
        unsigned char expected;
    } cases[] = {
        {"KRYX.V!0", "", '2'},  /* the character the "!" stands for */
        {"STORED", "", '0'},    /* no "!" in the name: the last character */
        {"A.P!L", "", '0'},     /* names of different lengths: the last character */
        {"KRYX.V!0", "E", 'E'}, /* given as a character */
        {"KRYX.V!0", "0x7f", 0x7F},
    };
    for (const auto& c : cases) {
        // An empty c.byte leaves only a trailing space, so the tool gets no third argument and
        // derives the byte itself.
        ASSERT_EQ(run_lzw("pack " + (dir / "KRYX.V20") + " '" + (dir / c.out) + "' " + c.byte, dir),
                  0)
            << c.out << " " << c.byte;
        std::vector<unsigned char> stored = read_file((dir / c.out));
        ASSERT_FALSE(stored.empty());
        EXPECT_EQ(stored[0], c.expected) << c.out << " " << c.byte;
    }
}

TEST(LzwTool, FailuresExitWithOneAndAMessage) {
    TempDir dir;
    std::vector<unsigned char> data = text_bytes(50000);
    write_file((dir / "in"), data);
    ASSERT_EQ(run_lzw("pack " + (dir / "in") + " " + (dir / "good"), dir), 0);
    std::vector<unsigned char> good = read_file((dir / "good"));
    // Cutting three bytes takes the end code away, so the stream runs out before it is finished.
    write_file((dir / "truncated"), std::vector<unsigned char>(good.begin(), good.end() - 3));
    std::vector<unsigned char> bad = good;
    // Index 0 is the name byte, so this changes the first stream byte. With the set bit 0 of the
    // next byte the first 9-bit code becomes 257, the end code, instead of clear code 256.
    bad[1] = 0x01;
    write_file((dir / "bad"), bad);
    write_file((dir / "empty"), {});
    write_file((dir / "keep"), bytes_of("old contents"));

    // args is the command line behind the tool's name; message need only occur somewhere in
    // standard error.
    struct Case {
        std::string args, message;
    } cases[] = {
        {"unpack " + (dir / "truncated") + " " + (dir / "keep"), "not a valid compressed"},
        {"unpack " + (dir / "bad") + " " + (dir / "keep"), "not a valid compressed"},
        {"unpack " + (dir / "empty") + " " + (dir / "keep"), "not a valid compressed"},
        {"unpack " + (dir / "missing") + " " + (dir / "keep"), "cannot open"},
        {"pack " + (dir / "missing") + " " + (dir / "keep"), "cannot open"},
        {"unpack " + (dir / "good") + " /dev/full", "disk full"},
        {"pack " + (dir / "in") + " /dev/full", "disk full"},
        {"unpack " + (dir / "good") + " " + (dir / "nodir") + "/out", "cannot create"},
        {"unpack /dev/zero " + (dir / "keep"), "not a regular file"},
        {"pack /dev/zero " + (dir / "keep") + " x", "not a regular file"},
        {"unpack " + dir.path + " " + (dir / "keep"), "not a regular file"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_EQ(run_lzw(c.args, dir, &err), 1) << c.args;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.args << ": " << err;
    }
    /* A failed unpack leaves the old file as it was and no partial file beside it. */
    EXPECT_EQ(read_file((dir / "keep")), bytes_of("old contents"));
    std::string err;
    // With no older file in place, a failed unpack must not create the target either.
    EXPECT_EQ(run_lzw("unpack " + (dir / "truncated") + " " + (dir / "new"), dir, &err), 1);
    EXPECT_FALSE(exists((dir / "new")));
    // grep exits with 0 when a name containing "keep." or "new." is listed, so a nonzero status
    // means no such leftover. The file "keep" itself has no dot and does not match.
    int leftovers = std::system(("ls '" + dir.path + "' | grep -q 'keep\\.\\|new\\.'").c_str());
    EXPECT_NE(leftovers, 0);
}

} // namespace
