/*
 * The expander core on streams laid out code by code: the documented
 * examples, the code widths and the clear code, the input window refill,
 * the 8 KB output writes, and streams that break the format.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "lzw_pack.h"
#include "lzw_test_util.h"

namespace {

constexpr unsigned CLEAR = 256;
constexpr unsigned END = 257;

/*
 * The width of the j-th code after a clear code (j = 1 is the literal
 * that follows it): 9 bits until entry 511 has been added, then 10, 11
 * from entry 1023, 12 from entry 2047. Code j adds entry 256 + j.
 */
unsigned width_of(unsigned j) {
    if (j <= 255)
        return 9;
    if (j <= 767)
        return 10;
    if (j <= 1791)
        return 11;
    return 12;
}

/* A stream of literal codes, each at the width the expander reads it with. */
struct LiteralStream {
    CodeWriter w;
    std::vector<unsigned char> expected;
    unsigned j = 0; /* codes since the last clear code */

    unsigned next_width() const { return j == 0 ? 9 : width_of(j + 1); }
    void clear() {
        w.put(CLEAR, next_width());
        j = 0;
    }
    /* A clear code and `count` literals. */
    void literals(unsigned count, unsigned shift = 0) {
        clear();
        for (unsigned i = 0; i < count; i++) {
            unsigned char c = static_cast<unsigned char>((j * 7 + shift) & 0xFF);
            w.put(c, width_of(++j));
            expected.push_back(c);
        }
    }
    void end() { w.put(END, next_width()); }
};

TEST(ExpandExamples, DocumentedStreamsExpand) {
    struct Case {
        std::vector<unsigned char> stream;
        std::string text;
    } cases[] = {
        {{0x00, 0x83, 0x08, 0x11, 0x48, 0x30, 0x20}, "ABABABA"},
        {{0x00, 0xC3, 0x08, 0x0C, 0x13, 0x10}, "aaaa"},
    };
    for (const auto& c : cases) {
        MemoryRun m;
        m.stream = c.stream;
        EXPECT_EQ(m.run(), NO_ERROR) << c.text;
        EXPECT_EQ(std::string(m.output.begin(), m.output.end()), c.text);
        /* The packer writes exactly these bytes for the same text. */
        std::vector<unsigned char> data = bytes_of(c.text);
        EXPECT_EQ(lzw_pack_stream(data.data(), data.size()), c.stream) << c.text;
    }
}

TEST(ExpandWidths, GrowAt512_1024_2048AndStayAt12) {
    /* 3839 literals fill the dictionary up to entry 4095; the end code is 12 bits. */
    LiteralStream ls;
    ls.literals(3839);
    ASSERT_EQ(ls.next_width(), 12u);
    ls.end();
    MemoryRun m;
    m.stream = ls.w.bytes;
    ASSERT_EQ(m.run(), NO_ERROR);
    EXPECT_EQ(m.output, ls.expected);
}

TEST(ExpandWidths, WidthChangedOneCodeLateIsMisread) {
    /* The same literals with the change to 10 bits one code late do not decode to them. */
    CodeWriter w;
    std::vector<unsigned char> expected;
    w.put(CLEAR, 9);
    for (unsigned j = 1; j <= 600; j++) {
        unsigned char c = static_cast<unsigned char>(j * 7);
        w.put(c, j <= 256 ? 9 : 10);
        expected.push_back(c);
    }
    w.put(END, 10);
    MemoryRun m;
    m.stream = w.bytes;
    USHORT rc = m.run();
    EXPECT_TRUE(rc != NO_ERROR || m.output != expected);
}

TEST(ExpandWidths, ClearAfterFullDictionaryRestartsAtNineBits) {
    LiteralStream ls;
    ls.literals(3839);
    ls.literals(300, 3); /* clear at 12 bits, then 9 and 10 bits again */
    ls.literals(3, 5);   /* a clear code among 10-bit codes */
    ls.end();
    MemoryRun m;
    m.stream = ls.w.bytes;
    ASSERT_EQ(m.run(), NO_ERROR);
    EXPECT_EQ(m.output, ls.expected);
}

TEST(ExpandWindow, CodeAcrossTheRefillPointIsReadAfterTheMove) {
    /*
     * A first run of s literals (some 10 bits wide) shifts the positions
     * of the 9-bit runs behind it, so that for some s the first code at or
     * past byte 8189 starts at 8189 or 8190. (It never starts at 8191: the
     * code before it started before byte 8189 and has at most 12 bits.)
     */
    bool seen[2] = {false, false};
    for (unsigned s = 256; s < 300; s++) {
        LiteralStream ls;
        ls.literals(s);
        while (ls.w.bits < 9000 * 8)
            ls.literals(200, static_cast<unsigned>(ls.w.starts.size()));
        ls.end();
        uint64_t refill_byte = 0;
        for (uint64_t p : ls.w.starts)
            if (p / 8 >= 8189) {
                refill_byte = p / 8;
                break;
            }
        ASSERT_GE(refill_byte, 8189u);
        ASSERT_LE(refill_byte, 8190u);
        seen[refill_byte - 8189] = true;

        MemoryRun m;
        m.stream = ls.w.bytes;
        ASSERT_EQ(m.run(), NO_ERROR) << "s=" << s;
        EXPECT_EQ(m.output, ls.expected) << "refill at byte " << refill_byte;
        EXPECT_EQ(m.reads, 2) << "one read per window";
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

TEST(ExpandWindow, ShortReadsGiveTheSameOutput) {
    std::vector<unsigned char> data = random_bytes(30000, 7);
    data.insert(data.end(), 20000, 'x');
    std::vector<unsigned char> stream = lzw_pack_stream(data.data(), data.size());
    for (size_t chunk : {1, 3, 4097, 8192}) {
        MemoryRun m;
        m.stream = stream;
        m.chunk = chunk;
        ASSERT_EQ(m.run(), NO_ERROR) << "chunk " << chunk;
        EXPECT_EQ(m.output, data) << "chunk " << chunk;
    }
}

TEST(ExpandOutput, WrittenInWholeWindowsAndTheRest) {
    struct Case {
        size_t size;
        std::vector<size_t> writes;
    } cases[] = {
        {1, {1}},          {8191, {8191}},        {8192, {8192}},
        {8193, {8192, 1}}, {16384, {8192, 8192}}, {20000, {8192, 8192, 3616}},
    };
    for (const auto& c : cases) {
        for (auto data : {random_bytes(c.size, 3), std::vector<unsigned char>(c.size, 'z')}) {
            std::vector<unsigned char> stream = lzw_pack_stream(data.data(), data.size());
            MemoryRun m;
            m.stream = stream;
            ASSERT_EQ(m.run(), NO_ERROR);
            EXPECT_EQ(m.output, data);
            EXPECT_EQ(m.write_sizes, c.writes) << c.size << " bytes";
        }
    }
}

/* The write sizes of `size` bytes of output: whole windows of 8192 bytes and the rest. */
std::vector<size_t> windows_of(size_t size) {
    std::vector<size_t> sizes(size / EXPAND_WINDOW, EXPAND_WINDOW);
    if (size % EXPAND_WINDOW != 0)
        sizes.push_back(size % EXPAND_WINDOW);
    return sizes;
}

TEST(ExpandOutput, ShortStringsPastTheFullWindowThenAnyCode) {
    /*
     * One-byte strings fill the output window and pass its end by up to 8
     * bytes; the first run's length `shift` moves the string that passes
     * it to every place within a group of codes read at once. Behind
     * them comes the code being defined, the end code, an undefined code,
     * or (packed data) strings longer than 8 bytes. The output is whole and
     * written in 8 KB windows; a failure leaves written exactly the windows
     * that strings had passed before it.
     */
    enum Behind { DEFINED_NOW, END_CODE, UNDEFINED, LONG_STRINGS };
    for (unsigned shift = 0; shift < 6; shift++)
        for (unsigned filled = 8190; filled <= 8200; filled++)
            for (Behind behind : {DEFINED_NOW, END_CODE, UNDEFINED, LONG_STRINGS}) {
                MemoryRun m;
                std::vector<unsigned char> expected;
                USHORT want = NO_ERROR;
                if (behind == LONG_STRINGS) {
                    expected = random_bytes(filled, filled * 8 + shift);
                    expected.insert(expected.end(), 300, 'x');
                    m.stream = lzw_pack_stream(expected.data(), expected.size());
                } else {
                    LiteralStream ls;
                    ls.literals(3000 + shift);
                    ls.literals(3000, 1);
                    ls.literals(filled - 6000 - shift, 2);
                    unsigned next = 257 + ls.j; /* the code the next code defines */
                    unsigned char last = ls.expected.back();
                    if (behind == DEFINED_NOW) {
                        ls.w.put(next, ls.next_width());
                        ls.expected.insert(ls.expected.end(), {last, last});
                        ls.j++;
                    } else if (behind == UNDEFINED) {
                        ls.w.put(next + 1, ls.next_width());
                        want = ERROR_INVALID_DATA;
                    }
                    if (behind != UNDEFINED)
                        ls.end();
                    /* Codes behind the last, never decoded, so that it is read with those before
                     * it. */
                    for (int k = 0; k < 8; k++)
                        ls.w.put(0, 12);
                    m.stream = ls.w.bytes;
                    expected = ls.expected;
                    if (want != NO_ERROR) /* a window is written once a string passes its end */
                        expected.resize((expected.size() - 1) / EXPAND_WINDOW * EXPAND_WINDOW);
                }
                SCOPED_TRACE("shift " + std::to_string(shift) + ", filled " +
                             std::to_string(filled) + ", case " + std::to_string(behind));
                ASSERT_EQ(m.run(), want);
                EXPECT_EQ(m.output, expected);
                EXPECT_EQ(m.write_sizes, windows_of(expected.size()));
            }
}

TEST(ExpandInvalid, StreamsThatBreakTheFormatGive13) {
    struct Case {
        const char* what;
        std::vector<std::pair<unsigned, unsigned>> codes; /* code, width */
    } cases[] = {
        {"starts with the end code (first byte 0x01)", {{END, 9}}},
        {"starts with a literal, not a clear code", {{0, 9}, {'A', 9}, {END, 9}}},
        {"code above the next free code", {{CLEAR, 9}, {'A', 9}, {259, 9}, {END, 9}}},
        {"dictionary code right after a clear code", {{CLEAR, 9}, {258, 9}, {END, 9}}},
        {"clear code right after a clear code", {{CLEAR, 9}, {CLEAR, 9}, {'A', 9}, {END, 9}}},
        {"no end code", {{CLEAR, 9}, {'A', 9}, {'B', 9}}},
        {"nothing after the clear code", {{CLEAR, 9}}},
    };
    for (const auto& c : cases) {
        CodeWriter w;
        for (auto [code, width] : c.codes)
            w.put(code, width);
        MemoryRun m;
        m.stream = w.bytes;
        EXPECT_EQ(m.run(), ERROR_INVALID_DATA) << c.what;
        EXPECT_TRUE(m.output.empty()) << c.what;
    }
    MemoryRun empty;
    EXPECT_EQ(empty.run(), ERROR_INVALID_DATA) << "empty file";
    EXPECT_TRUE(empty.write_sizes.empty());
}

TEST(ExpandInvalid, EntryBeyond4095Gives13) {
    LiteralStream ls;
    ls.literals(3839);
    ls.w.put('q', 12); /* would add entry 4096 */
    ls.w.put(END, 12);
    MemoryRun m;
    m.stream = ls.w.bytes;
    EXPECT_EQ(m.run(), ERROR_INVALID_DATA);
}

TEST(ExpandInvalid, ClearThenEndIsTheEmptyStream) {
    MemoryRun m;
    m.stream = {0x00, 0x03, 0x02}; /* 256, 257 at 9 bits */
    EXPECT_EQ(lzw_pack_stream(nullptr, 0), m.stream);
    EXPECT_EQ(m.run(), NO_ERROR);
    EXPECT_TRUE(m.output.empty());
    EXPECT_TRUE(m.write_sizes.empty());
}

TEST(ExpandInvalid, TruncatedStreamsGive13AndOnlyTrueBytes) {
    /*
     * Every cut of a stream ends in 13; what was written is a prefix of
     * the real output (no zeros or stale window bytes decoded), and the
     * output never grows past it.
     */
    std::vector<unsigned char> data = random_bytes(12000, 11);
    for (int i = 0; i < 20000; i++)
        data.push_back(static_cast<unsigned char>("some text, some more text "[i % 26]));
    std::vector<unsigned char> stream = lzw_pack_stream(data.data(), data.size());
    std::vector<size_t> cuts;
    for (size_t n = 0; n < 64; n++)
        cuts.push_back(n);
    for (size_t n = 8180; n < 8200; n++)
        cuts.push_back(n);
    for (size_t n = 64; n < stream.size(); n += 97)
        cuts.push_back(n);
    for (size_t n = stream.size() - 4; n < stream.size(); n++)
        cuts.push_back(n);
    for (size_t cut : cuts) {
        MemoryRun m;
        m.stream.assign(stream.begin(), stream.begin() + static_cast<long>(cut));
        ASSERT_EQ(m.run(), ERROR_INVALID_DATA) << "cut at " << cut;
        ASSERT_LE(m.output.size(), data.size());
        ASSERT_TRUE(std::equal(m.output.begin(), m.output.end(), data.begin())) << "cut at " << cut;
    }
}

TEST(ExpandInvalid, RandomStreamsEndWithBoundedOutput) {
    /* Garbage after a clear code: 0 or 13, and no more than the longest string per code. */
    for (uint32_t seed = 1; seed <= 3000; seed++) {
        std::vector<unsigned char> stream = random_bytes(2 + seed % 3000, seed);
        stream[0] = 0x00; /* a clear code: the first code's bit 8 set */
        stream[1] |= 0x01;
        MemoryRun m;
        m.stream = stream;
        USHORT rc = m.run();
        ASSERT_TRUE(rc == NO_ERROR || rc == ERROR_INVALID_DATA) << seed;
        size_t codes = stream.size() * 8 / 9;
        ASSERT_LE(m.output.size(), codes * 3840) << seed;
    }
}

TEST(ExpandIo, FailuresOfTheReaderAndWriterAreReturned) {
    std::vector<unsigned char> data = random_bytes(40000, 5);
    std::vector<unsigned char> stream = lzw_pack_stream(data.data(), data.size());
    struct Case {
        const char* what;
        int fail_read_at, fail_write_at;
        size_t room;
        USHORT rc;
        size_t written;
    } cases[] = {
        {"first read fails", 0, -1, SIZE_MAX, ERROR_READ_FAULT, 0},
        {"refill fails", 1, -1, SIZE_MAX, ERROR_READ_FAULT, SIZE_MAX},
        {"second write fails", -1, 1, SIZE_MAX, ERROR_WRITE_FAULT, 8192},
        {"disk full in a window", -1, -1, 10000, ERROR_DISK_FULL, 10000},
        {"disk full at the last write", -1, -1, 40000 - 1, ERROR_DISK_FULL, 40000 - 1},
    };
    for (const auto& c : cases) {
        MemoryRun m;
        m.stream = stream;
        m.fail_read_at = c.fail_read_at;
        m.fail_write_at = c.fail_write_at;
        m.room = c.room;
        EXPECT_EQ(m.run(), c.rc) << c.what;
        if (c.written != SIZE_MAX) {
            EXPECT_EQ(m.output.size(), c.written) << c.what;
        }
        EXPECT_TRUE(std::equal(m.output.begin(), m.output.end(), data.begin())) << c.what;
    }
}

} // namespace
