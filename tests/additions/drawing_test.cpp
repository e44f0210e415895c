/*
 * Checks label colours, colour texts, shapes and image helpers by reading back values and single
 * pixels. Label colours come from the shared user defaults, so tests that look them up call
 * registerApplicationDefaults first. Painting goes into small in-memory images, whose painter is
 * closed before pixels are read. Geometry is probed with points just inside and just outside an
 * edge, which shows the form of a corner without comparing whole pictures.
 */
#include "additions/coloradditions.h"
#include "additions/drawingadditions.h"
#include "additions/userdefaults.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace drawing_test {

TEST(Colors, LabelColorsFromDefaultsAndFixedTable)
{
    registerApplicationDefaults();
    // IDs 1 to 7 name colours. -1 gives the marker for a mixed selection, which differs from the
    // null colour returned for 0 and 8.
    EXPECT_TRUE(colorForLabelColorID(-1).isMixed());
    EXPECT_EQ(colorForLabelColorID(-1), LabelColor::mixedLabelMarker());
    EXPECT_TRUE(colorForLabelColorID(0).isNull());
    EXPECT_TRUE(colorForLabelColorID(8).isNull());
    EXPECT_TRUE(defaultColorForLabelColorID(0).isNull());
    EXPECT_TRUE(defaultColorForLabelColorID(-1).isMixed());
    EXPECT_EQ(defaultColorForLabelColorID(5).color(), QColor(92, 160, 255));
    EXPECT_EQ(defaultColorForLabelColorID(7).color(), QColor(168, 168, 168));

    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    EXPECT_EQ(colorForLabelColorID(5).color(),
              UserDefaults::unarchivedColor(defaults.objectForKey(QStringLiteral("labelColorBlue"))));
    // A change in the preferences applies at once.
    defaults.setObject(UserDefaults::archivedColor(QColor(10, 20, 30)), QStringLiteral("labelColorRed"));
    // The HTML form is upper-case hex with two digits per channel: 10, 20, 30 become 0A, 14, 1E.
    EXPECT_EQ(htmlColorString(colorForLabelColorID(1).color()), QStringLiteral("#0A141E"));
    // An unreadable stored colour falls back to the fixed one.
    defaults.setObject(QStringLiteral("garbage"), QStringLiteral("labelColorRed"));
    EXPECT_EQ(colorForLabelColorID(1).color(), QColor(252, 99, 89));
}

TEST(Colors, JavascriptAndHtmlColorTexts)
{
    struct Case { const char *text; QColor expected; };
    // Red is the answer for text the parser refuses, such as a missing space after a comma, a
    // wrong number of components or a colour word. Fully transparent black is a case of its own
    // and becomes opaque white.
    const Case cases[] = {
        {"RGB(10, 20, 30)", QColor(10, 20, 30)},
        {"rgb(255, 0, 128)", QColor(255, 0, 128)},
        {"rgb(10,20,30)", QColor(Qt::red)},
        {"rgb(10, 20)", QColor(Qt::red)},
        {"rgba(0, 0, 0, 0)", QColor(Qt::white)},
        {"transparent", QColor(Qt::red)},
        {"rgba(10, 20, 30, 1)", QColor(10, 20, 30, 255)},
        // CSS alpha is a fraction, not a byte.
        {"rgba(10, 20, 30, 0.5)", QColor::fromRgbF(10 / 255.f, 20 / 255.f, 30 / 255.f, 0.5f)},
        {"rgba(10, 20, 30, 50%)", QColor::fromRgbF(10 / 255.f, 20 / 255.f, 30 / 255.f, 0.5f)},
        {"rgba(10, 20, 30, 0, 1)", QColor(Qt::red)},
    };
    for (const Case &c : cases) {
        const QColor color = colorWithJavascriptColor(QLatin1String(c.text));
        EXPECT_EQ(htmlColorString(color), htmlColorString(c.expected)) << c.text;
        // The HTML text carries no alpha, so alpha is compared separately, with a tolerance for
        // rounding.
        EXPECT_NEAR(color.alphaF(), c.expected.alphaF(), 0.01) << c.text;
    }
    EXPECT_EQ(htmlColorString(QColor(Qt::red)), QStringLiteral("#FF0000"));
    EXPECT_TRUE(isEqualToHtmlColor(QColor(1, 2, 3, 255), QColor(1, 2, 3, 10)));
    EXPECT_FALSE(isEqualToHtmlColor(QColor(1, 2, 3), QColor(1, 2, 4)));
}

TEST(Drawing, RoundedAndTabShapes)
{
    const QRectF rect(0, 0, 40, 10);
    // A radius of 50 does not fit a height of 10 and has to act as 5, giving two semicircles.
    // Around the left centre (5, 5), the point (0.5, 5) lies 4.5 away and is inside; (0.8, 0.8)
    // lies about 5.9 away and is outside.
    const QPainterPath pill = bezierPathWithRoundedRectInRect(rect, 50);
    EXPECT_EQ(pill.boundingRect(), rect);
    EXPECT_TRUE(pill.contains(QPointF(0.5, 5)));   // end of a semicircle
    EXPECT_TRUE(pill.contains(QPointF(20, 0.5)));
    EXPECT_FALSE(pill.contains(QPointF(0.8, 0.8)));  // no square corner
    EXPECT_FALSE(pill.contains(QPointF(39.2, 9.2)));

    const QPainterPath rounded = bezierPathWithRoundedRectInRect(QRectF(10, 10, 40, 30), 4);
    EXPECT_EQ(rounded.boundingRect(), QRectF(10, 10, 40, 30));
    // The corner circle has its centre at (14, 14) and radius 4: this point is about 5.2 away, the
    // next one 2.5.
    EXPECT_FALSE(rounded.contains(QPointF(10.3, 10.3)));
    EXPECT_TRUE(rounded.contains(QPointF(11.5, 14)));

    const QPainterPath tab = bezierPathWithLabelRectInRect(QRectF(0, 0, 30, 10), 5);
    EXPECT_EQ(tab.boundingRect(), QRectF(0, 0, 30, 10));
    // Only the right-hand corners are rounded, so points close to the left corners are still
    // inside.
    EXPECT_TRUE(tab.contains(QPointF(0.3, 0.3)));
    EXPECT_TRUE(tab.contains(QPointF(0.3, 9.7)));
    EXPECT_FALSE(tab.contains(QPointF(29.7, 0.3)));
    EXPECT_FALSE(tab.contains(QPointF(29.7, 9.7)));
}

TEST(Drawing, FrameRectIsOnePixelAtTheOrigin)
{
    QImage image(14, 9, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the pixels of its image are read.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::black);
        // Only the size of the rectangle counts: the 10 by 6 outline lands on columns 0 to 9 and
        // rows 0 to 5, not at (3, 2). The line must be crisp although antialiasing is on, and the
        // caller's hint must still be set afterwards.
        frameRect(painter, QRectF(3, 2, 10, 6));
        EXPECT_TRUE(painter.testRenderHint(QPainter::Antialiasing));
    }
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 14; ++x) {
            // Every pixel of the larger canvas is compared, so a blurred edge or a stroke in the
            // wrong place fails too.
            const bool border = x < 10 && y < 6 && (x == 0 || x == 9 || y == 0 || y == 5);
            EXPECT_EQ(image.pixel(x, y), border ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
                << x << "," << y;
        }
    }
}

TEST(Drawing, LabelDotAndImageTints)
{
    const QImage dot = labelDotForColor(QColor(92, 160, 255));
    ASSERT_EQ(dot.size(), QSize(12, 12));
    const QColor centre = dot.pixelColor(5, 5);
    EXPECT_EQ(centre.alpha(), 255);
    EXPECT_GT(centre.blue(), centre.red());
    // Lighter at the top than at the bottom.
    EXPECT_GT(dot.pixelColor(5, 2).red(), dot.pixelColor(5, 9).red());
    // Outside the disc only the dark, soft shadow.
    EXPECT_EQ(dot.pixelColor(0, 0).alpha() < 80, true);
    // Column 11 is the right edge of the 12-pixel image, past the disc, so what shows there is
    // shadow.
    const QColor shadow = dot.pixelColor(11, 5);
    EXPECT_GT(shadow.alpha(), 0);
    EXPECT_LT(shadow.red(), 40);

    // Cached per colour; none for ids without a colour.
    registerApplicationDefaults();
    // Equal cache keys mean both calls returned the same image data; a dot painted anew would have
    // its own key.
    EXPECT_EQ(imageForLabelColorID(3).cacheKey(), imageForLabelColorID(3).cacheKey());
    EXPECT_TRUE(imageForLabelColorID(0).isNull());
    EXPECT_TRUE(imageForLabelColorID(-1).isNull());

    QImage image(4, 1, QImage::Format_ARGB32);
    image.setPixelColor(0, 0, QColor(255, 0, 0));
    image.setPixelColor(1, 0, QColor(0, 0, 0, 0));
    image.setPixelColor(2, 0, QColor(255, 255, 255, 128));
    image.setPixelColor(3, 0, QColor(0, 255, 0));
    // Tinting replaces the colour and keeps each pixel's alpha. Converting to ARGB32 gives a known
    // layout to read, and the half-transparent pixel is allowed a small rounding error.
    const QImage blue = changePngColor(image, Qt::blue).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(blue.pixelColor(0, 0), QColor(0, 0, 255));
    EXPECT_EQ(blue.pixelColor(1, 0).alpha(), 0);
    EXPECT_EQ(blue.pixelColor(2, 0).alpha(), 128);
    EXPECT_NEAR(blue.pixelColor(2, 0).blue(), 255, 2);
    EXPECT_EQ(blue.pixelColor(2, 0).red(), 0);

    const QImage empty = emptyImage();
    EXPECT_TRUE(isEmpty(empty));
    // An empty image comes back as it is, with the same key.
    EXPECT_EQ(changePngColor(empty, Qt::blue).cacheKey(), empty.cacheKey());
    EXPECT_EQ(fullRect(image), QRectF(0, 0, 4, 1));
}

TEST(Drawing, BadgeAndSourceImageNames)
{
    // The name follows the length of the written number, with one and two digits sharing a badge.
    // The minus sign counts, so -12 has three characters and gets DragBadge3; six digits still get
    // DragBadge5.
    const std::pair<qint64, const char *> badges[] = {
        {7, "DragBadge1-2"}, {42, "DragBadge1-2"}, {123, "DragBadge3"}, {-12, "DragBadge3"},
        {1234, "DragBadge4"}, {100000, "DragBadge5"},
    };
    for (const auto &[value, name] : badges)
        EXPECT_EQ(dragBadgeNameForValue(value), QLatin1String(name)) << value;
    EXPECT_TRUE(sourceItemImageForType(0).isNull());
    EXPECT_TRUE(sourceItemImageForType(9).isNull());
}

TEST(Drawing, DrawAtPointHonoursOpacityAndFlip)
{
    QImage source(2, 2, QImage::Format_ARGB32);
    source.fill(Qt::black);
    QImage canvas(6, 6, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        // Half-opaque black over white gives a red value of about 127. Unflipped, the point is the
        // image's top left corner.
        drawAtPoint(painter, source, QPointF(1, 1), 0.5, false);
        // Flipped, the point is the bottom left corner: a 2 by 2 image at (4, 6) covers rows 4 and
        // 5, which the last two checks read.
        drawAtPoint(painter, source, QPointF(4, 6), 1.0, true);
    }
    EXPECT_NEAR(canvas.pixelColor(1, 1).red(), 127, 2);
    EXPECT_EQ(canvas.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(canvas.pixelColor(4, 4), QColor(Qt::black));
    EXPECT_EQ(canvas.pixelColor(5, 5), QColor(Qt::black));
}

} // namespace drawing_test
