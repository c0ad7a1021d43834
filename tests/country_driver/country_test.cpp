/*
 * The country drivers: descriptions read from good and damaged .BDL
 * files, the list of a program directory, the driver proposed for the
 * system's country, the order of the pick list, and the screen that
 * copies the chosen driver over CTRYDRVR.BDL and writes the settings
 * file once more.
 */
#include "stage_fixture.h"

#include <filesystem>
#include <random>

#include "config/country.h"
#include "insttype.h"
#include "insutil.h"

namespace {

/* Low byte first. */
std::string u16(unsigned v) {
    // 0x0210 becomes the bytes 10 02. Bits above the low sixteen are lost, so values have to stay
    // below 65536.
    return std::string{(char)(v & 0xFF), (char)(v >> 8)};
}

/* One record of a driver file. */
std::string record(unsigned tag, const std::string& data) {
    return u16(tag) + u16((unsigned)data.size()) + data;
}

/* The record with country and description. */
std::string described(unsigned country, const std::string& text) {
    return record(0x0210, u16(country) + text + '\0');
}

/* A driver file: header, a record to skip, the description record. */
std::string driver(unsigned country, const std::string& text) {
    // The ten digits put a record before the description, so a reader has to step over it by its
    // length to reach tag 0x0210.
    return u16(0x4442) + record(0x0100, "0123456789") + described(country, text);
}

/* The settings file's item types in file order. */
std::vector<unsigned> item_types(const std::string& bytes) {
    std::vector<unsigned> types;
    for (size_t at = 0; at + 4 <= bytes.size();) {
        unsigned type = (unsigned char)bytes[at] | ((unsigned char)bytes[at + 1] << 8);
        unsigned len = (unsigned char)bytes[at + 2] | ((unsigned char)bytes[at + 3] << 8);
        types.push_back(type);
        at += 4 + len;
    }
    return types;
}

class Drivers : public ConfigTest {
  protected:
    void SetUp() override {
        ConfigTest::SetUp();
        // A skip inside the base SetUp returns from that function alone, so this one has to leave
        // by itself before it touches the machine.
        if (IsSkipped())
            return;
        strcpy(cb.TargetDrive, "C:");
        // Drive numbers count from A: as 1, so this has to agree with the "C:" above.
        cb.TargetDriveNum = 3;
        strcpy(cb.ProgramDir, "KRYX");
        cb.InstallType = INST_SHEET;
        std::filesystem::create_directories(machine_->host("C:\\KRYX"));
    }
    void put(const std::string& name, const std::string& bytes) {
        machine_->put("C:\\KRYX\\" + name, bytes);
    }
    std::string get(const std::string& name) {
        return read_file(machine_->host("C:\\KRYX\\" + name));
    }
    bool exists(const std::string& name) {
        return std::filesystem::exists(machine_->host("C:\\KRYX\\" + name));
    }
    /* A settings file with the country items 31 and 32, read into cb.Table. */
    void settings() {
        put("KRYX.SET", record(9, "KRYX") + record(31, "ab") + record(32, "cd") + record(7, "xy"));
        ASSERT_EQ(DosChDir("C:\\KRYX", 0), 0);
        ASSERT_EQ(read_settings(), 0);
    }
    /* Enter on the list copies nothing: the driver in force and the settings stay. */
    void enter_keeps_the_driver() {
        std::string present = get("CTRYDRVR.BDL");
        settings();
        // Read after settings() has written the file, since before that there is nothing to
        // compare with.
        std::string before = get("KRYX.SET");
        start_screen("<Enter>");
        EXPECT_EQ(country_driver_screen(), ENTER);
        EXPECT_EQ(get("CTRYDRVR.BDL"), present);
        EXPECT_EQ(get("KRYX.SET"), before);
        EXPECT_EQ(cb.Table.WriteAll, 1);
    }
    /* US, UK and German drivers, the US one in force. */
    void three_drivers() {
        put("US.BDL", driver(1, "United States"));
        put("UK.BDL", driver(44, "United Kingdom"));
        put("DE.BDL", driver(49, "Deutschland"));
        put("CTRYDRVR.BDL", driver(1, "United States"));
    }
};

class GermanSystem : public Drivers {
    std::string machine_args() override { return "--country 49"; }
};

} // namespace

TEST_F(Drivers, DescriptionsOfGoodAndDamagedFiles) {
    // A fixed seed gives the same 300 bytes in each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(300, '\0');
    for (char& c : noise)
        c = (char)(random() & 0xFF);
    std::string long_text(150, 'L');
    // An empty description stands for 98 times the letter L, the expected result for the 150
    // character text: of the 100 bytes taken from the record, two are the country. The cut record
    // keeps 9 of its 18 bytes: the head, the country and "Deu", while its length still says 14.
    struct Case {
        const char* what;
        std::string bytes;
        const char* description; /* null: the file name */
        unsigned country;
    } cases[] = {
        {"a plain driver", driver(49, "Deutschland"), "Deutschland", 49},
        {"no description record", u16(1) + record(0x0100, "abc") + record(0x0211, "x"), nullptr, 0},
        {"empty", "", nullptr, 0},
        {"only half a header", "\x01", nullptr, 0},
        {"a record head cut short", u16(1) + "\x10\x02\x05", nullptr, 0},
        {"the description record runs past the end",
         u16(1) + described(49, "Deutschland").substr(0, 9), nullptr, 0},
        {"a skipped record runs past the end",
         u16(1) + u16(0x0100) + u16(500) + "abc" + described(49, "Deutschland"), nullptr, 0},
        {"a record over 100 bytes is skipped and the walk goes on",
         u16(1) + record(0x0100, std::string(300, 'x')) + described(45, "Danmark"), "Danmark", 45},
        {"a description record over 100 bytes gives its first 98 characters",
         u16(1) + described(44, long_text), "", 44},
        {"a description record without the country", u16(1) + record(0x0210, "\x31"), nullptr, 0},
        {"a description without its end", u16(1) + record(0x0210, u16(33) + "France"), "France",
         33},
        {"random bytes", noise, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put("T.BDL", c.bytes);
        char description[DRIVER_DESC_SIZE];
        // Filled with a byte other than zero, so that a missing end of string shows up. The
        // country starts at 0xFFFF for a like reason: the zero expected for files without a
        // description has to be written by the call.
        memset(description, 0x7F, sizeof description);
        USHORT country = 0xFFFF;
        EXPECT_EQ(read_driver_description("C:\\KRYX\\T.BDL", description, &country), 0);
        // Without a usable description the result is the path just as it was passed in, directory
        // included, and the return value is still 0.
        std::string expect = c.description == nullptr ? "C:\\KRYX\\T.BDL" : c.description;
        if (c.description != nullptr && *c.description == 0)
            expect = std::string(98, 'L');
        // What the noise decodes to is not fixed here. The call has to succeed and leave a string
        // that ends within the buffer.
        if (std::string(c.what) == "random bytes") {
            EXPECT_LT(strlen(description), sizeof description);
            continue;
        }
        EXPECT_EQ(std::string(description), expect);
        EXPECT_EQ(country, c.country);
    }
    char description[DRIVER_DESC_SIZE];
    USHORT country = 0;
    // A file that cannot be opened is reported as an error, yet the description still receives the
    // path.
    EXPECT_EQ(read_driver_description("C:\\KRYX\\NONE.BDL", description, &country),
              ERROR_OPEN_FAILED);
    EXPECT_STREQ(description, "C:\\KRYX\\NONE.BDL");
}

// Fifty drivers beside CTRYDRVR.BDL are more than the list holds. Which of them is left out is not
// checked, as that depends on the order in which the directory is read.
TEST_F(Drivers, TheListSkipsCtrydrvrKeepsFortyNineAndCutsDescriptions) {
    put("CTRYDRVR.BDL", driver(1, "In force"));
    for (int i = 0; i < 50; i++)
        put("D" + std::to_string(i) + ".BDL", driver(100 + i, std::string(70, 'a' + i % 26)));
    ASSERT_EQ(DosChDir("C:\\KRYX", 0), 0);
    DriverEntry list[DRIVER_MAX];
    USHORT count = 0;
    EXPECT_EQ(list_drivers(&count, list), 0);
    ASSERT_EQ(count, DRIVER_MAX);
    for (USHORT i = 0; i < count; i++) {
        EXPECT_STRNE(list[i].FileName, "CTRYDRVR.BDL");
        EXPECT_EQ(strlen(list[i].Description), (size_t)DRIVER_DESC_SHOWN) << list[i].FileName;
        // The generated drivers have the countries 100 to 149. A lower number would mean the
        // driver in force (1) or a description that was not read (0).
        EXPECT_GE(list[i].Country, 100);
        // Both strings of an entry are allocated by list_drivers and have to be released by its
        // caller.
        release(&list[i].FileName);
        release(&list[i].Description);
    }
}

TEST_F(Drivers, OnlyCtrydrvrGivesAnEmptyList) {
    put("CTRYDRVR.BDL", driver(1, "In force"));
    ASSERT_EQ(DosChDir("C:\\KRYX", 0), 0);
    DriverEntry list[DRIVER_MAX];
    // Starts at a value other than zero, so the empty list has to be reported by writing the
    // count.
    USHORT count = 7;
    EXPECT_EQ(list_drivers(&count, list), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(Drivers, OnlyCtrydrvrShowsNoScreen) {
    put("CTRYDRVR.BDL", driver(1, "In force"));
    start_screen("");
    // Counted after start_screen, so the comparison covers just the blocks that the screen itself
    // allocates and has to give back.
    size_t live = memory_live_blocks();
    EXPECT_EQ(country_driver_screen(), ENTER);
    EXPECT_TRUE(vio_test_transcript().empty());
    EXPECT_EQ(get("CTRYDRVR.BDL"), driver(1, "In force"));
    EXPECT_EQ(memory_live_blocks(), live);
}

// A comparison by bytes would put "Beta" and "Delta" before "alpha". The proposed entry, given by
// its index before sorting, moves to the top and the others are sorted below it; -1 sorts all
// four.
TEST_F(Drivers, TheProposedDriverFirstThenByDescriptionIgnoringCase) {
    const char* texts[] = {"charlie", "Beta", "alpha", "Delta"};
    struct Case {
        int proposed;
        std::vector<std::string> order;
    } cases[] = {
        {-1, {"alpha", "Beta", "charlie", "Delta"}},
        {3, {"Delta", "alpha", "Beta", "charlie"}},
        {0, {"charlie", "alpha", "Beta", "Delta"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proposed);
        // Built anew for each case because order_drivers rearranges the list in place. The items
        // array is left unset, so the call has to fill it.
        DriverEntry list[DRIVER_MAX];
        char* items[DRIVER_MAX];
        for (int i = 0; i < 4; i++)
            list[i] = {nullptr, (char*)texts[i], (USHORT)i};
        cb.DriverList = list;
        cb.DriverItems = items;
        cb.DriverCount = 4;
        order_drivers(c.proposed);
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(std::string(cb.DriverList[i].Description), c.order[i]);
            EXPECT_EQ(cb.DriverItems[i], cb.DriverList[i].Description) << "items follow the list";
        }
    }
    // The arrays were local to the loop, so cb must not keep pointing at them.
    cb.DriverList = nullptr;
    cb.DriverItems = nullptr;
}

namespace {

// The expected value is an index into drivers, or -1 if none fits. The name becomes part of the
// test's name, so it has to be unique and made of letters, digits or underscores.
struct ProposeCase {
    const char* name;
    int system_country;
    std::vector<USHORT> drivers; /* countries in listing order */
    int expect;
};

class Propose : public Drivers, public ::testing::WithParamInterface<ProposeCase> {
    std::string machine_args() override {
        return "--country " + std::to_string(GetParam().system_country);
    }
};

// A country may accept a second one, and then the earlier entry in the list wins: for 47 the list
// 1, 45, 47 gives index 1, while 47, 45 gives 0. The relation holds in one direction: 47 accepts
// 45, but 45 does not accept 47.
const ProposeCase PROPOSE_CASES[] = {
    {"Germany", 49, {1, 44, 49}, 2},
    {"NorwayTakesDenmarkFirst", 47, {1, 45, 47}, 1},
    {"NorwayTakesItsOwnFirst", 47, {47, 45}, 0},
    {"PortugalTakesBrazil", 351, {1, 55, 351}, 1},
    {"PortugalItsOwn", 351, {351}, 0},
    {"NoMatch", 33, {1, 44, 49}, -1},
    {"DenmarkDoesNotTakeNorway", 45, {47}, -1},
};

} // namespace

TEST_P(Propose, TheFirstFittingDriver) {
    const ProposeCase& c = GetParam();
    DriverEntry list[DRIVER_MAX];
    for (size_t i = 0; i < c.drivers.size(); i++)
        list[i] = {nullptr, nullptr, c.drivers[i]};
    cb.DriverList = list;
    cb.DriverCount = (USHORT)c.drivers.size();
    // Neither an index in these lists nor -1, so a call that leaves it untouched fails. Finding no
    // match still returns 0; the -1 alone tells it.
    int index = 99;
    EXPECT_EQ(propose_driver(&index), 0);
    EXPECT_EQ(index, c.expect);
    cb.DriverList = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Countries, Propose, ::testing::ValuesIn(PROPOSE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Descriptions decide, not countries or contents: A and B differ in country but need no copy,
// while "Same" and "same" do. If either file has no description or is missing, the answer is no.
TEST_F(Drivers, ACopyIsNeededOnlyForTwoDifferentDescriptions) {
    put("A.BDL", driver(1, "Same"));
    put("B.BDL", driver(44, "Same"));
    put("C.BDL", driver(44, "same"));
    put("N.BDL", u16(1) + record(0x0100, "x"));
    struct Case {
        const char* chosen;
        const char* current;
        bool copy;
    } cases[] = {
        {"A.BDL", "B.BDL", false}, {"A.BDL", "C.BDL", true},        {"N.BDL", "A.BDL", false},
        {"A.BDL", "N.BDL", false}, {"A.BDL", "MISSING.BDL", false},
    };
    for (const Case& c : cases) {
        std::string chosen = std::string("C:\\KRYX\\") + c.chosen;
        std::string current = std::string("C:\\KRYX\\") + c.current;
        EXPECT_EQ(driver_needs_copy(chosen.c_str(), current.c_str()) != 0, c.copy)
            << c.chosen << " over " << c.current;
    }
}

TEST_F(GermanSystem, TheGermanDriverIsProposedCopiedAndTheSettingsWrittenAgain) {
    // The drivers and the settings have to be in place before the screen runs, as it works on
    // both.
    three_drivers();
    settings();
    start_screen("<Enter>");
    size_t live = memory_live_blocks();
    EXPECT_EQ(country_driver_screen(), ENTER);
    EXPECT_EQ(get("CTRYDRVR.BDL"), driver(49, "Deutschland"));
    // The temporary name must be gone once the copy is complete, and DE.BDL must still be there:
    // the driver is copied, not renamed.
    EXPECT_FALSE(exists("CTRYDRVR.$$$"));
    EXPECT_EQ(get("DE.BDL"), driver(49, "Deutschland"));
    // Items 31 and 32 are dropped when the file is written again, the others keep their order.
    EXPECT_EQ(item_types(get("KRYX.SET")), (std::vector<unsigned>{9, 7}));

    /* The list: the proposal on top, then the others sorted. */
    std::string screen = vio_test_transcript();
    // The first position of each text in the transcript stands for its place in the list.
    size_t de = screen.find("Deutschland"), uk = screen.find("United Kingdom"),
           us = screen.find("United States");
    ASSERT_NE(de, std::string::npos);
    EXPECT_LT(de, uk);
    EXPECT_LT(uk, us);
    EXPECT_NE(screen.find("Selecting a Country Driver"), std::string::npos);
    EXPECT_EQ(memory_live_blocks(), live);
}

TEST_F(GermanSystem, ChoosingTheDriverInForceCopiesNothing) {
    three_drivers();
    // Same description as DE.BDL but another header and no record in front, so an unwanted copy
    // would change the bytes.
    put("CTRYDRVR.BDL", u16(9) + described(49, "Deutschland"));
    enter_keeps_the_driver();
}

TEST_F(GermanSystem, ADriverWithoutDescriptionIsListedByNameAndNeverCopied) {
    put("CTRYDRVR.BDL", driver(1, "United States"));
    // The sole entry of the list, so Enter chooses it although it has no description and fits no
    // country.
    put("ODD.BDL", u16(1) + record(0x0100, "x"));
    start_screen("<Enter>");
    EXPECT_EQ(country_driver_screen(), ENTER);
    EXPECT_NE(vio_test_transcript().find("ODD.BDL"), std::string::npos);
    EXPECT_EQ(get("CTRYDRVR.BDL"), driver(1, "United States"));
}

TEST_F(GermanSystem, AFailedCopyIsRetriedOnEnter) {
    three_drivers();
    // The fault hits one write, so the second attempt goes through and the German driver ends up
    // in force.
    faults("DosWrite@*VORLACPY.$$$:1=32");
    /* The list, the system's message, the retry question. */
    start_screen("<Enter> <Enter> <Enter>");
    EXPECT_EQ(country_driver_screen(), ENTER);
    EXPECT_EQ(get("CTRYDRVR.BDL"), driver(49, "Deutschland"));
    EXPECT_FALSE(exists("CTRYDRVR.$$$"));
    EXPECT_NE(vio_test_transcript().find("Cannot copy file"), std::string::npos);
}

TEST_F(GermanSystem, AFailedCopyEndedWithF3LeavesTheOldDriver) {
    three_drivers();
    // Here the fault stays for later writes too, and F3 answers the retry question.
    faults("DosWrite@*VORLACPY.$$$:1+=32");
    start_screen("<Enter> <Enter> <F3>");
    // The screen ends the program, so it runs in a child process. Changes to cb are lost with it,
    // but the files on disk are shared, which lets the checks below see what it left behind.
    EXPECT_EXIT(country_driver_screen(), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(get("CTRYDRVR.BDL"), driver(1, "United States"));
    EXPECT_FALSE(exists("CTRYDRVR.$$$"));
}

namespace {

/* A system whose country (Australia) has no driver of its own. */
class AustralianSystem : public Drivers {
    std::string machine_args() override { return "--country 61"; }
};

class NorwegianSystem : public Drivers {
    std::string machine_args() override { return "--country 47"; }
};

} // namespace

/* With no driver for the country the one in force comes first, so Enter keeps it. */
TEST_F(AustralianSystem, TheDriverInForceIsProposedAndEnterCopiesNothing) {
    put("BR.BDL", driver(55, "Brasil"));
    put("US.BDL", driver(1, "United States"));
    put("UK.BDL", driver(44, "United Kingdom"));
    // The header differs from that of UK.BDL, so a copy would show in the bytes. By sorting alone
    // "Brasil" would be on top, and Enter would then replace the driver.
    put("CTRYDRVR.BDL", u16(7) + described(44, "United Kingdom"));
    enter_keeps_the_driver();
    std::string screen = vio_test_transcript();
    size_t uk = screen.find("United Kingdom"), br = screen.find("Brasil"),
           us = screen.find("United States");
    ASSERT_NE(uk, std::string::npos);
    EXPECT_LT(uk, br) << "the driver in force first, then the others sorted";
    EXPECT_LT(br, us);
}

/* Which entry holds the driver in force: only an equal description of its own counts. */
TEST_F(AustralianSystem, ThePresentDriverIsFoundByItsOwnDescription) {
    put("A.BDL", driver(1, "United States"));
    put("B.BDL", driver(44, "United Kingdom"));
    put("C.BDL", driver(44, "united kingdom"));
    put("N.BDL", u16(1) + record(0x0100, "x"));
    // The entries below carry bare file names, so the program directory has to be the current one
    // for them to be found.
    ASSERT_EQ(DosChDir("C:\\KRYX", 0), 0);
    // In the first case C.BDL comes before B.BDL but differs in case, so the search has to pass
    // over it to index 2. Two files that both lack a description do not count as equal.
    struct Case {
        const char* what;
        std::string present; /* CTRYDRVR.BDL; empty: none */
        std::vector<const char*> files;
        int expect;
    } cases[] = {
        {"the equal one", driver(44, "United Kingdom"), {"A.BDL", "C.BDL", "B.BDL"}, 2},
        {"case counts", driver(44, "UNITED KINGDOM"), {"A.BDL", "B.BDL", "C.BDL"}, -1},
        {"a present file without description", u16(1) + record(0x0100, "x"), {"N.BDL"}, -1},
        {"no present file", "", {"A.BDL", "B.BDL"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file of the case before would otherwise still be there for the case without one.
        // Removing a file that does not exist is no error.
        std::filesystem::remove(machine_->host("C:\\KRYX\\CTRYDRVR.BDL"));
        if (!c.present.empty())
            put("CTRYDRVR.BDL", c.present);
        DriverEntry list[DRIVER_MAX];
        for (size_t i = 0; i < c.files.size(); i++)
            list[i] = {(char*)c.files[i], nullptr, 0};
        cb.DriverList = list;
        cb.DriverCount = (USHORT)c.files.size();
        int index = 99;
        propose_present_driver(&index);
        EXPECT_EQ(index, c.expect);
    }
    cb.DriverList = nullptr;
    cb.DriverCount = 0;
}

/* The country's own proposal still comes before the driver in force. */
TEST_F(NorwegianSystem, TheCountryProposalComesBeforeTheDriverInForce) {
    put("US.BDL", driver(1, "United States"));
    put("DK.BDL", driver(45, "Danmark"));
    // In force and also in the list as US.BDL, so it could be proposed itself. The Danish driver,
    // accepted for country 47, goes first, and Enter therefore replaces the American one.
    put("CTRYDRVR.BDL", driver(1, "United States"));
    start_screen("<Enter>");
    EXPECT_EQ(country_driver_screen(), ENTER);
    EXPECT_EQ(get("CTRYDRVR.BDL"), driver(45, "Danmark"));
}
