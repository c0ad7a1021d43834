/*
 * Parsing and packing environment tables: the lists built from a table,
 * the 512-byte limit of each packed list (at it, and past it: the
 * assertion exit before anything is written) and parsing into a table
 * other than cb.Table's.
 */
#include <cstring>
#include <string>
#include <vector>

#include "insutil.h"
#include "memory.h"
#include "settings_fixture.h"
#include "state.h"

namespace {

using EnvTest = SettingsTest;

/* Sets cb.Table's environment to the given entries. */
void set_env(const std::vector<std::pair<std::string, std::string>>& env) {
    // The slots are overwritten without releasing what they held, so the table must have no
    // entries yet, and env may hold at most ENV_MAX, the size of the array the fixture allocates.
    for (size_t j = 0; j < env.size(); j++) {
        cb.Table.Envs[j].Name = copy_string(env[j].first.c_str());
        cb.Table.Envs[j].Value = copy_string(env[j].second.c_str());
    }
    cb.Table.EnvCount = (USHORT)env.size();
}

void pack() {
    pack_environment(cb.Table.NameBuf, &cb.Table.NameLen, cb.Table.ValueBuf, &cb.Table.ValueLen,
                     cb.Table.EnvCount, cb.Table.Envs);
}

TEST_F(EnvTest, PacksNamesAndValuesInOrderWithTheFinalEmptyString) {
    set_env({{"WORK", "C:\\W"}, {"startup", ""}});
    pack();
    // WORK and startup take 5 and 8 bytes with their NULs, and the closing empty string adds 1:
    // 14.
    EXPECT_EQ(cb.Table.NameLen, 14);
    EXPECT_EQ(std::string(cb.Table.NameBuf, 14), std::string("WORK\0startup\0\0", 14));
    // An empty value still takes its own NUL, which keeps the two lists in step: 5 + 1 + 1 = 7.
    EXPECT_EQ(cb.Table.ValueLen, 7);
    EXPECT_EQ(std::string(cb.Table.ValueBuf, 7), std::string("C:\\W\0\0\0", 7));
}

TEST_F(EnvTest, AnEmptyTablePacksToOneNulEach) {
    pack();
    EXPECT_EQ(cb.Table.NameLen, 1);
    EXPECT_EQ(cb.Table.ValueLen, 1);
    EXPECT_EQ(cb.Table.NameBuf[0], 0);
}

/* 256 + 254 + 2 bytes of names and 301 + 210 + 1 bytes of values: 512 each. */
TEST_F(EnvTest, ListsOfExactly512BytesFit) {
    set_env({{std::string(255, 'a'), std::string(300, 'v')},
             {std::string(253, 'b'), std::string(209, 'w')},
             {"c", ""}});
    pack();
    // The limit counts the entries with their NULs but not the closing empty string, so a full
    // list has length 513.
    EXPECT_EQ(cb.Table.NameLen, 513);
    EXPECT_EQ(cb.Table.NameBuf[511], 0);
    EXPECT_EQ(cb.Table.NameBuf[512], 0);
    EXPECT_EQ(cb.Table.ValueLen, 513);
    // The first value and its NUL fill indexes 0 to 300, the second runs from 301 to 509 with its
    // NUL at 510, and the empty third value is the NUL at 511.
    EXPECT_EQ(cb.Table.ValueBuf[509], 'w');
    EXPECT_EQ(cb.Table.ValueBuf[511], 0);
}

TEST_F(EnvTest, ListsPastTheLimitTakeTheAssertionExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The names need 256 + 257 = 513 bytes, one past the limit, while the values need only 4.
    set_env({{std::string(255, 'a'), "x"}, {std::string(256, 'b'), "y"}});
    EXPECT_EXIT(pack(), testing::ExitedWithCode(3),
                "Install Assertion failed: ecnt <= 512, file insutil, line [0-9]+\n"
                "Returned value was 513\\.");
    // The assertion ended a child process, so this one still holds the first entries. Releasing
    // them frees the array too, hence the new one before set_env.
    settings_release_table();
    USHORT rc;
    cb.Table.Envs = static_cast<EnvEntry*>(allocate(&rc, ENV_MAX * sizeof(EnvEntry)));
    // Now the names fit and the values need 401 + 201 = 602 bytes.
    set_env({{"a", std::string(400, 'x')}, {"b", std::string(200, 'y')}});
    EXPECT_EXIT(pack(), testing::ExitedWithCode(3), "vcnt <= 512.*\nReturned value was 602\\.");
}

TEST_F(EnvTest, UpdateStopsBeforeWritingWhenAListIsTooLong) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Bytes f = prepared_file(false);
    put("KRYX.SET", f);
    ASSERT_EQ(read_settings(), 0);
    release(&cb.Table.Envs[0].Value);
    // 481 bytes here and 55 for the other four values make 536.
    cb.Table.Envs[0].Value = copy_string(std::string(480, 'p').c_str());
    EXPECT_EXIT(update_settings(), testing::ExitedWithCode(3), "vcnt <= 512");
    EXPECT_EQ(get("KRYX.SET"), f);
    EXPECT_EQ(mtime("KRYX.SET"), SETTINGS_FILE_TIME);
    EXPECT_FALSE(exists("KRYX.$$N"));
}

/* Part of the reading of an earlier file: the same parse into another table. */
TEST_F(EnvTest, ParsesIntoAnyTableAndGrowsItPastFiftyEntries) {
    USHORT count = 0;
    EnvEntry* envs = nullptr;
    std::string names, values;
    for (int i = 0; i < 70; i++) {
        names += "n" + std::to_string(i) + std::string(1, '\0');
        values += "v" + std::to_string(i) + std::string(1, '\0');
    }
    ASSERT_EQ(parse_environment((const BYTE*)names.data(), (USHORT)names.size(),
                                (const BYTE*)values.data(), (USHORT)values.size(), &count, &envs),
              0);
    ASSERT_EQ(count, 70);
    EXPECT_STREQ(envs[69].Name, "n69");
    EXPECT_STREQ(envs[69].Value, "v69");

    /* Parsing again replaces what the table held. */
    ASSERT_EQ(parse_environment((const BYTE*)"A", 1, (const BYTE*)"B", 1, &count, &envs), 0);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(envs[0].Name, "A");
    EXPECT_STREQ(envs[0].Value, "B");
    EXPECT_EQ(parse_environment((const BYTE*)"A", 0, (const BYTE*)"B", 1, &count, &envs), 1);
    // This table lies outside cb.Table, so TearDown does not release it.
    release(&envs[0].Name);
    release(&envs[0].Value);
    release(&envs);
}

} // namespace
