// The information pane's header: which band, base line, title room and dots each kind of
// label gives.
#include "inspect/infoheader.h"

#include <gtest/gtest.h>

namespace infoheader_test {

namespace {

using InfoHeader::Label;

TEST(InfoHeader, LabelCasesGiveTheirBandAndBaseLine)
{
    const QColor red = defaultColorForLabelColorID(1).color();
    const QColor grey = colorForLabelColorID(7).color();
    struct Case {
        const char *name;
        LabelColor label;
        Label kind;
        QColor top, bottom, line;
    };
    const Case cases[] = {
        {"no label", LabelColor(), Label::None, Qt::white, Qt::white, Qt::lightGray},
        {"one label", LabelColor(red), Label::One, blendedColor(red, 0.1, Qt::black),
         blendedColor(red, 0.5, Qt::white), blendedColor(red, 0.5, Qt::black)},
        {"several labels", LabelColor::mixedLabelMarker(), Label::Several, Qt::white, Qt::white,
         blendedColor(grey, 0.5, Qt::black)},
        // An id that is no label reads as none, never as a colour.
        {"unknown id", colorForLabelColorID(42), Label::None, Qt::white, Qt::white, Qt::lightGray},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InfoHeader::labelKind(c.label), c.kind);
        EXPECT_EQ(InfoHeader::bandTopColor(c.label), c.top);
        EXPECT_EQ(InfoHeader::bandBottomColor(c.label), c.bottom);
        EXPECT_EQ(InfoHeader::baseLineColor(c.label), c.line);
    }
    // The base line of one label is darker than its band.
    EXPECT_LT(InfoHeader::baseLineColor(LabelColor(red)).lightness(),
              InfoHeader::bandTopColor(LabelColor(red)).lightness());
}

TEST(InfoHeader, TitleRoomShrinksForTheImageAndTheSeveralLabelsMark)
{
    const QSizeF header(300, 32);
    const qreal line = 16;
    const QRectF plain = InfoHeader::textRect(header, {}, line, false);
    EXPECT_EQ(plain, QRectF(9, 7, 280, 16)); // centred: 32/2 - 16/2 + 1 up from the bottom

    const QRectF withImage = InfoHeader::textRect(header, QSizeF(16, 16), line, false);
    EXPECT_EQ(withImage.left(), 30);
    EXPECT_EQ(withImage.width(), 300 - (16 + 25));
    const QRectF severalLabels = InfoHeader::textRect(header, QSizeF(16, 16), line, true);
    EXPECT_EQ(severalLabels.left(), withImage.left());
    EXPECT_EQ(severalLabels.width(), withImage.width() - 32);
    // Without an image there are no dots to make room for.
    EXPECT_EQ(InfoHeader::textRect(header, {}, line, true), plain);

    EXPECT_EQ(InfoHeader::imageOrigin(header, QSizeF(16, 16)), QPointF(9, 7));
}

TEST(InfoHeader, TheEightDotsSitInTwoRowsAtTheRight)
{
    const QSizeF header(300, 32);
    // Labels 1 to 4 on the upper row, 5 to 8 on the lower, 7 points apart, 6 across.
    EXPECT_EQ(InfoHeader::dotRect(1, header), QRectF(263, 8.5, 6, 6));
    EXPECT_EQ(InfoHeader::dotRect(4, header), QRectF(284, 8.5, 6, 6));
    EXPECT_EQ(InfoHeader::dotRect(5, header), QRectF(263, 15.5, 6, 6));
    EXPECT_EQ(InfoHeader::dotRect(8, header), QRectF(284, 15.5, 6, 6));
    // The mark stays clear of the title.
    const QRectF title = InfoHeader::textRect(header, QSizeF(16, 16), 16, true);
    EXPECT_LE(title.right(), InfoHeader::dotRect(1, header).left());
}

} // namespace

} // namespace infoheader_test
