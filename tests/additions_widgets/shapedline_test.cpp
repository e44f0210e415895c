// A line of text shaped once: drawn exactly as QPainter::drawText draws it cut to a rectangle,
// in each direction a painter is given, and measured as the font's metrics measure it.
#include "hardtitles.h"

#include "additions/shapedline.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>

#include <gtest/gtest.h>

namespace shapedline_test {

namespace {

constexpr QSize kCanvas(420, 30);

QImage canvas(qreal ratio)
{
    QImage image(kCanvas * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    return image;
}

void begin(QPainter &painter, QImage &image, const QFont &font, Qt::LayoutDirection direction)
{
    painter.begin(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    if (direction != Qt::LayoutDirectionAuto)
        painter.setLayoutDirection(direction);
}

// As a view draws a title without shaping it once: whole when it fits, else cut.
QImage plainly(const QString &text, const QFont &font, const QRectF &room, qreal ratio, Qt::LayoutDirection direction)
{
    QImage image = canvas(ratio);
    QPainter painter;
    begin(painter, image, font, direction);
    const QFontMetricsF metrics(font);
    const bool whole = metrics.horizontalAdvance(text) <= room.width() && !text.contains(QChar(0x9c));
    painter.drawText(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     whole ? text : metrics.elidedText(text, Qt::ElideRight, room.width()));
    return image;
}

QImage shaped(ShapedLine &line, const QRectF &room, qreal ratio, Qt::LayoutDirection direction)
{
    QImage image = canvas(ratio);
    QPainter painter;
    begin(painter, image, line.font(), direction);
    line.draw(painter, room);
    return image;
}

// Each title told after one that fitted and after one that was cut: the line then measures it
// first or cuts it first.
TEST(ShapedLine, DrawsAndMeasuresAsThePainterAndTheMetricsDo)
{
    QFont font;
    font.setPointSizeF(11.5);
    const QFontMetricsF metrics(font);
    for (const HardTitle &title : hardTitles()) {
        const qreal width = metrics.horizontalAdvance(title.text);
        // Wide and narrow, either side of the title's own width, and just short of it.
        for (const qreal room : {400.0, 120.0, 45.5, 3.0, std::ceil(width), std::ceil(width) - 1, width - 1.0 / 256}) {
            if (room > kCanvas.width() - 10)
                continue;
            for (const bool afterACut : {false, true}) {
                ShapedLine line;
                line.setFont(font);
                line.setText(QStringLiteral("The title before"));
                line.isCut(afterACut ? 10 : 1000);
                line.setText(title.text);
                const std::string where = std::string(title.name) + ", room " + std::to_string(room)
                                          + (afterACut ? ", after a cut" : "");
                EXPECT_EQ(line.isCut(room), width > room) << where;
                const QRectF rect(7.5, 6, room, metrics.height());
                for (const Qt::LayoutDirection direction : {Qt::LayoutDirectionAuto, Qt::LeftToRight, Qt::RightToLeft})
                    for (const qreal ratio : {1.0, 2.0}) {
                        SCOPED_TRACE(where + ", direction " + std::to_string(direction) + ", ratio "
                                     + std::to_string(ratio));
                        const QImage expected = plainly(title.text, font, rect, ratio, direction);
                        EXPECT_TRUE(shaped(line, rect, ratio, direction) == expected);
                        if (!title.text.isEmpty() && room == 400.0) {
                            EXPECT_FALSE(expected == canvas(ratio)) << "nothing drawn";
                        }
                    }
            }
        }
    }
}

// Titles told again, as moving back and forth through a list tells them, are drawn and measured
// as the first time; after a new font, in that font.
TEST(ShapedLine, TitlesToldAgainAreDrawnAsTheFirstTime)
{
    QFont font;
    font.setPointSizeF(11.5);
    QFont larger = font;
    larger.setPointSizeF(14);
    const std::vector<HardTitle> titles = hardTitles();
    for (const qreal room : {400.0, 120.0, 45.5}) {
        ShapedLine line;
        line.setFont(font);
        for (int round = 0; round < 3; ++round) {
            const QFont &now = round < 2 ? font : larger;
            if (round == 2)
                line.setFont(larger);
            const QFontMetricsF metrics(now);
            for (const HardTitle &title : titles) {
                line.setText(title.text);
                const std::string where = std::string(title.name) + ", room " + std::to_string(room) + ", round "
                                          + std::to_string(round);
                EXPECT_EQ(line.isCut(room), metrics.horizontalAdvance(title.text) > room) << where;
                const QRectF rect(7.5, 6, room, metrics.height());
                for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft})
                    EXPECT_TRUE(shaped(line, rect, 2, direction) == plainly(title.text, now, rect, 2, direction))
                        << where << ", direction " << direction;
            }
        }
    }
}

} // namespace

} // namespace shapedline_test
