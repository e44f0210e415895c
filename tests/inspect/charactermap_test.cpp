/*
 * Runs the character map against real font files and checks it with independent sources: the
 * face's own analysis, fontTools' cmap, and Python's copy of the Unicode database. The usual path
 * is to analyse a face, describe ranges as collections, have countCharactersInCollections write
 * the counts into them, and hand both to a CharacterMapModel, whose cells are then inspected.
 * Counting comes before filling, because the fill leaves out a collection the face has nothing of.
 * The later tests drive one model through re-flow, selection, highlighting and copying, so their
 * steps depend on the state left by the steps before. Tests skip where a font, Python module or
 * data file they need is absent.
 */
#include "inspect/charactermap.h"
#include "inspect/unicodenames.h"
#include "inspectsupport.h"

#include <QFile>
#include <QMimeData>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>

namespace charactermap_test {

using namespace InspectTest;

namespace {

// The extent is inclusive: the last code point is first + extent, so a range holds extent + 1 code
// points. First 65 with extent 25 is A to Z, 26 characters, and extent 0 is a single character.
CharacterCollection rangeCollection(const QString &name, uint32_t first, uint32_t extent)
{
    CharacterCollection collection;
    collection.name = name;
    collection.first = first;
    collection.extent = extent;
    return collection;
}

CharacterCollection glyphCollection()
{
    // The first code point stays unset, and that marks the collection as one of glyphs without
    // characters instead of a code range.
    CharacterCollection collection;
    collection.name = QStringLiteral("Glyph Variants");
    return collection;
}

// fontTools' best Unicode cmap inside [first, last]: code point to glyph id.
std::map<uint32_t, uint16_t> cmapOf(const std::string &path, uint32_t first, uint32_t last)
{
    // getBestCmap gives glyph names, so the script turns them into glyph ids by their position in
    // the glyph order. Each output line is a decimal pair, code point then glyph id, split at the
    // blank below.
    const QStringList lines = pythonLines(QStringLiteral(R"(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1], lazy=True)
order = {n: i for i, n in enumerate(f.getGlyphOrder())}
first, last = int(sys.argv[2]), int(sys.argv[3])
for c, n in sorted(f.getBestCmap().items()):
    if first <= c <= last:
        print(c, order[n])
)"), {QString::fromStdString(path), QString::number(first), QString::number(last)});
    std::map<uint32_t, uint16_t> cmap;
    for (const QString &line : lines)
        cmap[line.section(' ', 0, 0).toUInt()] = uint16_t(line.section(' ', 1, 1).toUInt());
    return cmap;
}

std::vector<CharCellData> nonEmptyCells(const CharacterMapModel &model)
{
    // Rows are padded with filler cells up to the full width, so cellCount() is usually more than
    // the number of characters. Dropping the fillers leaves the cells that stand for something.
    std::vector<CharCellData> cells;
    for (int i = 0; i < model.cellCount(); ++i) {
        if (!model.cellAt(i).isEmpty)
            cells.push_back(model.cellAt(i));
    }
    return cells;
}

} // namespace

// Counts, cells and names of real faces against the glyph analysis, fontTools and the
// Unicode data.
TEST(CharacterMap, RealFacesMatchAnalysisFontToolsAndUnicodeData)
{
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    SKIP_WITHOUT_PYTHON_MODULE("fontTools", "python3-fonttools");
    SKIP_WITHOUT_FILE("/usr/share/unicode/UnicodeData.txt", "unicode-data");
    for (const std::string &path : {kDejaVuSans, kSymbolFace}) {
        SCOPED_TRACE(path);
        // The symbol face is optional: without it the loop moves on, and the checks already made
        // on DejaVu Sans still count.
        if (!TestProbe::fileExists(path))
            continue;
        const auto analysis = analyseFile(path);
        ASSERT_TRUE(analysis);
        // With inclusive extents these end at U+007F, U+03FF, U+F8FF and U+1FFFF. They don't
        // overlap, so no character is counted twice in the sum further down.
        QList<CharacterCollection> collections{
            rangeCollection(QStringLiteral("Basic Latin"), 0x20, 0x5F),
            rangeCollection(QStringLiteral("Greek"), 0x370, 0x8F),
            rangeCollection(QStringLiteral("Private Use"), 0xE000, 0x18FF),
            rangeCollection(QStringLiteral("Plane 1"), 0x10000, 0xFFFF), glyphCollection()};
        countCharactersInCollections(collections, analysis.get());
        const std::vector<uint32_t> valid = analysis->validCharacters();
        for (const CharacterCollection &collection : collections) {
            // The glyph collection has no code range to count in; its number has to be that of the
            // glyph variants the analysis found.
            if (!collection.first) {
                EXPECT_EQ(collection.numberOfChars, analysis->glyphVariants().size());
                continue;
            }
            const uint32_t last = *collection.first + collection.extent;
            EXPECT_EQ(collection.numberOfChars,
                      uint64_t(std::count_if(valid.begin(), valid.end(), [&](uint32_t c) {
                          return c >= *collection.first && c <= last;
                      }))) << collection.name.toStdString();
        }

        CharacterMapModel model;
        model.setCellsPerRow(16);
        ASSERT_TRUE(model.showCharacters(collections, false, analysis.get(), "face"));
        // The last row is filled up with empty cells, so the total is a multiple of the row width.
        EXPECT_EQ(model.cellCount() % 16, 0);
        // One table from 0x20 to 0x1FFFF spans the four code ranges above, so a cell's character
        // missing from it is an error of the model or the analysis.
        const std::map<uint32_t, uint16_t> cmap = cmapOf(path, 0x20, 0x1FFFF);
        size_t charCells = 0, glyphCells = 0;
        for (const CharCellData &cell : nonEmptyCells(model)) {
            // Character 0 marks a cell that shows a glyph no character leads to.
            if (cell.character) {
                ++charCells;
                // The assertion comes before at(), which would throw for a character the cmap
                // lacks.
                ASSERT_TRUE(cmap.count(cell.character)) << std::hex << cell.character;
                EXPECT_EQ(cell.glyph, cmap.at(cell.character)) << std::hex << cell.character;
            } else {
                ++glyphCells;
            }
        }
        // Glyph variants are left out of this sum, as their cells are counted separately.
        uint64_t counted = 0;
        for (const CharacterCollection &collection : collections)
            counted += collection.first ? collection.numberOfChars : 0;
        EXPECT_EQ(charCells, counted);
        EXPECT_EQ(glyphCells, analysis->glyphVariants().size());
    }
    EXPECT_EQ(UnicodeNames::nameForCharacter(U'A'), "LATIN CAPITAL LETTER A");
    EXPECT_EQ(UnicodeNames::nameForCharacter(0x1F600), "GRINNING FACE");
    // Ideograph names are made from the code in hexadecimal, and a private use character has no
    // name, which gives an empty string.
    EXPECT_EQ(UnicodeNames::nameForCharacter(0x4E00), "CJK UNIFIED IDEOGRAPH-4E00");
    EXPECT_EQ(UnicodeNames::nameForCharacter(0xE000), "");
}

// Every code point that Python's copy of the database assigns gets the same name, generated
// ones (Hangul syllables, ideographs) included. Code points Python's older copy leaves
// unassigned are not compared; Tangut ideographs are named by Unicode's rule, which Python omits.
TEST(CharacterMap, NamesAgreeWithPythonForEveryCodePoint)
{
    if (!QFile::exists(QStringLiteral("/usr/share/unicode/UnicodeData.txt")))
        GTEST_SKIP() << "UnicodeData.txt is missing (Debian package unicode-data)";
    // Category Cn is unassigned and is left out. Assigned code points without a name, such as
    // controls and private use, are printed with an empty name, so the test also checks that no
    // name is invented for them. Codes are printed as hexadecimal numbers, so surrogates never
    // reach the output as characters.
    const QStringList lines = pythonLines(QStringLiteral(R"(
import sys, unicodedata
out = []
for c in range(0x110000):
    if unicodedata.category(chr(c)) != 'Cn':
        out.append('%X;%s' % (c, unicodedata.name(chr(c), '')))
sys.stdout.write('\n'.join(out) + '\n')
)"));
    // Without this, a script that printed little or nothing would let the loop below pass with
    // hardly a comparison made.
    ASSERT_GT(lines.size(), 200000);
    size_t hangul = 0, mismatches = 0;
    for (const QString &line : lines) {
        const char32_t code = line.section(';', 0, 0).toUInt(nullptr, 16);
        const QString expected = line.section(';', 1);
        const QString name = UnicodeNames::nameForCharacter(code);
        if (expected.isEmpty() && name.startsWith(QStringLiteral("TANGUT IDEOGRAPH-")))
            continue;
        if (expected.startsWith(QStringLiteral("HANGUL SYLLABLE ")))
            ++hangul;
        // Failures are printed for the first 20 mismatches; the counter still goes on, so the
        // check after the loop reports the true total.
        if (name != expected && ++mismatches <= 20)
            ADD_FAILURE() << std::hex << uint32_t(code) << ": " << name.toStdString()
                          << " != " << expected.toStdString();
    }
    EXPECT_EQ(mismatches, 0u);
    // 19 leading consonants, 21 vowels and 28 finals (none included) make 19 * 21 * 28 = 11172
    // syllables.
    EXPECT_EQ(hangul, 11172u);
    // A syllable's name follows from its offset: 0xD4DB - 0xAC00 = 10459 = 17 * 588 + 16 * 28 +
    // 15, which picks lead P, vowel WI and final LH.
    EXPECT_EQ(UnicodeNames::nameForCharacter(0xD4DB), "HANGUL SYLLABLE PWILH");
    // The syllables end at U+D7A3, so this is the first code point past them and must not get a
    // generated name.
    EXPECT_EQ(UnicodeNames::nameForCharacter(0xD7A4), "");
}

// Takes a Type 1 face through the same counting and filling as the other faces, this time with
// missing characters shown.
TEST(CharacterMap, Type1FaceAndMissingCharacters)
{
    SKIP_WITHOUT_FILE(kType1Face, "fonts-urw-base35");
    const auto analysis = analyseFile(kType1Face);
    ASSERT_TRUE(analysis);
    QList<CharacterCollection> collections{
        rangeCollection(QStringLiteral("Capitals"), 65, 25),
        rangeCollection(QStringLiteral("Arabic"), 0x600, 0xFF)};
    countCharactersInCollections(collections, analysis.get());
    EXPECT_EQ(collections[0].numberOfChars, 26u);
    EXPECT_EQ(collections[1].numberOfChars, 0u);

    CharacterMapModel model;
    model.setCellsPerRow(16);
    model.showCharacters(collections, true, analysis.get(), "t1");
    // A collection of which the face has nothing is not shown even with missing ones on.
    ASSERT_EQ(model.cellCount(), 32);
    EXPECT_EQ(model.cellAt(0).character, uint32_t('A'));
    EXPECT_EQ(model.cellAt(25).character, uint32_t('Z'));
    EXPECT_TRUE(model.cellAt(26).isEmpty);
    EXPECT_EQ(model.data(model.index(0, 0), CharacterMapModel::NameRole).toString(),
              "LATIN CAPITAL LETTER A");

    // A range with a hole shows the missing code point as a glyph-0 cell.
    collections = {rangeCollection(QStringLiteral("Latin-1"), 0xA0, 0x5F)};
    // Counts are stored in the collections, so a newly built one has to be counted before the
    // model is filled from it.
    countCharactersInCollections(collections, analysis.get());
    model.showCharacters(collections, true, analysis.get(), "t1");
    const int shown = int(nonEmptyCells(model).size());
    // 0xA0 to 0xFF is 0x60 code points, and with missing ones shown each has a cell. The next fill
    // keeps the face's key but turns missing ones off, and has to rebuild the cells down to the
    // counted number.
    EXPECT_EQ(shown, 0x60);
    model.showCharacters(collections, false, analysis.get(), "t1");
    EXPECT_EQ(uint64_t(nonEmptyCells(model).size()), collections[0].numberOfChars);
}

// A face whose analysis is missing shows one "Not Available" cell; nothing copies.
TEST(CharacterMap, NotAvailableAndHugeRanges)
{
    CharacterMapModel model;
    // A model that was never filled reports another status than one filled without an analysis.
    EXPECT_EQ(model.statusType(), CharacterMapModel::NothingShown);
    model.showCharacters({}, false, nullptr, "x");
    EXPECT_EQ(model.statusType(), CharacterMapModel::NotAvailable);
    EXPECT_EQ(model.cellCount(), 1);
    EXPECT_EQ(model.copySelection("X"), nullptr);

    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    const auto analysis = analyseFile(kDejaVuSans);
    // An extent past the end of Unicode stops at U+10FFFF instead of wrapping around.
    QList<CharacterCollection> collections{rangeCollection("All", 0x10FF00, 0xFFFFFFFF)};
    // Set by hand in place of a count, because a collection with count 0 would not be shown even
    // with missing characters on.
    collections[0].numberOfChars = 1;
    model.showCharacters(collections, true, analysis.get(), "x");
    EXPECT_EQ(nonEmptyCells(model).size(), 0x100u);
}

// Fill, re-flow, selection and keys on 37 characters of a real face.
TEST(CharacterMap, ReflowSelectionAndKeys)
{
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    const auto analysis = analyseFile(kDejaVuSans);
    QList<CharacterCollection> collections{rangeCollection("Letters", 'A', 36)};
    countCharactersInCollections(collections, analysis.get());
    ASSERT_EQ(collections[0].numberOfChars, 37u); // A to e
    CharacterMapModel model;
    model.setCellsPerRow(CharacterMapModel::cellsPerRowForIndex(4));
    EXPECT_EQ(model.cellsPerRow(), 16);
    EXPECT_EQ(CharacterMapModel::cellsPerRowForIndex(7), 16);
    EXPECT_EQ(CharacterMapModel::cellsPerRowForIndex(5), 20);
    // The spy has to exist before the first fill, as that fill selects cell 0 and its signal is
    // counted below.
    QSignalSpy selections(&model, &CharacterMapModel::selectionChanged);
    ASSERT_TRUE(model.showCharacters(collections, false, analysis.get(), "dv"));
    EXPECT_EQ(model.rowCount(), 3);
    // 37 characters at 16 per row need three rows, 48 cells; cells 37 to 47 are fillers.
    EXPECT_EQ(model.cellCount(), 48);
    EXPECT_EQ(selections.count(), 1);
    EXPECT_EQ(model.selectedIndex(), 0);
    // The same face and cells again: nothing changes.
    EXPECT_FALSE(model.showCharacters(collections, false, analysis.get(), "dv"));

    model.setCellsPerRow(20);
    EXPECT_EQ(model.rowCount(), 2);
    model.setCellsPerRow(16);
    EXPECT_EQ(model.rowCount(), 3);
    // The 48 cells make 24 rows of 2, and one empty row is dropped. The 37 characters alone would
    // fit in 19 rows, so this is not a fresh layout.
    model.setCellsPerRow(2);
    EXPECT_EQ(model.rowCount(), 23); // at most one trailing empty row goes
    // The indexes below count on 16 columns: 15 ends the first row, and Down adds 16.
    model.setCellsPerRow(16);

    // Right from the last column goes to the next row, left from column 0 back.
    ASSERT_TRUE(model.selectCell(15));
    EXPECT_TRUE(model.moveSelection(CharacterMapModel::Move::Right));
    EXPECT_EQ(model.selectedIndex(), 16);
    EXPECT_TRUE(model.moveSelection(CharacterMapModel::Move::Left));
    EXPECT_EQ(model.selectedIndex(), 15);
    EXPECT_TRUE(model.moveSelection(CharacterMapModel::Move::Down));
    EXPECT_FALSE(model.moveSelection(CharacterMapModel::Move::Down)); // lands on a filler
    EXPECT_EQ(model.selectedIndex(), 31);
    // A filler can't be selected; the call fails and the selection stays at 31.
    EXPECT_FALSE(model.selectCell(47));
    // The index is the distance from the range's start: 'c' is 99 and 'A' is 65, so cell 34.
    // Typing the character again succeeds without moving, while one that has no cell returns
    // false.
    EXPECT_TRUE(model.selectByTyping('c'));
    EXPECT_EQ(model.selectedIndex(), 34);
    EXPECT_TRUE(model.selectByTyping('c'));
    EXPECT_EQ(model.selectedIndex(), 34);
    EXPECT_FALSE(model.selectByTyping(0x4E00));

    // A refill with another face keeps the character when it has it, else the first cell.
    collections = {rangeCollection("Letters", 'b', 33)};
    countCharactersInCollections(collections, analysis.get());
    model.showCharacters(collections, false, analysis.get(), "other");
    // The selection follows the character, not the index: 'c' was cell 34 and is now cell 1, in a
    // range that starts at 'b'. The next range, h to r, lacks it.
    EXPECT_EQ(model.cellAt(model.selectedIndex()).character, uint32_t('c'));
    collections = {rangeCollection("Letters", 'h', 10)};
    countCharactersInCollections(collections, analysis.get());
    model.showCharacters(collections, false, analysis.get(), "third");
    EXPECT_EQ(model.selectedIndex(), 0);
}

// Checks the cell indexes returned for a highlighted range and which cells count as highlighted
// afterwards.
TEST(CharacterMap, HighlightRanges)
{
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    const auto analysis = analyseFile(kDejaVuSans);
    QList<CharacterCollection> collections{rangeCollection("Latin", 'A', 57), glyphCollection()};
    countCharactersInCollections(collections, analysis.get());
    CharacterMapModel model;
    model.setCellsPerRow(16);
    model.showCharacters(collections, false, analysis.get(), "dv");
    // The pair holds the end first, then the start. The range is inclusive, so 'a' with extent 25
    // reaches 'z': cells 32 to 57 when the fill starts at 'A'.
    const auto [end, start] = model.highlightCellsWithCharsInRange('a', 25);
    EXPECT_EQ(model.cellAt(start).character, uint32_t('a'));
    EXPECT_EQ(model.cellAt(end).character, uint32_t('z'));
    EXPECT_TRUE(model.characterIsHighlighted(model.cellAt(end))); // the last one is in
    EXPECT_EQ(model.highlightCellsWithCharsInRange('a', 25).first, -1); // unchanged: no scroll
    model.showCharacters(collections, false, analysis.get(), "another face");
    // The same range was refused as unchanged just before; after a refill with another face its
    // position is worked out again.
    EXPECT_EQ(model.highlightCellsWithCharsInRange('a', 25).second, start);
    EXPECT_FALSE(model.characterIsHighlighted(model.cellAt(start - 1)));
    // kNotFound as the range's start highlights cells that have a glyph but no character, so 'A'
    // in cell 0 is not highlighted and a cell with character 0 and glyph 5 is.
    model.highlightCellsWithCharsInRange(CharacterMapModel::kNotFound, 0);
    EXPECT_FALSE(model.characterIsHighlighted(model.cellAt(0)));
    EXPECT_TRUE(model.characterIsHighlighted({0, 5, false}));
    // The new range replaces the old one, and as it doesn't hold 'a', that cell loses its
    // highlight.
    model.highlightCellsWithCharsInRange(0, 0);
    EXPECT_FALSE(model.characterIsHighlighted(model.cellAt(start)));
}

// Copied rich text is valid RTF: a header, an escaped font name and signed \u values.
TEST(CharacterMap, CopiedRtf)
{
    EXPECT_EQ(CharacterMapModel::rtfForCharacter("DejaVuSans", 0x1F600),
              "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil DejaVuSans;}}\\f0 \\uc0\\u-10179\\u-8704}");
    // Braces and backslashes are RTF syntax and get a backslash. A semicolon ends a font table
    // entry, so the one in the name is dropped and the closing one remains.
    EXPECT_EQ(CharacterMapModel::rtfForCharacter("A{b}\\c;", 'A'),
              "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil A\\{b\\}\\\\c;}}\\f0 \\uc0\\u65}");
    EXPECT_EQ(CharacterMapModel::rtfForCharacter("X", 0xE9), 
              "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil X;}}\\f0 \\uc0\\u233}");
    // A glyph has no character to write, so its id goes into a \glid group, followed by U+FFFD as
    // text: 65533 - 65536 = -3.
    EXPECT_EQ(CharacterMapModel::rtfForGlyph("X", 7),
              "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil X;}}\\f0 \\uc0{\\*\\glid 7}\\u-3}");
    // Surrogates of U+1F600 are 55357 and 56832, written signed as \u takes them.
    EXPECT_EQ(int16_t(55357), -10179);
    EXPECT_EQ(int16_t(56832), -8704);

    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    const auto analysis = analyseFile(kDejaVuSans);
    QList<CharacterCollection> collections{rangeCollection("e", 0xE9, 0)};
    countCharactersInCollections(collections, analysis.get());
    CharacterMapModel model;
    model.setCellsPerRow(16);
    model.showCharacters(collections, false, analysis.get(), "dv");
    // copySelection returns a plain pointer that the caller has to delete. Nothing is selected
    // here first, because the fill already selected cell 0.
    std::unique_ptr<QMimeData> mime(model.copySelection("DejaVuSans"));
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->text(), QString(QChar(0xE9)));
    EXPECT_TRUE(mime->data("text/rtf").startsWith("{\\rtf1"));
}

} // namespace charactermap_test
