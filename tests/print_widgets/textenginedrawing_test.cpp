// Drawing needs the application's font rendering, which only a GUI application has.
#include "print/textengine.h"

#include "testenv.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace textenginedrawing_test {

using namespace TextEngine;

// Draws one face in two ways: from the collection file, where it is painted from outlines, and
// from its extracted data, where it is not. The second serves as the reference.
TEST(TextEngine, FacesOfCollectionsDrawLikeTheirData)
{
    const FacePtr mapped = Face::fromFile(QString::fromStdString(TestPaths::fixture("TypariumPair.ttc")), 1);
    ASSERT_TRUE(mapped);
    ASSERT_TRUE(mapped->drawsFromOutlines());
    const FacePtr own = Face::fromData(mapped->data());
    ASSERT_TRUE(own);
    ASSERT_FALSE(own->drawsFromOutlines());
    // Returns the bounding box of the dark pixels. The rectangle starts out null, and uniting it
    // with the first pixel gives just that pixel. The threshold of 128 leaves out faint smoothed
    // edges.
    const auto inkOf = [](const FacePtr &face) {
        QImage image(200, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        drawGlyphs(painter, shape(face, QStringLiteral("AbBa")), 36, QPointF(10, 45));
        painter.end();
        QRect ink;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    ink |= QRect(x, y, 1, 1);
        return ink;
    };
    const QRect drawn = inkOf(mapped);
    const QRect expected = inkOf(own);
    // Two blank images would agree perfectly, so the reference must contain ink.
    ASSERT_FALSE(expected.isEmpty());
    // The two ways may smooth edges differently, so each side may differ by one pixel.
    for (const auto &[ours, theirs] : {std::pair{drawn.left(), expected.left()}, {drawn.right(), expected.right()},
                                       {drawn.top(), expected.top()}, {drawn.bottom(), expected.bottom()}})
        EXPECT_NEAR(ours, theirs, 1);
}

} // namespace textenginedrawing_test
