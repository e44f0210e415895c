/*
 * Exercises the pop-up button, the table cells, the outlines and the page scroll view through
 * rendered pixels, simulated mouse and key input, and signal spies. Most cell tests share a small
 * three-row table. Cells that host widgets place them while painting, so those tests render the
 * table before they look at parents, visibility or geometry. The hosted widgets belong to the
 * test, which detaches them from the viewport at the end. Settings that reach beyond one test,
 * such as the store availability callback, have to be put back.
 */
#include "widgettestutil.h"

#include "browser/widgets/circlepopupbutton.h"
#include "browser/widgets/fontrowcell.h"
#include "browser/widgets/hostingcells.h"
#include "browser/widgets/scrollviews.h"
#include "browser/widgets/shortcutviews.h"
#include "browser/widgets/tablevariants.h"
#include "additions/userdefaults.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

TEST(CirclePopUpButtonTest, ArtworkFollowsActiveWindowsEnablingAndThePress)
{
    QWidget window;
    auto *button = new CirclePopUpButton(&window);
    button->addItems({QStringLiteral("Fonts"), QStringLiteral("A title far too long for the button to hold")});
    button->resize(120, 30);
    // The height must be kHeight after the resize, whatever height was asked for.
    EXPECT_EQ(button->height(), CirclePopUpButton::kHeight);
    QWidget other;
    window.show();
    other.show();
    QApplication::setActiveWindow(&other);
    // Window activation is asynchronous, so the test waits for it; without an active window of the
    // application the artwork checks below would mean nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // Another window of the application is active: the button is lively too.
    EXPECT_TRUE(button->isActive());
    EXPECT_EQ(button->artwork(), CirclePopUpButton::Normal);
    button->setEnabled(false);
    EXPECT_EQ(button->artwork(), CirclePopUpButton::Deactivated);
    button->setEnabled(true);
    // Disabling the widget and setting it inactive are separate switches that lead to the same
    // artwork, so each is tried with the other one back on.
    button->setActive(false);
    EXPECT_EQ(button->artwork(), CirclePopUpButton::Deactivated);

    // Deactivated artwork is lighter than the normal one at the bottom of the capsule.
    const QColor dim = probe(renderWidget(*button, 2.0), 60, 15);
    button->setActive(true);
    const QColor lively = probe(renderWidget(*button, 2.0), 60, 15);
    EXPECT_GT(dim.lightness(), lively.lightness());

    // From the keyboard: the menu opens with the pressed artwork and closes again.
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(button->artwork(), CirclePopUpButton::Down);
    // Closing the menu alone has to bring the artwork back from Down.
    button->hidePopup();
    EXPECT_EQ(button->artwork(), CirclePopUpButton::Normal);

    // A long title ends in an ellipsis with the arrows right after it.
    button->setCurrentIndex(1);
    EXPECT_TRUE(button->displayedTitle().endsWith(QChar(0x2026)));
    // The arrows must stay clear of the capsule's right end: at a width of 120 their right edge
    // may reach 111 at most. The title is cut to leave room for them.
    EXPECT_LE(button->arrowsRect().right(), button->width() - 9);
    EXPECT_GT(button->arrowsRect().left(), CirclePopUpButton::kTitleLeft);
}

namespace {

// The model is declared before the table, so the table is destroyed first and never outlives the
// model it shows.
struct TableFixture {
    QStandardItemModel model{3, 1};
    ShortCutTableView table;
    TableFixture()
    {
        for (int row = 0; row < 3; ++row)
            model.setItem(row, 0, new QStandardItem(QStringLiteral("Row %1").arg(row)));
        table.setModel(&model);
        // The single column takes the whole viewport width, so each cell is as wide as the table
        // allows.
        table.horizontalHeader()->setStretchLastSection(true);
        table.setSelectionBehavior(QAbstractItemView::SelectRows);
        table.resize(240, 140);
        table.show();
    }
};

} // namespace

TEST(TableCellsTest, HostedViewsAreAddedOnceAndFollowTheirCells)
{
    TableFixture f;
    QLineEdit views[3];
    auto *cell = new ViewHostingCell(ViewHostingCell::Criteria, &f.table);
    // The provider hands out the same widget for a row each time, so the cell can be checked for
    // reusing it rather than adding another.
    cell->setViewProvider([&views](const QModelIndex &index) { return &views[index.row()]; });
    f.table.setItemDelegate(cell);
    // Painting is what moves the line edits into the viewport and gives them the rectangles of
    // their cells.
    renderWidget(f.table);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(views[row].parentWidget(), f.table.viewport());
        EXPECT_EQ(views[row].geometry(), f.table.visualRect(f.model.index(row, 0)));
    }
    // Counted after the first paint, so that a second one which added the views again would raise
    // the number.
    const qsizetype children = f.table.viewport()->children().size();
    // A taller row 0 pushes row 1 down; its view has to move there with the next paint.
    f.table.setRowHeight(0, 40);
    renderWidget(f.table);
    EXPECT_EQ(f.table.viewport()->children().size(), children);
    EXPECT_EQ(views[1].geometry(), f.table.visualRect(f.model.index(1, 0)));
    for (QLineEdit &view : views)
        view.setParent(nullptr); // the views are the owner's
}

TEST(TableCellsTest, AReloadTakesHostedViewsAwayUntilTheirRowsAreDrawnAgain)
{
    QStandardItemModel model(2, 1);
    ViewContainingTableView table;
    table.setModel(&model);
    table.resize(200, 120);
    QLineEdit views[2];
    auto *cell = new ViewHostingCell(ViewHostingCell::Plain, &table);
    cell->setViewProvider([&views](const QModelIndex &index) { return &views[index.row()]; });
    table.setItemDelegate(cell);
    table.show();
    renderWidget(table);
    ASSERT_TRUE(views[1].isVisible());
    // After the reset both views are hidden, even the one whose row still exists. The next paint
    // shows view 0 again, while view 1 stays hidden because no row 1 is left to draw it.
    model.removeRow(1);
    table.reset();
    EXPECT_FALSE(views[0].isVisible());
    EXPECT_FALSE(views[1].isVisible());
    renderWidget(table);
    EXPECT_TRUE(views[0].isVisible());
    EXPECT_FALSE(views[1].isVisible());
    // A Qt parent deletes its children, and these live on the stack, so they leave the viewport
    // before the table goes.
    for (QLineEdit &view : views)
        view.setParent(nullptr);
}

TEST(TableCellsTest, LinkCellReportsClicksThatStartAndEndOnItsArrow)
{
    TableFixture f;
    auto *cell = new LinkCell(&f.table);
    f.table.setItemDelegate(cell);
    // Row 2 loses its text and serves at the end as the row without a value.
    f.model.setItem(2, 0, new QStandardItem());
    QSignalSpy clicked(cell, &LinkCell::didClickOnLink);
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // The callback is static and outlives this test, which is why the last line resets it to an
    // empty one.
    ExtendedCell::setStoreAvailability([] { return true; });
    const QRect row1 = f.table.visualRect(f.model.index(1, 0));
    // The hit square is computed from the cell's rectangle in viewport coordinates, so its centre
    // can be used directly for mouse events.
    const QPoint arrow = LinkCell::hitSquare(row1).center().toPoint();
    QWidget *viewport = f.table.viewport();

    // With the setting off the arrow is not a link, although the store counts as available.
    defaults.setBool(false, QStringLiteral("showFontStoreLinks"));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, arrow);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(f.table.currentIndex().row(), 1); // the table took the click

    defaults.setBool(true, QStringLiteral("showFontStoreLinks"));
    // Row 0 is made current first. If the press on row 1 leaked through to the table, the current
    // row would change, and the check after the release would catch it.
    f.table.setCurrentIndex(f.model.index(0, 0));
    QTest::mousePress(viewport, Qt::LeftButton, {}, arrow);
    // The link type is 1 only while the button is held inside the arrow; it falls back to 0 on
    // release or when the mouse leaves.
    EXPECT_EQ(cell->linkType(), 1);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, arrow);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_EQ(cell->linkType(), 0);
    EXPECT_EQ(f.table.currentIndex().row(), 0); // the cell kept the click

    // Out of the arrow it looks normal, back in pressed; released away from it: nothing.
    QTest::mousePress(viewport, Qt::LeftButton, {}, arrow);
    QTest::mouseMove(viewport, arrow - QPoint(40, 0));
    EXPECT_EQ(cell->linkType(), 0);
    QTest::mouseMove(viewport, arrow);
    EXPECT_EQ(cell->linkType(), 1);
    // The press began on the arrow but ends 40 points to its left, so the count stays at 1.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, arrow - QPoint(40, 0));
    EXPECT_EQ(clicked.count(), 1);
    // A row without a value leaves the click to the table.
    const QPoint emptyArrow = LinkCell::hitSquare(f.table.visualRect(f.model.index(2, 0))).center().toPoint();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, emptyArrow);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(f.table.currentIndex().row(), 2);
    // The cell asks for 12 points more width than a plain delegate would.
    EXPECT_EQ(cell->sizeHint(QStyleOptionViewItem(), f.model.index(0, 0)).width(),
              QStyledItemDelegate().sizeHint(QStyleOptionViewItem(), f.model.index(0, 0)).width() + 12);
    ExtendedCell::setStoreAvailability({});
}

TEST(TableCellsTest, ShortcutViewsAskForInformationOnlyWithASelection)
{
    TableFixture f;
    QSignalSpy tableInfo(&f.table, &ShortCutTableView::infoRequested);
    // Nothing is selected yet, so the request must not be emitted.
    f.table.info();
    EXPECT_EQ(tableInfo.count(), 0);
    f.table.selectRow(1);
    f.table.info();
    EXPECT_EQ(tableInfo.count(), 1);

    QStandardItemModel tree;
    auto *parent = new QStandardItem(QStringLiteral("Parent"));
    parent->appendRow(new QStandardItem(QStringLiteral("Child")));
    tree.appendRow(parent);
    tree.appendRow(new QStandardItem(QStringLiteral("Other")));
    ShortCutOutlineView outline;
    outline.setModel(&tree);
    outline.setSelectionMode(QAbstractItemView::ExtendedSelection);
    outline.resize(200, 120);
    outline.show();
    QSignalSpy info(&outline, &ShortCutOutlineView::infoRequested);
    QSignalSpy doubled(&outline, &ShortCutOutlineView::didDoubleClickOnColumnRow);
    // Watches the base class signal, to prove that the outline's own double-click handling does
    // not swallow it.
    QSignalSpy baseDoubled(&outline, &QAbstractItemView::doubleClicked);
    outline.info();
    EXPECT_EQ(info.count(), 0);
    // The lower row is selected first, yet the single signal sent for both rows carries the upper
    // one.
    outline.selectionModel()->select(tree.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    outline.selectionModel()->select(tree.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    outline.info();
    ASSERT_EQ(info.count(), 1);
    EXPECT_EQ(info.at(0).at(0).toModelIndex(), tree.index(0, 0));
    // A double click reaches the owner and the outline.
    const QPoint other = outline.visualRect(tree.index(1, 0)).center();
    QTest::mouseClick(outline.viewport(), Qt::LeftButton, {}, other);
    QTest::mouseDClick(outline.viewport(), Qt::LeftButton, {}, other);
    EXPECT_EQ(doubled.count(), 1);
    EXPECT_EQ(baseDoubled.count(), 1);
}

TEST(TableCellsTest, ClassificationOutlineSelectsOnlyWhatItsRuleAllows)
{
    QStandardItemModel model;
    auto *category = new QStandardItem(QStringLiteral("Serif"));
    // The image has two uses: it makes the category a row that the rule refuses, and its colour is
    // looked for in the rendering at the end.
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::darkGreen);
    category->setData(image, Qt::DecorationRole);
    category->appendRow(new QStandardItem(QStringLiteral("Old Style")));
    category->appendRow(new QStandardItem(QStringLiteral("Transitional")));
    model.appendRow(category);
    ClassificationOutlineView outline;
    outline.setModel(&model);
    // The children need to be expanded to have a visible rectangle that can be clicked.
    outline.expandAll();
    outline.resize(220, 120);
    outline.show();
    const QModelIndex oldStyle = model.index(0, 0, category->index());
    const QModelIndex transitional = model.index(1, 0, category->index());

    // Without a rule nothing is ever selected.
    QTest::mouseClick(outline.viewport(), Qt::LeftButton, {}, outline.visualRect(oldStyle).center());
    EXPECT_FALSE(outline.selectionModel()->hasSelection());

    outline.setSelectionRule(&ClassificationOutlineView::singleRowWithoutImage);
    QTest::mouseClick(outline.viewport(), Qt::LeftButton, {}, outline.visualRect(oldStyle).center());
    EXPECT_TRUE(outline.selectionModel()->isRowSelected(oldStyle.row(), oldStyle.parent()));
    // Extending is refused and clears the selection.
    outline.selectionModel()->select(transitional, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_FALSE(outline.selectionModel()->hasSelection());
    // A row with an image is refused.
    outline.selectionModel()->select(category->index(), QItemSelectionModel::ClearAndSelect);
    EXPECT_FALSE(outline.selectionModel()->hasSelection());

    // The first column's indented cells reach 16 points further left.
    EXPECT_EQ(ClassificationOutlineView::frameOfCell(0, QRect(40, 0, 100, 18), 0), QRect(24, 0, 116, 18));
    EXPECT_EQ(ClassificationOutlineView::frameOfCell(0, QRect(16, 0, 100, 18), 0), QRect(16, 0, 100, 18));
    EXPECT_EQ(ClassificationOutlineView::frameOfCell(1, QRect(140, 0, 100, 18), 100), QRect(140, 0, 100, 18));

    // The category's image is drawn 3 points in from the cell's left.
    const QImage render = renderWidget(*outline.viewport(), 2.0);
    const QRect row = ClassificationOutlineView::frameOfCell(0, outline.visualRect(category->index()), 0);
    // Samples the middle of the 16-point image: 3 points of inset plus 8 across, and 8 down. Dark
    // green has a green part of 128 and no red, so a margin of 40 tells it from white or grey.
    const QColor green = probe(render, row.left() + 3 + 8, row.top() + 8);
    EXPECT_GT(green.green(), green.red() + 40);
}

TEST(ScrollViewsTest, PageSelectorSharesTheScrollBarRowAndPreviewsShowThrough)
{
    VLPageControllerScrollView scroll;
    auto *content = new QWidget;
    content->resize(1200, 900);
    scroll.setWidget(content);
    // Both bars are forced on, so the row that the page label shares is there whatever the content
    // size.
    scroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *pages = new QLabel(QStringLiteral("Page 1 of 4"));
    scroll.setPageSelectView(pages);
    scroll.resize(400, 300);
    scroll.show();
    // Lets the pending layout run; the geometry read below would otherwise be stale.
    QApplication::processEvents();
    QScrollBar *bar = scroll.horizontalScrollBar();
    // Both rectangles are mapped to the scroll view's coordinates, since positions relative to
    // different parents could not be compared.
    const QRect barRect(bar->mapTo(&scroll, QPoint()), bar->size());
    const QRect pagesRect(pages->mapTo(&scroll, QPoint()), pages->size());
    EXPECT_LE(pagesRect.right(), barRect.left());
    EXPECT_LT(pagesRect.left(), 4);
    EXPECT_LE(std::abs(pagesRect.bottom() - barRect.bottom()), 1);

    QWidget back;
    back.setAutoFillBackground(true);
    QPalette red = back.palette();
    red.setColor(QPalette::Window, Qt::red);
    back.setPalette(red);
    back.resize(200, 200);
    // The scroll view covers its parent completely, so red at the centre can only come through
    // from behind it.
    auto *preview = new PreviewScrollView(&back);
    preview->setFrameShape(QFrame::NoFrame);
    preview->setGeometry(0, 0, 200, 200);
    back.show();
    const QColor seen = probe(renderWidget(back), 100, 100);
    EXPECT_GT(seen.red(), 200);
    EXPECT_LT(seen.green(), 60);
}
