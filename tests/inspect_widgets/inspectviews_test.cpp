/*
 * Draws the inspection views into images at device pixel ratios 1 and 2 and compares the pixels
 * with the layout numbers the views report. A helper renders a widget, others classify colours,
 * and boundsOf and hasGuideColumn turn matching pixels into logical coordinates, so the same
 * expectations serve both ratios. The tests set a view up from DejaVu Sans, read its guides or
 * layout, render it and check ink, guides and missing-character marks. Those for the grid and the
 * kerning matrix also send keys and check the selection. Renders are named by view, so a later one
 * with the same name and ratio replaces the saved image.
 */
#include "inspect/charactermap.h"
#include "inspect/glyphdrawing.h"
#include "inspect/widgets/charactergridview.h"
#include "inspect/widgets/coveragetextview.h"
#include "inspect/widgets/enlargedglyphview.h"
#include "inspect/kerningpairs.h"
#include "inspect/widgets/kerningmatrixview.h"
#include "inspect/widgets/kerningpairview.h"
#include "../inspect/inspectsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace inspectviews_test {

using namespace InspectTest;

namespace {

// The widget drawn offscreen at the ratio; saved for a look when TYPARIUM_SAVE_RENDERS names
// a folder.
QImage render(QWidget &widget, qreal ratio, const char *name)
{
    // The image is sized in device pixels, and setting the ratio lets the widget paint in logical
    // ones: 400 by 300 at ratio 2 gives 800 by 600 pixels.
    QImage image(widget.size() * ratio, QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    // A transparent pixel reads as red, green and blue 0, so isBlack() accepts it. Ink bounds are
    // therefore meaningful only if the widget paints its whole area.
    image.fill(Qt::transparent);
    widget.render(&image);
    const QString folder = qEnvironmentVariable("TYPARIUM_SAVE_RENDERS");
    if (!folder.isEmpty())
        image.save(QDir(folder).filePath(QStringLiteral("%1@%2x.png").arg(name).arg(ratio)));
    return image;
}

// Takes logical coordinates and truncates to a device pixel: (20, 3) at ratio 2 reads pixel (40,
// 6). The point must lie inside the image.
QColor at(const QImage &image, double x, double y)
{
    const qreal r = image.devicePixelRatio();
    return image.pixelColor(int(x * r), int(y * r));
}

bool isBlack(const QColor &c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; }
// Accepts 109 to 147 with three equal channels, so a tinted pixel of the same brightness doesn't
// count as a guide.
bool isGrey(const QColor &c)
{
    return std::abs(c.red() - 128) < 20 && c.red() == c.green() && c.green() == c.blue();
}
bool isRed(const QColor &c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; }

// Device rows or columns with a pixel that passes the test, in logical coordinates.
QRectF boundsOf(const QImage &image, const std::function<bool(const QColor &)> &test)
{
    // The limits start inverted, so the first matching pixel sets all four, and right stays -1
    // when nothing matches.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (test(image.pixelColor(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // A null rectangle stands for no match, which is why callers test isEmpty().
    if (right < 0)
        return {};
    const qreal r = image.devicePixelRatio();
    // The limits are inclusive, hence the + 1: device columns 10 to 19 at ratio 2 give left 5 and
    // width 5.
    return QRectF(left / r, top / r, (right - left + 1) / r, (bottom - top + 1) / r);
}

// Whether the column x (logical) holds the dashed guide over the rows.
bool hasGuideColumn(const QImage &image, double x, double fromY, double toY)
{
    int grey = 0;
    // Steps by one device row and samples the middle of the logical column: x = 100.7 reads 100.5,
    // which is device column 100 at ratio 1 and 201 at ratio 2.
    for (double y = fromY; y < toY; y += 1.0 / image.devicePixelRatio())
        grey += isGrey(at(image, std::floor(x) + 0.5, y));
    // The guide is dashed, so gaps are allowed, but more than three grey rows are needed so that a
    // stray antialiased pixel isn't taken for it.
    return grey > 3;
}

TextEngine::FacePtr dejaVu()
{
    return TextEngine::Face::fromFile(QString::fromStdString(kDejaVuSans));
}

} // namespace

// The expected heights come from fontTools, not from the engine under test, so an error shared by
// view and engine would still show.
TEST(EnlargedGlyphView, GuidesBaselineAndGlyph)
{
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    SKIP_WITHOUT_PYTHON_MODULE("fontTools", "python3-fonttools");
    const auto face = dejaVu();
    // The tops of H and x in font units, from fontTools.
    const QStringList tops = pythonLines(QStringLiteral(R"(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1]); g = f['glyf']
print(g['H'].yMax, g['x'].yMax, f['head'].unitsPerEm)
)"), {QString::fromStdString(kDejaVuSans)}).value(0).split(' ');
    // A script without output leaves one empty string after the split, so this stops the test
    // before tops[1] and tops[2] are read.
    ASSERT_EQ(tops.size(), 3);
    // Converts font units to pixels at size 120: with 2048 units per em, one unit is about 0.0586.
    const double scale = 120.0 / tops[2].toDouble();
    EnlargedGlyphView view;
    view.resize(400, 300);
    view.setFace(face, 120);
    view.setCharacter(U'H', face->glyphForCharacter(U'H'));
    const auto guides = view.guides();
    ASSERT_TRUE(guides);
    // The line box is centred vertically.
    EXPECT_NEAR((guides->ascender + guides->descender) / 2, 150, 0.01);
    // y grows downwards, so the x-height line has the smaller value and the difference is
    // positive.
    EXPECT_NEAR(guides->baseline - guides->xHeight, tops[1].toDouble() * scale, 1e-6);
    EXPECT_NEAR(guides->right - guides->left, face->advanceOfGlyph(face->glyphForCharacter('H'), 120),
                1e-9);
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage image = render(view, ratio, "enlarged-glyph");
        const QColor baselineColour = view.palette().color(QPalette::Highlight);
        // x = 3 is far left of the glyph in a view 400 wide, so the baseline colour there isn't
        // covered by ink.
        EXPECT_EQ(at(image, 3, guides->baseline).rgb(), baselineColour.rgb());
        // The top 40 rows lie above the glyph, so grey found there belongs to the vertical guides.
        EXPECT_TRUE(hasGuideColumn(image, guides->left, 0, 40));
        EXPECT_TRUE(hasGuideColumn(image, guides->right, 0, 40));
        const QRectF ink = boundsOf(image, isBlack);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GE(ink.left(), guides->left);
        EXPECT_LE(ink.right(), guides->right);
        // The tolerance of 1.5 allows for antialiased edge rows that isBlack() leaves out.
        EXPECT_NEAR(ink.bottom(), guides->baseline, 1.5); // H stands on the baseline
        EXPECT_NEAR(ink.top(), guides->baseline - tops[0].toDouble() * scale, 1.5);
    }

    // A glyph variant is drawn from its outline between the lines; a smaller size moves
    // the baseline so that the box stays centred.
    view.setCharacter(0, face->glyphForCharacter(U'W'));
    view.setFontSize(60);
    const auto small = view.guides();
    EXPECT_NEAR((small->ascender + small->descender) / 2, 150, 0.01);
    EXPECT_NE(small->baseline, guides->baseline);
    const QRectF ink = boundsOf(render(view, 1, "enlarged-variant"), isBlack);
    EXPECT_GE(ink.left(), small->left - 1);
    EXPECT_LE(ink.right(), small->right + 1);

    // Glyph 0: "Not Available" and no guides.
    view.setCharacter(U'\u4E00', 0);
    EXPECT_FALSE(view.guides());
    const QImage missing = render(view, 2, "enlarged-missing");
    // small still holds the guides from before, so this looks where the left one was last drawn.
    EXPECT_FALSE(hasGuideColumn(missing, small->left, 0, 40));
    // With no guides and no glyph, the dark pixels have to come from the text.
    EXPECT_FALSE(boundsOf(missing, [](const QColor &c) { return c.value() < 200; }).isEmpty());

    // A huge size is clamped instead of exhausting memory.
    view.setCharacter(U'H', face->glyphForCharacter(U'H'));
    view.setFontSize(1e9);
    // Unclamped, the advance at this size would be hundreds of millions of pixels.
    EXPECT_LT(view.guides()->right - view.guides()->left, 1000);
}

TEST(KerningPairView, KernedAndUnkernedPlaces)
{
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    const auto face = dejaVu();
    const auto analysis = analyseFile(kDejaVuSans);
    // Kerning is looked up by glyph index, not by character, and the lookup takes 16-bit indices.
    const uint16_t a = uint16_t(face->glyphForCharacter('A')), v = uint16_t(face->glyphForCharacter('V'));
    const std::optional<int16_t> value = analysis->kerningPairs()->valueFor(a, v);
    ASSERT_TRUE(value);
    ASSERT_LT(*value, 0);
    KerningPairView view;
    view.resize(400, 200);
    view.setFace(face, analysis->unitsPerEm());
    view.showPair(a, v, *value, 100);
    // This layout is kept while the view moves on to other values; the comparisons below need the
    // numbers of the kerned pair.
    const auto pair = view.layout();
    ASSERT_TRUE(pair);
    // The offset scales with the size: -100 units at size 100 with 2048 units per em would be
    // -4.88 pixels.
    EXPECT_NEAR(pair->kerned - pair->unkerned, *value * 100.0 / analysis->unitsPerEm(), 1e-9);
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage image = render(view, ratio, "kerning-pair");
        EXPECT_TRUE(hasGuideColumn(image, pair->unkerned, 0, 20));
        EXPECT_TRUE(hasGuideColumn(image, pair->kerned, 0, 20));
        // The baseline is dashed too, so one column could fall into a gap; three neighbours are
        // tried.
        EXPECT_TRUE(isGrey(at(image, 2, pair->baseline)) || isGrey(at(image, 3, pair->baseline))
                    || isGrey(at(image, 4, pair->baseline)));
    }
    // The filled V sits left of its outline by the kerning: compare with the pair unkerned.
    const double kernedRight = boundsOf(render(view, 2, "kerning-pair"), isBlack).right();
    view.showPair(a, v, 0, 100);
    const QImage unkerned = render(view, 2, "kerning-zero");
    // With value 0 the filled V stands at the unkerned place, so the two right edges differ by
    // exactly the kerning, give or take a pixel of antialiasing.
    EXPECT_NEAR(kernedRight - boundsOf(unkerned, isBlack).right(), pair->kerned - pair->unkerned, 1);
    // Both guides in one column: no grey column on either side of it.
    EXPECT_TRUE(hasGuideColumn(unkerned, pair->unkerned, 0, 20));
    EXPECT_FALSE(hasGuideColumn(unkerned, pair->kerned - 2, 0, 20));

    // A positive value shifts the pair left by half of it; 0 puts both guides together.
    view.showPair(a, v, 200, 100);
    const auto positive = view.layout();
    // Half of 200 units is 100, or 4.88 pixels at 2048 units per em. The reference is the
    // negatively kerned pair, so a negative value must not move the left origin.
    EXPECT_NEAR(pair->leftOrigin - positive->leftOrigin, 100 * 100.0 / analysis->unitsPerEm(), 1e-9);
    view.showPair(a, v, 0, 100);
    EXPECT_EQ(view.layout()->kerned, view.layout()->unkerned);

    // A glyph 0 or units per em 0 leave the view white.
    for (const auto &[left, upem] : {std::pair<uint16_t, uint16_t>{0, 2048}, {a, 0}}) {
        view.setFace(face, upem);
        view.showPair(left, v, *value, 100);
        // The render below starts transparent, which isn't equal to white, so it also shows that
        // the empty view paints its whole area.
        EXPECT_FALSE(view.layout());
        EXPECT_TRUE(boundsOf(render(view, 1, "kerning-empty"),
                             [](const QColor &c) { return c != Qt::white; }).isEmpty());
    }
}

// The missing character has to come from a substitute face, so the test first looks for one this
// system can draw.
TEST(CoverageTextView, MissingCharactersRedOrBlank)
{
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    const auto face = dejaVu();
    // A character DejaVu lacks and another installed face has (symbols, Thai, Malayalam, CJK).
    char32_t lacking = 0;
    for (const char32_t c : {U'\uF000', U'\u0E01', U'\u0D05', U'\u4E00', U'\U0001F600'}) {
        // Both conditions are needed: DejaVu must lack the character, and some other face must
        // have it, or there would be nothing to draw in red.
        if (!face->hasCharacter(c) && GlyphDrawing::substituteFaceFor(c)) {
            lacking = c;
            break;
        }
    }
    if (!lacking)
        GTEST_SKIP() << "no installed face has a character that DejaVu lacks";
    QScrollArea area;
    area.resize(300, 200);
    // The scroll area takes ownership in setWidget(), so the view needs no parent and no delete.
    auto *view = new CoverageTextView;
    area.setWidget(view);
    area.show();
    // fromUcs4() also handles a character above U+FFFF, which becomes two QChars. The line break
    // gives the two lines expected below.
    const QString text = QStringLiteral("AB ") + QString::fromUcs4(&lacking, 1) + QStringLiteral(" CD\nEF");
    view->setText(text, face, 24, true);
    EXPECT_EQ(view->lineCount(), 2);
    // The height is rounded up after adding one pixel: a line height of 27.9 gives 56.8 and so 57.
    EXPECT_EQ(view->height(), int(std::ceil(2 * view->lineHeight() + 1)));
    EXPECT_EQ(view->width(), area.viewport()->width());
    for (const qreal ratio : {1.0, 2.0}) {
        const QImage on = render(*view, ratio, "coverage-text");
        EXPECT_FALSE(boundsOf(on, isRed).isEmpty());
        EXPECT_FALSE(boundsOf(on, isBlack).isEmpty());
    }
    // The text isn't set again, so the switch alone must change the drawing. The letters DejaVu
    // has stay black.
    view->setPreviewMissingCharacters(false);
    const QImage off = render(*view, 1, "coverage-text-off");
    EXPECT_TRUE(boundsOf(off, isRed).isEmpty());
    EXPECT_FALSE(boundsOf(off, isBlack).isEmpty());

    view->setText(QString(), face, 24, true);
    EXPECT_EQ(view->size(), QSize(0, 0));
}

// Two small collections give cells with known indices, so each key and click can be checked by the
// character it lands on.
TEST(CharacterGridView, CellsKeysAndCopy)
{
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    const auto face = dejaVu();
    const auto analysis = analyseFile(kDejaVuSans);
    CharacterCollection latin;
    latin.first = 'A';
    // The extent is the distance to the last character, not a count: 'A' + 25 is 'Z', which makes
    // 26 cells.
    latin.extent = 25;
    CharacterCollection greek;
    greek.first = 0x374;
    greek.extent = 5; // U+0378 and U+0379 are unassigned: missing cells
    QList<CharacterCollection> collections{latin, greek};
    // The counts are filled in before the collections are given to the model.
    countCharactersInCollections(collections, analysis.get());
    CharacterMapModel model;
    model.setCellsPerRow(8);
    CharacterGridView view;
    // Eight columns of 40 plus the frame on both sides leave the viewport exactly 320 wide, which
    // the cell size checks below depend on.
    view.resize(8 * 40 + 2 * view.frameWidth(), 200);
    view.setCharacterMap(&model);
    view.setFace(face);
    model.showCharacters(collections, true, analysis.get(), "dv");
    view.show();
    ASSERT_EQ(view.columnWidth(0), 40);
    ASSERT_EQ(view.rowHeight(0), 40);

    // Latin takes indices 0 to 25 and Greek begins at 26, so U+0378 is at 26 + 4 = 30.
    const int missing = 26 + (0x378 - 0x374);
    ASSERT_EQ(model.cellAt(missing).glyph, 0);
    for (const qreal ratio : {1.0, 2.0}) {
        const QImage image = render(*view.viewport(), ratio, "character-grid");
        // The missing cell has red in it; the first (selected) cell has the selection colour.
        const QRect cell = view.visualRect(model.modelIndexFor(missing));
        // visualRect() is in logical coordinates while copy() works on device pixels, hence the
        // factor.
        const QImage cellImage = image.copy(QRect(cell.topLeft() * ratio, cell.size() * ratio));
        EXPECT_FALSE(boundsOf(cellImage, isRed).isEmpty());
        // (20, 3) is in the first cell but near its top edge, above the letter, so it shows the
        // background.
        const QColor corner = at(image, 20, 3);
        EXPECT_NE(corner, QColor(Qt::white));
        const QRectF a = boundsOf(image.copy(QRect(0, 0, int(40 * ratio), int(40 * ratio))), isBlack);
        EXPECT_FALSE(a.isEmpty()); // "A" is drawn in its cell
    }

    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(model.cellAt(model.selectedIndex()).character, uint32_t('B'));
    // Down adds one row of eight: B at index 1 leads to index 9, which is J.
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(model.cellAt(model.selectedIndex()).character, uint32_t('J'));
    // Typing a character selects its cell, wherever the selection was.
    QTest::keyClicks(&view, QStringLiteral("Q"));
    EXPECT_EQ(model.cellAt(model.selectedIndex()).character, uint32_t('Q'));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.modelIndexFor(2)).center());
    EXPECT_EQ(model.selectedIndex(), 2);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->text(), "C");
    // The copy carries rich text beside the plain text, so both formats are checked.
    EXPECT_TRUE(copied->data("text/rtf").startsWith("{\\rtf1"));

    // "Not Available": one cell filling the view.
    model.showCharacters(collections, true, nullptr, "gone");
    EXPECT_EQ(view.columnWidth(0), view.viewport()->width());
    const QImage na = render(*view.viewport(), 1, "character-grid-na");
    EXPECT_FALSE(boundsOf(na, [](const QColor &c) { return c.value() < 200; }).isEmpty());
}

// The two kerning lists of DejaVu: arrow keys over the filler cells and one vertical scroll.
TEST(KerningMatrixView, ArrowKeysAndSynchronisedScrolling)
{
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    // The models keep a pointer to pairs, and the views use the models, so this order of
    // declaration lets each outlive its users.
    KerningPairList pairs;
    // release() gives up the pointer so that the shared one becomes its sole owner.
    pairs.setAnalysis(std::shared_ptr<const FontFileInfoWrapper>(analyseFile(kDejaVuSans).release()));
    KerningGlyphModel leftModel(&pairs, KerningGlyphModel::Side::Left);
    KerningGlyphModel rightModel(&pairs, KerningGlyphModel::Side::Right);
    KerningMatrixView left, right;
    left.setGlyphModel(&leftModel);
    right.setGlyphModel(&rightModel);
    left.setFace(dejaVu());
    right.setFace(dejaVu());
    left.resize(40, 300);
    right.resize(300, 300);
    left.setSynchronizedScrollView(&right);
    // Rows come from pairs, so both models are reloaded after the analysis is set, here with the
    // views already attached.
    leftModel.reload();
    rightModel.reload();
    ASSERT_GT(rightModel.rowCount(), 10);
    EXPECT_EQ(right.rowHeight(3), 30);
    EXPECT_EQ(right.columnWidth(3), 30);

    // A row followed by a shorter one: down from past the shorter row's end lands on its last glyph.
    int row = 0;
    // Stops at the first row with more pairs than the next: counts of 5, 7, 7, 4 give row 2. The
    // assertion after it covers a list in which no row is followed by a shorter one.
    while (row + 1 < rightModel.rowCount() && pairs.pairsInRow(row) <= pairs.pairsInRow(row + 1))
        ++row;
    ASSERT_LT(row + 1, rightModel.rowCount());
    right.setCurrentIndex(rightModel.index(row, pairs.pairsInRow(row) - 1));
    QTest::keyClick(&right, Qt::Key_Down);
    EXPECT_EQ(right.currentIndex().row(), row + 1);
    // The column is limited to the shorter row: from column 6 of seven glyphs, Down lands on
    // column 3 of four.
    EXPECT_EQ(right.currentIndex().column(), pairs.pairsInRow(row + 1) - 1);
    QTest::keyClick(&right, Qt::Key_Right); // the last glyph of a row: on to the next row
    // This needs a further row after the shorter one, as the step wraps to its first column.
    EXPECT_EQ(right.currentIndex().row(), row + 2);
    EXPECT_EQ(right.currentIndex().column(), 0);

    right.show();
    left.show();
    right.verticalScrollBar()->setValue(right.verticalScrollBar()->maximum() / 2);
    // Without a real scroll distance the next comparison would hold trivially, 0 against 0.
    EXPECT_GT(right.verticalScrollBar()->value(), 0);
    EXPECT_EQ(left.verticalScrollBar()->value(), right.verticalScrollBar()->value());
    right.horizontalScrollBar()->setValue(60);
    // The horizontal position stays independent; the left list is one column of glyphs beside a
    // much wider matrix.
    EXPECT_EQ(left.horizontalScrollBar()->value(), 0);
    right.verticalScrollBar()->setValue(0);
    right.horizontalScrollBar()->setValue(0);
    const QImage image = render(right, 2, "kerning-matrix");
    EXPECT_FALSE(boundsOf(image, isBlack).isEmpty());
}

} // namespace inspectviews_test
