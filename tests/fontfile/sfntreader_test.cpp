// Reading sfnt fonts built field by field: the dispatch, the name records, the metrics and
// feature tables, and what damage does.
#include "reader_support.h"
#include "testenv.h"

#include <gtest/gtest.h>

namespace sfntreader_test {

using fontfile::fourCC;

TEST(SfntReader, ReadsNamesMetricsAndVendor)
{
    auto c = readData(basicFont(basicNames()).build());
    ASSERT_TRUE(c);
    ASSERT_EQ(c->count(), 1);
    const PureFont &f = *c->pureFonts().front();
    EXPECT_EQ(f.psName(), "Sample-Bold");
    EXPECT_EQ(f.familyName(), "Sample"); // named only by Windows records
    EXPECT_EQ(c->familyName(), "Sample");
    EXPECT_EQ(f.style(), "Bold");
    EXPECT_EQ(f.fullName(), "Sample Bold");
    EXPECT_EQ(f.rawUnitsPerEm(), 1000);
    EXPECT_EQ(f.rawAscender(), 810); // 'hhea' wins over 'OS/2' whatever the order
    EXPECT_EQ(f.rawDescender(), -190);
    EXPECT_EQ(f.glyphCount(), 6);
    EXPECT_EQ(f.locaTableOffsetFormat(), 0);
    EXPECT_EQ(c->vendorID(), fourCC("TYPR"));
    EXPECT_EQ(c->embeddingRights(), 1);
    EXPECT_EQ(c->format(), 5);
}

TEST(SfntReader, DispatchByExtensionAndSignature)
{
    ScopedTestHome home;
    const ByteVector font = basicFont(basicNames()).build();
    writeFile(home.root() + "/Font.TTF", font);
    writeFile(home.root() + "/Font.pfb", font);
    writeFile(home.root() + "/Tiny.ttf", ByteVector{0, 1, 0});
    auto &reader = PureFontController::sharedController();
    EXPECT_TRUE(reader.pureContainerForPath(home.root() + "/Font.TTF"));
    EXPECT_FALSE(reader.pureContainerForPath(home.root() + "/Font.pfb")); // never read as sfnt
    EXPECT_FALSE(reader.pureContainerForPath(home.root() + "/Tiny.ttf"));
    EXPECT_FALSE(reader.pureContainerForPath(home.root() + "/Missing.ttf"));
    EXPECT_FALSE(reader.pureContainerForPath(home.root())); // a folder
    // A 'true' file with a damaged directory and no name table.
    EXPECT_FALSE(readData(TableBytes().tag("true").u16(40).u16(0).u16(0).u16(0).zeros(20)));
}

TEST(SfntReader, NameRecordDecoding)
{
    NameTableBuilder names;
    names.add(3, 1, 6, ascii(std::string("S\0a\0m\0p\0l\0e\0", 12)), 0x409) // little-endian
        .add(3, 1, 1, utf16be(u"\n\nFam\nily\x01"))    // leading controls go, inner LF stays
        .add(1, 0, 2, ascii("-Bold"))                   // one leading '-' removed
        .add(1, 0, 4, ascii("Caf\x8E"))                 // Mac OS Roman
        .add(2, 0, 3, ascii("Uni\\u00e9que"))           // ISO ASCII with escapes
        .add(0, 3, 0, ascii(std::string("\xFE\xFF\0(\0c\0)", 8))); // byte-order mark
    auto c = readData(basicFont(names).build());
    ASSERT_TRUE(c);
    const PureFont &f = *c->pureFonts().front();
    EXPECT_EQ(f.psName(), "Sample");
    EXPECT_EQ(c->windowsFamilyName(), "Fam\nily");
    EXPECT_EQ(f.style(), "Bold");
    EXPECT_EQ(f.fullName(), "Caf\xC3\xA9");
    EXPECT_EQ(f.uniqueName(), "Uni\xC3\xA9que");
    EXPECT_EQ(c->copyright(), "(c)");

    NameTableBuilder bigEndian;
    bigEndian.add(3, 1, 6, ascii(std::string("\0A\0B", 4)));
    EXPECT_EQ(readData(basicFont(bigEndian).build())->psName(), "AB");
}

TEST(SfntReader, FacesWithoutUsablePostScriptName)
{
    NameTableBuilder symbolOnly;
    symbolOnly.add(3, 0, 6, utf16be(u"Symbolic")).add(3, 0, 1, utf16be(u"Symbolic"));
    EXPECT_FALSE(readData(basicFont(symbolOnly).build()));

    NameTableBuilder oneChar;
    oneChar.windows(6, u"X").mac(6, "Mac-Name");
    EXPECT_EQ(readData(basicFont(oneChar).build())->psName(), "Mac-Name");
    NameTableBuilder onlyOneChar;
    onlyOneChar.windows(6, u"X");
    EXPECT_FALSE(readData(basicFont(onlyOneChar).build()));
}

TEST(SfntReader, NameRecordsOutsideStorageAreDroppedOneByOne)
{
    ByteVector name = basicNames().build();
    // Point the first record (family) far beyond the table; the others stay readable.
    name[6 + 10] = 0x7F;
    auto c = readData(basicFont(NameTableBuilder()).table("name", name).build());
    // The directory now holds two name tables: the empty one gives nothing, this one names.
    ASSERT_TRUE(c);
    EXPECT_EQ(c->psName(), "Sample-Bold");
    EXPECT_EQ(c->windowsFamilyName(), "");
}

TEST(SfntReader, WindowsAscentFillsZeroTypoAscender)
{
    SfntBuilder font;
    font.table("OS/2", os2Table(2, "ABCD", 0, 0, 900, 300))
        .table("head", headTable(1000))
        .table("name", basicNames().build());
    auto c = readData(font.build());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->pureFonts().front()->rawAscender(), 900);
    EXPECT_EQ(c->pureFonts().front()->rawDescender(), 300);
    EXPECT_EQ(c->embeddingRights(), 2);
}

TEST(SfntReader, ShortFixedTablesAreSkipped)
{
    SfntBuilder font;
    font.table("head", headTable(2048, 1, 40))
        .table("OS/2", os2Table(0, "ABCD", 700, -300, 0, 0, 77))
        .table("name", basicNames().build());
    auto c = readData(font.build());
    ASSERT_TRUE(c);
    const PureFont &f = *c->pureFonts().front();
    EXPECT_EQ(f.unitsPerEm(), 1000);
    EXPECT_EQ(f.locaTableOffsetFormat(), -1);
    EXPECT_EQ(c->embeddingRights(), 0);
    EXPECT_EQ(c->vendorID(), 0u);
}

TEST(SfntReader, FormatFilterSeesLayoutTables)
{
    FontFormatFilter skipPC;
    skipPC.setFormat(5, true);
    EXPECT_FALSE(readData(basicFont(basicNames()).build(), "a.ttf", &skipPC));
    auto withGsub = basicFont(basicNames()).table("GSUB", layoutTable({"liga"})).build();
    auto c = readData(withGsub, "a.ttf", &skipPC);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->format(), 4);
    auto aat = readData(basicFont(basicNames()).table("morx", ByteVector(8)).build());
    EXPECT_EQ(aat->format(), 7);
}

TEST(SfntReader, OpenTypeFeatureMasks)
{
    struct Case { const char *table; std::vector<const char *> tags; uint32_t mask; };
    const Case cases[] = {
        {"GSUB", {"liga", "liga", "kern"}, 0x1},
        {"GPOS", {"case", "cpsp"}, 0x30000},
        {"GSUB", {"smcp", "c2sc", "onum"}, 0x4030},
    };
    for (const auto &k : cases) {
        auto c = readData(basicFont(basicNames()).table(k.table, layoutTable(k.tags)).build());
        EXPECT_EQ(c->pureFonts().front()->opentypeFeatures(), k.mask);
    }
    // Too short, or no FeatureList: nothing.
    auto shortTable = readData(basicFont(basicNames()).table("GSUB", ByteVector(7, 0)).build());
    EXPECT_EQ(shortTable->pureFonts().front()->opentypeFeatures(), 0u);
    ByteVector noList = layoutTable({"liga"});
    noList[6] = noList[7] = 0;
    auto noListFont = readData(basicFont(basicNames()).table("GSUB", noList).build());
    EXPECT_EQ(noListFont->pureFonts().front()->opentypeFeatures(), 0u);
}

TEST(SfntReader, AATFeatureMasks)
{
    auto mask = [](const ByteVector &feat) {
        return readData(basicFont(basicNames()).table("feat", feat).build())
            ->pureFonts().front()->aatFeatures();
    };
    EXPECT_EQ(mask(featTable({{1, {0}}})), 0x80000000u);
    EXPECT_EQ(mask(featTable({{6, {0, 1}}})), 0x800000C0u);
    // The second feature's settings lie beyond the table: the first one's bits stay.
    ByteVector damaged = featTable({{10, {3}}, {36, {2}}});
    damaged[12 + 12 + 4] = 0x10;
    EXPECT_EQ(mask(damaged), 0x80000400u);
}

TEST(SfntReader, KeepsGlyphTablesAndBitmapMetrics)
{
    ByteVector bloc = TableBytes().u32(0x00020000).u32(1).padTo(24).i8(12).i8(-4).padTo(52)
                          .u8(16).padTo(60);
    auto c = readData(basicFont(basicNames())
                          .table("cmap", ByteVector{0, 0, 0, 0})
                          .table("loca", ByteVector(10, 1))
                          .table("bloc", bloc)
                          .build());
    const PureFont &f = *c->pureFonts().front();
    ASSERT_TRUE(f.tableData_cmap() && f.tableData_loca() && f.tableData_bloc());
    EXPECT_EQ(f.tableData_loca()->size(), 10u);
    EXPECT_FALSE(f.tableData_CFF());
    EXPECT_TRUE(f.hasBitmapAscenderAndDescender());

    // A strike of 0 pixels per em gives no bitmap metrics instead of a division by zero.
    ByteVector zeroPpem = bloc;
    zeroPpem[52] = 0;
    auto z = readData(basicFont(basicNames()).table("bloc", zeroPpem).build());
    EXPECT_FALSE(z->pureFonts().front()->hasBitmapAscenderAndDescender());
}

TEST(SfntReader, TablesBeyondTheDataAreSkipped)
{
    const ByteVector font = basicFont(basicNames()).build();
    // 'name' (entry 4) gets a length running past the end: the face has no name and is lost.
    ByteVector longName = font;
    longName[12 + 4 * 16 + 12] = 0x7F;
    EXPECT_FALSE(readData(longName));

    // In memory (an 'sfnt' resource) the same damage to 'head' loses only that table.
    ByteVector longHead = font;
    longHead[12 + 16 + 12] = 0x7F;
    PureContainer c("/fonts/Suitcase");
    PureFontController::sharedController()._getDataForkInfoFromData(
        longHead.data(), uint32_t(longHead.size()), c);
    c.finish();
    ASSERT_EQ(c.count(), 1);
    EXPECT_EQ(c.pureFonts().front()->rawUnitsPerEm(), 0);
    EXPECT_EQ(c.pureFonts().front()->rawAscender(), 810);

    // A directory longer than the data gives no face at all from memory.
    PureContainer d("/fonts/Suitcase");
    PureFontController::sharedController()._getDataForkInfoFromData(font.data(), 40, d);
    d.finish();
    EXPECT_EQ(d.count(), 0);
}

} // namespace sfntreader_test
