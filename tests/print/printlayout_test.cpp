/*
 * Measures print modules one by one, paginates whole configurations, and reads written PDFs back
 * with the poppler tools to compare them with the computed layout. The module tests go through
 * measure(), which offers a module a width and the height left on a page, and returns the height
 * it took plus a component for whatever did not fit. Measuring that component again plays the part
 * of the next page. The pagination tests check the outcome of the same hand-over across pages, in
 * the module frames, in a drawn image or in the PDF text. Lengths are in points.
 */
#include "print/printlayout.h"
#include "print/captionfonts.h"

#include "printtestutil.h"
#include "testenv.h"

#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace printlayout_test {

using namespace PrintConfig;
using namespace PrintLayout;
using TextEngine::FaceMetrics;

namespace {

const char *const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

PrintFacePtr dejaVu()
{
    // The static keeps one face for the whole test process, so the tests share it and the font
    // file is read once. Tests whose numbers depend on its glyphs or metrics first skip when the
    // file is missing.
    static PrintFacePtr face = PrintFace::fromFile(QString::fromLatin1(kDejaVu));
    return face;
}

// Builds a character sheet component. The captions argument is a count, not a mask: it switches on
// the first flags in the order HTML, Unicode, keystroke, so 2 means HTML and Unicode. It must stay
// between 0 and 3, the length of the flag array.
Component characters(int cellsPerRow, QStringList ranges, int captions = 0)
{
    Component component{{kType, qint64(Characters)}, {QStringLiteral("cellsPerRow"), qint64(cellsPerRow)},
                        {QStringLiteral("selectedUnicodeRanges"), QVariant(ranges)}};
    const char *flags[] = {"showHtml", "showUnicode", "showKeystroke"};
    for (int i = 0; i < captions; ++i)
        component.insert(QString::fromLatin1(flags[i]), qint64(1));
    return component;
}

// (height used, continuation) of a module measured in width × available height.
std::pair<double, std::optional<Component>> measure(const Component &component, double width,
                                                     double available, const PrintFacePtr &face)
{
    // The module shrinks or grows this rectangle in place, so the height is read only after the
    // call. It goes in as the space available and comes out as the space used.
    QRectF frame(0, 0, width, available);
    auto module = PrintModule::create(component, face);
    const auto next = module->adjustHeightAndSetFrame(frame);
    return {frame.height(), next};
}

} // namespace

TEST(PrintModules, FactoryMakesEmptyBlocksForEveryOtherType)
{
    // The block for an unknown type reports -1 whatever number was asked for. Its height is a
    // fixed 100 even though only 20 is available here, so it is not cut to the space left.
    for (int type : {0, -1, 999, 7, -2}) {
        auto module = PrintModule::create(Component{{kType, qint64(type)}}, dejaVu());
        EXPECT_EQ(module->type(), -1) << type;
        EXPECT_EQ(measure(Component{{kType, qint64(type)}}, 300, 20, dejaVu()).first, 100) << type;
    }
    for (int type : {1, 2, 3, 4})
        EXPECT_EQ(PrintModule::create(Component{{kType, qint64(type)}}, dejaVu())->type(), type);
}

TEST(PrintModules, WaterfallContinuesWithTheSizesThatDidNotFit)
{
    SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
    Component waterfall = defaultComponent(Waterfall);
    waterfall.insert(QStringLiteral("waterfallSizes"),
                     QVariantList{QStringLiteral("12"), QStringLiteral("36"), QStringLiteral("12")});
    const FaceMetrics m12 = dejaVu()->face->metrics(12);
    const FaceMetrics m36 = dejaVu()->face->metrics(36);
    // The first line is as tall as the larger of its 12 point glyphs and its size caption, then
    // come a gap of 5 and the 36 point line. The 3 points added to this below are less than the
    // next gap alone, so the third size has to move on.
    const double firstTwo = std::max(m12.ascent + m12.descent, CaptionFonts::shared().infoWithSize(0).lineHeight()) + 5 + (m36.ascent + m36.descent);
    const auto [height, next] = measure(waterfall, 400, firstTwo + 3, dejaVu());
    EXPECT_NEAR(height, firstTwo, 0.5);
    ASSERT_TRUE(next);
    EXPECT_EQ(stringList(*next, QStringLiteral("waterfallSizes")), QStringList{QStringLiteral("12")});

    // With 5 points not even the first line fits. The module then takes no height and hands on all
    // three sizes, so no size is lost at the foot of a page.
    const auto [none, all] = measure(waterfall, 400, 5, dejaVu());
    EXPECT_EQ(none, 0);
    ASSERT_TRUE(all);
    EXPECT_EQ(stringList(*all, QStringLiteral("waterfallSizes")).size(), 3);

    // An empty list also takes no height, but it must not ask for a continuation. Height 0 alone
    // therefore does not tell the two cases apart; the optional does.
    waterfall.insert(QStringLiteral("waterfallSizes"), QVariantList{});
    const auto [empty, nothing] = measure(waterfall, 400, 500, dejaVu());
    EXPECT_EQ(empty, 0);
    EXPECT_FALSE(nothing);
}

TEST(PrintModules, CustomTextAndInformationContinueOrEnd)
{
    SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
    const Component custom = defaultComponent(CustomText); // 10 lines of 14 points
    const FaceMetrics m = dejaVu()->face->metrics(14);
    // The factor is the float 1.1 widened to double, which is slightly more than the double 1.1.
    // The expected height is rounded up to a whole point, so even a tiny difference in the factor
    // could shift it by one.
    const double line = (m.ascent + m.descent + m.lineGap) * double(1.1f);
    // Six of the ten lines fit, with one point to spare, so the continuation carries the remaining
    // 10 - 6 = 4 as its line count.
    const auto [height, next] = measure(custom, 400, 6 * line + 1, dejaVu());
    ASSERT_TRUE(next);
    EXPECT_EQ(intValue(*next, QStringLiteral("costomtextLines")), 4);
    // The gap after the last line is not counted, and the result is rounded up to a whole point.
    EXPECT_NEAR(height, std::ceil(6 * line - m.lineGap), 0.01);

    // A size without metrics fits no line and asks for no continuation.
    Component zero = custom;
    zero.insert(QStringLiteral("costomtextSize"), qint64(0));
    const auto [zeroHeight, zeroNext] = measure(zero, 400, 500, dejaVu());
    EXPECT_EQ(zeroHeight, 0);
    EXPECT_FALSE(zeroNext);

    Component info = defaultComponent(Information);
    info.insert(QStringLiteral("infos"), QVariantList{QStringLiteral("Name"), QStringLiteral("No such title"),
                                                      QStringLiteral("Copyright")});
    const auto [infoHeight, infoNext] = measure(info, 400, 500, dejaVu());
    EXPECT_GT(infoHeight, 20);
    EXPECT_FALSE(infoNext);
    // No room for the second value: the next page starts with it.
    const auto [cut, rest] = measure(info, 400, 13 + 5 + 13, dejaVu());
    ASSERT_TRUE(rest);
    EXPECT_EQ(cut, 31);
    EXPECT_EQ(stringList(*rest, QStringLiteral("infos")), QStringList{QStringLiteral("Copyright")});
    // A limit of zero lines leaves nothing to print, now or later, so the block ends instead of
    // moving to the next page.
    info.insert(QStringLiteral("maxLines"), qint64(0));
    const auto [nothing, noNext] = measure(info, 400, 500, dejaVu());
    EXPECT_EQ(nothing, 0);
    EXPECT_FALSE(noNext);
}

TEST(PrintModules, CharacterCellsFollowWidthAndCaptions)
{
    SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
    // Ten characters, so one row: the height is the title bar and one cell.
    const QStringList ten{QStringLiteral("{48, 9}")};
    struct Case { double width; int cells; int captions; double cellHeight; };
    // The cell is a square of width / cells with the captions below it. At 300 / 10 = 30 wide,
    // three captions of 4 points and 2 points of padding add 14. At 60 wide two captions add 12,
    // while at 90 wide the same two add just 7.
    const Case cases[] = {{300, 10, 3, 30 + 14}, {900, 10, 2, 90 + 7}, {600, 10, 2, 60 + 12},
                          {300, 1, 0, 100 + 2}};
    for (const Case &c : cases) {
        const auto [height, next] = measure(characters(c.cells, ten, c.captions), c.width, 1000, dejaVu());
        // With 3 cells per row the ten characters need 4 rows, and each cell is 300 / 3 = 100
        // wide. That is where the 100 + 2 of the last case comes from.
        const int rows = c.cells == 1 ? 4 : 1; // 1 per row reads as 3
        EXPECT_DOUBLE_EQ(height, std::ceil(20 + rows * c.cellHeight)) << c.width << " " << c.cells;
        EXPECT_FALSE(next);
    }
    // Location 0 visits 1 to 127 without control characters: 95 characters of DejaVu Sans.
    const auto [ascii, none] = measure(characters(10, {QStringLiteral("{0, 127}")}), 300, 10000, dejaVu());
    // 95 characters at 10 per row make 10 rows, the last one holding 5. Without captions a cell is
    // 30 + 2 = 32 high, below a title bar of 20.
    EXPECT_DOUBLE_EQ(ascii, 20 + 10 * 32);
    EXPECT_FALSE(none);
}

TEST(PrintModules, CharactersContinueAtTheNextCharacter)
{
    SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
    const QStringList ranges{QString(), QStringLiteral("{0, 127}"), QStringLiteral("{0, 2147483647}")};
    // Cell height 32 at 10 per row; room for the bar and four rows.
    const auto [height, next] = measure(characters(10, ranges), 300, 20 + 4 * 32 + 10, dejaVu());
    EXPECT_DOUBLE_EQ(height, 20 + 4 * 32);
    ASSERT_TRUE(next);
    EXPECT_EQ(intValue(*next, QStringLiteral("ignoreNumberOfCharacters")), 40);
    EXPECT_EQ(stringList(*next, QStringLiteral("selectedUnicodeRanges")).first(), QStringLiteral("{0, 127}"));
    // The rest of the ASCII range (55 characters, 6 rows) then stops before the next range.
    const auto [second, third] = measure(*next, 300, 20 + 6 * 32 + 20 + 20 + 31, dejaVu());
    EXPECT_DOUBLE_EQ(second, 20 + 6 * 32);
    ASSERT_TRUE(third);
    // The count belongs to the first range in the list. Once that range is finished it has to
    // return to 0, or the following range would lose its first characters.
    EXPECT_EQ(intValue(*third, QStringLiteral("ignoreNumberOfCharacters")), 0);
    // The empty range (glyph variants) is printed last.
    EXPECT_EQ(stringList(*third, QStringLiteral("selectedUnicodeRanges")),
              (QStringList{QStringLiteral("{0, 2147483647}"), QString()}));
}

TEST(PrintModules, CharacterCaptionTexts)
{
    struct Case { char32_t c; const char *html; const char *unicode; };
    // Plain letters and digits stand for themselves, and characters with a named entity use the
    // name. The others use the decimal code, so 0x0378 becomes 888. The Unicode form has at least
    // four hexadecimal digits and grows to five or six above U+FFFF.
    const Case cases[] = {{U'A', "A", "U+0041"},          {U'7', "7", "U+0037"},
                          {U'&', "&amp;", "U+0026"},      {0xA9, "&copy;", "U+00A9"},
                          {0xE9, "&eacute;", "U+00E9"},   {0x2014, "&mdash;", "U+2014"},
                          {0x0378, "&#888;", "U+0378"},   {0x1D49C, "&#119964;", "U+1D49C"},
                          {0x10FFFF, "&#1114111;", "U+10FFFF"}};
    for (const Case &c : cases) {
        EXPECT_EQ(htmlStringForCharacter(c.c), QString::fromLatin1(c.html)) << c.html;
        EXPECT_EQ(unicodeStringForCharacter(c.c), QString::fromLatin1(c.unicode)) << c.unicode;
    }
    // No key types a character above the BMP.
    EXPECT_EQ(keystrokeStringForCharacter(0x1F600), QString());
}

TEST(PrintBands, PositionsAndPageNumbers)
{
    struct Case { int position; int page; double x; };
    // A text 10 wide in a band of 100 starts at 0 on the left, at (100 - 10) / 2 = 45 in the
    // centre and at 100 - 10 - 1 = 89 on the right. Positions 3 and 4 swap sides between odd and
    // even pages, 3 being on the left on page 1 and 4 on the right. An unknown position such as 9
    // falls back to the left.
    const Case cases[] = {{0, 1, 0}, {1, 1, 45}, {2, 1, 89}, {3, 1, 0}, {3, 2, 89},
                          {4, 1, 89}, {4, 2, 0}, {9, 1, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(HeaderFooterBand::xOffset(10, c.position, c.page, 100), c.x) << c.position << c.page;
    EXPECT_EQ(HeaderFooterBand::pageNumberText(3, 12, true), QStringLiteral("3 of 12"));
    EXPECT_EQ(HeaderFooterBand::pageNumberText(3, 12, false), QStringLiteral("3"));
    Component header = defaultComponent(Header);
    header.insert(QStringLiteral("enabled"), true);
    header.insert(QStringLiteral("height"), qint64(0));
    // Being enabled is not enough: a band of zero height is not created, so callers have to test
    // the result before using it.
    EXPECT_FALSE(HeaderFooterBand::create(header));
    header.insert(QStringLiteral("height"), qint64(30));
    EXPECT_TRUE(HeaderFooterBand::create(header));
}

TEST(Pagination, RowsColumnsPageBreaksAndTinyPapers)
{
    SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
    const QList<PrintFacePtr> faces{dejaVu()};
    const Row breakRow{Component{{kType, qint64(PageBreak)}}};
    Component short1 = defaultComponent(CustomText);
    short1.insert(QStringLiteral("costomtextLines"), qint64(1));
    const Row three{short1, short1, short1};
    // The row of three goes to page 1 and the last text to page 2. Neither the leading break nor
    // the doubled one adds a page of its own.
    const Configuration rows = normalized({QVariant(breakRow), QVariant(three), QVariant(breakRow),
                                           QVariant(breakRow), QVariant(Row{short1})});
    const Pagination pagination = paginate(rows, faces, PageGeometry{});
    // The first page break leaves no empty page, two breaks in a row make one.
    ASSERT_EQ(pagination.pageCount(), 2);
    const PrintPage &first = *pagination.pages[0];
    ASSERT_EQ(first.modules.size(), 3u);
    // The default paper is 595 wide with 36 on either side, which leaves 523. Three columns share
    // that after two gaps of 20, so each is (523 - 40) / 3 = 161 wide and the second starts at
    // 181.
    const double W = 595 - 72;
    EXPECT_DOUBLE_EQ(first.modules[1]->frame().width(), (W - 40) / 3);
    EXPECT_DOUBLE_EQ(first.modules[1]->frame().x(), (W - 40) / 3 + 20);

    PageGeometry tiny;
    // This leaves 200 - 100 = 100 by 300 - 40 = 260 points to print on. Such paper yields no pages
    // at all, so users of a pagination must be ready for an empty page list.
    tiny.paperSize = QSizeF(200, 300);
    tiny.margins = QMarginsF(50, 20, 50, 20);
    EXPECT_EQ(paginate(rows, faces, tiny).pageCount(), 0);
}

TEST(Pagination, FollowingInformationRepeatsOnFurtherPagesOnly)
{
    SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
    Component info = defaultComponent(Information);
    info.insert(QStringLiteral("infos"), QVariantList{QStringLiteral("Name")});
    info.insert(QStringLiteral("followingInfos"), QVariantList{QStringLiteral("PostScript Name")});
    Component waterfall = defaultComponent(Waterfall);
    QVariantList sizes;
    // Enough lines to reach a third page: reckoned at 36 points and a gap of 5, 60 lines need
    // about 2460 points, while a page has at most 842 - 72 = 770.
    for (int i = 0; i < 60; ++i)
        sizes.append(QStringLiteral("36"));
    waterfall.insert(QStringLiteral("waterfallSizes"), sizes);
    const Pagination pagination =
        paginate(normalized({QVariant(Row{info}), QVariant(Row{waterfall})}), {dejaVu()}, PageGeometry{});
    ASSERT_GE(pagination.pageCount(), 3);
    EXPECT_EQ(pagination.pages[0]->modules.size(), 2u);
    // Later pages start with the information block again, now flagged to show its following
    // titles, at the very top and ahead of the rest of the waterfall.
    for (int page = 1; page < pagination.pageCount(); ++page) {
        const auto &modules = pagination.pages[size_t(page)]->modules;
        ASSERT_GE(modules.size(), 2u);
        EXPECT_EQ(modules[0]->type(), 1) << page;
        EXPECT_TRUE(boolValue(modules[0]->configuration(), QStringLiteral("areFollowingInfos")));
        EXPECT_EQ(modules[0]->frame().y(), 0);
    }
}

TEST(Pagination, FontbookOfCorpusFacesToPdf)
{
    SKIP_WITHOUT_PROGRAM("pdftotext", "poppler-utils");
    // A true result means this process must not run the body, so the test returns at once. The
    // tests here that write a PDF begin the same way.
    if (rerunInGuiApplication())
        return;
    QList<PrintFacePtr> faces;
    QDirIterator it(QString::fromStdString(TestPaths::fontCorpus()), {QStringLiteral("*.ttf")},
                    QDir::Files, QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext())
        paths.append(it.next());
    // Directory iteration has no defined order. Sorting makes the 200 faces taken below the same
    // ones on each run over the same corpus.
    paths.sort();
    for (const QString &path : paths) {
        if (faces.size() == 200)
            break;
        // Files that do not load and faces without a family name are passed over and do not count
        // towards the 200. The family is needed later, when the text is searched for it.
        if (auto face = PrintFace::fromFile(path); face && !face->family.isEmpty())
            faces.append(face);
    }
    if (faces.size() < 50)
        GTEST_SKIP() << "too few corpus faces";
    const Pagination pagination = paginate(fontbookDefault(), faces, PageGeometry{});
    ASSERT_GT(pagination.pageCount(), 1);
    // Every family has its block: title lines min(faces, 2), faces by style.
    QSet<QString> families;
    for (const auto &page : pagination.pages)
        for (const auto &module : page->modules) {
            // The assertion has to come before the cast: static_cast does not check the type, and
            // a failed assertion leaves the test before the module is used as a fontbook block.
            ASSERT_EQ(module->type(), 100);
            EXPECT_FALSE(static_cast<FontbookModule &>(*module).isEmpty());
        }
    for (const PrintFacePtr &face : faces)
        families.insert(face->family);

    QTemporaryDir dir;
    // The temporary directory is deleted when the test ends, so setting KEEP_PDF is the way to
    // look at the result afterwards.
    const QString pdf = qEnvironmentVariableIsSet("KEEP_PDF") ? QStringLiteral("/tmp/h21_book.pdf") : dir.filePath(QStringLiteral("book.pdf"));
    QString error;
    ASSERT_TRUE(writePdf(pagination, pdf, &error)) << error.toStdString();
    const QString info = outputOf(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pagination.pageCount()))))
        << info.toStdString();
    const QString text = outputOf(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // pdftotext ends each page with a form feed, so index n is page n + 1 and an empty string
    // follows the last page. The lookup below uses value(), which gives an empty string for a
    // missing page, so the test fails there instead of reading out of range.
    const QStringList pages = text.split(QChar(u'\f'));
    for (int page = 0; page < pagination.pageCount(); ++page)
        EXPECT_TRUE(pages.value(page).contains(QStringLiteral("%1 of %2").arg(page + 1).arg(pagination.pageCount())))
            << "page " << page + 1;
    // Plain reading order: the layout mode reorders lines that mix in right-to-left samples.
    // Ligatures of the caption face ("ﬁ") read back as their letters.
    QString flat = outputOf(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})
                       .normalized(QString::NormalizationForm_KC);
    // A long family name may be broken over lines or spaced differently in the output. Whitespace
    // is therefore removed from both the text and the name before they are compared.
    flat.remove(QRegularExpression(QStringLiteral("\\s")));
    for (const QString &family : families)
        EXPECT_TRUE(flat.contains(QString(family).remove(QRegularExpression(QStringLiteral("\\s")))))
            << family.toStdString();
    const QString fonts = outputOf(QStringLiteral("pdffonts"), {pdf});
    // The first two lines of the pdffonts output are the column titles and a ruler.
    const QStringList fontLines = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    EXPECT_GT(fontLines.size(), 20);
    // The pattern is tied to the end of the line because font names and types vary in length. The
    // last columns are embedded, subset, Unicode map and the two object numbers, so the fixed
    // "yes" requires each font to be embedded.
    for (const QString &line : fontLines)
        EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral("\\s+yes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$"))))
            << line.toStdString();
}

TEST(Pagination, CharacterSheetToPdf)
{
    SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
    SKIP_WITHOUT_PROGRAM("pdftotext", "poppler-utils");
    if (rerunInGuiApplication())
        return;
    const Component sheet = characters(20, {QStringLiteral("{0, 1114111}")}, 2);
    const Configuration rows = normalized({QVariant(Row{sheet})});
    const PageGeometry geometry;
    const Pagination pagination = paginate(rows, {dejaVu()}, geometry);
    // Each page holds the title bar and as many full rows as fit.
    const double W = 595 - 72;
    // The height loses the two margins and 30 points for the page's band, which leaves 740.
    const double H = 842 - 72 - 30;
    const double cellHeight = W / 20 + 2 * 4 + 2; // captions of 4 points below 32 wide
    // A cell is 523 / 20 + 10 = 36.15 high, so 720 / 36.15 gives 19 whole rows, or 380 characters
    // a page. The cast drops the part of a row that does not fit.
    const int rowsPerPage = int((H - 20) / cellHeight);
    qint64 count = 0;
    // The comparison adds 0 or 1, which counts the characters the sheet prints: those below 32 and
    // 127 are left out. The two divisions after it round up, so a partly filled row or page still
    // counts.
    for (char32_t c : dejaVu()->characters())
        count += c >= 32 && c != 127;
    const qint64 rowsNeeded = (count + 19) / 20;
    EXPECT_EQ(pagination.pageCount(), (rowsNeeded + rowsPerPage - 1) / rowsPerPage);

    QTemporaryDir dir;
    const QString pdf = qEnvironmentVariableIsSet("KEEP_PDF") ? QStringLiteral("/tmp/h21_sheet.pdf") : dir.filePath(QStringLiteral("sheet.pdf"));
    ASSERT_TRUE(writePdf(pagination, pdf));
    const QStringList pages =
        outputOf(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).split(QChar(u'\f'));
    // This must stop the test when it fails, because the last page is fetched below with at(),
    // which requires a valid index.
    ASSERT_GE(pages.size(), pagination.pageCount());
    EXPECT_TRUE(pages.first().contains(QStringLiteral("U+0041")));
    EXPECT_TRUE(pages.first().contains(QStringLiteral("&amp;")));
    EXPECT_TRUE(pages.first().contains(QStringLiteral("&lt;")));
    EXPECT_TRUE(pages.first().contains(QStringLiteral("Printed with Typarium")));
    EXPECT_TRUE(pages.at(pagination.pageCount() - 1)
                    .contains(QStringLiteral("%1 of %1").arg(pagination.pageCount())));
    EXPECT_TRUE(outputOf(QStringLiteral("pdffonts"), {pdf}).contains(QStringLiteral("DejaVuSans")));
}

namespace {

// A word with its left and right edges, measured in points from the left edge of the page. Heights
// are not kept, as the checks concern the side margins.
struct PdfWord
{
    QString text;
    double xMin = 0;
    double xMax = 0;
};

// The words of the first page of a PDF with their boxes, as poppler reads them back.
QList<PdfWord> wordsOfFirstPage(const QString &pdf)
{
    const QString html = outputOf(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                                                 QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    // The vertical positions are matched but not captured, so group 1 is the left edge, group 2
    // the right edge and group 3 the word.
    static const QRegularExpression word(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\" yMax=\"[\\d.]+\">([^<]*)</word>"));
    QList<PdfWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        // Ligatures ("ﬁ") read back as their letters.
        words.append({match.captured(3).normalized(QString::NormalizationForm_KC), match.captured(1).toDouble(),
                      match.captured(2).toDouble()});
    }
    return words;
}

} // namespace

TEST(Pagination, LinesThatDoNotFitEndAtAWordInsideTheMargin)
{
    SKIP_WITHOUT_FILE(kDejaVu, "fonts-dejavu-core");
    SKIP_WITHOUT_PROGRAM("pdftotext", "poppler-utils");
    if (rerunInGuiApplication())
        return;
    const QString longWord = QStringLiteral("Pneumonoultramicroscopicsilicovolcanoconiosis");
    // Most characters of the texts are missing from this face, so the widths used to fit a line
    // must be those of the substitute glyphs actually drawn.
    const PrintFacePtr sparse = PrintFace::fromFile(QString::fromStdString(TestPaths::fixture("TypariumSans-Bold.otf")));
    ASSERT_TRUE(sparse);
    Component longText = defaultComponent(CustomText);
    longText.insert(QStringLiteral("costomtextText"), QStringLiteral("Lorem ipsum dolor sit amet %1 elit").arg(longWord));
    longText.insert(QStringLiteral("costomtextSize"), qint64(30));
    longText.insert(QStringLiteral("costomtextLines"), qint64(4));
    Component header = defaultComponent(Header);
    header.insert(QStringLiteral("enabled"), true);
    header.insert(QStringLiteral("height"), qint64(20));
    header.insert(QStringLiteral("textSize"), qint64(12));
    header.insert(QStringLiteral("showCustomText"), true);
    header.insert(QStringLiteral("showPageNumbers"), false);
    const QString headerText = QStringLiteral("A header far too long to fit on a narrow paper like this one");
    header.insert(QStringLiteral("customTextValue"), headerText);
    const Configuration headed{QVariant(PrintConfig::Row{QVariant(header)}),
                               QVariant(PrintConfig::Row{QVariant(longText)})};
    const struct
    {
        // The name labels failures. An empty text switches the whole-word check off for that case,
        // and the margin checks still apply.
        const char *name;
        Configuration configuration;
        PrintFacePtr face;
        // The words a line may end with: whole words of these texts, or for a word wider than
        // the line any start of it.
        QString text;
    } cases[] = {
        {"waterfall", rowsOfTypes({{Waterfall}}), dejaVu(), QStringLiteral("The quick brown fox jumps over the lazy dog")},
        {"custom text with a word wider than the line", headed, dejaVu(),
         headerText + QStringLiteral(" Lorem ipsum dolor sit amet elit")},
        {"catalogue", fontbookDefault(), dejaVu(), QString()},
        // Mapping only A, B, a and b: the rest comes from the wider system face.
        {"catalogue of a face drawn mostly from the system face", fontbookDefault(), sparse, QString()},
    };
    PageGeometry geometry;
    geometry.paperSize = QSizeF(300, 420);
    // The side margins differ, so mixing them up would show. Text may run from 30 to 300 - 40 =
    // 260, a width of 230.
    geometry.margins = QMarginsF(30, 30, 40, 30);
    const double left = geometry.margins.left();
    const double right = geometry.paperSize.width() - geometry.margins.right();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Pagination pagination = paginate(c.configuration, {c.face}, geometry);
        ASSERT_GE(pagination.pageCount(), 1);

        // The ink of the drawn page, at 4 pixels a point, stays inside the printable rectangle.
        const double k = 4;
        QImage image((geometry.paperSize * k).toSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the pixels are read, so the drawing is
            // finished by then. The scale lets drawPage() work in points on an image of 1200 by
            // 1680 pixels.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(k, k);
            drawPage(painter, pagination, 0);
        }
        // These start outside the possible range, so the first dark pixel replaces both. On a
        // blank page inkRight stays at -1 and the assertion below stops the case.
        int inkLeft = image.width();
        int inkRight = -1;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (qGray(line[x]) < 250) {
                    inkLeft = std::min(inkLeft, x);
                    inkRight = std::max(inkRight, x);
                }
        }
        ASSERT_GE(inkRight, 0);
        // One pixel of slack covers antialiasing: the ink must lie between 30 * 4 - 1 = 119 and
        // 260 * 4 + 1 = 1041. It must also get past 220 * 4 = 880, or cutting lines far too early
        // would pass.
        EXPECT_GE(inkLeft, int(left * k) - 1);
        EXPECT_LE(inkRight, int(right * k) + 1) << "ink at " << inkRight / k << " pt, margin at " << right;
        EXPECT_GT(inkRight, int((right - 40) * k)) << "the lines use the width";

        // The printed words: inside the margins, and each one whole.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        QString error;
        ASSERT_TRUE(writePdf(pagination, pdf, &error)) << error.toStdString();
        const QList<PdfWord> words = wordsOfFirstPage(pdf);
        ASSERT_FALSE(words.isEmpty());
        const QStringList whole = c.text.split(QLatin1Char(' '));
        for (const PdfWord &word : words) {
            EXPECT_GE(word.xMin, left - 0.5) << word.text.toStdString();
            EXPECT_LE(word.xMax, right + 0.5) << word.text.toStdString();
            bool number = false;
            word.text.toInt(&number);
            // Only a start of at least four letters is accepted as a piece of the long word.
            // Shorter fragments are reported as cut, and plain numbers are exempt.
            const bool startOfLongWord = word.text.size() > 3 && longWord.startsWith(word.text);
            if (!c.text.isEmpty() && !number && !startOfLongWord) {
                EXPECT_TRUE(whole.contains(word.text)) << "cut word " << word.text.toStdString();
            }
        }
    }
}

} // namespace printlayout_test
