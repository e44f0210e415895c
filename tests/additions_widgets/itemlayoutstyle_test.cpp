/*
 * Compares ItemLayoutStyle with FocusFrameStyle, pixel for pixel. The first test draws the cells
 * of kCells straight through drawControl on several grounds, places, clips and ratios. The second
 * puts the styles on two equal lists and grabs them while their rows change. In both, the style
 * under test is kept throughout, so text or check boxes it remembers from an earlier drawing must
 * still fit the later one.
 */
#include "additions/widgets/itemlayoutstyle.h"
#include "imagedifference.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace itemlayoutstyle_test {

namespace {

// What lies under the cells: a plain colour, or stripes that differ from row to row.
using Ground = std::function<void(QImage &)>;

void plain(QImage &image) { image.fill(QColor(250, 250, 250)); }

// image.height() is in device pixels while the painter works in logical ones, so at ratio 2 the
// loop runs on past the bottom edge, where the stripes are simply cut off.
void striped(QImage &image)
{
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < image.height(); y += 3)
        painter.fillRect(QRect(0, y, image.width(), 1), QColor(200, 220, 255));
}

// What varies between cells; state is added to the enabled and active flags that optionFor sets
// for all of them.
struct Cell
{
    const char *name;
    QString text;
    Qt::CheckState check;
    QStyle::State state;
};

const Cell kCells[] = {
    {"unchecked", QStringLiteral("Display"), Qt::Unchecked, QStyle::State_None},
    {"checked and selected", QStringLiteral("Headline"), Qt::Checked, QStyle::State_Selected},
    {"partly, with focus", QStringLiteral("Body text"), Qt::PartiallyChecked, QStyle::State_HasFocus},
    {"elided", QStringLiteral("A name far longer than its cell can show whole"), Qt::Unchecked,
     QStyle::State_Selected | QStyle::State_HasFocus},
};

// initFrom has to run before the other assignments, since it sets rect and state from the widget
// and would undo them.
QStyleOptionViewItem optionFor(const Cell &cell, const QRect &rect, const QWidget *widget)
{
    QStyleOptionViewItem option;
    option.initFrom(widget);
    option.widget = widget;
    option.rect = rect;
    option.text = cell.text;
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasCheckIndicator;
    option.checkState = cell.check;
    option.state = QStyle::State_Enabled | QStyle::State_Active | cell.state;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.textElideMode = Qt::ElideRight;
    option.viewItemPosition = QStyleOptionViewItem::OnlyOne;
    return option;
}

// Every cell drawn at each place, in turn, on ground, at ratio, through style.
QImage drawn(QStyle *style, const QWidget *widget, qreal ratio, const Ground &ground, const QList<QRect> &places,
             const std::function<void(QPainter &)> &clip = {},
             QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    // 240 by 150 logical pixels, so 480 by 300 device pixels at ratio 2.
    QImage image((QSizeF(240, 150) * ratio).toSize(), format);
    image.setDevicePixelRatio(ratio);
    ground(image);
    QPainter painter(&image);
    if (clip)
        clip(painter);
    for (const QRect &place : places)
        for (const Cell &cell : kCells) {
            // The cell's index in kCells, taken from its address, gives its row 20 lower than the
            // one before: the fourth cell at place (4, 2) lands at y = 2 + 3 * 20 = 62. The loop
            // variable must stay a reference for this to work.
            const QStyleOptionViewItem option = optionFor(cell, place.translated(0, int(&cell - kCells) * 20), widget);
            style->drawControl(QStyle::CE_ItemViewItem, &option, &painter, widget);
        }
    return image;
}

} // namespace

// Cells drawn again, at other places, on other pixels, at both ratios and under a clip that cuts
// them, are each what the style it draws through (its check boxes copied) draws there.
TEST(ItemLayoutStyle, KeptCellsAreTheBaseStylesPixels)
{
    const auto base = std::make_unique<FocusFrameStyle>();
    // One object for all cases and both ratios, so cells kept from one case are there when the
    // next begins.
    ItemLayoutStyle kept;
    QListWidget widget;
    // The first two places are equal, so the second pass draws over the first one's pixels; the
    // third is off by 56 and 7 and partly overlaps them.
    const QList<QRect> places = {QRect(4, 2, 150, 18), QRect(4, 2, 150, 18), QRect(60, 9, 150, 18)};
    struct Case
    {
        const char *name;
        Ground ground;
        std::function<void(QPainter &)> clip;
        QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    };
    // Plain ground returns after stripes to show that nothing of the stripes was kept. The clip
    // covers y 30 to 69 and x 0 to 99: at the first place it cuts the second cell (22 to 39) from
    // above, the fourth (62 to 79) from below, and all of them on the right.
    const Case cases[] = {
        {"plain ground", plain, {}},
        {"striped ground", striped, {}},
        {"plain ground again", plain, {}},
        {"a clip across the cells", plain, [](QPainter &painter) { painter.setClipRect(QRect(0, 30, 100, 40)); }},
        {"one bit a pixel", [](QImage &image) { image.fill(1); }, {}, QImage::Format_Mono},
    };
    for (qreal ratio : {1.0, 2.0})
        for (const Case &test : cases) {
            const QImage ours = drawn(&kept, &widget, ratio, test.ground, places, test.clip, test.format);
            const QImage theirs = drawn(base.get(), &widget, ratio, test.ground, places, test.clip, test.format);
            EXPECT_TRUE(ours == theirs) << test.name << " at " << ratio << ": " << firstDifference(ours, theirs);
        }
}

// A list drawn through the style, painted again after its rows changed, shows the new rows.
TEST(ItemLayoutStyle, AListShowsItsRowsAsTheyChange)
{
    // Declared before the lists and so destroyed after them; a widget doesn't own the style set on
    // it.
    const auto base = std::make_unique<FocusFrameStyle>();
    QListWidget ours;
    QListWidget theirs;
    ours.setStyle(ItemLayoutStyle::shared());
    theirs.setStyle(base.get());
    for (QListWidget *list : {&ours, &theirs}) {
        list->resize(200, 120);
        list->addItems({QStringLiteral("English"), QStringLiteral("French"), QStringLiteral("Greek")});
    }
    const auto grabbed = [](QListWidget &list) { return list.grab().toImage(); };
    // Each round compares first and then renames and selects the row of its own number, so round 1
    // sees the change to row 0 and round 2 those to rows 0 and 1. Three rounds match the three
    // rows, so item(round) exists.
    for (int round = 0; round < 3; ++round) {
        EXPECT_TRUE(grabbed(ours) == grabbed(theirs)) << "round " << round << ": "
                                                      << firstDifference(grabbed(ours), grabbed(theirs));
        for (QListWidget *list : {&ours, &theirs}) {
            list->item(round)->setText(QStringLiteral("Vietnamese"));
            list->setCurrentRow(round);
        }
    }
}

} // namespace itemlayoutstyle_test
