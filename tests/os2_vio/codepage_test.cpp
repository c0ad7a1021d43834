/* Code page tables: the screen glyphs of 850, 437 and 932 and the way back. */
#include "nls/codepage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Glyph {
    int cp;
    uint8_t byte;
    char32_t u;
};

TEST(Codepage, BytesShowAsTheirGlyphs) {
    const Glyph cases[] = {
        {850, 0x84, U'ä'}, {850, 0x81, U'ü'},  {850, 0xE1, U'ß'},   {850, 0x9B, U'ø'},
        {850, 0xC4, U'─'}, {850, 0xB3, U'│'},  {850, 0xDA, U'┌'},   {850, 0xD9, U'┘'},
        {850, 0xDB, U'█'}, {850, 0xDC, U'▄'},  {850, 0x18, U'↑'},   {850, 0x19, U'↓'},
        {850, 0x41, U'A'}, {850, 0x5C, U'\\'}, {850, 0xD5, U'ı'},   {850, 0xE7, U'þ'},
        {437, 0x9B, U'¢'}, {437, 0x84, U'ä'},  {437, 0xC4, U'─'},   {437, 0xE1, U'ß'},
        {932, 0x01, U'┌'}, {932, 0x02, U'┐'},  {932, 0x03, U'└'},   {932, 0x04, U'┘'},
        {932, 0x05, U'│'}, {932, 0x06, U'─'},  {932, 0x41, U'A'},   {932, 0x5C, U'\\'},
        {932, 0xB1, U'ｱ'}, {932, 0xDF, U'ﾟ'},  {932, 0x81, 0xFFFD}, {932, 0xE0, 0xFFFD},
    };
    for (const Glyph& g : cases) {
        EXPECT_EQ(cp_to_unicode(g.cp, g.byte), g.u) << "cp " << g.cp << " byte " << int(g.byte);
    }
}

TEST(Codepage, SingleByteTablesRoundTrip) {
    for (int cp : {850, 437}) {
        for (int b = 0x20; b < 256; b++) {
            EXPECT_EQ(cp_from_unicode(cp, cp_to_unicode(cp, static_cast<uint8_t>(b))), b)
                << "cp " << cp << " byte " << b;
        }
        /* The screen glyphs of the control bytes come back as a byte with that glyph. */
        for (int b = 1; b < 0x20; b++) {
            char32_t u = cp_to_unicode(cp, static_cast<uint8_t>(b));
            EXPECT_EQ(cp_to_unicode(cp, static_cast<uint8_t>(cp_from_unicode(cp, u))), u);
        }
        EXPECT_EQ(cp_from_unicode(850, U'¶'), 0xF4);
    }
    for (int b = 0x20; b < 0x80; b++)
        EXPECT_EQ(cp_from_unicode(932, cp_to_unicode(932, static_cast<uint8_t>(b))), b);
    for (int b = 0xA1; b <= 0xDF; b++)
        EXPECT_EQ(cp_from_unicode(932, cp_to_unicode(932, static_cast<uint8_t>(b))), b);
}

TEST(Codepage, MissingCharactersHaveNoByte) {
    EXPECT_EQ(cp_from_unicode(850, U'€'), -1);
    EXPECT_EQ(cp_from_unicode(850, U'ｱ'), -1);
    EXPECT_EQ(cp_from_unicode(932, U'ä'), -1);
    EXPECT_EQ(cp_from_unicode(932, 0xFFFD), -1);
    /* Controls map to themselves so that names and keys keep them. */
    EXPECT_EQ(cp_from_unicode(850, U'\t'), 9);
}

TEST(Codepage, Utf8Strings) {
    std::string out;
    size_t bad = 99;
    ASSERT_TRUE(utf8_to_cp(850, "Grüße ─┐", out, &bad));
    EXPECT_EQ(out, "Gr\x81\xE1"
                   "e \xC4\xBF");
    EXPECT_EQ(cp_to_utf8(850, out.data(), out.size()), "Grüße ─┐");
    EXPECT_FALSE(utf8_to_cp(850, "ab€c", out, &bad));
    EXPECT_EQ(bad, 2u);
    /* A malformed sequence is one replacement character, which no page has. */
    EXPECT_FALSE(utf8_to_cp(850, std::string("a\xC3"), out, &bad));
    EXPECT_EQ(bad, 1u);
    /* Overlong forms, surrogates and values past U+10FFFF are malformed:
     * an overlong '"' or line feed must not pass for the real one. */
    for (const char* s : {"\xC0\xA2", "\xC0\x8A", "\xE0\x80\xA2", "\xF0\x80\x80\xA2",
                          "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
        size_t pos = 0;
        EXPECT_EQ(utf8_next(s, &pos), U'\uFFFD') << s;
        EXPECT_EQ(pos, 1u) << s;
    }
    for (const char* s : {"\xC2\x80", "\xE0\xA0\x80", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF"}) {
        size_t pos = 0;
        EXPECT_NE(utf8_next(s, &pos), U'\uFFFD') << s;
        EXPECT_EQ(pos, std::strlen(s)) << s;
    }
}

TEST(Codepage, CurrentCodePageCanBeSet) {
    os2_set_current_codepage(932);
    EXPECT_EQ(os2_current_codepage(), 932);
    os2_set_current_codepage(437);
    EXPECT_EQ(os2_current_codepage(), 437);
    os2_set_current_codepage(0);
}

} // namespace
