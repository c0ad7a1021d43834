/*
 * Every catalogue text holds exactly the placeholders its callers fill, in
 * their order, and formats cleanly with the callers' arguments. Numbers
 * run from 0 without gaps, and the catalogues have their exact sizes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "catalogue_source.h"

namespace {

/* The printf conversions of a text in order, e.g. "s c"; "%%" is not one. */
std::string placeholders(const std::string& text) {
    // The pattern takes "%%" as one match, so the second percent sign cannot start a conversion of
    // its own: in "%%s" the pair is consumed and the plain letter s remains. Flags, width,
    // precision and length are part of the match.
    static const std::regex conv("%(%|[-+ #0]*[0-9]*(\\.[0-9]+)?(hh|h|ll|l)?[diouxXcsf])");
    std::string out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), conv);
         it != std::sregex_iterator(); ++it) {
        std::string m = (*it)[0];
        if (m == "%%")
            continue;
        // Just the percent sign is dropped, so "%.1lf" is listed as ".1lf" and a changed precision
        // shows up as a difference.
        std::string kind = m.substr(1);
        out += (out.empty() ? "" : " ") + kind;
    }
    return out;
}

// conversions has the form that placeholders() returns, kinds separated by one space, because the
// two are compared as strings. The order of entries in a table does not matter, as the lookup goes
// through the whole table; if a number were listed twice, the later entry would win.
struct Expected {
    int n;
    const char* conversions;
};

/* Texts that callers format; every other text must hold no conversion. */
const Expected instext_expected[] = {
    {2, "s"},  {4, "s c"},  {6, "s"},   {12, "s"},  {15, "s"},    {31, "s"},  {32, "s"}, {58, "s"},
    {61, "s"}, {62, "s s"}, {71, "s"},  {72, "c"},  {73, "s"},    {74, "c"},  {80, "s"}, {81, "s"},
    {82, "s"}, {83, "s"},   {135, "s"}, {136, "s"}, {137, "s s"}, {165, "s"},
};
const Expected inshelp_expected[] = {
    {0, "s"},  {6, "s"},  {7, ".1lf .1lf .1lf"}, {8, "s"}, {12, "s s"}, {25, "s"}, {26, "s"},
    {35, "s"}, {38, "s"},
};
const Expected inserror_expected[] = {
    {0, "s"},  {2, "s"},  {6, "s"},  {8, "s s"}, {12, "s"}, {14, "s"}, {15, "s"},
    {16, "s"}, {19, "s"}, {20, "s"}, {23, "s"},  {24, "s"}, {26, "s"}, {27, "s"},
    {28, "s"}, {29, "s"}, {30, "s"}, {31, "s"},  {32, "s"}, {33, "u"}, {34, "s"},
    {35, "s"}, {36, "s"}, {37, "s"}, {38, "s"},  {39, "s"}, {40, "s"}, {41, "s s"},
    {42, "s"}, {43, "s"}, {44, "s"}, {45, "s"},  {46, "s"}, {47, "s"}, {48, "s"},
    {49, "s"}, {50, "s"}, {64, "s"}, {65, "s"},  {66, "s"}, {67, "s"}, {72, "s"},
};
const Expected insint_expected[] = {
    {8, "s"}, {105, "u"}, {106, "s s"}, {107, "c"}, {108, "s s"},
};

// count is the number of texts in the catalogue, while expected_count is the length of the table
// of those with conversions. A catalogue without such texts has a null table and length 0, and the
// lookup loop then does not touch the pointer.
struct CatalogueCase {
    const char* name;
    int count;
    const Expected* expected;
    size_t expected_count;
};

// The text counts are written out, so adding or removing a catalogue text means changing its count
// here. The table lengths follow by themselves through std::size.
const CatalogueCase catalogue_cases[] = {
    {"INSTEXT", 243, instext_expected, std::size(instext_expected)},
    {"INSHELP", 46, inshelp_expected, std::size(inshelp_expected)},
    {"INSERROR", 73, inserror_expected, std::size(inserror_expected)},
    {"INSINT", 185, insint_expected, std::size(insint_expected)},
    {"COUNTRY", 55, nullptr, 0},
};

/* Formats text with arguments of the kinds listed, as its callers do. */
std::string format_like_callers(const std::string& text, const std::string& kinds) {
    char out[4000];
    const char* f = text.c_str();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    // A text without conversions goes through "%s", so it is shown as it stands and not read as a
    // format. In the other branches the argument types must fit the conversions: a string for s, a
    // character for c, an unsigned number for u and doubles for .1lf. A new combination needs a
    // branch here; until then the final else returns the text that the test searches for.
    if (kinds.empty())
        snprintf(out, sizeof out, "%s", f);
    else if (kinds == "s")
        snprintf(out, sizeof out, f, "C:\\VORLA\\KRYX");
    else if (kinds == "c")
        snprintf(out, sizeof out, f, 'A');
    else if (kinds == "u")
        snprintf(out, sizeof out, f, 437u);
    else if (kinds == "s s")
        snprintf(out, sizeof out, f, "CONFIG.SYS", "CONFIG.000");
    else if (kinds == "s c")
        snprintf(out, sizeof out, f, "Install Disk ", 'A');
    else if (kinds == ".1lf .1lf .1lf")
        snprintf(out, sizeof out, f, 9.0, 9.0, 9.0);
    else
        return "(no caller formats " + kinds + ")";
#pragma GCC diagnostic pop
    return out;
}

} // namespace

TEST(CataloguePlaceholders, EveryTextHoldsWhatItsCallersFill) {
    for (const CatalogueCase& c : catalogue_cases) {
        auto texts = read_catalogue_source(c.name);
        ASSERT_FALSE(texts.empty()) << c.name << ".txt could not be read";
        ASSERT_EQ((int)texts.size(), c.count) << c.name;
        // The numbers are distinct keys in ascending order. With the right size, a first key of 0
        // and a last key of count - 1, no number can be missing: 46 texts from 0 to 45 leave no
        // room for a gap.
        EXPECT_EQ(texts.begin()->first, 0) << c.name;
        EXPECT_EQ(texts.rbegin()->first, c.count - 1) << c.name << " has a gap or extra number";
        for (auto& [n, text] : texts) {
            // want stays empty for a number that the table does not list, which demands a text
            // without conversions.
            std::string want;
            for (size_t i = 0; i < c.expected_count; i++)
                if (c.expected[i].n == n)
                    want = c.expected[i].conversions;
            EXPECT_EQ(placeholders(text), want) << c.name << " " << n << ": \"" << text << "\"";
            // A text is formatted only if its conversions are the expected ones, because snprintf
            // with arguments that do not fit its format has undefined behaviour.
            if (placeholders(text) == want) {
                std::string shown = format_like_callers(text, want);
                EXPECT_EQ(shown.find("(no caller"), std::string::npos) << c.name << " " << n;
            }
        }
    }
}

TEST(CataloguePlaceholders, FormattedTextsShowTheArguments) {
    auto help = read_catalogue_source("INSHELP");
    // The three arguments are 9.0, and one decimal place makes each appear as "9.0".
    std::string drive_help = format_like_callers(help[7], ".1lf .1lf .1lf");
    EXPECT_NE(drive_help.find("9.0"), std::string::npos);
    std::string dir_help = format_like_callers(help[8], "s");
    EXPECT_NE(dir_help.find("\\C:\\VORLA\\KRYX"), std::string::npos) << "INSHELP 8 writes \\%s";

    auto error = read_catalogue_source("INSERROR");
    // These two compare the whole text, so they also pin the wording around the argument, at the
    // start of text 16 and inside text 33.
    EXPECT_EQ(format_like_callers(error[16], "s"), "C:\\VORLA\\KRYX is write protected");
    EXPECT_EQ(format_like_callers(error[33], "u"),
              "OS/2 Error 437 occurred -- no error text is available");
}
