// How tables are read: faces of a collection that point at the same tables share them, and
// collections whose faces point into each other any number of times stay cheap; the path and
// the memory entry agree; a compressed table is never left with stale bytes.
#include "fontfile/fontfilefunctions.h"
#include "fontfile/glyphreaders.h"
#include "reader_support.h"
#include "testenv.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <zlib.h>

namespace tablereads_test {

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
    ASSERT_EQ(ttc->count(), 3);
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
    ASSERT_EQ(container->count(), 2000);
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

// The path entry reads tables in pieces (the feature list of a layout table, shared kept
// tables); the memory entry reads each table whole in place. Both must give the same record.
TEST(SharedTables, PathAndMemoryAgreeOnEveryCorpusFile)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(TestPaths::fontCorpus(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string ext = fontfile::lowerCaseExtension(it->path().string());
        if (it->is_regular_file(ec) && (ext == "ttf" || ext == "otf" || ext == "ttc"))
            files.push_back(it->path().string());
    }
    files.push_back(TestPaths::fixture("TypariumTrio.ttc"));
    size_t withFeatures = 0;
    for (const auto &path : files) {
        SCOPED_TRACE(path);
        PureFontController::ReadNotes notes;
        const auto fromPath =
            PureFontController::sharedController().pureContainerForPath(path, nullptr, &notes);
        const auto fromMemory = readData(readFile(path), path);
        // Real fonts stay within the bound of every table.
        EXPECT_TRUE(notes.oversizedTables.empty());
        ASSERT_EQ(bool(fromPath), bool(fromMemory));
        if (!fromPath)
            continue;
        ASSERT_EQ(fromPath->count(), fromMemory->count());
        for (size_t i = 0; i < size_t(fromPath->count()); ++i) {
            const PureFont &a = *fromPath->pureFonts()[i];
            const PureFont &b = *fromMemory->pureFonts()[i];
            EXPECT_EQ(a.psName(), b.psName());
            EXPECT_EQ(a.opentypeFeatures(), b.opentypeFeatures());
            EXPECT_EQ(a.aatFeatures(), b.aatFeatures());
            EXPECT_EQ(a.rawAscender(), b.rawAscender());
            EXPECT_EQ(a.glyphCount(), b.glyphCount());
            for (const auto &[table, other] :
                 {std::pair{a.tableData_cmap(), b.tableData_cmap()},
                  {a.tableData_loca(), b.tableData_loca()},
                  {a.tableData_CFF(), b.tableData_CFF()}}) {
                ASSERT_EQ(bool(table), bool(other));
                if (table) {
                    EXPECT_TRUE(*table == *other);
                }
            }
            withFeatures += a.opentypeFeatures() != 0;
        }
    }
    EXPECT_GT(withFeatures, 0u);
}

TEST(TableReads, CompressedTableShorterThanItsClaimEndsInZeros)
{
    const ByteVector name = basicNames(u"Short-Regular").build();
    const ByteVector cmap(40, 0x5A);
    // The stream holds 10 bytes; the entry claims 4000.
    uLongf packedSize = compressBound(10);
    ByteVector packed(packedSize);
    ASSERT_EQ(compress2(packed.data(), &packedSize, cmap.data(), 10, 9), Z_OK);
    packed.resize(packedSize);
    const uint32_t claimed = 4000;

    TableBytes woff;
    const uint32_t nameOffset = 44 + 2 * 20;
    const uint32_t cmapOffset = uint32_t(nameOffset + ((name.size() + 3) & ~size_t(3)));
    woff.tag("wOFF").u32(0x00010000).u32(0).u16(2).u16(0).u32(12 + 32 + claimed + 4096)
        .zeros(24);
    woff.tag("cmap").u32(cmapOffset).u32(uint32_t(packed.size())).u32(claimed).u32(0);
    woff.tag("name").u32(nameOffset).u32(uint32_t(name.size())).u32(uint32_t(name.size()))
        .u32(0);
    woff.raw(name).padTo(cmapOffset).raw(packed);

    const auto container = readData(woff, "Short.woff");
    ASSERT_TRUE(container);
    const auto *table = container->pureFonts().front()->tableData_cmap();
    ASSERT_TRUE(table);
    ASSERT_EQ(table->size(), claimed);
    EXPECT_EQ(std::count(table->begin(), table->begin() + 10, 0x5A), 10);
    EXPECT_EQ(std::count(table->begin() + 10, table->end(), 0), claimed - 10);
}

// The outline and character map tables are read from the file only when the glyph analysis
// asks for them. They must come from the file the record was read from: one removed, put in
// its place or cut short since gives no table, never another file's bytes.
TEST(TableReads, TablesReadLaterComeFromTheFileThatWasRead)
{
    ScopedTestHome home;
    const ByteVector original = readFile(TestPaths::fixture("TypariumSans-Bold.otf"));
    const fontfile::ByteReader font(original.data(), original.size());
    const fontfile::ByteReader cff = sfntTable(font, fontfile::fourCC("CFF "));
    ASSERT_FALSE(cff.empty());
    // The same font with other outline bytes and the same size.
    ByteVector other = original;
    const size_t cffStart = size_t(cff.span().data() - original.data());
    for (size_t i = 0; i < cff.size(); ++i)
        other[cffStart + i] ^= 0x5A;

    enum class Change { None, Removed, Replaced, CutShort };
    for (const Change change : {Change::None, Change::Removed, Change::Replaced, Change::CutShort}) {
        SCOPED_TRACE(int(change));
        const std::string path = home.root() + "/Sans.otf";
        writeFile(path, original);
        const auto container = PureFontController::sharedController().pureContainerForPath(path);
        ASSERT_TRUE(container);
        const PureFont &face = *container->pureFonts().front();
        switch (change) {
        case Change::None: break;
        case Change::Removed: fs::remove(path); break;
        case Change::Replaced:
            writeFile(path + ".new", other);
            fs::rename(path + ".new", path);
            break;
        case Change::CutShort: fs::resize_file(path, cffStart + cff.size() / 2); break;
        }
        // The glyph analysis reads parts of the outlines: those of this file alone too.
        CharactersAndGlyphsInfo glyphs(false);
        glyphs.numberOfGlyphs = face.glyphCount();
        GlyphReaders::GetValidGlyphsFromCFF(*face.keptTable_CFF(), glyphs);
        EXPECT_EQ(glyphs.hasDrawnGlyphs, change == Change::None);
        const PureFont::TableData *outlines = face.tableData_CFF();
        if (change != Change::None) {
            EXPECT_EQ(outlines, nullptr);
            EXPECT_EQ(face.tableData_cmap(), nullptr);
            continue;
        }
        const PureFont::TableData *characters = face.tableData_cmap();
        ASSERT_TRUE(outlines && characters);
        EXPECT_TRUE(std::equal(outlines->begin(), outlines->end(), cff.span().begin(),
                               cff.span().end()));
        // Read once: asking again gives the same bytes, whatever became of the file since.
        fs::remove(path);
        EXPECT_EQ(face.tableData_CFF(), outlines);
        EXPECT_EQ(face.tableData_cmap(), characters);
    }
}

} // namespace tablereads_test
