// Faces of a collection that point at the same tables: the tables are read once and shared,
// and collections whose faces point into each other any number of times stay cheap.
#include "reader_support.h"
#include "testenv.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// A collection of `faces` faces whose offsets all name the one font behind the list.
ByteVector collectionOfOneFont(const ByteVector &font, uint32_t faces)
{
    TableBytes ttc;
    ttc.tag("ttcf").u32(0x00010000).u32(faces);
    const uint32_t fontOffset = 12 + 4 * faces;
    for (uint32_t i = 0; i < faces; ++i)
        ttc.u32(fontOffset);
    ByteVector bytes = ttc;
    // The font's table offsets count from the start of the file.
    ByteVector moved = font;
    fontfile::ByteReader reader(font.data(), font.size());
    for (uint16_t i = 0; i < reader.u16(4); ++i) {
        const size_t field = 12 + 16 * size_t(i) + 8;
        const uint32_t offset = reader.u32(field) + fontOffset;
        for (int b = 0; b < 4; ++b)
            moved[field + size_t(b)] = uint8_t(offset >> (24 - 8 * b));
    }
    bytes.insert(bytes.end(), moved.begin(), moved.end());
    return bytes;
}

} // namespace

TEST(SharedTables, FacesOfACollectionShareTheTablesTheyPointAt)
{
    const auto ttc = PureFontController::sharedController().pureContainerForPath(
        TestPaths::fixture("TypariumTrio.ttc"));
    ASSERT_TRUE(ttc);
    ASSERT_EQ(ttc->count(), 3u);
    const auto &fonts = ttc->pureFonts();
    for (const auto &font : fonts)
        ASSERT_TRUE(font->tableData_cmap()) << font->psName();
    // One 'cmap' in the file: one buffer for all three faces.
    EXPECT_EQ(fonts[0]->tableData_cmap(), fonts[1]->tableData_cmap());
    EXPECT_EQ(fonts[0]->tableData_cmap(), fonts[2]->tableData_cmap());
    EXPECT_EQ(fonts[0]->tableData_loca(), fonts[2]->tableData_loca());
    EXPECT_NE(fonts[0]->psName(), fonts[2]->psName());
}

TEST(SharedTables, ManyFacesOfOneFontAreAllRead)
{
    SfntBuilder font = basicFont(basicNames(u"Shared-Regular"));
    font.table("cmap", TableBytes().u16(0).u16(0));
    // A directory that lists its tables twice reads like one that lists them once.
    font.table("name", basicNames(u"Shared-Regular").build())
        .table("maxp", TableBytes().u32(0x00005000).u16(6));
    const ByteVector bytes = collectionOfOneFont(font.build(), 2000);
    const auto container = readData(bytes, "Shared.ttc");
    ASSERT_TRUE(container);
    ASSERT_EQ(container->count(), 2000u);
    const PureFont &first = *container->pureFonts().front();
    const PureFont &last = *container->pureFonts().back();
    EXPECT_EQ(last.psName(), "Shared-Regular");
    EXPECT_EQ(last.fullName(), "Sample Bold");
    EXPECT_EQ(last.glyphCount(), 6);
    EXPECT_EQ(last.rawAscender(), 810);
    EXPECT_EQ(first.tableData_cmap(), last.tableData_cmap());
}

// Collections whose faces point thousands of times into the same bytes: each yields a clear
// result (here no face, as none holds a name) and ends in time linear in the file.
TEST(SharedTables, HostileCollectionsGiveAResult)
{
    const fs::path folder = fs::path(TestPaths::sourceFixture("fuzz")) / "findings";
    for (const char *name : {"reader-ttc-many-faces-1.ttc", "reader-ttc-many-faces-2.ttc",
                             "reader-ttc-shared-table-256k.ttc"}) {
        const std::string path = (folder / name).string();
        ASSERT_TRUE(fs::exists(path)) << path;
        EXPECT_EQ(PureFontController::sharedController().pureContainerForPath(path), nullptr)
            << name;
        EXPECT_EQ(readData(readFile(path), name), nullptr) << name;
    }
}
