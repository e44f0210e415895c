/*
 * Tests the scan that measures how well faces cover a text, with ink and advance at 50 points, and
 * the table that compares the results. A CoverageScanner takes faces with their loaders and a
 * text, and reports through its finished signal, so tests put a spy on the signal before they
 * start it. What it looks up is kept per face key in a CoverageCache, which the first test shares
 * to see that a repeated scan adds nothing. Other tests call CoverageMeasure::measureFace directly
 * with a record of their own, where the order of the calls matters because the record remembers.
 * CoverageTable takes finished results and picks the faces the others are compared with.
 */
#include "inspect/coveragescan.h"
#include "inspectsupport.h"
#include "library/charactercoveragefontinfo.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace coveragescan_test {

using namespace InspectTest;

namespace {

const std::string kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// The key is built from the container ID, not the path, so one file can stand for many faces. The
// loader captures its own copy of the path, because it runs later, when the argument may be gone.
CoverageScanFace faceFromFile(const std::string &path, quint64 containerID)
{
    CoverageScanFace face;
    face.key = {containerID, 0};
    face.name = QString::fromStdString(path);
    face.loader = [path] { return TextEngine::Face::fromFile(QString::fromStdString(path)); };
    return face;
}

CoverageScanResult runScan(CoverageScanner &scanner, std::vector<CoverageScanFace> faces,
                           const QString &text)
{
    // Connected before the scan starts, so the signal can't be missed. wait() runs the event loop
    // until it arrives or 60 seconds pass.
    QSignalSpy finished(&scanner, &CoverageScanner::finished);
    EXPECT_TRUE(scanner.start(std::move(faces), text));
    EXPECT_FALSE(scanner.start({}, text)); // one scan at a time
    EXPECT_TRUE(finished.wait(60000));
    EXPECT_FALSE(scanner.isRunning());
    // The spy keeps one argument list per signal: the first front() is the first emission, the
    // second its first argument, held as a QVariant.
    return finished.front().front().value<CoverageScanResult>();
}

// fontTools' covered count, advance and outline area for the text at 50 points.
struct Expected
{
    // Counts distinct characters, not occurrences. Advance and area stay 0 unless the face covers
    // the whole text.
    uint64_t covered = 0;
    double advance = 0;
    double area = 0;
};

// The text argument is the path of a UTF-8 file the script reads, not the text itself. Font units
// are scaled by 50 / unitsPerEm: with 2048 units per em, an advance of 1024 becomes 25 points.
// Areas take the scale twice, and abs() is needed because the pen's sign depends on the direction
// of the contours.
Expected fontToolsValues(const std::string &path, const QString &text)
{
    const QStringList lines = pythonLines(QStringLiteral(R"(
import sys, collections
from fontTools.ttLib import TTFont
from fontTools.pens.areaPen import AreaPen
f = TTFont(sys.argv[1])
text = open(sys.argv[2], encoding='utf-8').read()
cmap = f.getBestCmap(); gs = f.getGlyphSet(); upem = f['head'].unitsPerEm
counts = collections.Counter(text)
covered = sum(1 for c in counts if ord(c) in cmap)
adv = area = 0.0
if covered == len(counts):
    s = 50.0 / upem
    for c, n in counts.items():
        g = cmap[ord(c)]
        adv += n * f['hmtx'][g][0] * s
        pen = AreaPen(gs); gs[g].draw(pen)
        area += n * abs(pen.value) * s * s
print(covered, adv, area)
)"), {QString::fromStdString(path), text});
    Expected expected;
    if (!lines.isEmpty()) {
        const QStringList values = lines.front().split(' ');
        expected = {values[0].toULongLong(), values[1].toDouble(), values[2].toDouble()};
    }
    return expected;
}

} // namespace

} // namespace coveragescan_test

// The macro has to stand at global scope, so the test namespace is closed before it and opened
// again after it.
Q_DECLARE_METATYPE(CoverageScanResult)

namespace coveragescan_test {

// Coverage, ink and advance of several faces against fontTools' cmap, hmtx and outline areas.
TEST(CoverageScan, MatchesFontTools)
{
    // Makes the result type known to Qt at run time, so that it can travel as a signal argument
    // and be stored by the spy.
    qRegisterMetaType<CoverageScanResult>();
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    SKIP_WITHOUT_PYTHON_MODULE("fontTools", "python3-fonttools");
    const QString text = QStringLiteral("Quick brown foxes jump over lazy dogs, 1996 \u00E9t\u00E9!");
    QTemporaryDir dir;
    const QString textFile = dir.filePath("text.txt");
    {
        // The inner block closes the file, which writes out buffered text before Python opens it.
        QFile file(textFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    std::vector<std::string> paths{kDejaVuSans, kDejaVuSerif, kLiberationSans, kSymbolFace};
    // The test's skip guarantees DejaVu Sans, so it stays at index 0 whichever of the others are
    // dropped.
    std::erase_if(paths, [](const std::string &p) { return !TestProbe::fileExists(p); });
    std::vector<CoverageScanFace> faces;
    for (size_t i = 0; i < paths.size(); ++i)
        faces.push_back(faceFromFile(paths[i], 100 + i));
    faces.push_back(faceFromFile("/nonexistent/gone.ttf", 99)); // no entry

    // Shared with the scanner, so the test can look into a face's record after the scan.
    auto cache = std::make_shared<CoverageCache>();
    CoverageScanner scanner(cache);
    QSignalSpy maximum(&scanner, &CoverageScanner::progressMaximumChanged);
    QSignalSpy increments(&scanner, &CoverageScanner::progressIncremented);
    const CoverageScanResult result = runScan(scanner, faces, text);
    EXPECT_EQ(maximum.count(), 1);
    EXPECT_EQ(increments.count(), int(faces.size())); // the gone face advances too
    EXPECT_EQ(result.numberOfUniqueCharacters, CoverageInput(text).distinctCount());
    // The face that can't be loaded gives no entry. It is last in the list, so index i means the
    // same face in paths and in the results.
    ASSERT_EQ(result.validFonts.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        const CoverageEntry &entry = result.validFonts[i];
        const Expected expected = fontToolsValues(paths[i], textFile);
        EXPECT_EQ(entry.coveredCharactersCount, expected.covered);
        EXPECT_EQ(entry.coversInput, expected.covered == result.numberOfUniqueCharacters);
        // The script leaves advance and area at 0 for a face that lacks a character, so there is
        // nothing to compare.
        if (!entry.coversInput)
            continue;
        // Advances must agree to a millionth, while ink is allowed 1.5 percent of the outline
        // area.
        EXPECT_NEAR(entry.advance, expected.advance, expected.advance * 1e-6);
        EXPECT_NEAR(entry.inkUsage, expected.area, expected.area * 0.015);
    }
    EXPECT_TRUE(result.validFonts[0].coversInput);
    EXPECT_FALSE(result.validFonts.back().coversInput); // the symbol face

    // The record keeps what was looked up; a scan of the same text measures nothing new.
    const auto record = cache->recordFor(faces[0].key);
    // The number of glyphs with measured ink is taken before the second scan; if it grew, the scan
    // would have measured glyphs it already had.
    const size_t inks = record->inkUsageForGlypMap().size();
    EXPECT_EQ(record->characterToGlypMap().size(), result.numberOfUniqueCharacters);
    const CoverageScanResult again = runScan(scanner, faces, text);
    EXPECT_EQ(record->inkUsageForGlypMap().size(), inks);
    EXPECT_DOUBLE_EQ(again.validFonts[0].inkUsage, result.validFonts[0].inkUsage);
}

// Measures one face repeatedly with a single record, to see how repeated characters, blanks and
// line feeds enter the sums.
TEST(CoverageScan, RepeatsBlanksAndLineBreaks)
{
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    const auto face = TextEngine::Face::fromFile(QString::fromStdString(kDejaVuSans));
    ASSERT_TRUE(face);
    // The record is given no font. The face is passed to measureFace separately, and the record
    // serves to keep what was measured.
    CharacterCoverageFontInfo record{std::weak_ptr<Font>()};
    const CoverageEntry one = CoverageMeasure::measureFace(*face, record, CoverageInput("a"));
    const CoverageEntry three = CoverageMeasure::measureFace(*face, record, CoverageInput("aaa"));
    EXPECT_GT(one.inkUsage, 10);
    // Ink and advance add up over occurrences, unlike the covered count, which takes a repeated
    // character once.
    EXPECT_DOUBLE_EQ(three.inkUsage, 3 * one.inkUsage);
    EXPECT_DOUBLE_EQ(three.advance, 3 * one.advance);
    // A blank adds its advance but no ink; earlier inputs in the record don't count.
    const CoverageEntry blank = CoverageMeasure::measureFace(*face, record, CoverageInput("a a"));
    EXPECT_DOUBLE_EQ(blank.inkUsage, 2 * one.inkUsage);
    // The blank's advance is asked for at 50, the size the measured values refer to.
    EXPECT_NEAR(blank.advance, 2 * one.advance + face->advanceOfGlyph(face->glyphForCharacter(' '), 50), 1e-9);
    // The line feed is a character of the input like any other.
    const CoverageEntry broken = CoverageMeasure::measureFace(*face, record, CoverageInput("a\na"));
    EXPECT_EQ(broken.coveredCharactersCount, face->hasCharacter('\n') ? 2u : 1u);
    EXPECT_EQ(broken.coversInput, face->hasCharacter('\n'));
    if (!broken.coversInput) {
        EXPECT_DOUBLE_EQ(broken.inkUsage, blank.inkUsage); // keeps the last full values
    }
}

// A face whose head says 0 units per em is counted but shows "—" for ink and advance.
TEST(CoverageScan, ZeroUnitsPerEmAndZeroBase)
{
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    SKIP_WITHOUT_PYTHON_MODULE("fontTools", "python3-fonttools");
    QTemporaryDir dir;
    const QString broken = dir.filePath("zero.ttf");
    // Saves a copy of the font with unitsPerEm set to 0. The script prints nothing of use; the
    // check that the copy loads shows whether it worked.
    pythonLines(QStringLiteral(R"(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1]); f['head'].unitsPerEm = 0; f.save(sys.argv[2])
)"), {QString::fromStdString(kDejaVuSans), broken});
    const auto face = TextEngine::Face::fromFile(broken);
    ASSERT_TRUE(face);
    CharacterCoverageFontInfo record{std::weak_ptr<Font>()};
    const CoverageEntry zero = CoverageMeasure::measureFace(*face, record, CoverageInput("ab"));
    // Coverage comes from the character map and doesn't depend on the units per em; ink and
    // advance can't be scaled without them.
    EXPECT_TRUE(zero.coversInput);
    EXPECT_FALSE(zero.hasMetrics);

    const auto good = TextEngine::Face::fromFile(QString::fromStdString(kDejaVuSans));
    // A record belongs to one face, so the intact font gets its own and takes over nothing from
    // the broken one.
    CharacterCoverageFontInfo goodRecord{std::weak_ptr<Font>()};
    const CoverageEntry base = CoverageMeasure::measureFace(*good, goodRecord, CoverageInput("ab"));
    // A dash stands for a comparison that can't be made, whether the face itself or the base lacks
    // metrics.
    EXPECT_EQ(zero.inkUsageTextRelativeTo(base), "\u2014");
    EXPECT_EQ(base.advanceTextRelativeTo(zero), "\u2014");
    // The last five characters are compared, which leaves out the sign in front of the number.
    EXPECT_EQ(base.inkUsageTextRelativeTo(base).right(5), "0.0 %");
    CharacterCoverageFontInfo blankRecord{std::weak_ptr<Font>()};
    // Blanks are covered and have metrics, but their ink is 0, and a percentage relative to 0 has
    // no value.
    const CoverageEntry blanks = CoverageMeasure::measureFace(*good, blankRecord, CoverageInput("  "));
    EXPECT_EQ(blanks.inkUsage, 0);
    EXPECT_EQ(base.inkUsageTextRelativeTo(blanks), "\u2014"); // a base of 0 ink
}

// A base compares only while it covers the scanned text: once the text holds a character the
// base lacks, its values are an older text's, and the first covering face takes over.
TEST(CoverageScan, TableBasesCoverTheInput)
{
    qRegisterMetaType<CoverageScanResult>();
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    SKIP_WITHOUT_FILE(kLiberationSans, "fonts-liberation2");
    CoverageScanner scanner(std::make_shared<CoverageCache>());
    const std::vector<CoverageScanFace> faces{faceFromFile(kLiberationSans, 1),
                                              faceFromFile(kDejaVuSans, 2)};
    CoverageTable table;
    // An empty table has no row 0, and asking for its text gives the dash.
    EXPECT_EQ(table.inkText(0), "\u2014");
    table.setResult(runScan(scanner, faces, QStringLiteral("Hamburg")));
    ASSERT_EQ(table.rowCount(), 2);
    // Both faces cover this text, so the first row becomes the base for ink and for advance.
    EXPECT_EQ(table.inkBase(), 0);
    EXPECT_EQ(table.advanceBase(), 0);
    EXPECT_TRUE(table.inkText(1).startsWith('+')) << table.inkText(1).toStdString();

    // U+2200 is in DejaVu Sans only.
    const QString lacking = QStringLiteral("Hamburg\u2200");
    table.setResult(runScan(scanner, faces, lacking));
    EXPECT_FALSE(table.result().validFonts[0].coversInput);
    EXPECT_EQ(table.inkBase(), 1);
    EXPECT_EQ(table.advanceBase(), 1);
    EXPECT_EQ(table.inkText(1), QStringLiteral("\u00B10.0 %"));
    EXPECT_EQ(table.advanceText(1), QStringLiteral("\u00B10.0 %"));
    EXPECT_EQ(table.inkText(0), "\u2014");
    // A row whose face lacks a character of the text is refused as a base, and so is row 2, which
    // is past the end. A refused call leaves the base where it was.
    EXPECT_FALSE(table.setInkBase(0));
    EXPECT_FALSE(table.setAdvanceBase(0));
    EXPECT_FALSE(table.setInkBase(2));
    EXPECT_EQ(table.inkBase(), 1);
    // Even compared directly, a face that lacks the text is no base.
    const auto &entries = table.result().validFonts;
    EXPECT_EQ(entries[1].inkUsageTextRelativeTo(entries[0]), "\u2014");
    EXPECT_EQ(entries[1].advanceTextRelativeTo(entries[0]), "\u2014");

    // Bases follow their faces, not rows: a rescan in another order keeps them.
    table.setResult(runScan(scanner, {faces[1], faces[0]}, QStringLiteral("Hamburg")));
    EXPECT_EQ(table.inkBase(), 0);
    // The two bases are independent: advance is now compared with row 1 while ink keeps row 0.
    EXPECT_TRUE(table.setAdvanceBase(1));
    EXPECT_EQ(table.advanceText(1), QStringLiteral("\u00B10.0 %"));
    EXPECT_NE(table.advanceText(0), QStringLiteral("\u00B10.0 %"));
    table.clear();
    EXPECT_EQ(table.rowCount(), 0);
    // -1 means there is no base.
    EXPECT_EQ(table.inkBase(), -1);
}

// Stopping a scan early still ends in the finished signal, with the result marked as cancelled and
// holding fewer entries than there were faces.
TEST(CoverageScan, CancelKeepsMeasuredEntries)
{
    qRegisterMetaType<CoverageScanResult>();
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    std::vector<CoverageScanFace> faces;
    // One file under 400 different keys makes 400 faces to the scanner, enough work that the
    // cancel below arrives before the end.
    for (int i = 0; i < 400; ++i)
        faces.push_back(faceFromFile(kDejaVuSans, quint64(1000 + i)));
    CoverageScanner scanner(std::make_shared<CoverageCache>());
    QSignalSpy finished(&scanner, &CoverageScanner::finished);
    // The first call finds no scan running and starts one; the second finds it running and stops
    // it, so it needs neither faces nor text.
    scanner.startOrStop(faces, QStringLiteral("The quick brown fox"));
    scanner.startOrStop({}, {}); // the same button cancels
    ASSERT_TRUE(finished.wait(60000));
    const auto result = finished.front().front().value<CoverageScanResult>();
    EXPECT_TRUE(result.cancelled);
    EXPECT_LT(result.validFonts.size(), faces.size());
}

// Digits, then a A b B, then the rest by code; full code points stay apart.
TEST(CoverageScan, AlphabeticalOrderOfDistinctCharacters)
{
    // U+1F600 and U+F600 share their lower 16 bits, so cutting code points down to 16 bits would
    // merge them and give 8 distinct characters instead of 9.
    const CoverageInput input(QStringLiteral("9bBaA {") + QString::fromUcs4(U"\U0001F600\uF600"));
    EXPECT_EQ(input.distinctCount(), 9u);
    const std::vector<char32_t> order = input.distinctInDisplayOrder();
    // The blank is U+0020 but still comes after the letters: it belongs to the rest, which is
    // sorted by code as 0x20, 0x7B, 0xF600, 0x1F600.
    const std::vector<char32_t> expected{U'9', U'a', U'A', U'b', U'B', U' ', U'{', 0xF600, 0x1F600};
    EXPECT_EQ(order, expected);
}

} // namespace coveragescan_test
