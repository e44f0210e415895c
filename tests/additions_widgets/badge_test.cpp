/*
 * Checks the drag badge drawn for a number and the source item images by their sizes and pixels,
 * with a count of white pixels standing in for reading the digits.
 */
#include "additions/drawingadditions.h"

#include <gtest/gtest.h>

namespace badge_test {

namespace {
// A border of 3 pixels on every side is left out, and a pixel counts as white when red, green and
// blue are all above 200.
int whitePixels(const QImage &image)
{
    int count = 0;
    for (int y = 3; y < image.height() - 3; ++y)
        for (int x = 3; x < image.width() - 3; ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 200 && c.green() > 200 && c.blue() > 200;
        }
    return count;
}
} // namespace

TEST(Images, DragBadgeDrawsTheNumberOnACopy)
{
    const QImage plain = namedImage(QStringLiteral("DragBadge3"));
    ASSERT_FALSE(plain.isNull());
    const QImage badge = dragBadgeForValue(123).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(badge.size(), plain.size());
    // The bundle image has some white of its own, so the number must add more than 10 white pixels
    // to this count to be seen as drawn.
    const int rim = whitePixels(plain.convertToFormat(QImage::Format_ARGB32));
    EXPECT_GT(whitePixels(badge), rim + 10);
    // The bundle image itself stays untouched.
    EXPECT_EQ(whitePixels(namedImage(QStringLiteral("DragBadge3")).convertToFormat(QImage::Format_ARGB32)), rim);
    EXPECT_EQ(dragBadgeForValue(7).width(), namedImage(QStringLiteral("DragBadge1-2")).width());
    EXPECT_EQ(dragBadgeForValue(100000).width(), namedImage(QStringLiteral("DragBadge5")).width());
}

TEST(Images, SourceItemImagesAre16Points)
{
    for (int type : {6, 7, 8, 21, 31, 32, 33, 120, 121, 122}) {
        const QImage image = sourceItemImageForType(type);
        EXPECT_EQ(image.size(), QSize(16, 16)) << type;
    }
    EXPECT_EQ(sourceItemImageForType(6), sourceItemImageForType(122));
    EXPECT_NE(sourceItemImageForType(7), sourceItemImageForType(8));
    EXPECT_TRUE(sourceItemImageForType(0).isNull());
}

} // namespace badge_test
