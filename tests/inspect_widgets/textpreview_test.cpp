/*
 * Checks the text preview from its layout up to its widgets, mostly by drawing into an image and
 * looking for ink. The layout is tested alone first, for justification, waterfall sizes, heights
 * and pitch; then the scrolling view that hosts it, and last the feature buttons with the
 * selections they produce. Expected heights are computed from the face's own metrics, so the
 * layout tests need the DejaVu file and are skipped without it. The feature test needs no font
 * file.
 */
#include "inspect/widgets/opentypefeatureview.h"
#include "inspect/widgets/textpreviewview.h"

#include <QAbstractButton>

#include "testenv.h"
#include "widgetrenders.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace textpreview_test {

namespace {

const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

// Nothing fills the image beforehand, so the background comes from the white handed to draw(). The
// rectangle is in logical units; at ratio 2 the image has twice the pixels each way.
QImage drawn(TextPreviewLayout &layout, QSize size, qreal ratio = 1)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    layout.draw(painter, QRectF(QPointF(0, 0), size), Qt::black, Qt::white);
    return image;
}

// Returns a row in image pixels, or -1 when there is no ink. The limit of 100 passes over the pale
// edges that antialiasing leaves around a glyph.
int firstDarkRow(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                return y;
    return -1;
}

// The rightmost ink of each line band, given the pitch and the first baseline.
QList<int> rightEdges(const QImage &image, int firstTop, double pitch, int lines)
{
    QList<int> edges;
    for (int line = 0; line < lines; ++line) {
        // Stays -1 for a band without ink, and for one that starts below the image.
        int right = -1;
        const int top = int(firstTop + line * pitch);
        for (int y = top; y < std::min(image.height(), int(top + pitch)); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    right = std::max(right, x);
        edges.append(right);
    }
    return edges;
}

} // namespace

TEST(TextPreview, JustifiedLinesFillTheWidthButNotTheLastOfAParagraph)
{
    SKIP_WITHOUT_FILE(kDejaVu.toStdString(), "fonts-dejavu-core");
    TextPreviewLayout layout;
    layout.setFace(TextEngine::Face::fromFile(kDejaVu));
    layout.setFontSize(16);
    // A fixed pitch puts every line in a band known beforehand, which rightEdges relies on.
    layout.setLineHeight(24);
    layout.setText(QStringLiteral("one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen\nlast one"));
    const QSize size(300, 400);
    const int lines = layout.lineCount(size.width());
    ASSERT_GE(lines, 4);
    const int firstTop = 10;

    layout.setJustification(0);
    EXPECT_TRUE(layout.isJustified());
    const QList<int> justified = rightEdges(drawn(layout, size), firstTop, 24, lines);
    // Every line but the last of each paragraph ends at the right margin (width - 5).
    const int paragraphEnd = lines - 2; // the line before "last one"
    // The margin lies at 295 of 300; ink may stop 3 pixels short of it, as a glyph's outline need
    // not reach the end of its advance.
    for (int line = 0; line < paragraphEnd; ++line)
        EXPECT_GE(justified.at(line), size.width() - 5 - 3) << line;
    EXPECT_LT(justified.at(paragraphEnd), size.width() - 30);
    EXPECT_LT(justified.at(lines - 1), size.width() / 2);

    // Left alignment ends justification: the lines are ragged again.
    layout.setAlignment(0);
    EXPECT_FALSE(layout.isJustified());
    const QList<int> ragged = rightEdges(drawn(layout, size), firstTop, 24, lines);
    // Ragged lines may still end near the margin by chance, so it is enough that the shortest of
    // them stops before 290.
    EXPECT_LT(*std::min_element(ragged.begin(), ragged.begin() + paragraphEnd), size.width() - 10);

    // Justified with a right flush: the paragraph's last lines move to the right margin.
    layout.setJustification(2);
    const QList<int> flushed = rightEdges(drawn(layout, size), firstTop, 24, lines);
    EXPECT_GE(flushed.at(lines - 1), size.width() - 5 - 3);
}

TEST(TextPreview, WaterfallHeightsAndOrder)
{
    SKIP_WITHOUT_FILE(kDejaVu.toStdString(), "fonts-dejavu-core");
    TextPreviewLayout layout;
    layout.setFace(TextEngine::Face::fromFile(kDejaVu));
    layout.setText(QStringLiteral("Waterfall"));
    layout.setWaterfall(true);
    EXPECT_EQ(layout.heightForVisibleSize(400, 300), 20); // no sizes: never the visible height
    // Sizes out of range are dropped, not clamped: 2 and 900 vanish and the rest keep their order.
    layout.setWaterfallSizes({12, 24, 48, 2, 900});
    EXPECT_EQ(layout.waterfallSizes(), (QList<int>{12, 24, 48}));
    // 20 is the margin above and below together, the whole height when there are no sizes.
    double expected = 20;
    for (const int size : {12, 24, 48}) {
        const TextEngine::FaceMetrics metrics = layout.face()->metrics(size);
        // A row holds both the size label and the sample, so the larger ascent and the larger
        // descent count, even when they come from different ones of the two.
        expected += std::max(layout.labelAscender(), metrics.ascent)
                    + std::max(layout.labelDescender(), metrics.descent);
    }
    EXPECT_EQ(layout.heightForVisibleSize(400, 1000), std::ceil(expected));
    // 48 first: the first ink lies within the 48-point line's ascent below the top margin.
    const QImage image = drawn(layout, QSize(600, int(expected)));
    const int top = firstDarkRow(image);
    EXPECT_GE(top, 10);
    // A blank image would give -1 and fail the check before this one.
    EXPECT_LT(top, 10 + layout.face()->metrics(48).ascent * 0.4);
}

TEST(TextPreview, BlockHeightsPitchAndTracking)
{
    SKIP_WITHOUT_FILE(kDejaVu.toStdString(), "fonts-dejavu-core");
    TextPreviewLayout layout;
    const TextEngine::FacePtr face = TextEngine::Face::fromFile(kDejaVu);
    layout.setFace(face);
    layout.setFontSize(20);
    layout.setText(QStringLiteral("Short"));
    EXPECT_EQ(layout.heightForVisibleSize(400, 300), 300); // shorter content takes the visible height
    QString longText;
    for (int i = 0; i < 60; ++i)
        longText += QStringLiteral("word ");
    layout.setText(longText);
    layout.setLineHeight(0);
    // 0 and -1 switch off the fixed height and the factor, leaving the face's own line height with
    // its gap.
    layout.setLineHeightFactor(-1);
    EXPECT_DOUBLE_EQ(layout.linePitch(), face->metrics(20).lineHeightWithGap());
    layout.setLineHeight(30);
    const int lines = layout.lineCount(400);
    EXPECT_GT(lines, 3);
    // Content taller than the visible 50 sets the height itself, with 10 added once: 4 lines at 30
    // would give 130.
    EXPECT_EQ(layout.heightForVisibleSize(400, 50), std::ceil(lines * 30.0) + 10);
    layout.setLineHeightFactor(2);
    // The factor wins over the fixed height of 30 still set, and multiplies the face's own line
    // height.
    EXPECT_DOUBLE_EQ(layout.linePitch(), 2 * face->metrics(20).lineHeightWithGap());

    // Tracking 100 at 20 points adds 2 points after every glyph.
    TextEngine::ShapeOptions plain;
    TextEngine::ShapeOptions tracked;
    tracked.tracking = 100;
    // Both widths come from the same text and face, so everything but the tracking cancels out:
    // four glyphs at 2 points each give 8, the last one included.
    const double difference = TextEngine::shape(face, QStringLiteral("abcd"), tracked).width(20)
                              - TextEngine::shape(face, QStringLiteral("abcd"), plain).width(20);
    EXPECT_NEAR(difference, 8.0, 1e-9);
    EXPECT_TRUE(layout.setFeatures({{"smcp", 1}}));
    // The result tells whether anything changed, so setting the same features again gives false.
    EXPECT_FALSE(layout.setFeatures({{"smcp", 1}}));
    // A size typed beyond reason is clamped.
    layout.setFontSize(1e7);
    EXPECT_EQ(layout.fontSize(), 1000);
}

TEST(TextPreview, ViewTakesTheVisibleWidthAndAsksForCustomisation)
{
    SKIP_WITHOUT_FILE(kDejaVu.toStdString(), "fonts-dejavu-core");
    TextPreviewView view;
    view.resize(420, 260);
    view.show();
    QString text = QStringLiteral("Pack my box with five dozen liquor jugs. ");
    // Repeated so that at 28 points the text outgrows the 260 pixel view and the canvas has to be
    // taller than the viewport.
    text = text.repeated(8);
    view.layout().setFontSize(28);
    view.setFont(TextEngine::Face::fromFile(kDejaVu), text, false, {});
    QSignalSpy asked(&view, &TextPreviewView::textCustomizationRequested);
    const QWidget *canvas = view.widget();
    EXPECT_EQ(canvas->width(), view.viewport()->width());
    EXPECT_GT(canvas->height(), view.viewport()->height());
    for (const qreal ratio : {1.0, 2.0}) {
        QImage image(view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        view.render(&image);
        saveRender(image, QStringLiteral("h13_textpreview_%1x.png").arg(int(ratio)));
        EXPECT_EQ(firstDarkRow(image) >= 0, true);
    }
    // childAt gives null where no child covers the point; the click then goes to the viewport
    // itself.
    QTest::mouseDClick(view.viewport()->childAt(10, 10) ? view.viewport()->childAt(10, 10) : view.viewport(),
                       Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(asked.size(), 1);
    // Without a face: "Not Available" centred on white, the text kept.
    view.setFont(nullptr, QString(), false, {});
    QImage empty(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.render(&empty);
    saveRender(empty, QStringLiteral("h13_textpreview_none.png"));
    // The corner is away from the centred message, so it shows the plain background.
    EXPECT_EQ(empty.pixelColor(5, 5), QColor(Qt::white));
}

TEST(OpenTypeFeatureView, ButtonsFollowTheGroup)
{
    QVariantMap preferences;
    auto ligatures = OpenTypeFeatureGroup::make(1, {}, {{2, {}, true}, {4, {}, std::nullopt}}, false,
                                                0, 0, &preferences);
    ASSERT_TRUE(ligatures);
    OpenTypeFeatureView view(*ligatures);
    view.show();
    QSignalSpy changed(&view, &OpenTypeFeatureView::featuresChanged);
    ASSERT_EQ(view.buttons().size(), 2);
    EXPECT_TRUE(view.buttons().at(0)->isChecked());
    // Nothing passed to make() spells this label; it is derived from the pair 1 and 4.
    EXPECT_EQ(view.buttons().at(1)->text(), QStringLiteral("Rare Ligatures"));
    QTest::mouseClick(view.buttons().at(1), Qt::LeftButton);
    EXPECT_EQ(changed.size(), 1);
    // Only departures from the defaults are listed: the first box is on, but it was on from the
    // start and adds nothing.
    EXPECT_EQ(view.group().opentypeFeatureAsCoreTextArray(), (QList<FeatureSelection>{{1, 4}}));
    EXPECT_EQ(preferences.value(QStringLiteral("check_1_4")).toInt(), 1);
    // Keyboard: space toggles the focused box.
    view.buttons().at(0)->setFocus();
    QTest::keyClick(view.buttons().at(0), Qt::Key_Space);
    // Switching off the box that was on by default is a departure too, and is written as its off
    // selector: 2 is on, 3 is off.
    EXPECT_EQ(view.group().opentypeFeatureAsCoreTextArray(), (QList<FeatureSelection>{{1, 3}, {1, 4}}));

    // An exclusive group, given no preferences to store into: choosing the second button has to
    // clear the third by itself.
    auto numbers = OpenTypeFeatureGroup::make(21, {}, {{0, {}, {}}, {1, {}, {}}, {2, {}, {}}}, true, 0, 2, nullptr);
    OpenTypeFeatureView radios(*numbers);
    radios.show();
    QTest::mouseClick(radios.buttons().at(1), Qt::LeftButton);
    EXPECT_FALSE(radios.buttons().at(2)->isChecked());
    EXPECT_EQ(radios.group().opentypeFeatureAsSmartSetPairs(), QStringList{"21=1"});
    QImage image(radios.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    radios.render(&image);
    saveRender(image, QStringLiteral("h13_featureview_2x.png"));
}

} // namespace textpreview_test
