// The glyph analysis on fixtures made for one behaviour each, and its readers on tables
// built field by field.
#include "fontfile/glyphreaders.h"
#include "fontfile/fontsource.h"
#include "fontfile/kepttable.h"
#include "glyphsupport.h"
#include "reader_support.h"
#include "sfntbuilder.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>
#include <vector>

namespace glyphanalysis_test {

using fontfile::ByteReader;
namespace fs = std::filesystem;

namespace {

ByteReader reader(const ByteVector &bytes)
{
    return ByteReader(bytes.data(), bytes.size());
}

uint16_t glyphOf(const FontFileInfoWrapper &info, uint32_t character)
{
    return info.charToGlyphMap()->glyphForCharacter(character).value_or(0);
}

} // namespace

TEST(GlyphNames, BuiltInListHasItsCountsAndExamples)
{
    const auto &functions = FontFileFunctions::sharedFunctions();
    struct { const char *name; uint16_t unicode; } cases[] = {
        {"A", 0x41}, {"AEacute", 0x1FC}, {"Euro", 0x20AC}, {"afii57694", 0xFB2A},
        {"zukatakana", 0x30BA}, {"dalethatafpatah", 0x5D3}, {"apple", 0xF8FF}};
    for (const auto &c : cases)
        EXPECT_EQ(functions.unicodeForGlyphName(c.name), c.unicode) << c.name;
    for (const char *unknown : {"uni0041", "u1F600", "A.sc", "", "a"})
        EXPECT_EQ(functions.unicodeForGlyphName(unknown).has_value(),
                  std::string(unknown) == "a") << unknown;
}

TEST(GlyphAnalysis, RecordingRulesAndFieldSize)
{
    CharactersAndGlyphsInfo info(true);
    info.numberOfGlyphs = 10;
    for (uint32_t g : {1, 2, 3, 4})
        info.markDrawn(g);
    info.recordCharacter(0x1F, 1);     // control
    info.recordCharacter(0x7F, 1);     // delete
    info.recordCharacter(0x2028, 1);   // line separator
    info.recordCharacter(0x41, 0);     // glyph 0
    info.recordCharacter(0x42, 10);    // beyond the glyph count
    info.recordCharacter(0x110000, 1); // beyond Unicode
    info.recordCharacter(0x43, 5);     // not drawn
    info.recordCharacter(0x20, 6);     // space: whatever it draws
    info.recordCharacter(0x61, 1);
    info.recordCharacter(0x7E, 2);
    info.recordCharacter(0x62, 2);     // second character of one glyph
    info.recordCharacter(0x61, 3);     // first mapping wins; glyph 3 counts as used
    info.collectGlyphVariants();
    const auto wrapper = FontFileInfoWrapper::wrapperWithCharactersAndGlyphsInfo(
        std::move(info), std::nullopt, 2048);
    EXPECT_EQ(wrapper->validCharacters(), (std::vector<uint32_t>{0x20, 0x61, 0x62, 0x7E}));
    EXPECT_EQ(wrapper->highestValidCharacter(), 0x7Eu);
    EXPECT_EQ(wrapper->validCharactersFieldSize(), 16u);
    EXPECT_EQ(glyphOf(*wrapper, 0x61), 1);
    EXPECT_EQ(glyphOf(*wrapper, 0x62), 2);
    EXPECT_EQ(wrapper->glyphVariants(), (std::vector<uint16_t>{4}));
    EXPECT_EQ(wrapper->unitsPerEm(), 2048);

    CharactersAndGlyphsInfo none(false);
    none.collectGlyphVariants();
    const auto empty = FontFileInfoWrapper::wrapperWithCharactersAndGlyphsInfo(
        std::move(none), std::nullopt, 1000);
    EXPECT_EQ(empty->validCharactersField(), nullptr);
    EXPECT_EQ(empty->validCharactersFieldSize(), 0u);
}

// A run of characters on consecutive glyphs, as a format 12 group gives them, is recorded as
// each of its characters would be, on both sides of every bound the checks have.
TEST(GlyphAnalysis, RunsAreRecordedAsEachOfTheirCharacters)
{
    struct Run
    {
        uint32_t first, last, firstGlyph;
    };
    const Run runs[] = {
        {0x4E00, 0x9FFF, 100},      // ideographs, some glyphs not drawn
        {0x2FF0, 0x3010, 30000},    // across U+3000, a space whatever it draws
        {0x10, 0x30, 1},            // controls
        {0x2020, 0x2030, 40},       // the line and paragraph separators
        {0x5000, 0x5010, 0},        // from glyph 0
        {0x4E00, 0x4E10, 200},      // characters met again: the first mapping wins
        {0x20000, 0x2FFFF, 60000},  // past the glyph count and 0xFFFF
        {0x10FFF0, 0x10FFFF, 500},  // to the last character
        {0xE000, 0xE000, 0xFFFE},   // the last glyph below 0xFFFF
        {0xF000, 0xF010, 0xFFFF},   // none within the glyphs
    };
    for (const uint32_t glyphs : {0x10000u, 65000u, 30005u, 0u}) {
        for (const bool withMap : {false, true}) {
            SCOPED_TRACE(testing::Message() << glyphs << " glyphs, map " << withMap);
            CharactersAndGlyphsInfo byRuns(withMap), byCharacters(withMap);
            for (CharactersAndGlyphsInfo *info : {&byRuns, &byCharacters}) {
                info->numberOfGlyphs = glyphs;
                for (uint32_t g = 0; g < CharactersAndGlyphsInfo::kGlyphIdCount; ++g)
                    if (g % 3 != 0)
                        info->markDrawn(g);
            }
            for (const Run &run : runs) {
                byRuns.recordRun(run.first, run.last, run.firstGlyph);
                for (uint64_t c = run.first; c <= run.last; ++c)
                    byCharacters.recordCharacter(uint32_t(c), uint32_t(run.firstGlyph + (c - run.first)));
            }
            EXPECT_EQ(byRuns.validCharactersField, byCharacters.validCharactersField);
            EXPECT_EQ(byRuns.usedGlyphs, byCharacters.usedGlyphs);
            EXPECT_EQ(byRuns.highestValidCharacter, byCharacters.highestValidCharacter);
            if (withMap) {
                const auto &a = byRuns.charToGlyphMap->entries(), &b = byCharacters.charToGlyphMap->entries();
                ASSERT_EQ(a.size(), b.size());
                for (size_t i = 0; i < a.size(); ++i)
                    ASSERT_TRUE(a[i].character == b[i].character && a[i].glyph == b[i].glyph) << i;
            }
        }
    }
}

TEST(GlyphAnalysis, CmapSubtableChoiceAndVariants)
{
    const auto cmap = analyseFile(TestPaths::fixture("GlyphCmap-Regular.ttf"));
    ASSERT_TRUE(cmap);
    EXPECT_TRUE(cmap->isValidCharacter(0x1F600)); // format 12 read
    EXPECT_TRUE(cmap->isValidCharacter(0xA0));    // no-break space on an empty glyph
    EXPECT_FALSE(cmap->isValidCharacter(0x5A));   // a letter on an empty glyph
    EXPECT_FALSE(cmap->isValidCharacter(0x09));
    EXPECT_FALSE(cmap->isValidCharacter(0x2028));
    EXPECT_EQ(cmap->highestValidCharacter(), 0x1F600u);
    // A.alt reached by nothing, A.vs only by a variation sequence, A.sc by nothing.
    EXPECT_EQ(cmap->glyphVariants(), (std::vector<uint16_t>{9, 10, 13}));

    const auto symbol = analyseFile(TestPaths::fixture("GlyphSymbol-Regular.ttf"));
    ASSERT_TRUE(symbol);
    // U+F020 is no space: its empty glyph does not count.
    EXPECT_EQ(symbol->validCharacters(), (std::vector<uint32_t>{0xF041, 0xF056}));

    const auto cff = analyseFile(TestPaths::fixture("GlyphCFF-Regular.otf"));
    ASSERT_TRUE(cff);
    EXPECT_TRUE(cff->isValidCharacter(0x1F600));
    EXPECT_FALSE(cff->isValidCharacter(0x5A)); // width and endchar only
}

TEST(GlyphAnalysis, Type1GlyphNamesAndEncodings)
{
    const auto &functions = FontFileFunctions::sharedFunctions();
    struct { const char *name; std::optional<uint32_t> character; } names[] = {
        {"A", 0x41}, {"uni0416", 0x416}, {"u1F600", 0x1F600}, {"u10FFFF", 0x10FFFF},
        {"u0041", 0x41}, {"uni00410042", std::nullopt}, {"uni004a", std::nullopt},
        {"uniD800", std::nullopt}, {"u110000", std::nullopt}, {"u041", std::nullopt},
        {"A.sc", std::nullopt}, {"a1", std::nullopt}};
    for (const auto &n : names)
        EXPECT_EQ(functions.characterForGlyphName(n.name), n.character) << n.name;

    const std::vector<uint32_t> named{0x20, 0x41, 0x42, 0x54, 0x56, 0x57, 0x6F, 0xA0, 0xC4,
                                      0x416, 0x20AC, 0x2423, 0x1F600};
    const auto standard = analyseFile(TestPaths::fixture("GlyphStandard-Regular.pfb"));
    ASSERT_TRUE(standard);
    // Glyph List names and the uniXXXX and uXXXXX forms give characters; suffixed ones not.
    EXPECT_EQ(standard->validCharacters(), named);
    EXPECT_NE(glyphOf(*standard, 0x1F600), 0);

    // An encoding of its own changes nothing: code 90 holds uni0416, not "Z", and the drawn
    // A.alt at the code of "C" claims no "C".
    const auto custom = analyseFile(TestPaths::fixture("GlyphCustom-Regular.pfb"));
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->validCharacters(), named);
    EXPECT_EQ(glyphOf(*custom, 0x416), glyphOf(*standard, 0x416));
}

// A format 4 subtable whose glyph index array reaches past 32 KB: its later segments have
// offsets of 0x8000 and more, which are offsets all the same.
TEST(GlyphAnalysis, LargeFormat4SubtablesReadEverySegment)
{
    const auto info = analyseFile(TestPaths::fixture("GlyphBigCmap-Regular.ttf"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->validCharacters().size(), 16600u + 16u + 1u);
    for (uint32_t c = 0xA000; c < 0xA010; ++c)
        EXPECT_NE(glyphOf(*info, c), 0) << std::hex << c;
    EXPECT_NE(glyphOf(*info, 0x4E00 + 16599), 0);
}

// A Type 1 program's kerning lies in the AFM file beside it, by glyph name.
TEST(GlyphAnalysis, Type1KerningFromTheAfmFile)
{
    const auto info = analyseFile(TestPaths::fixture("GlyphStandard-Regular.pfb"));
    ASSERT_TRUE(info && info->kerningPairs());
    EXPECT_EQ(info->kerningPairs()->size(), 2u);
    EXPECT_EQ(info->kerningPairs()->valueFor(glyphOf(*info, 'A'), glyphOf(*info, 'V')), -80);
    EXPECT_EQ(info->kerningPairs()->valueFor(glyphOf(*info, 'T'), glyphOf(*info, 'o')), -128);
}

TEST(GlyphAnalysis, KerningPrecedence)
{
    const auto info = analyseFile(TestPaths::fixture("GlyphKern-Regular.ttf"));
    ASSERT_TRUE(info && info->kerningPairs());
    const auto value = [&](char32_t l, char32_t r) {
        return info->kerningPairs()->valueFor(glyphOf(*info, l), glyphOf(*info, r));
    };
    EXPECT_EQ(value('A', 'V'), -40); // kern replaces GPOS
    EXPECT_EQ(value('T', 'o'), -50); // a single pair wins over an earlier class pair
    EXPECT_EQ(value('V', 'A'), -60); // a zero single pair is not stored
    EXPECT_EQ(value('W', 'o'), -20);
    EXPECT_EQ(value('o', 'o'), -7);  // the second kern subtable replaces
    EXPECT_EQ(value(0xC4, 'T'), -33); // extension lookup
    EXPECT_EQ(value('A', 'W'), -44);  // XAdvance behind XPlacement
    EXPECT_EQ(value('o', 'A'), std::nullopt);

    const auto apple = analyseFile(TestPaths::fixture("GlyphKernApple-Regular.ttf"));
    ASSERT_TRUE(apple && apple->kerningPairs());
    EXPECT_EQ(apple->kerningPairs()->valueFor(glyphOf(*apple, 'A'), glyphOf(*apple, 'V')), -70);
}

TEST(GlyphAnalysis, ClassKerningOnlyForFirstGlyphsInCoverage)
{
    // Class definition 1 stores W with an explicit class 0, but W is outside the coverage:
    // no pair of the subtable applies to it.
    const auto info = analyseFile(TestPaths::fixture("GlyphKernClass0-Regular.ttf"));
    ASSERT_TRUE(info && info->kerningPairs());
    const auto value = [&](char32_t l, char32_t r) {
        return info->kerningPairs()->valueFor(glyphOf(*info, l), glyphOf(*info, r));
    };
    EXPECT_EQ(value('A', 'o'), -30); // class 0 of the coverage
    EXPECT_EQ(value('B', 'o'), -30);
    EXPECT_EQ(value('V', 'o'), -40);
    EXPECT_EQ(value('T', 'o'), -40);
    EXPECT_EQ(value('W', 'o'), std::nullopt);
    EXPECT_EQ(info->kerningPairs()->size(), 6u);
}

TEST(GlyphAnalysis, MacPostScriptFamilyKerningFromFond)
{
    // The suitcase fixture's face gives the map; its family kerning table is built here,
    // since FontForge writes none.
    const std::string folder = TestPaths::fixture("glyph-macps");
    const auto info = analyseFile(folder + "/GlyphMacKe-Reg", true, folder + "/GlyphMacKern.bin");
    ASSERT_TRUE(info && info->charToGlyphMap());
    TableBytes fond;
    fond.zeros(20).u32(24);
    fond.u16(1);                                     // two entries
    fond.u16(0).u16(0);                              // plain style, no pairs
    fond.u16(1).u16(2);                              // bold style, two pairs
    fond.u8('A').u8('V').i16(-328);                  // -80.08 thousandths
    fond.u8('T').u8('o').u16(0xFF80);                // -1/32 em: -31.25
    fond.u16(0).u16(1).u8('A').u8('V').i16(-4096);   // met again: kept
    KerningCollector pairs;
    GlyphReaders::PostScript_GetKerningPairsFromFONDs({fond.bytes()}, "GlyphMacKern-Regular",
                                                      folder + "/GlyphMacKern.bin", pairs,
                                                      *info->charToGlyphMap());
    const KerningPairs result = pairs.finish();
    const auto value = [&](char32_t l, char32_t r) {
        return result.valueFor(glyphOf(*info, l), glyphOf(*info, r));
    };
    EXPECT_EQ(result.size(), 2u);
    EXPECT_EQ(value('A', 'V'), -80);
    EXPECT_EQ(value('T', 'o'), -31);
}

TEST(GlyphReaders, LocaAndBloc)
{
    // Short offsets: glyph 1 has data, glyph 2 is empty, glyph 3 has data.
    const ByteVector loca = TableBytes().u16(0).u16(0).u16(10).u16(10).u16(20);
    CharactersAndGlyphsInfo info(false);
    info.numberOfGlyphs = 4;
    GlyphReaders::GetValidGlyphsFrom_loca(reader(loca), std::nullopt, {}, info);
    EXPECT_FALSE(info.isDrawn(0));
    EXPECT_TRUE(info.isDrawn(1));
    EXPECT_FALSE(info.isDrawn(2));
    EXPECT_TRUE(info.isDrawn(3));
    // A parse record declaring long offsets for a short-sized table: not used.
    CharactersAndGlyphsInfo refused(false);
    refused.numberOfGlyphs = 4;
    const ByteVector sized = TableBytes().u16(0).u16(0).u16(10).u16(10);
    GlyphReaders::GetValidGlyphsFrom_loca(reader(sized), int16_t(1), {}, refused);
    EXPECT_FALSE(refused.hasDrawnGlyphs);

    struct { uint16_t start, end; size_t size; uint32_t count; } cases[] = {
        {3, 40, 64, 41}, {0, 0, 20, 1}, {0, 0xFFFF, 64, 65536}};
    for (const auto &c : cases) {
        CharactersAndGlyphsInfo bloc(false);
        const ByteVector table = TableBytes().u32(0x00020000).u32(1).padTo(48).u16(c.start)
                                     .u16(c.end).padTo(c.size);
        GlyphReaders::GetValidGlyphsFrom_bloc(reader(ByteVector(table.begin(),
                                                                table.begin() + c.size)),
                                              bloc);
        EXPECT_EQ(bloc.numberOfGlyphs, c.count);
        EXPECT_EQ(bloc.isDrawn(c.count == 1 ? 0 : c.start), true);
        EXPECT_EQ(bloc.isDrawn(c.count == 1 ? 1 : c.start - 1), false);
    }
}

namespace {

// An EBLC/CBLC table of one strike whose record claims glyphs 0 to 65533 (as fonttosfnt
// writes it) and whose index subtables, one per entry, cover [first, last] each.
ByteVector bitmapStrikes(const std::vector<std::tuple<uint16_t, uint16_t, ByteVector>> &subtables)
{
    TableBytes table;
    table.u32(0x00030000).u32(1);
    const uint32_t array = 8 + 48;
    table.u32(array).u32(0).u32(uint32_t(subtables.size())).u32(0).zeros(24).u16(0).u16(65533)
        .padTo(array);
    uint32_t offset = uint32_t(8 * subtables.size());
    for (const auto &[first, last, body] : subtables) {
        table.u16(first).u16(last).u32(offset);
        offset += uint32_t(body.size());
    }
    for (const auto &subtable : subtables)
        table.raw(std::get<2>(subtable));
    return table;
}

} // namespace

TEST(GlyphReaders, BitmapStrikesMarkTheGlyphsWithImages)
{
    // Each index format, glyphs 2 to 5, of which glyph 4 has no image (where a format can
    // say so); glyph 0 is never drawn.
    struct Case
    {
        const char *format;
        ByteVector subtable;
        std::vector<uint32_t> drawn;
    };
    const Case cases[] = {
        {"1: 32-bit offsets", TableBytes().u16(1).u16(17).u32(0).u32(0).u32(10).u32(20).u32(20).u32(30),
         {2, 3, 5}},
        {"2: one image size", TableBytes().u16(2).u16(5).u32(0).u32(12).zeros(8), {2, 3, 4, 5}},
        {"3: 16-bit offsets", TableBytes().u16(3).u16(17).u32(0).u16(0).u16(10).u16(20).u16(20).u16(30),
         {2, 3, 5}},
        {"4: glyph and offset pairs",
         TableBytes().u16(4).u16(17).u32(0).u32(3).u16(2).u16(0).u16(4).u16(10).u16(5).u16(10)
             .u16(0).u16(20),
         {2, 5}},
        {"5: glyph ids of one image size",
         TableBytes().u16(5).u16(5).u32(0).u32(12).zeros(8).u32(2).u16(3).u16(0), {3}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        CharactersAndGlyphsInfo info(false);
        info.numberOfGlyphs = 8;
        GlyphReaders::GetValidGlyphsFromBitmapStrike(reader(bitmapStrikes({{2, 5, c.subtable}})),
                                                      info);
        std::vector<uint32_t> drawn;
        for (uint32_t glyph = 0; glyph < 8; ++glyph)
            if (info.isDrawn(glyph))
                drawn.push_back(glyph);
        EXPECT_EQ(drawn, c.drawn);
        // The glyph count is the face's, whatever the strike record claims.
        EXPECT_EQ(info.numberOfGlyphs, 8u);
    }
    // Many subtables over every glyph end within the table's budget; what lies beyond the
    // glyph count is not drawn.
    std::vector<std::tuple<uint16_t, uint16_t, ByteVector>> crafted(
        4000, {0, 0xFFFF, TableBytes().u16(2).u16(5).u32(0).u32(12).zeros(8)});
    CharactersAndGlyphsInfo info(false);
    info.numberOfGlyphs = 100;
    GlyphReaders::GetValidGlyphsFromBitmapStrike(reader(bitmapStrikes(crafted)), info);
    EXPECT_TRUE(info.isDrawn(99));
    EXPECT_FALSE(info.isDrawn(100));
    EXPECT_FALSE(info.isDrawn(0));
}

TEST(GlyphReaders, CffEmptyCharstrings)
{
    // Header, empty Name INDEX, Top DICT INDEX with "CharStrings <offset>", CharStrings.
    const auto cffWith = [](const std::vector<ByteVector> &charstrings, int type) {
        TableBytes dict;
        if (type != 2)
            dict.u8(uint8_t(type + 139)).u8(12).u8(6);
        dict.u8(29).u32(0).u8(17); // offset patched below
        TableBytes cff;
        cff.u8(1).u8(0).u8(4).u8(1).u16(0);
        cff.u16(1).u8(1).u8(1).u8(uint8_t(dict.size() + 1));
        const size_t dictAt = cff.size();
        cff.raw(dict.bytes());
        const size_t charStringsAt = cff.size();
        cff.u16(uint16_t(charstrings.size())).u8(1);
        uint8_t offset = 1;
        cff.u8(offset);
        for (const auto &cs : charstrings)
            cff.u8(offset = uint8_t(offset + cs.size()));
        for (const auto &cs : charstrings)
            cff.raw(cs);
        ByteVector bytes = cff.bytes();
        const size_t at = dictAt + (type != 2 ? 3 : 0) + 1;
        bytes[at + 2] = uint8_t(charStringsAt >> 8);
        bytes[at + 3] = uint8_t(charStringsAt);
        return bytes;
    };
    // A charstring longer than a width and endchar draws, whatever its bytes: only the short
    // ones are read.
    const std::vector<ByteVector> glyphs = {{139, 14}, {139, 14}, {32, 14}, {14},
                                            {139, 139, 21, 14}, {28, 0, 5, 14},
                                            {139, 14, 0, 0, 0, 0, 0}, {255, 0, 0, 0, 0, 14}};
    CharactersAndGlyphsInfo info(false);
    info.numberOfGlyphs = uint32_t(glyphs.size());
    const ByteVector type2 = cffWith(glyphs, 2);
    GlyphReaders::GetValidGlyphsFromCFF(reader(type2), info);
    for (uint32_t g = 0; g < glyphs.size(); ++g)
        EXPECT_EQ(info.isDrawn(g), g == 4 || g == 6) << g;
    // The same table kept by a face, read in parts from its file and from memory, gives the
    // same glyphs, for every face that asks.
    ScopedTestHome home;
    const std::string path = home.root() + "/outlines.cff";
    writeFile(path, type2);
    const fontfile::FontFile file(path);
    const fontfile::KeptTable fromFile(path, file.identity(), 0, type2.size());
    const fontfile::KeptTable inMemory(
        std::make_shared<const fontfile::TableBuffer>(type2.begin(), type2.end()));
    for (const fontfile::KeptTable *kept : {&fromFile, &inMemory, &fromFile}) {
        CharactersAndGlyphsInfo parts(false);
        parts.numberOfGlyphs = info.numberOfGlyphs;
        GlyphReaders::GetValidGlyphsFromCFF(*kept, parts);
        EXPECT_EQ(parts.drawnGlyphs, info.drawnGlyphs);
        EXPECT_TRUE(parts.hasDrawnGlyphs);
    }

    CharactersAndGlyphsInfo type3(false);
    type3.numberOfGlyphs = uint32_t(glyphs.size());
    GlyphReaders::GetValidGlyphsFromCFF(reader(cffWith(glyphs, 3)), type3);
    EXPECT_FALSE(type3.hasDrawnGlyphs);
}

// The analysis from a face's record reads parts of its outlines, shared by the faces of a
// collection, and may leave the glyph variants out: for every PostScript-outline face of the
// corpus it finds the characters and variants the analysis of the face's whole data finds.
TEST(GlyphAnalysis, RecordAnalysisMatchesTheWholeFace)
{
    std::vector<std::string> files{TestPaths::fixture("TypariumSans-Bold.otf")};
    std::error_code ec;
    for (fs::recursive_directory_iterator it(TestPaths::fontCorpus(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string ext = fontfile::lowerCaseExtension(it->path().string());
        if (it->is_regular_file(ec) && (ext == "otf" || ext == "otc" || ext == "ttc"))
            files.push_back(it->path().string());
    }
    const FontFileFunctions &functions = FontFileFunctions::sharedFunctions();
    size_t compared = 0;
    for (const std::string &path : files) {
        const auto container = PureFontController::sharedController().pureContainerForPath(path);
        if (!container)
            continue;
        for (const std::unique_ptr<PureFont> &font : container->pureFonts()) {
            if (!font->keptTable_CFF())
                continue;
            SCOPED_TRACE(path + " " + font->psName());
            GlyphAnalysisFace face;
            face.formatType = container->format();
            face.path = face.containerPath = path;
            face.psName = font->psName();
            const auto sfnt = PureFontController::sharedController().sfntFontData(path, face.psName);
            ASSERT_TRUE(sfnt);
            const auto whole = functions.infoWrapperForSfntData(*sfnt, face, false);
            const auto record = functions.infoWrapperForFont(face, false, true, font.get());
            face.charactersOnly = true;
            const auto characters = functions.infoWrapperForFont(face, false, true, font.get());
            ASSERT_TRUE(whole && record && characters);
            EXPECT_EQ(record->validCharacters(), whole->validCharacters());
            EXPECT_EQ(record->glyphVariants(), whole->glyphVariants());
            EXPECT_EQ(characters->validCharacters(), whole->validCharacters());
            EXPECT_TRUE(characters->glyphVariants().empty());
            ++compared;
        }
    }
    EXPECT_GE(compared, 2u);
}

TEST(GlyphReaders, KernClassFormatsAndCap)
{
    // Apple kern format 3: glyphs 1 and 2 in left class 1, glyph 3 in right class 1.
    TableBytes sub;
    sub.u32(0).u16(3).u16(0).u16(4).u8(2).u8(2).u8(2).u8(0);
    sub.i16(0).i16(-25);                 // kerning values
    sub.u8(0).u8(1).u8(1).u8(0);         // left classes
    sub.u8(0).u8(0).u8(0).u8(1);         // right classes
    sub.u8(0).u8(0).u8(0).u8(1);         // indexes
    const auto appleKern = [](ByteVector subtable) {
        subtable[3] = uint8_t(subtable.size());
        KerningCollector pairs;
        GlyphReaders::KERN_GetKerningPairs(
            reader(TableBytes().u32(0x00010000).u32(1).raw(subtable)), pairs);
        return pairs.finish();
    };
    const KerningPairs result = appleKern(sub.bytes());
    EXPECT_EQ(result.size(), 2u);
    EXPECT_EQ(result.valueFor(1, 3), -25);
    EXPECT_EQ(result.valueFor(2, 3), -25);

    // Apple kern format 2: glyphs 1 and 2 index rows, glyphs 3 and 4 columns of the array.
    TableBytes sub2;
    sub2.u32(0).u16(2).u16(0).u16(4).u16(16).u16(24).u16(32);
    sub2.u16(1).u16(2).u16(32).u16(36);  // left classes at 16: row offsets
    sub2.u16(3).u16(2).u16(0).u16(2);    // right classes at 24: column offsets
    sub2.i16(-10).i16(0).i16(-20).i16(-30); // array at 32
    const KerningPairs result2 = appleKern(sub2.bytes());
    EXPECT_EQ(result2.size(), 3u);
    EXPECT_EQ(result2.valueFor(1, 3), -10);
    EXPECT_EQ(result2.valueFor(2, 3), -20);
    EXPECT_EQ(result2.valueFor(2, 4), -30);

    // A count of 65,535 glyphs whose class arrays lie past the end of the table classifies
    // none of them, rather than all into class 0 with the first value.
    TableBytes cut;
    cut.u32(0).u16(3).u16(0).u16(0xFFFF).u8(1).u8(1).u8(1).u8(0);
    cut.i16(-25);
    const KerningPairs none = appleKern(cut.bytes());
    EXPECT_EQ(none.size(), 0u);

    // One class pair whose two classes each hold glyphs 1 to last: last * last pairs.
    const auto classPairGpos = [](uint16_t last) {
        TableBytes gpos;
        gpos.u32(0x00010000).u16(0).u16(0).u16(10);
        gpos.u16(1).u16(4);                         // LookupList at 10
        gpos.u16(2).u16(0).u16(1).u16(8);           // lookup at 14, subtable at 22
        gpos.u16(2).u16(24).u16(4).u16(0)           // PairPos format 2 at 22
            .u16(34).u16(34).u16(2).u16(2);
        gpos.i16(0).i16(0).i16(0).i16(-5);          // class records at 38 (size 2)
        gpos.u16(2).u16(1).u16(1).u16(last).u16(0); // coverage at 46
        gpos.u16(2).u16(1).u16(1).u16(last).u16(1); // class definitions at 56
        return gpos.bytes();
    };
    // Real faces reach millions of class pairs (Junicode's 4.8 million): 2,300 glyphs against
    // 2,300 are all kept.
    KerningCollector whole;
    GlyphReaders::GPOS_GetKerningPairs(reader(classPairGpos(2300)), whole);
    EXPECT_FALSE(whole.full());
    const KerningPairs all = whole.finish();
    EXPECT_EQ(all.size(), 2300u * 2300u);
    EXPECT_FALSE(all.isCapped());
    EXPECT_EQ(all.valueFor(2300, 1), -5);

    // A class pair spanning every glyph id stops at the cap instead of making 4 billion.
    KerningCollector capped;
    GlyphReaders::GPOS_GetKerningPairs(reader(classPairGpos(0xFFFF)), capped);
    EXPECT_TRUE(capped.full());
    const KerningPairs kept = capped.finish();
    EXPECT_LT(kept.size(), size_t(0xFFFF) * 0xFFFF);
    EXPECT_LE(kept.size(), KerningCollector::kMaxEntries);
    // The face says that pairs were left out, and a face under the cap does not.
    EXPECT_TRUE(kept.isCapped());
    EXPECT_FALSE(none.isCapped());
}

} // namespace glyphanalysis_test
