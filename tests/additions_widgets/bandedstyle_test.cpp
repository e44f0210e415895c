/*
 * Draws scroll bars and tab frames once through a plain Fusion style and once through BandedStyle,
 * and requires the two images to be equal pixel for pixel. Some tests call the style directly with
 * a hand-filled option through drawn(), others let a real QScrollBar render itself under a style
 * set on it. The two style objects live through a whole test, so whatever the banded one keeps
 * from an earlier drawing can show as a wrong pixel in a later one. On a mismatch, firstDifference
 * names the place.
 */
#include "additions/widgets/focusframestyle.h"
#include "imagedifference.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace bandedstyle_test {

namespace {

// A named way to limit painting. apply gets the painter and the area to be drawn in logical
// coordinates, and runs before any drawing; the name only goes into a failure's message.
struct Clip
{
    const char *name;
    std::function<void(QPainter &, const QRect &)> apply;
};

// No clip, a rectangle across the middle on odd rows, and a region with a hole as a parent's
// clip has around an opaque child.
const Clip kClips[] = {
    {"none", [](QPainter &, const QRect &) {}},
    {"rect", [](QPainter &painter, const QRect &area) {
         // For a vertical bar of 15 by 600 at (3, 5) this leaves a clip at (5, 42) of 10 by 522,
         // since 15 - 2 - 3 = 10 and 600 - 37 - 41 = 522.
         painter.setClipRect(area.adjusted(2, 37, -3, -41));
     }},
    {"hole", [](QPainter &painter, const QRect &area) {
         // For the same 15 by 600 bar the hole is 7 wide and 440 tall, so strips of 4 pixels stay
         // to its left and right.
         painter.setClipRegion(QRegion(area).subtracted(QRegion(area.adjusted(4, 70, -4, -90))));
     }},
};

// What style draws at this ratio, moved off the origin, under clip.
QImage drawn(qreal ratio, const QSize &size, const Clip &clip, const std::function<void(QPainter &, const QRect &)> &draw)
{
    // The image is larger than the area by 9 and 13, so a style that assumed the origin or painted
    // outside its rectangle would change pixels that are compared. A 15 by 600 area at ratio 2
    // gives an image of 48 by 1226.
    const QRect area(QPoint(3, 5), size);
    QImage image((QSizeF(area.size() + QSize(9, 13)) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    // Set before the painter begins, so that area and clip are in logical units at both ratios.
    image.setDevicePixelRatio(ratio);
    // A new QImage has undefined contents; without the fill two equal drawings could still compare
    // unequal.
    image.fill(Qt::white);
    QPainter painter(&image);
    clip.apply(painter, area);
    draw(painter, area);
    painter.end();
    return image;
}

// BandedStyle gets a Fusion instance of its own, so the style under test and the reference don't
// draw through one shared object.
struct Styles
{
    std::unique_ptr<QStyle> base{QStyleFactory::create(QStringLiteral("Fusion"))};
    BandedStyle banded{QStyleFactory::create(QStringLiteral("Fusion"))};
};

} // namespace

TEST(BandedStyle, ScrollBarsMatchTheBaseStyle)
{
    Styles styles;
    QScrollBar bar;
    struct Case
    {
        const char *name;
        QSize size;
        std::function<void(QStyle *, QPainter &, const QRect &)> draw;
    };
    // Makes a drawing function for one bar. The inner lambda outlives this call, so it copies
    // orientation, value and extra; bar is held by reference and must outlive the cases.
    const auto scrollBar = [&bar](Qt::Orientation orientation, int value, QStyle::State extra) {
        return [&bar, orientation, value, extra](QStyle *style, QPainter &painter, const QRect &area) {
            QStyleOptionSlider option;
            // Comes first because initFrom also sets the rectangle and the state, which the lines
            // below replace.
            option.initFrom(&bar);
            option.rect = area;
            option.orientation = orientation;
            option.state = QStyle::State_Enabled | extra
                           | (orientation == Qt::Horizontal ? QStyle::State_Horizontal : QStyle::State_None);
            option.minimum = 0;
            option.maximum = 900;
            option.pageStep = 120;
            option.singleStep = 10;
            // In the range 0 to 900 the cases put the slider a third of the way (300), at the end
            // (900) and at the start (0).
            option.sliderPosition = option.sliderValue = value;
            option.subControls = QStyle::SC_All;
            // Only the slider part is marked active, and only in the case that passes
            // State_MouseOver; otherwise no part is.
            option.activeSubControls = extra & QStyle::State_MouseOver ? QStyle::SC_ScrollBarSlider
                                                                       : QStyle::SC_None;
            style->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter);
        };
    };
    const Case cases[] = {
        {"vertical scroll bar", QSize(15, 600), scrollBar(Qt::Vertical, 300, QStyle::State_None)},
        {"vertical scroll bar, pointed at", QSize(15, 611), scrollBar(Qt::Vertical, 900, QStyle::State_MouseOver)},
        {"horizontal scroll bar", QSize(600, 15), scrollBar(Qt::Horizontal, 0, QStyle::State_None)},
    };
    for (const Case &test : cases)
        for (qreal ratio : {1.0, 2.0})
            for (const Clip &clip : kClips) {
                // Everything but the style is the same for the two images, so a difference can
                // only come from the style.
                const auto with = [&](QStyle *style) {
                    return drawn(ratio, test.size, clip, [&](QPainter &painter, const QRect &area) {
                        test.draw(style, painter, area);
                    });
                };
                const QImage base = with(styles.base.get());
                const QImage banded = with(&styles.banded);
                EXPECT_TRUE(banded == base) << test.name << " at " << ratio << ", clip " << clip.name << ": "
                                            << firstDifference(banded, base);
            }
}

// A tab frame drawn again, at another place, on other pixels, at both ratios and under each
// clip, is what the base style draws there.
TEST(BandedStyle, TabFramesDrawnAgainMatchTheBaseStyle)
{
    Styles styles;
    QTabWidget tabs;
    const auto frame = [&tabs](QStyle *style, QPainter &painter, const QRect &area) {
        QStyleOptionTabWidgetFrame option;
        option.initFrom(&tabs);
        option.rect = area;
        option.shape = QTabBar::RoundedNorth;
        // The tab bar and the selected tab are placed relative to area, so a moved frame keeps its
        // gap under the selected tab at the same offset.
        option.tabBarRect = QRect(area.left() + 2, area.top(), 120, 22);
        option.selectedTabRect = QRect(area.left() + 2, area.top(), 60, 22);
        option.lineWidth = 1;
        style->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter);
    };
    // Stripes 2 high, one every 7 rows, in a half-transparent blue. They give the frame a ground
    // that changes from row to row.
    const auto speckled = [](QPainter &painter, const QRect &area) {
        for (int y = area.top(); y < area.bottom(); y += 7)
            painter.fillRect(QRect(area.left(), y, area.width(), 2), QColor(30, 90, 200, 120));
    };
    // Round 0 draws the frame twice in one place, round 1 does so over stripes, and round 2 draws
    // it first 4 right and 6 down, then in place. The second frame is where a style that reuses
    // earlier work would go wrong.
    for (qreal ratio : {1.0, 2.0})
        for (const Clip &clip : kClips)
            for (int round = 0; round < 3; ++round) {
                const auto with = [&](QStyle *style) {
                    return drawn(ratio, QSize(300, 240), clip, [&](QPainter &painter, const QRect &area) {
                        if (round == 1)
                            speckled(painter, area);
                        frame(style, painter, round == 2 ? area.translated(4, 6) : area);
                        frame(style, painter, area);
                    });
                };
                const QImage base = with(styles.base.get());
                const QImage banded = with(&styles.banded);
                EXPECT_TRUE(banded == base) << "round " << round << " at " << ratio << ", clip " << clip.name
                                            << ": " << firstDifference(banded, base);
            }
}

// A scroll bar rendered with a region (the system clip a window's repaint gives) is drawn as
// the base style draws it.
TEST(BandedStyle, ScrollBarsRenderedInARegionMatchTheBaseStyle)
{
    Styles styles;
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 500);
    bar.setValue(170);
    bar.resize(15, 700);
    for (qreal ratio : {1.0, 2.0})
        for (const bool holed : {false, true}) {
            // The bar is 15 by 700, so the hole is 5 wide and 490 tall, with 5 columns left on
            // either side.
            const QRect whole = bar.rect();
            const QRegion region = holed ? QRegion(whole).subtracted(QRegion(whole.adjusted(5, 90, -5, -120)))
                                         : QRegion(whole);
            const auto rendered = [&](QStyle *style) {
                // render() draws through the widget's own style, so the style is swapped on one
                // bar rather than using two. setStyle doesn't take ownership; styles keeps both
                // objects.
                bar.setStyle(style);
                QImage image((QSizeF(whole.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                image.fill(Qt::white);
                bar.render(&image, QPoint(), region);
                return image;
            };
            const QImage base = rendered(styles.base.get());
            const QImage banded = rendered(&styles.banded);
            EXPECT_TRUE(banded == base) << "at " << ratio << (holed ? ", holed" : "") << ": "
                                        << firstDifference(banded, base);
        }
    // Puts the bar back on the application's style, so it no longer points at an object owned by
    // styles.
    bar.setStyle(nullptr);
}

// A scroll bar rendered again (its state kept, then changed and back, on other pixels, in part)
// is what the base style draws each time.
TEST(BandedStyle, ScrollBarsRenderedAgainMatchTheBaseStyle)
{
    Styles styles;
    // One rendering in a sequence: the bar's value, the colour under it, and whether only part of
    // it is rendered.
    struct Step
    {
        const char *name;
        int value;
        QColor background;
        bool holed;
    };
    // The order matters. "again" repeats the first step unchanged, "moved" and "back" go to 300
    // and return to 170, and the last two keep 170 while the ground or the region changes, so a
    // result kept for 170 meets new conditions.
    const Step steps[] = {
        {"first", 170, Qt::white, false},   {"again", 170, Qt::white, false},
        {"moved", 300, Qt::white, false},   {"back", 170, Qt::white, false},
        {"other pixels", 170, QColor(200, 220, 255), false}, {"in part", 170, Qt::white, true},
    };
    for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal})
        for (qreal ratio : {1.0, 2.0}) {
            // A new bar for each orientation and ratio, but the same two styles, so the banded
            // style comes to it with what it has drawn before.
            QScrollBar bar(orientation);
            bar.setRange(0, 500);
            bar.resize(orientation == Qt::Vertical ? QSize(15, 400) : QSize(600, 15));
            for (const Step &step : steps) {
                bar.setValue(step.value);
                const QRect whole = bar.rect();
                // Takes away the left part. For the vertical bar -15 / 2 is -7, so 8 columns go
                // and 7 stay; for the horizontal one the left 300 of 600 go.
                const QRegion region = step.holed ? QRegion(whole).subtracted(QRegion(whole.adjusted(0, 0, -whole.width() / 2, 0)))
                                                  : QRegion(whole);
                const auto rendered = [&](QStyle *style) {
                    bar.setStyle(style);
                    QImage image((QSizeF(whole.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
                    image.setDevicePixelRatio(ratio);
                    image.fill(step.background);
                    // Empty flags leave out DrawWindowBackground, which the default includes, so
                    // the step's colour stays as the ground under the bar.
                    bar.render(&image, QPoint(), region, QWidget::RenderFlags());
                    return image;
                };
                const QImage base = rendered(styles.base.get());
                const QImage banded = rendered(&styles.banded);
                EXPECT_TRUE(banded == base) << step.name << (orientation == Qt::Vertical ? ", vertical" : ", horizontal")
                                            << " at " << ratio << ": " << firstDifference(banded, base);
            }
            bar.setStyle(nullptr);
        }
}

} // namespace bandedstyle_test
