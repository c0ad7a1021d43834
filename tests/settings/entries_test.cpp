/*
 * The application entries a joining product adds: the items and lengths
 * of each entry, the product records after the first item 36, the
 * counters 4, 7 and 19 with the new error-message item, the environment
 * entries, files that already hold the product, missing anchors, and the
 * choice update_settings makes by install type.
 */
#include <cstring>
#include <string>
#include <vector>

#include "insutil.h"
#include "memory.h"
#include "settings_decode.h"
#include "settings_fixture.h"
#include "state.h"

namespace {

// Loads a settings file into the shared table cb.Table, lets a product add its entries, and checks
// the items, counters and environment there; the update test goes on to the file on disk. A
// joining product gets a record of 6 items and then entries of 13 items each at the end of the
// table, so the tests reach items by an offset from an anchor item or by counting back from the
// end. A test that loads several files releases the table and gives it a new environment array
// after each one. The ExpandList test needs no table, only a buffer.
class Entries : public SettingsTest {
  protected:
    /* Puts the file as KRYX.SET and reads it. */
    void load(const Bytes& f) {
        put("KRYX.SET", f);
        ASSERT_EQ(read_settings(), 0);
    }
    Bytes data(int i) {
        const SettingsItem& item = cb.Table.Items[i];
        return item.Data != nullptr ? Bytes(item.Data, item.Data + item.Length) : Bytes{};
    }
    /* Types of items from..from+n. */
    std::vector<int> types(int from, int n) {
        std::vector<int> t;
        for (int i = from; i < from + n; i++)
            t.push_back(cb.Table.Items[i].Type);
        return t;
    }
    // The lookup ignores case: "graphentry" also finds an entry named "GraphEntry". A missing name
    // gives "(none)", which no test expects as a value.
    std::string env(const char* name) {
        int j = settings_find_env(name);
        return j < 0 ? "(none)" : cb.Table.Envs[j].Value;
    }
    // The item must be in the table and hold at least two bytes.
    unsigned counter(USHORT type) {
        return settings_get16(cb.Table.Items[settings_find_item(type)].Data);
    }
};

// The tests use places in this list as offsets into an entry: the tag (9) is at 1, the name (13)
// at 3, the two lists (10 and 25) at 10 and 11.
const std::vector<int> ENTRY_TYPES = {8, 9, 12, 13, 14, 15, 17, 24, 30, 33, 10, 25, 39};
// Counted from the old item 36, the product name (5) is at + 2, the tag (6) at + 3 and the
// record's own item 36 at + 6.
const std::vector<int> RECORD_TYPES = {3, 5, 6, 34, 35, 36};

// Empty data {} stands for an item of length 0, while str("") is a single NUL and has length 1;
// the two are not the same in the file.
struct Want {
    int type;
    Bytes data;
};

/* Checks the 13 items of the entry at `at` against their wanted data. */
void expect_entry(const std::vector<Want>& want, const SettingsItem* items, const char* what) {
    for (size_t k = 0; k < want.size(); k++) {
        const SettingsItem& item = items[k];
        Bytes got = item.Data != nullptr ? Bytes(item.Data, item.Data + item.Length) : Bytes{};
        EXPECT_EQ(item.Type, want[k].type) << what << " item " << k;
        // The length is compared by itself because got is empty for an item without Data, whatever
        // its Length says.
        EXPECT_EQ(item.Length, want[k].data.size()) << what << " type " << want[k].type;
        EXPECT_EQ(got, want[k].data) << what << " type " << want[k].type;
    }
}

TEST_F(Entries, TheSpreadsheetJoinsAGraphicsFile) {
    load(prepared_file(true));
    int before = cb.Table.Count;
    // Taken before the addition and still right after it, as the new record goes in behind this
    // item.
    int i36 = settings_find_item(36);
    ASSERT_EQ(add_spreadsheet_entries(), 0);

    // 6 items of the product record and 5 entries of 13 make 71. That leaves no place for an
    // error-message item, which only the graphics product adds.
    ASSERT_EQ(cb.Table.Count, before + 6 + 65);
    EXPECT_EQ(types(i36 + 1, 6), RECORD_TYPES);
    EXPECT_EQ(data(i36 + 2), str("Vorla Kryx"));
    EXPECT_EQ(data(i36 + 3), tag("KRYX"));
    EXPECT_EQ(data(i36 + 4), str("kryx.v20"));
    EXPECT_EQ(data(i36 + 5), u16s({10}));
    EXPECT_EQ(data(i36 + 6), u16s({6, 8, 2, 3, 4, 5, 7, 9, 1, 10}));

    /* The list ends with five entries of 13 items: 65 items. */
    const char* tags[] = {"KRYX", "NOTE", "FPIC", "SLVR", "BSLV"};
    int first = cb.Table.Count - 65;
    for (int e = 0; e < 5; e++) {
        EXPECT_EQ(types(first + 13 * e, 13), ENTRY_TYPES) << tags[e];
        EXPECT_EQ(data(first + 13 * e + 1), tag(tags[e]));
    }
    // The two numbers fill 4 bytes and resize adds 8 zero bytes. The other four entries have 12
    // zero bytes in this item.
    Bytes flags11 = u16s({1, 1});
    flags11.resize(12, 0);
    expect_entry({{8, {}},
                  {9, tag("KRYX")},
                  {12, u16s({1})},
                  {13, str("Worksheet")},
                  {14, str("kv2waf")},
                  {15, str("Sheet")},
                  {17, str("qb2")},
                  {24, str("Kryx/G (.QB2)")},
                  {30, str("autokryx")},
                  {33, str("")},
                  {10, raw("qb1\0qbs\0qc1\0qc3\0qr1\0", 20)},
                  {25, strings({"Kryx/G (.QB1)", "Kryx/1a (.QBS)", "Kryx/2 (.QC1)", "Kryx/3 (.QC3)",
                                "Orvane (.QR1)"},
                               false)},
                  {39, flags11}},
                 cb.Table.Items + first, "KRYX");
    // Offset 26 is the third entry, 2 * 13. Its unused texts are one NUL each, but its unused
    // lists have length 0.
    expect_entry({{8, {}},
                  {9, tag("FPIC")},
                  {12, u16s({0})},
                  {13, str("File2Picture")},
                  {14, str("")},
                  {15, str("")},
                  {17, str("cgm")},
                  {24, str("ANSI (.CGM)")},
                  {30, str("")},
                  {33, str("")},
                  {10, {}},
                  {25, {}},
                  {39, Bytes(12, 0)}},
                 cb.Table.Items + first + 26, "FPIC");
    EXPECT_EQ(data(first + 13 * 4 + 3), str("Backsolver"));
    EXPECT_EQ(data(first + 13 * 4 + 5), str("Bsolve"));

    /* The texts of the other entries: name, module, short name, extension (items 13-17). */
    struct Texts {
        int entry;
        const char* name;
        const char* module;
        const char* short_name;
        const char* ext;
    } texts[] = {
        {1, "Note", "KV2note", "note", "not"},
        {3, "Solver", "kv2solv", "Solver", "slv"},
        {4, "Backsolver", "kv2solv", "Bsolve", "gra"},
    };
    // The offsets follow ENTRY_TYPES: at + 2 is type 12, at + 3 to at + 6 are 13, 14, 15 and 17,
    // the inner loop covers 24, 30 and 33, and at + 12 is 39.
    for (const Texts& t : texts) {
        int at = first + 13 * t.entry;
        EXPECT_EQ(data(at + 2), u16s({0})) << t.name;
        EXPECT_EQ(data(at + 3), str(t.name)) << t.name;
        EXPECT_EQ(data(at + 4), str(t.module)) << t.name;
        EXPECT_EQ(data(at + 5), str(t.short_name)) << t.name;
        EXPECT_EQ(data(at + 6), str(t.ext)) << t.name;
        for (int k = 7; k <= 9; k++)
            EXPECT_EQ(data(at + k), str("")) << t.name << " item " << k;
        EXPECT_EQ(cb.Table.Items[at + 10].Length, 0) << t.name;
        EXPECT_EQ(cb.Table.Items[at + 11].Length, 0) << t.name;
        EXPECT_EQ(data(at + 12), Bytes(12, 0)) << t.name;
    }

    // The prepared graphics file has "Presentation" here, so the joining spreadsheet takes over
    // the startup entry. The graphics product does not do so in the opposite case.
    EXPECT_EQ(env("startup"), "Worksheet");
    EXPECT_EQ(counter(4), 2u);
    EXPECT_EQ(counter(7), 11u);
    EXPECT_EQ(counter(19), 2u);
}

TEST_F(Entries, TheGraphicsProductJoinsASpreadsheetFile) {
    load(prepared_file(false));
    int before = cb.Table.Count;
    int i19 = settings_find_item(19);
    ASSERT_EQ(add_graphics_entries(), 0);

    // One error-message item, 6 items of the product record and a single entry of 13: 20 in all.
    ASSERT_EQ(cb.Table.Count, before + 1 + 6 + 13);
    /* Item 19 said 2 and had two type-20 items: the new one is the third. */
    EXPECT_EQ(counter(19), 3u);
    EXPECT_EQ(types(i19, 4), (std::vector<int>{19, 20, 20, 20}));
    EXPECT_EQ(data(i19 + 1), message_file("kv2err.msg", "kv2core"));
    EXPECT_EQ(data(i19 + 3), message_file("zlkerr.msg", "kv2vtl"));

    // Looked up only after the addition, because the new item behind item 19 can move the items
    // that follow. It has to be the old item 36, as the new record ends with one too.
    int i36 = settings_find_item(36);
    EXPECT_EQ(types(i36 + 1, 6), RECORD_TYPES);
    EXPECT_EQ(data(i36 + 2), str("Vistrel Graphics"));
    EXPECT_EQ(data(i36 + 3), tag("ZLKN"));
    EXPECT_EQ(data(i36 + 6), u16s({10, 8, 2, 3, 4, 5}));
    EXPECT_EQ(counter(4), 2u);
    EXPECT_EQ(counter(7), 11u);

    expect_entry({{8, {}},
                  {9, tag("ZLKN")},
                  {12, u16s({1})},
                  {13, str("Presentation")},
                  {14, str("kv2vtl")},
                  {15, str("PRES")},
                  {17, str("PRS")},
                  {24, str("Presentatn(PRS)")},
                  {30, str("")},
                  {33, str("default")},
                  {10, raw("MAS\0SYM\0", 8)},
                  {25, raw("Master set(MAS)\0Symbol lib(SYM)\0", 32)},
                  {39, Bytes(12, 0)}},
                 cb.Table.Items + cb.Table.Count - 13, "ZLKN");

    // Two entries are appended to the five of the prepared file, so they stand at 5 and 6.
    EXPECT_EQ(cb.Table.EnvCount, 7);
    EXPECT_STREQ(cb.Table.Envs[5].Name, "graphentry");
    EXPECT_STREQ(cb.Table.Envs[5].Value, "kv2gent");
    EXPECT_STREQ(cb.Table.Envs[6].Name, "Zelkan_Defs");
    EXPECT_STREQ(cb.Table.Envs[6].Value, "2101000000000000");
    EXPECT_EQ(env("startup"), "Worksheet");
}

TEST_F(Entries, AnEntryNamedGraphEntryCountsAsPresent) {
    Bytes f;
    put_item(f, 4, u16s({1}));
    put_item(f, 7, u16s({10}));
    put_item(f, 19, u16s({0}));
    put_env(f, {{"startup", "Worksheet"}, {"GraphEntry", "mine"}});
    load(f);
    ASSERT_EQ(add_graphics_entries(), 0);
    // The file's own entry is kept with its value and gets no double, so only one entry joins the
    // two that were read.
    ASSERT_EQ(cb.Table.EnvCount, 3);
    EXPECT_EQ(env("graphentry"), "mine");
    EXPECT_STREQ(cb.Table.Envs[2].Name, "Zelkan_Defs");
    /* Item 19 without type-20 items: the new one comes right after it. */
    EXPECT_EQ(types(2, 2), (std::vector<int>{19, 20}));
    EXPECT_EQ(counter(19), 1u);
    /* No item 36: the product record goes to the end, before the entry. */
    EXPECT_EQ(types(cb.Table.Count - 19, 6), RECORD_TYPES);
}

TEST_F(Entries, AFileThatHoldsTheProductIsLeftAlone) {
    struct Case {
        bool graphics;
        USHORT (*add)();
    } cases[] = {{true, add_graphics_entries}, {false, add_spreadsheet_entries}};
    for (const Case& c : cases) {
        load(prepared_file(c.graphics));
        int count = cb.Table.Count, envs = cb.Table.EnvCount;
        // A product that is already there is no error: the result is 0, as after a real addition.
        EXPECT_EQ(c.add(), 0);
        EXPECT_EQ(cb.Table.Count, count);
        EXPECT_EQ(cb.Table.EnvCount, envs);
        EXPECT_EQ(env("startup"), c.graphics ? "Presentation" : "Worksheet");
        settings_release_table();
        USHORT rc;
        cb.Table.Envs = static_cast<EnvEntry*>(allocate(&rc, ENV_MAX * sizeof(EnvEntry)));
    }
}

/* A missing anchor stops the addition; what was added before it stays. */
TEST_F(Entries, MissingAnchorsStopTheAddition) {
    // The numbers show the order of the steps. Graphics looks for "startup", adds 2 environment
    // entries, puts the error-message item behind item 19, needs item 4, adds the 6 record items,
    // needs item 7 and adds its entry. Without item 7 that leaves 1 + 6 = 7 items, without item 4
    // just 1. The spreadsheet needs "startup", then item 4, adds its record and needs item 7,
    // which gives 0 and 6.
    struct Case {
        const char* what;
        bool graphics; /* adding the graphics product (to a spreadsheet-only file) */
        int drop;      /* item type left out of the file; 0: "startup" left out */
        int added;     /* items in the table afterwards, beyond those read */
        int envs;      /* environment entries added */
    } cases[] = {
        {"graphics without startup", true, 0, 0, 0},
        {"graphics without item 19", true, 19, 0, 2},
        {"graphics without item 4", true, 4, 1, 2},
        {"graphics without item 7", true, 7, 7, 2},
        {"spreadsheet without startup", false, 0, 0, 0},
        {"spreadsheet without item 4", false, 4, 0, 0},
        {"spreadsheet without item 7", false, 7, 6, 0},
    };
    for (const Case& c : cases) {
        // No case has an item 36. It is not a needed anchor, since the record goes to the end
        // without it.
        Bytes f;
        if (c.drop != 4)
            put_item(f, 4, u16s({1}));
        if (c.drop != 7)
            put_item(f, 7, u16s({1}));
        if (c.drop != 19)
            put_item(f, 19, u16s({0}));
        std::vector<std::pair<std::string, std::string>> e = {{"vorlatemp", "T"}};
        if (c.drop != 0)
            e.push_back({"startup", "x"});
        put_env(f, e);
        load(f);
        int count = cb.Table.Count, envs = cb.Table.EnvCount;
        EXPECT_EQ(c.graphics ? add_graphics_entries() : add_spreadsheet_entries(), 1) << c.what;
        EXPECT_EQ(cb.Table.Count, count + c.added) << c.what;
        EXPECT_EQ(cb.Table.EnvCount, envs + c.envs) << c.what;
        settings_release_table();
        USHORT rc;
        cb.Table.Envs = static_cast<EnvEntry*>(allocate(&rc, ENV_MAX * sizeof(EnvEntry)));
    }
}

// A mark is a backslash and three zeros. "MAS", a mark and "SYM" are 10 characters and become 8
// bytes: 3, a NUL, 3 and the ending NUL. The returned count includes that last NUL, so an empty
// text gives 1. A backslash with only two zeros is copied as it stands, and with room for 4 bytes
// "abcdef" is cut to "abc" and its NUL.
TEST(ExpandList, TurnsEachMarkIntoOneNul) {
    struct Case {
        const char* text;
        size_t size;
        std::string want;
    } cases[] = {
        {"MAS\\000SYM", 100, std::string("MAS\0SYM\0", 8)},
        {"qb1\\000qbs\\000qc1\\000qc3\\000qr1", 100, std::string("qb1\0qbs\0qc1\0qc3\0qr1\0", 20)},
        {"", 100, std::string("\0", 1)},
        {"a\\00b", 100, std::string("a\\00b\0", 6)},
        {"abcdef", 4, std::string("abc\0", 4)},
    };
    for (const Case& c : cases) {
        char buf[100];
        memset(buf, 'Z', sizeof buf);
        USHORT n = expand_list(c.text, buf, c.size);
        EXPECT_EQ(std::string(buf, n), c.want) << c.text;
        // The filler byte right behind the given size must be untouched. With size 100 there is no
        // such byte in the buffer.
        if (c.size < sizeof buf) {
            EXPECT_EQ(buf[c.size], 'Z') << c.text;
        }
    }
}

/* Which products update_settings adds, seen in the file it writes. */
TEST_F(Entries, UpdateAddsByInstallTypeAndWritesTheProgramDirectorysFile) {
    // Types 7 and 9 add the spreadsheet and types 2 and 6 the graphics product with
    // ExistingProducts at 0. For types 1 and 15 that value decides: type 1 adds graphics at 2 but
    // nothing at 1 or 0, and type 15 adds the spreadsheet at 1 but nothing at 2.
    struct Case {
        USHORT type;
        USHORT existing;
        bool graphics_file;
        std::vector<std::string> tags;
    } cases[] = {
        {7, 0, true, {"ZLKN", "KRYX", "NOTE", "FPIC", "SLVR", "BSLV"}},
        {9, 0, true, {"ZLKN", "KRYX", "NOTE", "FPIC", "SLVR", "BSLV"}},
        {2, 0, false, {"KRYX", "ZLKN"}},
        {6, 0, false, {"KRYX", "ZLKN"}},
        /* The other product installed elsewhere joins the file. */
        {1, 2, false, {"KRYX", "ZLKN"}},
        {15, 1, true, {"ZLKN", "KRYX", "NOTE", "FPIC", "SLVR", "BSLV"}},
        /* An upgrade finds only its own product: the file gains nothing. */
        {1, 1, false, {"KRYX"}},
        {15, 2, true, {"ZLKN"}},
        {1, 0, false, {"KRYX"}},
    };
    for (const Case& c : cases) {
        Bytes f = prepared_file(c.graphics_file);
        put("KRYX.SET", f);
        ASSERT_EQ(read_settings(), 0);
        cb.InstallType = c.type;
        ExistingProducts = c.existing;
        EXPECT_EQ(update_settings(), 0);
        // The file is read back from disk with the host-side decoder, so the check does not lean
        // on the table in memory.
        SettingsFile file = settings_decode(get("KRYX.SET"));
        std::vector<std::string> tags;
        // Just the entries carry type 9. The tag in a product record has type 6, so each entry
        // gives one tag and a record gives none.
        for (const SettingsFileItem& item : file.items)
            if (item.type == 9)
                tags.emplace_back(item.data.begin(), item.data.end());
        EXPECT_EQ(tags, c.tags) << "install type " << c.type;
        EXPECT_EQ(mtime("KRYX.SET"), SETTINGS_FILE_TIME);
        // A single tag means that nothing was added, and then reading and writing must give back
        // the same bytes.
        if (c.tags.size() == 1) {
            EXPECT_EQ(get("KRYX.SET"), f);
        }
        settings_release_table();
        USHORT rc;
        cb.Table.Envs = static_cast<EnvEntry*>(allocate(&rc, ENV_MAX * sizeof(EnvEntry)));
    }
}

} // namespace
