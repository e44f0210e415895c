#include "widgettestutil.h"

#include "additions/widgets/cellsupport.h"
#include "additions/widgets/labelcolorpicker.h"
#include "additions/widgets/ratingcell.h"
#include "browser/widgets/sourcecells.h"
#include "browser/widgets/textcell.h"

#include <QFontMetricsF>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cmath>

namespace cells_test {

TEST(SourceListCellTest, BadgeWidthIsTextWidthPlus12AndOnlyNumbersInvert)
{
    const QFontMetricsF metrics(CellSupport::boldSystemFont(10));
    for (const QString &text : {QStringLiteral("7"), QStringLiteral("1234"), QStringLiteral("Start")}) {
        EXPECT_DOUBLE_EQ(ExtendedSpecialCell::badgeWidthForString(text), metrics.horizontalAdvance(text) + 12);
        const auto [normal, alternate] = ExtendedSpecialCell::generateInfoImageWithString(text, false, 1.0);
        EXPECT_EQ(normal.width(), std::lround(metrics.horizontalAdvance(text)) + 12) << text.toStdString();
        EXPECT_EQ(normal.height(), 14);
    }
    EXPECT_DOUBLE_EQ(ExtendedSpecialCell::badgeWidthForNumber(7), ExtendedSpecialCell::badgeWidthForString("7"));
    // A number inverts on a selected row: blue fill becomes white.
    const auto [zero, zeroSelected] = ExtendedSpecialCell::generateInfoImageWithNumber(0);
    EXPECT_NE(zero, zeroSelected);
    EXPECT_LT(probe(zero, 3, 7).red(), 140);
    EXPECT_TRUE(isWhite(probe(zeroSelected, 3, 7)));
    const auto [word, wordSelected] = ExtendedSpecialCell::generateInfoImageWithString("Start", false);
    EXPECT_EQ(word, wordSelected);
}

namespace {

// A source-list-like model of one row with the cell's row data supplied directly.
struct SourceRowFixture {
    QStandardItemModel model;
    QTreeView view;
    ExtendedSpecialCell *cell = new ExtendedSpecialCell(&view);
    ExtendedSpecialCell::Row row;

    SourceRowFixture()
    {
        model.appendRow(new QStandardItem(QStringLiteral("Row")));
        view.setModel(&model);
        view.setHeaderHidden(true);
        view.setRootIsDecorated(false);
        view.setItemDelegate(cell);
        view.resize(200, 60);
        cell->setRowProvider([this](const QModelIndex &, ExtendedSpecialCell::Row &r) { r = row; });
        row.type = 7;
    }
    QImage render()
    {
        view.show();
        return renderWidget(*view.viewport());
    }
};

} // namespace

TEST(SourceListCellTest, LabelGradientYellowHighlightAndBadgeNeedsIcon)
{
    SourceRowFixture f;
    f.row.title = QStringLiteral("Set");
    const QRect rowRect = f.view.visualRect(f.model.index(0, 0));
    const qreal midY = rowRect.center().y();

    // A label colour fills the row's rounded rect; white toward the top blends from it.
    f.row.labelColor = QColor(255, 0, 0);
    QImage image = f.render();
    QColor middle = probe(image, 150, midY);
    EXPECT_GT(middle.red(), 200);
    EXPECT_LT(middle.green(), 160);

    // A set holding the selected font with a label: the gradient darkened, not yellow.
    f.row.highlightCell = true;
    image = f.render();
    const QColor darker = probe(image, 150, midY);
    EXPECT_LT(darker.red(), middle.red());
    EXPECT_LT(darker.green(), 120);

    // Without a label: the light yellow plate, only while the list's window is active.
    f.row.labelColor = QColor();
    image = f.render();
    EXPECT_TRUE(isWhite(probe(image, 150, midY)));
    QApplication::setActiveWindow(&f.view);
    image = f.render();
    const QColor plate = probe(image, 150, midY);
    EXPECT_GT(plate.red(), 240);
    EXPECT_GT(plate.green(), 230);
    EXPECT_LT(plate.blue(), 160);

    // A badge without an icon shows neither.
    f.row.highlightCell = false;
    const auto [badge, selected] = ExtendedSpecialCell::generateInfoImageWithNumber(12);
    f.row.infoImage = badge;
    f.row.alternateInfoImage = selected;
    image = f.render();
    for (int x = 150; x < 198; ++x)
        EXPECT_TRUE(isWhite(probe(image, x, midY)) || probe(image, x, midY).blue() > 200) << x;
    f.row.image = QImage(16, 16, QImage::Format_ARGB32);
    f.row.image.fill(Qt::black);
    image = f.render();
    saveScreenshot(image, QStringLiteral("source-list-cell"));
    int badgeBlue = 0;
    for (int x = 150; x < 198; ++x) {
        const QColor c = probe(image, x, midY);
        badgeBlue += c.blue() > c.red() + 30;
    }
    EXPECT_GT(badgeBlue, 10);
}

TEST(RatingCellTest, HitTestAndDrawing)
{
    const QRectF frame(0, 0, 100, 16);
    const qreal first = frame.x() + 2;
    struct Case { qreal x; int rating; };
    const Case cases[] = {{first + 1, 1}, {first + 3 * 13 - 0.5, 3}, {first - 3, 0}, {first, 0},
                          {first + 13, 1}, {first + 13.5, 2}, {99, 5}, {400, 5}};
    for (const Case &c : cases)
        EXPECT_EQ(RatingCell::ratingForPoint(QPointF(c.x, 8), frame), c.rating) << c.x;

    const auto render = [](const QVariant &value, RatingCell::Style style, qreal width = 100) {
        QImage image(int(width), 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        RatingCell::drawStars(painter, QRectF(0, 0, width, 16), value, style);
        return image;
    };
    const auto starCentre = [](int i) { return 2 + i * 13 + 6; };
    const QImage two = render(2, {});
    EXPECT_FALSE(isWhite(probe(two, starCentre(1), 8)));
    EXPECT_TRUE(isWhite(probe(two, starCentre(3), 8))); // no placeholders
    const QImage disabled = render(-3, {});
    const QColor light = probe(disabled, starCentre(2), 8);
    EXPECT_GT(light.red(), 150);
    EXPECT_FALSE(isWhite(light));
    EXPECT_TRUE(isWhite(probe(render(-10, {}), starCentre(0), 8)));
    EXPECT_TRUE(isWhite(probe(render(QVariant(), {}), starCentre(0), 8)));
    RatingCell::Style black;
    black.useBlackStar = true;
    EXPECT_LT(probe(render(1, black), starCentre(0), 8).red(), 30);
    // A narrow column cuts the stars at its edge.
    const QImage narrow = render(5, {}, 30);
    EXPECT_EQ(narrow.width(), 30);
}

TEST(RatingCellTest, ControlDragsAndSendsOnce)
{
    RatingControl control(RatingControl::SmartSetInfo);
    control.resize(control.sizeHint());
    control.show();
    QSignalSpy changed(&control, &RatingControl::ratingChanged);
    const int y = control.height() / 2;
    QTest::mousePress(&control, Qt::LeftButton, {}, QPoint(2 + 6, y));
    EXPECT_EQ(control.value().toInt(), 1);
    QMouseEvent move(QEvent::MouseMove, QPointF(2 + 3 * 13 + 6, y), control.mapToGlobal(QPointF(2 + 3 * 13 + 6, y)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&control, &move);
    EXPECT_EQ(control.value().toInt(), 4);
    EXPECT_EQ(changed.count(), 0);
    QTest::mouseRelease(&control, Qt::LeftButton, {}, QPoint(2 + 3 * 13 + 6, y));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 4);
    EXPECT_EQ(control.focusPolicy(), Qt::NoFocus);

    control.setValue(-3);
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(2 + 6, y));
    EXPECT_EQ(control.value().toInt(), -3);
    EXPECT_EQ(changed.count(), 1);
}

TEST(LabelPickerTest, PressOnOneColourReleaseOnAnother)
{
    LabelColorSelectionView picker;
    picker.resize(picker.sizeHint());
    picker.show();
    QSignalSpy changed(&picker, &LabelColorSelectionView::labelColorDidChange);
    const auto centre = [](int cell) { return LabelColorSelectionView::cellRect(cell).center(); };

    QTest::mousePress(&picker, Qt::LeftButton, {}, centre(1));
    QMouseEvent move(QEvent::MouseMove, QPointF(centre(5)), picker.mapToGlobal(QPointF(centre(5))), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(&picker, &move);
    EXPECT_EQ(picker.highlightedLabelType(), 5);
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, centre(5));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 5);
    EXPECT_EQ(picker.selectedLabelColorID(), 5);

    // Releasing in the gaps (4 points after cell 0, 1 point after a colour) changes nothing.
    for (const int gapX : {LabelColorSelectionView::cellRect(0).right() + 2,
                           LabelColorSelectionView::cellRect(3).right() + 1}) {
        EXPECT_EQ(LabelColorSelectionView::labelIdForPoint(QPointF(gapX + 0.5, 5)), -1) << gapX;
        QTest::mousePress(&picker, Qt::LeftButton, {}, centre(2));
        QTest::mouseRelease(&picker, Qt::LeftButton, {}, QPoint(gapX, 5));
    }
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(picker.selectedLabelColorID(), 5);

    // The same cell again still tells the owner.
    QTest::mouseClick(&picker, Qt::LeftButton, {}, centre(5));
    EXPECT_EQ(changed.count(), 2);

    // Disabled: half-opacity images, no selection frame, clicks ignored.
    const QImage enabledImage = renderWidget(picker, 2.0);
    saveScreenshot(enabledImage, QStringLiteral("label-picker-2x"));
    picker.setEnabled(false);
    QTest::mouseClick(&picker, Qt::LeftButton, {}, centre(3));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(picker.selectedLabelColorID(), 5);
    const QImage disabledImage = renderWidget(picker);
    // The selected cell's frame area looks like an unselected cell's.
    EXPECT_EQ(probe(disabledImage, LabelColorSelectionView::cellRect(5).left() + 1, 9),
              probe(disabledImage, LabelColorSelectionView::cellRect(6).left() + 1, 9));
    EXPECT_NE(probe(enabledImage, LabelColorSelectionView::cellRect(5).left() + 1, 9),
              probe(enabledImage, LabelColorSelectionView::cellRect(6).left() + 1, 9));
    EXPECT_GT(probe(disabledImage, centre(1).x(), centre(1).y()).green(), 90); // red at half opacity
}

TEST(ColorChooserTest, Defaults)
{
    VLColorChooser chooser;
    EXPECT_EQ(chooser.color(), QColor(Qt::black));
    EXPECT_EQ(chooser.size(), QSize(20, 20));
    // The background square sits lower right, the foreground upper left.
    chooser.setColor(Qt::red);
    QImage image = renderWidget(chooser);
    EXPECT_EQ(probe(image, 8, 8).rgb(), QColor(Qt::red).rgb());
    chooser.setIsBackground(true);
    image = renderWidget(chooser, 2.0);
    saveScreenshot(image, QStringLiteral("colour-chooser-2x"));
    EXPECT_EQ(probe(image, 14, 14).rgb(), QColor(Qt::red).rgb());
    EXPECT_NE(probe(image, 4, 4).rgb(), QColor(Qt::red).rgb());
}

namespace {

// A line drawn into a white image of its own.
QImage drawnLine(const QString &text, const QFont &font, int width, Qt::Alignment alignment = Qt::AlignLeft)
{
    QImage image(240, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    CellSupport::drawElidedLine(painter, QRectF(10, 2, width, 20), alignment | Qt::AlignVCenter, text);
    return image;
}

// Columns of the image with ink in them, from the left.
std::pair<int, int> inkedColumns(const QImage &image)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

} // namespace

// A kept line is the line of its text, font and width: another of any is drawn anew; a text
// longer than the width is cut there, and the line is placed by its alignment.
TEST(CellTextTest, KeptLinesFollowTheirTextFontAndWidth)
{
    QFont font = CellSupport::smallSystemFont();
    const QString name = QStringLiteral("Garamond Premier Pro Semibold Caption");
    const QImage wide = drawnLine(name, font, 220);
    EXPECT_EQ(drawnLine(name, font, 220), wide);
    EXPECT_NE(drawnLine(QStringLiteral("Garamond Premier Pro Semibold Display"), font, 220), wide);
    const auto [left, right] = inkedColumns(wide);
    EXPECT_GE(left, 10);
    EXPECT_LE(right, 230);
    // Narrower: cut within the rect, and drawn again when the width comes back.
    const QImage narrow = drawnLine(name, font, 60);
    EXPECT_NE(narrow, wide);
    EXPECT_LE(inkedColumns(narrow).second, 70);
    EXPECT_EQ(drawnLine(name, font, 220), wide);
    QFont larger = font;
    larger.setPointSizeF(font.pointSizeF() * 1.5);
    EXPECT_NE(drawnLine(name, larger, 220), wide);
    larger.setBold(true);
    EXPECT_NE(drawnLine(name, larger, 220), drawnLine(name, font, 220));
    // At a width that cuts the name in the larger font only, the smaller one shows it whole:
    // as at a width it was never drawn at.
    const int cutInLarger = int(QFontMetricsF(font).horizontalAdvance(name)) + 4;
    ASSERT_LT(cutInLarger, QFontMetricsF(larger).horizontalAdvance(name));
    drawnLine(name, larger, cutInLarger);
    EXPECT_EQ(drawnLine(name, font, cutInLarger), drawnLine(name, font, cutInLarger + 1));
    // A rect just as wide as the name shows it whole, as a wide one does; narrower, it is cut.
    const int exact = int(std::ceil(QFontMetricsF(font).horizontalAdvance(name)));
    EXPECT_EQ(drawnLine(name, font, exact), wide);
    EXPECT_NE(drawnLine(name, font, exact - 2), wide);
    // Right-aligned: the ink ends at the rect's right edge.
    const auto [rightLeft, rightEnd] = inkedColumns(drawnLine(QStringLiteral("12 KB"), font, 200, Qt::AlignRight));
    EXPECT_GT(rightLeft, 150);
    EXPECT_LE(rightEnd, 210);
    EXPECT_GE(rightEnd, 200);
    // A line break stays within the one line; nothing is drawn for no text.
    const auto [breakLeft, breakRight] = inkedColumns(drawnLine(QStringLiteral("Regular\nItalic"), font, 220));
    EXPECT_GT(breakRight - breakLeft, inkedColumns(drawnLine(QStringLiteral("Regular"), font, 220)).second - breakLeft);
    EXPECT_EQ(inkedColumns(drawnLine(QString(), font, 220)).first, -1);
}

// The store-link arrow copied from what was drawn once is the arrow stroked anew, pixel for
// pixel, on the row's plates at ratios 1 and 2 in each of its looks; a clip (here the whole
// image) always has it stroked anew.
TEST(CellTextTest, LinkArrowsCopiedAreTheArrowsStroked)
{
    const QRectF link(30, 4, 12, 12);
    for (const qreal ratio : {1.0, 2.0})
        for (const QColor plate : {QColor(Qt::white), QColor(48, 140, 198), QColor(220, 220, 220), QColor(20, 20, 20)})
            for (const bool white : {false, true})
                for (const bool down : {false, true}) {
                    auto drawn = [&](bool clipped, QPointF offset) {
                        QImage image((QSizeF(60, 20) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
                        image.setDevicePixelRatio(ratio);
                        image.fill(plate);
                        QPainter painter(&image);
                        if (clipped)
                            painter.setClipRect(QRect(0, 0, 60, 20));
                        CellSupport::drawLinkArrow(painter, link.translated(offset), white, down);
                        return image;
                    };
                    const QImage stroked = drawn(true, {});
                    EXPECT_EQ(drawn(false, {}), stroked) << ratio << plate.name().toStdString() << white << down;
                    EXPECT_EQ(drawn(false, {}), stroked) << "copied again";
                    // Between device pixels it is stroked there, not copied to the nearest.
                    EXPECT_EQ(drawn(false, {0.5, 0}), drawn(true, {0.5, 0})) << ratio;
                }
}

namespace {

// One cell of a check box column drawn by `cell` as the list draws it, into an image of its own.
QImage drawnCheckCell(const QStyledItemDelegate &cell, QTreeView &view, const QModelIndex &index, int width,
                      bool selected)
{
    QStyleOptionViewItem option;
    option.initFrom(view.viewport());
    option.widget = &view;
    option.rect = QRect(0, 0, width, 20);
    option.state |= QStyle::State_Enabled | QStyle::State_Active;
    if (selected)
        option.state |= QStyle::State_Selected;
    option.showDecorationSelected = true;
    QImage image(width, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    cell.paint(&painter, option, index);
    return image;
}

} // namespace

// A cell with a check box (the list's status column, whose text is the activation state) is
// drawn as the style draws it, the text laid out only where it has room: in the status column's
// narrow width pixel for pixel, checked, partly checked and unchecked, selected or not; wider,
// the box stays where the style puts it and the text follows it.
TEST(CellTextTest, CheckBoxCellsLookAsTheStyleDrawsThem)
{
    QStandardItemModel model;
    for (const Qt::CheckState state : {Qt::Checked, Qt::PartiallyChecked, Qt::Unchecked}) {
        auto *item = new QStandardItem(QString::number(int(state)));
        item->setCheckable(true);
        item->setCheckState(state);
        model.appendRow(item);
    }
    QTreeView view;
    view.setModel(&model);
    view.resize(300, 200);
    const TextCell ours;
    const QStyledItemDelegate styles;
    QStyleOptionViewItem boxOption;
    boxOption.initFrom(view.viewport());
    boxOption.rect = QRect(0, 0, 120, 20);
    boxOption.features = QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &boxOption, &view);
    ASSERT_TRUE(box.isValid());
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        for (const bool selected : {false, true}) {
            const int narrow = box.right() + 4;
            EXPECT_EQ(drawnCheckCell(ours, view, index, narrow, selected),
                      drawnCheckCell(styles, view, index, narrow, selected))
                << "row " << row << (selected ? " selected" : "");
            const QImage wide = drawnCheckCell(ours, view, index, 120, selected);
            const QImage reference = drawnCheckCell(styles, view, index, 120, selected);
            EXPECT_EQ(wide.copy(0, 0, box.right() + 2, 20), reference.copy(0, 0, box.right() + 2, 20)) << row;
            if (selected)
                continue;
            const QImage text = wide.copy(box.right() + 2, 0, 120 - box.right() - 2, 20);
            const QImage referenceText = reference.copy(box.right() + 2, 0, 120 - box.right() - 2, 20);
            const auto [first, last] = inkedColumns(text);
            const auto [referenceFirst, referenceLast] = inkedColumns(referenceText);
            EXPECT_GE(first, 0) << "the text is drawn beside the box";
            EXPECT_NEAR(first, referenceFirst, 1);
            EXPECT_NEAR(last, referenceLast, 1);
        }
    }
}

} // namespace cells_test
