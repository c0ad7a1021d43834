/*
 * Reading KRYX.SET into cb.Table and writing it back: round trips with
 * the saved date and time, the environment lists in their odd shapes,
 * items 31 and 32, items and values too long for fixed buffers, damaged
 * files, and the new copy that replaces the old file.
 */
#include <cstring>
#include <string>

#include "insutil.h"
#include "memory.h"
#include "settings_decode.h"
#include "settings_fixture.h"
#include "state.h"

namespace {

const char FILE_NAME[] = "C:\\KRYX\\KRYX.SET";

class SettingsReader : public SettingsTest {
  protected:
    /* Reads KRYX.SET, packs the table and writes it back to its place. */
    void round_trip() {
        ASSERT_EQ(read_settings(), 0);
        pack_environment(cb.Table.NameBuf, &cb.Table.NameLen, cb.Table.ValueBuf, &cb.Table.ValueLen,
                         cb.Table.EnvCount, cb.Table.Envs);
        ASSERT_EQ(write_settings(FILE_NAME), 0);
    }
    std::string name(int j) { return cb.Table.Envs[j].Name; }
    std::string value(int j) { return cb.Table.Envs[j].Value; }
};

TEST_F(SettingsReader, NamesAndValuesRoundTripWithTheSameBytesDateAndTime) {
    Bytes f;
    put_item(f, 21, raw("WORK\0TEMP\0\0", 11));
    put_item(f, 22, strings({"C:\\VORLA\\KRYX\\WORK", "C:\\VORLA\\KRYX\\TEMP"}));
    put("KRYX.SET", f);

    round_trip();
    EXPECT_EQ(cb.Table.EnvCount, 2);
    EXPECT_EQ(name(0), "WORK");
    EXPECT_EQ(value(1), "C:\\VORLA\\KRYX\\TEMP");
    EXPECT_EQ(get("KRYX.SET"), f);
    EXPECT_EQ(mtime("KRYX.SET"), SETTINGS_FILE_TIME);
    EXPECT_FALSE(exists("KRYX.$$N"));
    EXPECT_FALSE(exists("KRYX.$$O"));
}

TEST_F(SettingsReader, APreparedFileRoundTripsUnchanged) {
    Bytes f = prepared_file(false);
    put("KRYX.SET", f);
    round_trip();
    EXPECT_EQ(cb.Table.EnvCount, 5);
    EXPECT_EQ(memcmp(cb.Table.Item18, "\x00\x00\x02\x00", 4), 0);
    EXPECT_EQ(get("KRYX.SET"), f);
    EXPECT_EQ(mtime("KRYX.SET"), SETTINGS_FILE_TIME);
}

TEST_F(SettingsReader, ThreeNamesAndTwoValuesGiveAThirdEmptyValue) {
    Bytes f;
    put_item(f, 21, strings({"A", "B", "C"}));
    put_item(f, 22, strings({"one", "two"}));
    put("KRYX.SET", f);
    round_trip();
    ASSERT_EQ(cb.Table.EnvCount, 3);
    EXPECT_EQ(value(2), "");
    Bytes want;
    put_item(want, 21, strings({"A", "B", "C"}));
    put_item(want, 22, strings({"one", "two", ""}));
    EXPECT_EQ(get("KRYX.SET"), want);
}

TEST_F(SettingsReader, NamesWithoutTheirEndingEmptyStringAreWrittenWithIt) {
    Bytes f;
    put_item(f, 21, raw("WORK\0TEMP\0", 10));
    put_item(f, 22, strings({"x", "y"}));
    put("KRYX.SET", f);
    round_trip();
    EXPECT_EQ(cb.Table.EnvCount, 2);
    EXPECT_EQ(name(1), "TEMP");
    Bytes want;
    put_item(want, 21, raw("WORK\0TEMP\0\0", 11));
    put_item(want, 22, strings({"x", "y"}));
    EXPECT_EQ(get("KRYX.SET"), want);
}

TEST_F(SettingsReader, AnItemOfLengthZeroIsAHeadOnly) {
    Bytes f;
    put_item(f, 8, {});
    put_item(f, 40, {});
    put_item(f, 18, {});
    put_item(f, 9, tag("KRYX"));
    put("KRYX.SET", f);
    round_trip();
    ASSERT_EQ(cb.Table.Count, 4);
    EXPECT_EQ(cb.Table.Items[1].Data, nullptr);
    EXPECT_EQ(get("KRYX.SET"), f);
    EXPECT_EQ(f.size(), 3 * 4 + 8u);
}

TEST_F(SettingsReader, CountryItemsAreDroppedOnlyWhenWriteAllIsCleared) {
    Bytes f;
    put_item(f, 4, u16s({1}));
    put_item(f, 31, u16s({1, 850}));
    put_item(f, 5, str("Vorla Kryx"));
    put_item(f, 32, {'$', 0});
    put_item(f, 9, tag("KRYX"));
    put("KRYX.SET", f);

    round_trip();
    EXPECT_EQ(cb.Table.WriteAll, 1);
    EXPECT_EQ(get("KRYX.SET"), f);

    cb.Table.WriteAll = 0;
    ASSERT_EQ(write_settings(FILE_NAME), 0);
    Bytes want;
    put_item(want, 4, u16s({1}));
    put_item(want, 5, str("Vorla Kryx"));
    put_item(want, 9, tag("KRYX"));
    EXPECT_EQ(get("KRYX.SET"), want);
    EXPECT_EQ(mtime("KRYX.SET"), SETTINGS_FILE_TIME);
}

/* What fixed buffers could not hold is kept whole and written back unchanged. */
TEST_F(SettingsReader, LongItemsLongValuesAndManyNamesAreKeptWhole) {
    Bytes big(3000);
    for (size_t i = 0; i < big.size(); i++)
        big[i] = (uint8_t)(i * 7);
    std::vector<std::pair<std::string, std::string>> env;
    for (int i = 0; i < 60; i++)
        env.push_back({"N" + std::to_string(i), i == 7 ? std::string(300, 'v') : "x"});
    Bytes f;
    put_item(f, 40, big);
    put_env(f, env);
    put_item(f, 18, {1, 2, 3, 4, 5, 6});
    put("KRYX.SET", f);

    round_trip();
    ASSERT_EQ(cb.Table.EnvCount, 60);
    EXPECT_EQ(name(59), "N59");
    EXPECT_EQ(value(7), std::string(300, 'v'));
    EXPECT_EQ(value(8), "x");
    EXPECT_EQ(cb.Table.Items[0].Length, 3000);
    EXPECT_EQ(get("KRYX.SET"), f);
}

/* A names item without a values item is not an environment: both stay as they were. */
TEST_F(SettingsReader, ANamesItemAloneIsWrittenBackUnchanged) {
    Bytes f;
    put_item(f, 21, strings({"WORK", "TEMP"}));
    put_item(f, 9, tag("KRYX"));
    put("KRYX.SET", f);
    round_trip();
    EXPECT_EQ(cb.Table.EnvCount, 0);
    EXPECT_EQ(get("KRYX.SET"), f);
}

TEST_F(SettingsReader, EmptyListsAndCutItemsFailTheRead) {
    struct Case {
        const char* what;
        Bytes tail;
    } cases[] = {
        {"names item of length 0",
         [] {
             Bytes b;
             put_item(b, 21, {});
             put_item(b, 22, strings({"x"}));
             return b;
         }()},
        {"values item of length 0",
         [] {
             Bytes b;
             put_item(b, 21, strings({"WORK"}));
             put_item(b, 22, {});
             return b;
         }()},
        {"half an item head", {9, 0}},
        {"data shorter than the length", {9, 0, 4, 0, 'K', 'R'}},
    };
    for (const Case& c : cases) {
        Bytes f;
        put_item(f, 4, u16s({1}));
        f.insert(f.end(), c.tail.begin(), c.tail.end());
        put("KRYX.SET", f);
        EXPECT_EQ(read_settings(), 1) << c.what;
        EXPECT_EQ(get("KRYX.SET"), f) << c.what;
        settings_release_table();
    }
}

TEST_F(SettingsReader, AnEmptyFileIsAnEmptyTable) {
    put("KRYX.SET", {});
    ASSERT_EQ(read_settings(), 0);
    EXPECT_EQ(cb.Table.Count, 0);
    ASSERT_EQ(write_settings(FILE_NAME), 0);
    EXPECT_TRUE(exists("KRYX.SET"));
    EXPECT_EQ(get("KRYX.SET"), Bytes{});
}

/* A write ended between its two renames leaves the complete copy, which the reader takes. */
TEST_F(SettingsReader, TheReaderTakesBackTheNewCopyWhenTheFileIsMissing) {
    Bytes fresh = prepared_file(true), old = prepared_file(false);
    put("KRYX.$$N", fresh);
    ASSERT_EQ(settings_mark_complete(FILE_NAME), 0);
    put("KRYX.$$O", old);
    ASSERT_EQ(read_settings(), 0);
    EXPECT_EQ(get("KRYX.SET"), fresh);
    EXPECT_FALSE(exists("KRYX.$$N"));
    EXPECT_FALSE(exists("KRYX.$$O"));
    EXPECT_FALSE(exists("KRYX.$$C"));
    EXPECT_EQ(cb.Table.EnvCount, 7);
}

/*
 * Copies without a completion mark that proves them whole (none, one of
 * the wrong size, a cut-short mark) never take the settings file's place:
 * beside the file they go, without it the old file moved aside comes back.
 */
TEST_F(SettingsReader, AnUnprovenCopyNeverTakesTheName) {
    Bytes file = prepared_file(false), junk = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct Case {
        const char* name;
        bool file_there;
        std::string mark; /* "" none, "good", or bytes of a bad mark */
    } cases[] = {
        {"no mark, file there", true, ""},
        {"no mark, file moved aside", false, ""},
        {"mark of another size", true, "other size"},
        {"mark cut short", false, std::string("COMPLETE\x09", 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::system(("rm -f '" + dir + "/drives/C/KRYX'/*").c_str());
        if (c.file_there)
            put("KRYX.SET", file);
        put("KRYX.$$N", junk);
        put("KRYX.$$O", c.file_there ? junk : file);
        if (c.mark == "other size") {
            put("KRYX.$$N", Bytes(20, 1));
            ASSERT_EQ(settings_mark_complete(FILE_NAME), 0);
            put("KRYX.$$N", junk);
        } else if (!c.mark.empty()) {
            put("KRYX.$$C", Bytes(c.mark.begin(), c.mark.end()));
        }
        settings_release_table();
        USHORT rc;
        cb.Table.Envs = static_cast<EnvEntry*>(allocate(&rc, ENV_MAX * sizeof(EnvEntry)));
        ASSERT_EQ(read_settings(), 0);
        EXPECT_EQ(get("KRYX.SET"), file);
        for (const char* side : {"KRYX.$$N", "KRYX.$$O", "KRYX.$$C", "KRYX.000"})
            EXPECT_FALSE(exists(side)) << side;
    }
}

/* Copies a write left before or after its renames give way to the file in force. */
TEST_F(SettingsReader, AStaleCopyBesideTheFileIsReplaced) {
    const char* sides[] = {"KRYX.$$N", "KRYX.$$O"};
    for (const char* side : sides) {
        Bytes f = prepared_file(false);
        put("KRYX.SET", f);
        put(side, {1, 2, 3});
        round_trip();
        EXPECT_EQ(get("KRYX.SET"), f) << side;
        EXPECT_FALSE(exists("KRYX.$$N")) << side;
        EXPECT_FALSE(exists("KRYX.$$O")) << side;
        settings_release_table();
        USHORT rc;
        cb.Table.Envs = static_cast<EnvEntry*>(allocate(&rc, ENV_MAX * sizeof(EnvEntry)));
    }
}

/*
 * Both copies beside a file: the write ended between its renames and
 * another program made a new file under the name. The complete copy comes
 * back; the file made there is kept under the next free number.
 */
TEST_F(SettingsReader, AFileMadeBetweenTheRenamesIsKeptAndTheCopyComesBack) {
    Bytes fresh = prepared_file(true), old = prepared_file(false);
    Bytes other;
    put_item(other, 4, u16s({1}));
    put("KRYX.000", {7});
    put("KRYX.SET", other);
    put("KRYX.$$N", fresh);
    ASSERT_EQ(settings_mark_complete(FILE_NAME), 0);
    put("KRYX.$$O", old);
    ASSERT_EQ(read_settings(), 0);
    EXPECT_EQ(cb.Table.EnvCount, 7);
    EXPECT_EQ(get("KRYX.SET"), fresh);
    EXPECT_EQ(get("KRYX.000"), Bytes{7});
    EXPECT_EQ(get("KRYX.001"), other);
    EXPECT_FALSE(exists("KRYX.$$N"));
    EXPECT_FALSE(exists("KRYX.$$O"));
}

TEST_F(SettingsReader, TheWrittenFileDecodesAsTheTableHoldsIt) {
    put("KRYX.SET", prepared_file(true));
    ASSERT_EQ(read_settings(), 0);
    release(&cb.Table.Envs[0].Value);
    cb.Table.Envs[0].Value = copy_string("D:\\DATA");
    pack_environment(cb.Table.NameBuf, &cb.Table.NameLen, cb.Table.ValueBuf, &cb.Table.ValueLen,
                     cb.Table.EnvCount, cb.Table.Envs);
    ASSERT_EQ(write_settings(FILE_NAME), 0);
    SettingsFile file = settings_decode(get("KRYX.SET"));
    ASSERT_FALSE(file.cut);
    ASSERT_EQ(file.environment.size(), 7u);
    EXPECT_EQ(file.environment[0].name, "vorlaworkdir");
    EXPECT_EQ(file.environment[0].value, "D:\\DATA");
    EXPECT_EQ(file.environment[6].value, "2101000000000000");
}

} // namespace
