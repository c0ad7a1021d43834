/* Segments and selectors: DosAllocSeg, DosReallocSeg, DosFreeSeg, MAKEP. */
#include "os2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

/* True when the n bytes at p are all zero. */
bool all_zero(const void* p, size_t n) {
    // Bytes are compared as unsigned char; a length of 0 gives true.
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; i++)
        if (b[i] != 0)
            return false;
    return true;
}

} // namespace

TEST(Segments, AllocationsAreZeroFilledAndWritableToTheirEnd) {
    // A USHORT cannot hold 65536, so a request of 0 stands for it, and the expected size is listed
    // separately.
    struct {
        USHORT asked;
        size_t bytes;
    } cases[] = {{1, 1}, {1000, 1000}, {4096, 4096}, {64000, 64000}, {0, 65536}};
    for (const auto& c : cases) {
        SEL sel = 0;
        ASSERT_EQ(DosAllocSeg(c.asked, &sel, SEG_NONSHARED), NO_ERROR) << c.asked;
        EXPECT_NE(sel, 0) << c.asked;
        char* p = static_cast<char*>(MAKEP(sel, 0));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(all_zero(p, c.bytes)) << c.asked;
        std::memset(p, 0xA5, c.bytes); /* the whole segment is the program's */
        // Plain char may be signed, and 0xA5 would then compare as a negative number; hence the
        // cast.
        EXPECT_EQ(static_cast<unsigned char>(p[c.bytes - 1]), 0xA5);
        EXPECT_EQ(DosFreeSeg(sel), NO_ERROR);
    }
}

TEST(Segments, SelectorsAreDistinctNonZeroAndReusedAfterFree) {
    std::set<SEL> seen;
    SEL sels[20];
    for (SEL& s : sels) {
        ASSERT_EQ(DosAllocSeg(16, &s, 0), NO_ERROR);
        EXPECT_NE(s, 0);
        // insert reports false for a value already in the set, which catches a selector given out
        // twice while its first segment is still in use.
        EXPECT_TRUE(seen.insert(s).second) << "selector handed out twice: " << s;
    }
    SEL freed = sels[5];
    ASSERT_EQ(DosFreeSeg(freed), NO_ERROR);
    // Once freed, a selector no longer yields an address, so this has to be checked before the
    // next allocation can take the same number.
    EXPECT_EQ(MAKEP(freed, 0), nullptr);
    SEL again = 0;
    ASSERT_EQ(DosAllocSeg(16, &again, 0), NO_ERROR);
    EXPECT_TRUE(all_zero(MAKEP(again, 0), 16));
    // The freed selector is left out because again may have received the same number; that segment
    // is freed once, below.
    for (SEL s : sels)
        if (s != freed) {
            EXPECT_EQ(DosFreeSeg(s), NO_ERROR);
        }
    EXPECT_EQ(DosFreeSeg(again), NO_ERROR);
}

/* A freed segment's place is handed out again: whatever the earlier one
 * left there, bigger or smaller, the new segment starts all zeros. */
TEST(Segments, AReusedPlaceIsZeroFilledWhateverItHeldBefore) {
    struct {
        USHORT first, second;
    } cases[] = {{64000, 64000}, {64000, 100}, {100, 64000}, {0, 0}, {5000, 4097}};
    for (const auto& c : cases) {
        // The sizes in bytes, with 0 read as 65536, since memset and all_zero need the real count.
        size_t first = c.first ? c.first : 65536, second = c.second ? c.second : 65536;
        SEL a = 0, b = 0;
        ASSERT_EQ(DosAllocSeg(c.first, &a, 0), NO_ERROR);
        // Every byte of the first segment is marked, so anything left over shows up as 0x5A in the
        // second.
        std::memset(MAKEP(a, 0), 0x5A, first);
        ASSERT_EQ(DosFreeSeg(a), NO_ERROR);
        ASSERT_EQ(DosAllocSeg(c.second, &b, 0), NO_ERROR);
        // Getting the same selector back is what makes the case meaningful: the zeros checked next
        // are then in a place that was used before.
        EXPECT_EQ(b, a) << "the lowest free selector comes back";
        EXPECT_TRUE(all_zero(MAKEP(b, 0), second)) << c.first << " then " << c.second;
        // Growing to 65536 uncovers what lies past the second size. In the case 64000 then 100,
        // bytes 100 to 63999 held 0x5A and must now read as zero.
        ASSERT_EQ(DosReallocSeg(0, b), NO_ERROR);
        EXPECT_TRUE(all_zero(MAKEP(b, 0), 65536)) << "grown over the earlier bytes";
        EXPECT_EQ(DosFreeSeg(b), NO_ERROR);
    }
}

TEST(Segments, ReallocKeepsSelectorAddressAndContentAndZeroFillsGrowth) {
    SEL sel = 0;
    ASSERT_EQ(DosAllocSeg(100, &sel, 0), NO_ERROR);
    char* p = static_cast<char*>(MAKEP(sel, 0));
    std::memset(p, 'x', 100);
    ASSERT_EQ(DosReallocSeg(20000, sel), NO_ERROR);
    EXPECT_EQ(MAKEP(sel, 0), p); /* far pointers the program holds stay valid */
    EXPECT_EQ(p[99], 'x');
    // The old content ends at byte 99, so the 19900 bytes from 100 on are new and must be zero.
    EXPECT_TRUE(all_zero(p + 100, 20000 - 100));
    // Fills the segment so that shrinking to 10 and growing again can be told apart from untouched
    // memory: bytes 10 to 19999 held 'y' and must come back as zeros, while bytes 0 to 9 keep it.
    std::memset(p, 'y', 20000);
    ASSERT_EQ(DosReallocSeg(10, sel), NO_ERROR);
    ASSERT_EQ(DosReallocSeg(0, sel), NO_ERROR); /* 0 = 65536 */
    EXPECT_EQ(p[9], 'y');
    EXPECT_TRUE(all_zero(p + 10, 65536 - 10)); /* what shrank away does not come back */
    // Writes the last byte of the grown segment to show that its full 65536 bytes can be used.
    p[65535] = 1;
    EXPECT_EQ(DosFreeSeg(sel), NO_ERROR);
}

TEST(Segments, UnknownSelectorsAreInvalidHandles) {
    SEL freed = 0;
    ASSERT_EQ(DosAllocSeg(10, &freed, 0), NO_ERROR);
    ASSERT_EQ(DosFreeSeg(freed), NO_ERROR);
    // Zero, some arbitrary numbers, and a selector that was valid until it was given back: all
    // must be refused alike by free, resize and MAKEP.
    const SEL bad[] = {0, 0x0001, 0x1234, 0xFFFF, freed};
    for (SEL s : bad) {
        EXPECT_EQ(DosFreeSeg(s), ERROR_INVALID_HANDLE) << s;
        EXPECT_EQ(DosReallocSeg(10, s), ERROR_INVALID_HANDLE) << s;
        EXPECT_EQ(MAKEP(s, 0), nullptr) << s;
    }
}

TEST(Segments, BadArgumentsAreRefused) {
    EXPECT_EQ(DosAllocSeg(10, nullptr, 0), ERROR_INVALID_PARAMETER);
    SEL sel = 0;
    EXPECT_EQ(DosAllocSeg(10, &sel, 0x0100), ERROR_INVALID_PARAMETER);
    // A refused call leaves the caller's selector as it was.
    EXPECT_EQ(sel, 0);
}

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>

/* Under AddressSanitizer a segment ends at its size, to the byte, also after a resize. */
TEST(Segments, UnderTheSanitizerASegmentEndsAtItsSize) {
    SEL sel = 0;
    ASSERT_EQ(DosAllocSeg(1000, &sel, SEG_NONSHARED), NO_ERROR);
    char* p = static_cast<char*>(MAKEP(sel, 0));
    // Byte 999 is the last of 1000 and byte 1000 the first outside. The same pair is checked after
    // growing and after shrinking, since the border has to move both ways. p can be kept
    // throughout because a resize does not move the segment.
    EXPECT_FALSE(__asan_address_is_poisoned(p + 999));
    EXPECT_TRUE(__asan_address_is_poisoned(p + 1000));
    ASSERT_EQ(DosReallocSeg(5000, sel), NO_ERROR);
    EXPECT_FALSE(__asan_address_is_poisoned(p + 4999));
    EXPECT_TRUE(__asan_address_is_poisoned(p + 5000));
    ASSERT_EQ(DosReallocSeg(10, sel), NO_ERROR);
    EXPECT_FALSE(__asan_address_is_poisoned(p + 9));
    EXPECT_TRUE(__asan_address_is_poisoned(p + 10));
    EXPECT_EQ(DosFreeSeg(sel), NO_ERROR);
    ASSERT_EQ(DosAllocSeg(0, &sel, SEG_NONSHARED), NO_ERROR);
    p = static_cast<char*>(MAKEP(sel, 0));
    // For a full segment only the last byte inside, 65535, is checked.
    EXPECT_FALSE(__asan_address_is_poisoned(p + 65535));
    EXPECT_EQ(DosFreeSeg(sel), NO_ERROR);
}
#endif
