/*
 * Catalogue loading and the text helpers: joining of stored lines,
 * product-name expansion (with its 1000-byte bound), upper-casing through
 * INSINT 2 and 3, and loading through the message service.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>

#include "catalogue_source.h"
#include "memory.h"
#include "msg/msgfile.h"
#include "screen/catalogue.h"
#include "screen_fixture.h"
#include "state.h"

// Follows a text from its message file into memory. The stored lines are joined, product names are
// filled in, and load_catalogue fills a table of pointers indexed by message number, returning 0
// or the code that stopped it. The string helpers are tested alone, without a screen; the fixture
// tests call start() before they load, because loading goes through the message service of the
// simulated machine.
TEST(CataloguePostprocess, JoinsStoredLines) {
    // Each CR LF pair becomes one space, then the last character is dropped whatever it is. So
    // "40000" with two breaks becomes "40000" with two spaces and keeps one, while "no break"
    // loses its k.
    struct Case {
        const char* stored;
        const char* memory;
    } cases[] = {
        {"a\r\nb\r\n", "a b"},
        {"x\r\n", "x"},
        {"40000\r\n\r\n", "40000 "},
        {"\r\n", ""},
        {"", ""},
        {"one\r\n\r\ntwo\r\n", "one  two"},
        {"no break", "no brea"},
    };
    for (const Case& c : cases) {
        // The helper works in place, so each literal is copied into a writable buffer first.
        char buf[64];
        snprintf(buf, sizeof buf, "%s", c.stored);
        catalogue_postprocess(buf);
        EXPECT_STREQ(buf, c.memory) << "stored \"" << c.stored << "\"";
    }
}

TEST(CatalogueExpand, ReplacesProductPlaceholders) {
    // ~t takes the short name and ~f the full one, in either case of letter. Two tildes are copied
    // as a pair, which is why the t in "~~t" is not taken for a placeholder. Other codes pass
    // through unchanged for the renderer.
    struct Case {
        const char* src;
        const char* out;
    } cases[] = {
        {"~wAdding ~t to a Workplace Shell Folder~n",
         "~wAdding Kryx to a Workplace Shell Folder~n"},
        {"~T and ~t", "Kryx and Kryx"},
        {"~f/~F", "Kryx for OS/2/Kryx for OS/2"},
        {"~~", "~~"},
        {"~~t", "~~t"},
        {"end~", "end~"},
        {"~q~l", "~q~l"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char dest[BUF_SIZE];
        expand_names(dest, c.src, "Kryx for OS/2", "Kryx");
        EXPECT_STREQ(dest, c.out) << "src \"" << c.src << "\"";
    }
}

TEST(CatalogueExpand, CutsAtTheBufferSize) {
    // Each "~f " grows to 35 characters with the 34-character name below, so the result would need
    // 3500 bytes against a limit of 1000.
    std::string src;
    for (int i = 0; i < 100; i++)
        src += "~f ";
    /* A guard after the 1000-byte buffer catches any write past it. */
    struct {
        char dest[BUF_SIZE];
        char guard[16];
    } b;
    memset(b.guard, 'G', sizeof b.guard);
    expand_names(b.dest, src.c_str(), "Kryx for OS/2 and Vistrel Graphics", "x");
    EXPECT_EQ(strlen(b.dest), (size_t)BUF_SIZE - 1);
    EXPECT_EQ(std::string(b.guard, sizeof b.guard), std::string(sizeof b.guard, 'G'));

    char small[8];
    // The first name takes seven bytes and the terminator the eighth, so the other two
    // placeholders add nothing.
    expand_names(small, "~t~t~t", "", "Vistrel", sizeof small);
    EXPECT_STREQ(small, "Vistrel");
}

class CatalogueTest : public ScreenTest {};

// A byte with no lower-case entry comes back unchanged, as 0x98 and 0xE1 do. Zero must stay zero
// and not match the end of a letter row.
TEST_F(CatalogueTest, UpcaseFollowsTheLetterRows) {
    start();
    struct Case {
        UCHAR in, out;
    } cases[] = {
        {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'1', '1'},   {'\\', '\\'}, {':', ':'},
        {0x87, 0x80}, {0x84, 0x8E}, {0x81, 0x9A}, {0xE7, 0xE8}, {0xEC, 0xED}, {0x98, 0x98},
        {0xE1, 0xE1}, {0x9F, 0x9F}, {0x8E, 0x8E}, {0x00, 0x00}, {0xFF, 0xFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(upcase_char(c.in), c.out) << "0x" << std::hex << (int)c.in;
}

/* The catalogues as the program loads them: through DosGetMessage. */
TEST_F(CatalogueTest, LoadsEveryNumberThroughTheMessageService) {
    start();
    static char* text[INSTEXT_COUNT + 1];
    static char* ints[INSINT_COUNT];
    static char* help[INSHELP_COUNT];
    static char* error[INSERROR_COUNT];
    // The loads are asserted because the checks below read through the pointers they fill in.
    ASSERT_EQ(load_catalogue(ints, INSINT_COUNT, "INSINT.MSG"), 0);
    ASSERT_EQ(load_catalogue(error, INSERROR_COUNT, "INSERROR.MSG"), 0);
    ASSERT_EQ(load_catalogue(text, INSTEXT_COUNT, "INSTEXT.MSG"), 0);
    ASSERT_EQ(load_catalogue(help, INSHELP_COUNT, "INSHELP.MSG"), 0);
    EXPECT_STREQ(ints[184], "40000 ");
    // Both letter rows have the same length, so each lower-case letter has a partner in the other
    // row.
    EXPECT_EQ(strlen(ints[2]), 62u);
    EXPECT_EQ(strlen(ints[3]), 62u);
    EXPECT_STREQ(ints[63], "OS2\\SYSTEM");
    EXPECT_STREQ(ints[160], "MAS\\000SYM");
    EXPECT_STREQ(ints[29], "\xC4");
    EXPECT_STREQ(text[54], "\x18 More \x18 ");
    EXPECT_STREQ(text[78], "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4");
    EXPECT_STREQ(text[241], "Standard");
    EXPECT_STREQ(text[139], "Install Disk ");
    EXPECT_STREQ(error[16], "%s is write protected");
    EXPECT_EQ(strncmp(text[5], "You must complete the Install program", 37), 0);
    EXPECT_EQ(text[5][strlen(text[5]) - 1], ' ');
}

/* The texts share a few segments: one per text made start-up pay for hundreds of mappings. */
TEST_F(CatalogueTest, TextsShareAFewBlocks) {
    start();
    std::vector<char*> table(INSTEXT_COUNT, nullptr);
    // Only the growth in live blocks counts, since start() may already hold some of its own.
    size_t before = memory_live_blocks();
    ASSERT_EQ(load_catalogue(table.data(), INSTEXT_COUNT, "INSTEXT.MSG"), 0);
    size_t blocks = memory_live_blocks() - before;
    EXPECT_GE(blocks, 1u);
    // The bound asks for at least 16 texts per block on average.
    EXPECT_LE(blocks, INSTEXT_COUNT / 16u) << blocks << " blocks for " << INSTEXT_COUNT << " texts";
    // Neighbours are compared because empty or equal texts must not share a pointer either.
    for (USHORT n = 1; n < INSTEXT_COUNT; n++)
        EXPECT_NE(table[n], table[n - 1]) << "each text its own place";
}

// INSWAIT.MSG has a single text, so asking for four fails at number 1. What was loaded before
// stays in the table and the failing slot stays null. A file that does not exist also gives a code
// other than 0.
TEST_F(CatalogueTest, AMissingNumberStopsTheLoadWithItsCode) {
    start();
    static char* table[4];
    USHORT rc = load_catalogue(table, 4, "INSWAIT.MSG");
    EXPECT_NE(rc, 0);
    EXPECT_STREQ(table[0], "Please wait.... ");
    EXPECT_EQ(table[1], nullptr);
    EXPECT_NE(load_catalogue(table, 1, "NOSUCHCAT.MSG"), 0);
}

TEST_F(CatalogueTest, CodePage932RewritesTheLineTexts) {
    start();
    catalogue_adapt_codepage(850);
    // Code page 850 leaves the loaded line character alone; the call for 932 then overwrites the
    // texts in place of the loaded ones.
    EXPECT_STREQ(insint(31), "\xDA");
    catalogue_adapt_codepage(932);
    // INSINT 29 to 34 are the horizontal and vertical lines, then the top left, bottom left, top
    // right and bottom right corners.
    const char want[] = {6, 5, 1, 3, 2, 4};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(insint(29 + i)[0], want[i]) << "INSINT " << 29 + i;
    EXPECT_STREQ(instext(54), " More ");
    EXPECT_STREQ(instext(55), " More ");
    EXPECT_STREQ(instext(78), "\x06\x06\x06\x06\x06\x06\x06\x06\x06\x06");
}

/* Every text loaded through the message service equals its source, lines joined. */
TEST_F(CatalogueTest, LoadedTextsMatchTheirSources) {
    start();
    struct Case {
        const char* name;
        const char* file;
        USHORT count;
    } cases[] = {{"INSTEXT", "INSTEXT.MSG", INSTEXT_COUNT},
                 {"INSHELP", "INSHELP.MSG", INSHELP_COUNT},
                 {"INSERROR", "INSERROR.MSG", INSERROR_COUNT},
                 {"INSINT", "INSINT.MSG", INSINT_COUNT},
                 {"COUNTRY", "COUNTRY.MSG", 55},
                 {"INSWAIT", "INSWAIT.MSG", 1}};
    for (const Case& c : cases) {
        std::vector<char*> table(c.count, nullptr);
        // A failed load would leave null pointers, and building a std::string from one is
        // undefined, so the test stops here.
        ASSERT_EQ(load_catalogue(table.data(), c.count, c.file), 0) << c.file;
        auto source = read_catalogue_source(c.name);
        // A number absent from the source map reads as an empty string, so it shows up as a
        // mismatch unless the loaded text is empty too.
        for (USHORT n = 0; n < c.count; n++)
            EXPECT_EQ(std::string(table[n]), source[n]) << c.name << " " << n;
    }
}

/* A text that does not fit the 3000-byte retrieval buffer stops the load with the service's code.
 */
TEST_F(CatalogueTest, ATextLongerThanTheBufferStopsTheLoad) {
    start();
    std::vector<std::optional<std::string>> texts(3);
    texts[0] = "short\r\n";
    // With 3500 characters the middle text exceeds the buffer. The load must keep the first text,
    // stop here and never reach the third, so both later slots remain null.
    texts[1] = std::string(CATALOGUE_TEXT_MAX + 500, 'x') + "\r\n";
    texts[2] = "never read\r\n";
    std::ofstream(machine_dir() + "/drives/C/LONG.MSG", std::ios::binary) << msgfile_build(texts);
    static char* table[3];
    EXPECT_EQ(load_catalogue(table, 3, "C:\\LONG.MSG"), ERROR_MR_MSG_TOO_LONG);
    EXPECT_STREQ(table[0], "short");
    EXPECT_EQ(table[1], nullptr);
    EXPECT_EQ(table[2], nullptr);
}
