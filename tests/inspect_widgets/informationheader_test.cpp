// The information pane's header: its title drawn exactly as a plain painter draws a line of text
// cut to its room, in scripts of either direction, and the whole title as a tip while it is cut.
#include "hardtitles.h"
#include "infoheadersight.h"
#include "widgetrenders.h"

#include "inspect/widgets/smallinfotopview.h"

#include <QFontMetricsF>

#include <cmath>

#include <gtest/gtest.h>

namespace informationheader_test {

namespace {

QImage icon()
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::darkBlue);
    return image;
}

// Room taken from the header's width by the icon and the margins: a title's room is the
// header's width less this.
qreal roomBesides(const SmallInfoTopView &header)
{
    return header.width() - header.textRect().width();
}

// The tip a header gives: the whole title while it does not fit its room.
QString expectedTip(const SmallInfoTopView &header)
{
    const bool cut = QFontMetricsF(header.font()).horizontalAdvance(header.text()) > header.textRect().width();
    return cut ? header.text() : QString();
}

void expectDrawnPlainly(SmallInfoTopView &header, const std::string &where)
{
    for (const qreal ratio : {1.0, 2.0}) {
        const QImage ours = render(header, ratio);
        EXPECT_TRUE(ours == plainHeader(header, ratio)) << where << " at ratio " << ratio;
        saveRender(ours, QStringLiteral("informationheader-%1-%2x.png").arg(QString::fromStdString(where)).arg(ratio));
    }
    EXPECT_EQ(header.toolTip(), expectedTip(header)) << where;
}

TEST(InformationHeader, TitlesAreDrawnAsAPlainPainterDrawsThem)
{
    for (const HardTitle &title : hardTitles()) {
        SmallInfoTopView header;
        header.resize(200, 32);
        header.setImage(icon(), LabelColor(), title.text);
        // Wide and narrow, and either side of the title's own width.
        const qreal width = QFontMetricsF(header.font()).horizontalAdvance(title.text);
        const int fitting = int(std::ceil(width + roomBesides(header)));
        for (const int headerWidth : {600, 200, 90, fitting, fitting - 1}) {
            header.resize(headerWidth, 32);
            const std::string where = std::string(title.name) + ", " + std::to_string(headerWidth) + " wide";
            expectDrawnPlainly(header, where);
            if (!title.text.isEmpty() && headerWidth == 600) {
                SmallInfoTopView untitled;
                untitled.resize(header.size());
                untitled.setImage(header.image(), LabelColor(), QString());
                EXPECT_FALSE(render(header, 1) == render(untitled, 1)) << where << ": no title drawn";
            }
        }
    }
}

// A title told again and again, by face after face: what is drawn and tipped follows the
// header's width and font, and the title whenever it changes.
TEST(InformationHeader, TheTitleAndItsTipFollowTheWidthTheFontAndTheText)
{
    const QString title = QStringLiteral("Source Serif Semibold Italic");
    SmallInfoTopView header;
    header.show();
    header.resize(200, 32);
    header.setImage(icon(), colorForLabelColorID(2), title);
    const int fitting = int(std::ceil(QFontMetricsF(header.font()).horizontalAdvance(title) + roomBesides(header)));

    header.resize(fitting + 4, 32);
    EXPECT_TRUE(header.toolTip().isEmpty());
    expectDrawnPlainly(header, "fitting");
    header.resize(fitting - 20, 32);
    EXPECT_EQ(header.toolTip(), title);
    expectDrawnPlainly(header, "narrowed");
    header.resize(fitting - 30, 32);
    expectDrawnPlainly(header, "narrowed more");
    header.resize(fitting + 4, 32);
    EXPECT_TRUE(header.toolTip().isEmpty());
    expectDrawnPlainly(header, "widened again");

    // A larger font: the title is cut and tipped at once, with no resize.
    const QFont font = header.font();
    QFont larger = font;
    larger.setPointSizeF(font.pointSizeF() * 1.5);
    header.setFont(larger);
    EXPECT_EQ(header.toolTip(), title);
    expectDrawnPlainly(header, "larger font");
    header.setFont(font);
    EXPECT_TRUE(header.toolTip().isEmpty());
    expectDrawnPlainly(header, "font back");

    // Other faces' titles, whole and cut, then the first again: each drawn as itself.
    header.setImage(icon(), LabelColor(), QStringLiteral("Mono"));
    expectDrawnPlainly(header, "another title");
    header.setImage(icon(), LabelColor(), title);
    expectDrawnPlainly(header, "the first title again");
    header.resize(fitting - 20, 32);
    expectDrawnPlainly(header, "the first title cut");
    header.setImage(icon(), LabelColor(), QStringLiteral("Noto Sans Display Condensed ExtraBold"));
    expectDrawnPlainly(header, "another title cut");
    header.setImage(icon(), LabelColor(), QStringLiteral("Mono"));
    expectDrawnPlainly(header, "a short title after cut ones");
}

// The image is looked up by name once for a run of items with the same one; an image given
// directly is not taken for the one looked up.
TEST(InformationHeader, AnImageIsLookedUpAgainOnlyForAnotherName)
{
    SmallInfoTopView header;
    header.setContent({QStringLiteral("OpenTypeTT"), -1, LabelColor(), QStringLiteral("One")});
    const QImage looked = header.image();
    ASSERT_FALSE(looked.isNull());
    header.setContent({QStringLiteral("OpenTypeTT"), -1, LabelColor(), QStringLiteral("Two")});
    EXPECT_EQ(header.image().cacheKey(), looked.cacheKey());
    EXPECT_EQ(header.accessibleDescription(), QStringLiteral("Two"));

    const QImage own = icon();
    header.setImage(own, LabelColor(), QStringLiteral("Three"));
    EXPECT_EQ(header.image().cacheKey(), own.cacheKey());
    header.setContent({QStringLiteral("OpenTypeTT"), -1, LabelColor(), QStringLiteral("Four")});
    EXPECT_EQ(header.image().cacheKey(), looked.cacheKey());
    header.setContent({QString(), -1, LabelColor(), QStringLiteral("Five")});
    EXPECT_TRUE(header.image().isNull());
}

} // namespace

} // namespace informationheader_test
