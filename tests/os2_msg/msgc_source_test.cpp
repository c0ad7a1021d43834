/* Catalogue sources: what they store, and the build errors for bad ones. */
#include "msgc_source.h"

#include <gtest/gtest.h>

namespace {

TEST(MsgcSource, StoredForm) {
    std::vector<std::string> texts;
    std::string err;
    const char* src = "# comment\n"
                      "@0\n"
                      "\"Please wait.... \"\n"
                      "\n"
                      "@1\r\n"
                      "  \"first line\"  \r\n"
                      "\"Größe \\\"x\\\" \\\\ \\x01\\xFF\"\n"
                      "@2\n"
                      "\"\"\n"
                      "@3\n"
                      "\"40000\"\n"
                      "\"\"";
    // The source mixes LF and CR LF line ends and its last line has no end at all; neither may
    // change the result.
    ASSERT_TRUE(msgc_parse("T.txt", src, texts, err)) << err;
    ASSERT_EQ(texts.size(), 4u);
    // Blanks inside the quotes are part of the text, while those around the quotes, as in text 1,
    // are dropped.
    EXPECT_EQ(texts[0], "Please wait.... \r\n");
    // Letters are converted (ö to 0x94, ß to 0xE1), but \x01 and \xFF go in as the bytes they
    // name. The literal is split before the "e" because a hex escape would otherwise take it as
    // another digit.
    EXPECT_EQ(texts[1], "first line\r\nGr\x94\xE1"
                        "e \"x\" \\ \x01\xFF\r\n");
    // Each string line adds its own CR LF, so an empty one gives a bare line break and "40000"
    // followed by "" ends in two.
    EXPECT_EQ(texts[2], "\r\n");
    EXPECT_EQ(texts[3], "40000\r\n\r\n");
}

TEST(MsgcSource, BuildErrorsNameFileAndLine) {
    struct Case {
        const char* src;
        // The start of the expected message; the real one may go on.
        const char* err;
    } cases[] = {
        {"@0\n\"a\"\n@2\n\"b\"\n", "T.txt:3: texts 1 to 1 are missing"},
        {"@0\n\"a\"\n@0\n\"b\"\n", "T.txt:3: text 0 is repeated"},
        {"@1\n\"a\"\n", "T.txt:1: texts 0 to 0 are missing"},
        {"@0\n\"a\"\n@1\n# nothing\n@2\n\"c\"\n", "T.txt:3: text 1 has no string line"},
        {"@0\n", "T.txt:1: text 0 has no string line"},
        {"@0\n\"price 5 €\"\n", "T.txt:2: character at byte 10 has no code page 850 form"},
        {"\"a\"\n@0\n\"b\"\n", "T.txt:1: a string line before the first @N"},
        {"@0\nplain words\n", "T.txt:2: expected @N, a quoted string"},
        {"@0\n\"open\n", "T.txt:2: expected a string ending with '\"'"},
        {"@0\n\"a\" \"b\"\n", "T.txt:2: a '\"' inside the text"},
        {"@0\n\"bad \\q\"\n", "T.txt:2: unknown escape"},
        {"@0\n\"nul \\x00\"\n", "T.txt:2: unknown escape"},
        {"@x\n", "T.txt:1: expected a number after '@'"},
        {"# only comments\n", "T.txt:2: no texts"},
        {"@0 lower\n\"a\"\n", "T.txt:1: a text's name is an upper-case identifier"},
        {"@0 TX_A B\n\"a\"\n", "T.txt:1: a text's name is an upper-case identifier"},
        {"@0 TX_A\n\"a\"\n@1 TX_A\n\"b\"\n", "T.txt:3: name TX_A is given to text 0 already"},
    };
    // Gaps and repeats are reported at the later @ line, a text without strings at its own. Byte
    // positions count from 1 and include the quote: in "price 5 €" the euro sign is byte 10. A
    // source without texts is reported one past its last line, so a single comment line gives 2.
    // The escape \x00 is refused although \x01 is accepted.
    for (const Case& c : cases) {
        std::vector<std::string> texts;
        std::string err;
        ASSERT_FALSE(msgc_parse("T.txt", c.src, texts, err)) << c.src;
        EXPECT_EQ(err.rfind(c.err, 0), 0u) << c.src << " gave: " << err;
    }
}

TEST(MsgcSource, NamesGoWithTheirNumbers) {
    std::vector<std::string> texts;
    std::vector<MsgcName> names;
    std::string err;
    ASSERT_TRUE(msgc_parse("T.txt", "@0\n\"a\"\n@1  TX_SECOND\n\"b\"\n@2 TX_3RD_ONE\n\"c\"\n",
                           texts, names, err))
        << err;
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], "b\r\n");
    // Names are optional: text 0 has none, so the list is shorter than the texts and its index is
    // not the text number.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].Name, "TX_SECOND");
    EXPECT_EQ(names[0].Number, 1);
    EXPECT_EQ(names[1].Name, "TX_3RD_ONE");
    EXPECT_EQ(names[1].Number, 2);
}

} // namespace
