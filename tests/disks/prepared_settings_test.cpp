/*
 * The prepared settings files of the disk sets, read and written by the
 * installer's own settings code on a scratch machine: each product's file
 * comes back byte for byte from a fresh installation of that product, the
 * combined file is exactly what the installer makes of the Kryx file when
 * Vistrel joins it, and Kryx joins the Vistrel file with every anchor it
 * needs in place.
 */
#include <string>
#include <vector>

#include "distgen.h"
#include "insutil.h"
#include "memory.h"
#include "settings_decode.h"
#include "settings_fixture.h"
#include "state.h"

namespace {

class PreparedSettings : public SettingsTest {
  protected:
    /* Puts the generated file as C:\KRYX\KRYX.SET and reads it. */
    void load(const char* which) {
        put("KRYX.SET", distgen_settings(which));
        ASSERT_EQ(read_settings(), NO_ERROR) << which;
    }
    /* The application tags of the written KRYX.SET, in file order. */
    std::vector<std::string> written_tags() {
        std::vector<std::string> tags;
        for (const SettingsFileItem& item : settings_decode(get("KRYX.SET")).items)
            if (item.type == 9)
                tags.emplace_back(item.data.begin(), item.data.end());
        return tags;
    }
    std::string env(const char* name) {
        int j = settings_find_env(name);
        return j < 0 ? "(none)" : cb.Table.Envs[j].Value;
    }
    unsigned counter(USHORT type) {
        int i = settings_find_item(type);
        return i < 0 ? 0xFFFFu : settings_get16(cb.Table.Items[i].Data);
    }
};

/* A fresh installation of a product leaves its prepared file as it was. */
TEST_F(PreparedSettings, OwnProductsFileIsWrittenBackUnchanged) {
    struct Case {
        const char* which;
        USHORT type;
        std::vector<std::string> tags;
    } cases[] = {
        {"kryx", 1, {"KRYX", "NOTE", "FPIC", "SLVR", "BSLV"}},
        {"vtl", 15, {"ZLKN"}},
        {"both", 10, {"KRYX", "NOTE", "FPIC", "SLVR", "BSLV", "ZLKN"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        load(c.which);
        for (const char* n : {"vorlaworkdir", "vorlatemplate", "vorlabackup", "vorlatemp"})
            EXPECT_NE(env(n), "(none)") << n;
        cb.InstallType = c.type;
        ExistingProducts = 0;
        EXPECT_EQ(update_settings(), 0);
        EXPECT_EQ(get("KRYX.SET"), distgen_settings(c.which));
        EXPECT_EQ(written_tags(), c.tags);
        settings_release_table();
        USHORT rc;
        cb.Table.Envs = static_cast<EnvEntry*>(allocate(&rc, ENV_MAX * sizeof(EnvEntry)));
    }
}

/* KRYXVTL.SET is what Vistrel joining a Kryx directory makes of KRYX.SET. */
TEST_F(PreparedSettings, VistrelJoiningTheKryxFileGivesTheCombinedFile) {
    load("kryx");
    EXPECT_EQ(add_graphics_entries(), 0);
    pack_environment(cb.Table.NameBuf, &cb.Table.NameLen, cb.Table.ValueBuf, &cb.Table.ValueLen,
                     cb.Table.EnvCount, cb.Table.Envs);
    ASSERT_EQ(write_settings("C:\\KRYX\\KRYX.SET"), NO_ERROR);
    EXPECT_EQ(get("KRYX.SET"), distgen_settings("both"));
}

/* Kryx joins the Vistrel file: every anchor is there and the counters move. */
TEST_F(PreparedSettings, KryxJoinsTheVistrelFile) {
    load("vtl");
    EXPECT_EQ(env("startup"), "Presentation");
    EXPECT_EQ(add_spreadsheet_entries(), 0);
    EXPECT_EQ(env("startup"), "Worksheet");
    EXPECT_EQ(counter(4), 2u);
    EXPECT_EQ(counter(7), 11u);
    pack_environment(cb.Table.NameBuf, &cb.Table.NameLen, cb.Table.ValueBuf, &cb.Table.ValueLen,
                     cb.Table.EnvCount, cb.Table.Envs);
    ASSERT_EQ(write_settings("C:\\KRYX\\KRYX.SET"), NO_ERROR);
    std::vector<std::string> want = {"ZLKN", "KRYX", "NOTE", "FPIC", "SLVR", "BSLV"};
    EXPECT_EQ(written_tags(), want);
    /* A second run of the same step finds the product and changes nothing. */
    Bytes once = get("KRYX.SET");
    EXPECT_EQ(add_spreadsheet_entries(), 0);
    ASSERT_EQ(write_settings("C:\\KRYX\\KRYX.SET"), NO_ERROR);
    EXPECT_EQ(get("KRYX.SET"), once);
}

} // namespace
