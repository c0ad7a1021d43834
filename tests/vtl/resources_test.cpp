/*
 * The resources bound into build/bin/vtl, read back from the module file
 * through the resource reader: which resources there are, their sizes,
 * the icon's device versions, the bitmaps' sizes and colours, and the
 * name record's bytes.
 */
#include "res_directory.h"
#include "res_format.h"
#include "res_picture.h"
#include "vtl_resources.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

/* Bytes of a bitmap resource: headers, colour table, padded rows. */
uint32_t bitmap_bytes(uint32_t cx, uint32_t cy, uint32_t bits) {
    return 14 + 12 + (1u << bits) * 3 + (cx * bits + 31) / 32 * 4 * cy;
}

/* Bytes of one colour icon version in an array: headers, tables, mask and colour bits. */
uint32_t icon_version_bytes(uint32_t size, uint32_t bits) {
    return 14 + 26 + 2 * 3 + 26 + (1u << bits) * 3 + (size + 31) / 32 * 4 * size * 2 +
           (size * bits + 31) / 32 * 4 * size;
}

class VtlResources : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string err;
        ASSERT_TRUE(res_load_module(VTL_BIN, mod, err)) << err;
        ASSERT_TRUE(mod.has_resources);
    }
    ResModule mod;
};

/* The module holds the icon, the two bitmaps and the name record, in order. */
TEST_F(VtlResources, ModuleHoldsTheFourResources) {
    struct Want {
        uint16_t type, id;
        uint32_t size;
    };
    const Want want[] = {
        {RES_POINTER, 256, 2 * icon_version_bytes(64, 4) + 2 * icon_version_bytes(32, 4)},
        {RES_BITMAP, 138, bitmap_bytes(380, 280, 4)},
        {RES_BITMAP, 139, bitmap_bytes(80, 80, 4)},
        {RES_RCDATA, 13, 25},
    };
    ASSERT_EQ(mod.entries.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mod.entries[i].type, want[i].type);
        EXPECT_EQ(mod.entries[i].id, want[i].id);
        EXPECT_EQ(mod.entries[i].size, want[i].size);
        EXPECT_EQ(mod.entries[i].offset % 4, 0u);
    }
}

/* The icon is an array of colour icons for four devices. */
TEST_F(VtlResources, IconHasFourDeviceVersions) {
    const ResEntry* e = res_find(mod, RES_POINTER, 256);
    ASSERT_NE(e, nullptr);
    ResPictureSet set;
    std::string err;
    ASSERT_TRUE(res_describe_picture(res_entry_data(mod, *e), e->size, set, err)) << err;
    EXPECT_TRUE(set.array);
    struct Want {
        uint16_t display_cx, display_cy, size;
    };
    const Want want[] = {{0, 0, 64}, {1024, 768, 64}, {640, 480, 32}, {640, 350, 32}};
    ASSERT_EQ(set.versions.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); i++) {
        SCOPED_TRACE(i);
        const ResPicture& p = set.versions[i];
        EXPECT_EQ(p.kind, RES_KIND_COLOUR_ICON);
        EXPECT_EQ(p.display_cx, want[i].display_cx);
        EXPECT_EQ(p.display_cy, want[i].display_cy);
        EXPECT_EQ(p.cx, want[i].size);
        EXPECT_EQ(p.cy, want[i].size);
        EXPECT_EQ(p.colours, 16u);
    }
}

/* The bitmaps are single 16-colour pictures of their sizes. */
TEST_F(VtlResources, BitmapsHaveTheirSizesAndSixteenColours) {
    struct Want {
        uint16_t id, cx, cy;
    };
    for (const Want& w : {Want{138, 380, 280}, Want{139, 80, 80}}) {
        SCOPED_TRACE(w.id);
        const ResEntry* e = res_find(mod, RES_BITMAP, w.id);
        ASSERT_NE(e, nullptr);
        ResPictureSet set;
        std::string err;
        ASSERT_TRUE(res_describe_picture(res_entry_data(mod, *e), e->size, set, err)) << err;
        EXPECT_FALSE(set.array);
        ASSERT_EQ(set.versions.size(), 1u);
        EXPECT_EQ(set.versions[0].kind, RES_KIND_BITMAP);
        EXPECT_EQ(set.versions[0].cx, w.cx);
        EXPECT_EQ(set.versions[0].cy, w.cy);
        EXPECT_EQ(set.versions[0].bits, 4);
        EXPECT_EQ(set.versions[0].colours, 16u);
    }
}

/* The name record is the two strings with their NULs, nothing more. */
TEST_F(VtlResources, NameRecordHoldsTheProgramFileAndTitle) {
    const ResEntry* e = res_find(mod, RES_RCDATA, 13);
    ASSERT_NE(e, nullptr);
    const char want[] = "vtl.exe\0Vistrel for OS/2";
    ASSERT_EQ(e->size, sizeof want);
    EXPECT_EQ(std::memcmp(res_entry_data(mod, *e), want, sizeof want), 0);
}

/* The bound section starts with exactly what the build step makes, every time. */
TEST_F(VtlResources, SectionIsWhatTheBuildStepMakes) {
    std::vector<uint8_t> made, again;
    std::string err;
    ASSERT_TRUE(vtl_build_resources(made, err)) << err;
    ASSERT_TRUE(vtl_build_resources(again, err)) << err;
    EXPECT_EQ(made, again);
    ASSERT_GE(mod.size, made.size());
    EXPECT_EQ(std::memcmp(mod.image.data() + mod.base, made.data(), made.size()), 0);
}

} // namespace
