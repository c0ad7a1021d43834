/* Information segments, code pages, device configuration and country formats. */
#include "sys_fixture.h"

#include "machine.h"
#include "os2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

TEST(InfoSeg, GlobalSegmentCarriesMachineVersionAndBootDrive) {
    // A reference to the live configuration: changes made through it must show in the next call,
    // without loading the machine again.
    os2::MachineConfig& m = os2::machine();
    const os2::MachineConfig saved = m;
    // The drive number is the letter's distance from A plus one, so C gives 3 and D gives 4. The
    // last case keeps version 20.0 and changes only the drive, to A, which gives 1.
    struct {
        int major, minor;
        char boot;
        int bootdrv; /* 1 = A: */
    } cases[] = {{10, 10, 'C', 3}, {20, 0, 'C', 3}, {20, 10, 'D', 4}, {20, 0, 'A', 1}};
    for (const auto& c : cases) {
        m.version_major = c.major;
        m.version_minor = c.minor;
        m.boot = c.boot;
        SEL g = 0, l = 0;
        ASSERT_EQ(DosGetInfoSeg(&g, &l), NO_ERROR);
        const GINFOSEG* gi = static_cast<const GINFOSEG*>(MAKEP(g, 0));
        ASSERT_NE(gi, nullptr);
        EXPECT_EQ(gi->uchMajorVersion, c.major);
        EXPECT_EQ(gi->uchMinorVersion, c.minor);
        EXPECT_EQ(gi->bootdrv, c.bootdrv);
    }
    // The configuration is shared by all tests of this process, so the three changed fields are
    // put back.
    m.version_major = saved.version_major;
    m.version_minor = saved.version_minor;
    m.boot = saved.boot;
}

TEST(InfoSeg, DateTimeAndLocalSegment) {
    SEL g = 0, l = 0;
    // Taken before the call, so the segment's time cannot be smaller. The upper bound leaves two
    // seconds for a slow run.
    time_t before = time(nullptr);
    ASSERT_EQ(DosGetInfoSeg(&g, &l), NO_ERROR);
    const GINFOSEG* gi = static_cast<const GINFOSEG*>(MAKEP(g, 0));
    struct tm tm;
    localtime_r(&before, &tm);
    EXPECT_GE(gi->time, static_cast<ULONG>(before));
    EXPECT_LE(gi->time, static_cast<ULONG>(before) + 2);
    // tm_year counts from 1900 while the segment holds the full year: a tm_year of 100 must show
    // as 2000.
    EXPECT_EQ(gi->year, tm.tm_year + 1900);
    EXPECT_GE(gi->month, 1);
    EXPECT_LE(gi->month, 12);
    const LINFOSEG* li = static_cast<const LINFOSEG*>(MAKEP(l, 0));
    ASSERT_NE(li, nullptr);
    EXPECT_NE(li->pidCurrent, 0);
    SEL env = 0;
    USHORT cmd = 0;
    ASSERT_EQ(DosGetEnv(&env, &cmd), NO_ERROR);
    // The local segment must name the same environment block and command line offset that
    // DosGetEnv returns.
    EXPECT_EQ(li->selEnvironment, env);
    EXPECT_EQ(li->offCmdLine, cmd);
    EXPECT_EQ(DosGetInfoSeg(nullptr, &l), ERROR_INVALID_PARAMETER);
}

// The current page comes first and then the prepared ones in machine order, so 850 appears twice:
// three USHORTs make the 6 bytes reported in cb. Page 932 is not in the machine's list and is
// refused.
TEST(CodePages, CurrentThenPreparedAndOnlyPreparedOnesCanBeSet) {
    USHORT list[8] = {0};
    USHORT cb = 0;
    ASSERT_EQ(DosGetCp(sizeof list, list, &cb), NO_ERROR);
    EXPECT_EQ(cb, 6);
    EXPECT_EQ(list[0], 850);
    EXPECT_EQ(list[1], 850);
    EXPECT_EQ(list[2], 437);
    EXPECT_EQ(DosSetCp(932, 0), ERROR_INVALID_CODE_PAGE);
    EXPECT_EQ(DosSetCp(437, 0), NO_ERROR);
    USHORT one = 0;
    ASSERT_EQ(DosGetCp(sizeof one, &one, &cb), NO_ERROR); /* the current one alone */
    EXPECT_EQ(cb, 2);
    EXPECT_EQ(one, 437);
    // One byte cannot hold even the current page, which is the least the call returns.
    EXPECT_EQ(DosGetCp(1, list, &cb), ERROR_CPLIST_TOO_SMALL);
    // Back to 850, because the country tests below expect it as the current code page.
    EXPECT_EQ(DosSetCp(850, 0), NO_ERROR);
}

TEST(DevConfig, AdapterIsZeroOnlyForMonochromeDisplays) {
    os2::MachineConfig& m = os2::machine();
    const std::string saved = m.display;
    struct {
        const char* display;
        int adapter;
    } cases[] = {{"MONO", 0}, {"CGA", 1}, {"EGA", 1}, {"VGA", 1}, {"8514", 1}};
    for (const auto& c : cases) {
        m.display = c.display;
        // A start value that is neither 0 nor 1, so a call that stores nothing fails the
        // comparison in each case.
        UCHAR v = 0xEE;
        ASSERT_EQ(DosDevConfig(&v, DEVINFO_ADAPTER, 0), NO_ERROR);
        EXPECT_EQ(v, c.adapter) << c.display;
    }
    m.display = saved;
    USHORT floppies = 0;
    ASSERT_EQ(DosDevConfig(&floppies, DEVINFO_FLOPPY, 0), NO_ERROR);
    // Drive A counts although its disk list is empty and nothing is inserted: the number is of
    // drives, not of disks.
    EXPECT_EQ(floppies, 1);
    UCHAR v;
    EXPECT_EQ(DosDevConfig(&v, 7, 0), ERROR_INVALID_PARAMETER);
}

TEST(Country, FormatsOfKnownCountries) {
    // Separators and currency are compared as whole strings, so entries such as "Esc." must fit
    // with their terminator. Bytes above 0x7F are written as escapes because the expected text is
    // in the code page, not in the source file's encoding.
    struct {
        USHORT country;
        USHORT date_fmt;
        const char* currency;
        const char* thousands;
        const char* decimal;
        const char* date_sep;
        UCHAR time_fmt;
    } cases[] = {
        {1, 0, "$", ",", ".", "-", 0},     {44, 1, "\x9C", ",", ".", "/", 1},
        {49, 1, "DM", ".", ",", ".", 1},   {45, 1, "kr", ".", ",", "-", 1},
        {47, 1, "Kr", ".", ",", ".", 1},   {351, 1, "Esc.", ".", ",", "-", 1},
        {33, 1, "F", " ", ",", "/", 1},    {39, 1, "L.", ".", ",", "/", 1},
        {34, 1, "Pts", ".", ",", "/", 1},  {31, 1, "\x9F", ".", ",", "-", 1},
        {46, 2, "Kr", " ", ",", "-", 1},   {358, 1, "mk", " ", ",", ".", 1},
        {41, 1, "Fr.", "'", ".", ".", 1},  {61, 1, "$", ",", ".", "/", 1},
        {81, 2, "\xBE", ",", ".", "-", 1},
    };
    for (const auto& c : cases) {
        // Code page 0 asks for the current one, which is why each case expects 850 back.
        COUNTRYCODE code{c.country, 0};
        COUNTRYINFO info;
        USHORT got = 0;
        ASSERT_EQ(DosGetCtryInfo(sizeof info, &code, &info, &got), NO_ERROR) << c.country;
        EXPECT_EQ(got, 38);
        EXPECT_EQ(info.country, c.country);
        EXPECT_EQ(info.codepage, 850) << c.country;
        EXPECT_EQ(info.fsDateFmt, c.date_fmt) << c.country;
        EXPECT_STREQ(info.szCurrency, c.currency) << c.country;
        EXPECT_STREQ(info.szThousandsSeparator, c.thousands) << c.country;
        EXPECT_STREQ(info.szDecimal, c.decimal) << c.country;
        EXPECT_STREQ(info.szDateSeparator, c.date_sep) << c.country;
        EXPECT_EQ(info.fsTimeFmt, c.time_fmt) << c.country;
    }
}

TEST(Country, CurrentCountryUnknownCountriesAndShortBuffers) {
    os2::MachineConfig& m = os2::machine();
    const int saved = m.country;
    // Country 0 stands for the machine's own country, 49 in the test machine.
    COUNTRYCODE current{0, 0};
    COUNTRYINFO info;
    USHORT got = 0;
    ASSERT_EQ(DosGetCtryInfo(sizeof info, &current, &info, &got), NO_ERROR);
    EXPECT_EQ(info.country, 49); /* the machine's */
    EXPECT_STREQ(info.szCurrency, "DM");
    m.country = 999; /* a country without a table entry is still the machine's */
    ASSERT_EQ(DosGetCtryInfo(sizeof info, &current, &info, &got), NO_ERROR);
    EXPECT_EQ(info.country, 999);
    m.country = saved;
    // Asking for an unknown country by number fails, unlike 999 above, which was accepted because
    // it was the machine's setting.
    COUNTRYCODE unknown{998, 0};
    EXPECT_EQ(DosGetCtryInfo(sizeof info, &unknown, &info, &got), ERROR_NLS_NO_COUNTRY_FILE);
    // A code page named in the request is reported back in place of the current 850.
    COUNTRYCODE with_cp{1, 437};
    ASSERT_EQ(DosGetCtryInfo(sizeof info, &with_cp, &info, &got), NO_ERROR);
    EXPECT_EQ(info.codepage, 437);
    // Larger than the structure and filled with a marker, so a write beyond the given length
    // shows. With a length of 10, bytes 0 to 9 may be filled, got must say 10, and buf[10] must
    // still hold 0xEE.
    unsigned char buf[sizeof(COUNTRYINFO) + 4];
    std::memset(buf, 0xEE, sizeof buf);
    EXPECT_EQ(DosGetCtryInfo(10, &with_cp, reinterpret_cast<COUNTRYINFO*>(buf), &got),
              ERROR_NLS_TABLE_TRUNCATED);
    EXPECT_EQ(got, 10);
    EXPECT_EQ(buf[10], 0xEE);
}
