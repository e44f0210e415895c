/*
 * Drives the mini window through its menus, keys and selection model, and checks both the
 * controllers' state and rendered pixels. A fixture builds one library list, a sources controller
 * over it, then the mini controller and window, with a plain set and a folder holding another set.
 * The window tests act on the window or its outline view and read the result back from the shared
 * list, the defaults or the fontconfig faces. The last test needs no window and paints badges and
 * menu entries by themselves. Preferences live in the shared UserDefaults, so the fixture writes
 * the ones it depends on before it builds a controller.
 */
#include "widgettestutil.h"
#include "../activation/fontconfigview.h"
#include "../browser/browsertestlibrary.h"

#include "browser/minicontroller.h"
#include "browser/minicontrollermodels.h"
#include "browser/sourcescontroller.h"
#include "browser/widgets/miniviews.h"
#include "browser/widgets/miniwindow.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QWidgetAction>

namespace miniwindow_test {

namespace {

// Member order matters: the later objects are built with pointers to the earlier ones, and
// destruction in reverse order takes the window down before its controller, sources and list.
struct MiniWindowFixture
{
    BrowserTestLibrary lib;
    LibraryController list;
    std::unique_ptr<SourcesController> sources;
    std::unique_ptr<MiniController> controller;
    std::unique_ptr<MiniWindow> window;
    FontSet::Ptr plain, folder, inner;

    MiniWindowFixture()
    {
        // These values are stored first so that the controllers and the window start from known
        // preferences, in Font View, whatever an earlier test left in the shared defaults.
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        defaults.setBool(false, "minitpxSetviewSelected");
        defaults.setBool(true, "showInfoBadges");
        defaults.setBool(false, "showNimbrel");
        sources = std::make_unique<SourcesController>(&list);
        const SpecialSet::Ptr sets = sources->normalSetsSet();
        plain = FontSet::setWithTitle("Plain", {lib.containerNamed("TypariumPair")}, sets.get());
        sets->addSubSet(plain);
        folder = FontSet::folderWithTitle("Folder", {}, sets.get());
        sets->addSubSet(folder);
        // The inner set names the folder as its parent and is also added to it; both links are
        // made before reloadData, so the sources see the finished tree.
        inner = FontSet::setWithTitle("Inner", {lib.containerNamed("TypariumPair")}, folder.get());
        folder->addSubSet(inner);
        plain->setLabelColorID(2);
        sources->reloadData();
        sources->selectFirstSelectableItem();
        controller = std::make_unique<MiniController>(sources.get(), &list);
        window = std::make_unique<MiniWindow>(controller.get(), &list);
        window->resize(280, 360);
    }

    // Finds a set's index in the outline view's current model. If that model is not a
    // MiniSetModel, the cast gives null and the result is an invalid index. Ask again after a
    // reload instead of keeping an old index.
    QModelIndex setRow(const SourceItem *item, int column)
    {
        auto *model = qobject_cast<MiniSetModel *>(window->outlineView()->model());
        return model ? model->indexForItem(item, column) : QModelIndex();
    }
};

// Flattens a menu into strings, calling itself for submenus. A disabled entry gets a leading "-",
// as in "-SETS"; an enabled entry without text gives an empty string, which is the gap between the
// commas in "Folder[Folder,,Inner]". An entry with a submenu gets its brackets but no mark for
// being disabled.
QStringList actionTexts(const QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts.append(action->menu() ? action->text() + "[" + actionTexts(action->menu()).join(',') + "]"
                                    : (action->isEnabled() ? "" : "-") + action->text());
    return texts;
}

} // namespace

TEST(MiniWindowTest, SourceMenuChoosesTheListedSource)
{
    MiniWindowFixture f;
    EXPECT_TRUE(f.window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(f.window->modeLabel()->text(), QStringLiteral("Font View"));
    EXPECT_EQ(actionTexts(f.window->sourceMenu()),
              (QStringList{"Fonts", "-SETS", "Activated Fonts", "Folder[Folder,,Inner]", "Plain"}));
    for (QAction *action : f.window->sourceMenu()->actions())
        EXPECT_TRUE(qobject_cast<QWidgetAction *>(action) || action->menu());
    EXPECT_EQ(f.window->sourceButton()->text(), QStringLiteral("Fonts"));

    // "Plain" is the last entry of the list checked above, so a new source sorted after it would
    // make this trigger choose something else.
    f.window->sourceMenu()->actions().last()->trigger();
    EXPECT_EQ(f.window->sourceButton()->text(), QStringLiteral("Plain"));
    EXPECT_EQ(f.list.sourceItem(), f.plain);
    // The list shows the set's fonts with the mini window's columns.
    QAbstractItemModel *model = f.window->outlineView()->model();
    // The view's model is compared with the library list by row count, so a source change that
    // reached just one of them would show here.
    EXPECT_EQ(model->rowCount(), f.list.rowCount());
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("TypariumPair"));
    EXPECT_FALSE(f.window->outlineView()->isColumnHidden(2));
    EXPECT_TRUE(f.window->outlineView()->isColumnHidden(3));
    EXPECT_FALSE(model->index(0, 2).data().toString().isEmpty());
}

TEST(MiniWindowTest, SetViewFromTheKeyboardActivatesASet)
{
    MiniWindowFixture f;
    f.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.window.get()));
    f.window->activateWindow();
    QTest::keyClick(f.window.get(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_TRUE(f.controller->showsSourceItemsInOutlineView());
    EXPECT_FALSE(f.window->sourceBar()->isVisible());
    EXPECT_TRUE(f.window->radioBar()->isVisible());
    EXPECT_EQ(f.window->modeLabel()->text(), QStringLiteral("Set View"));

    // Arrow keys pick the set, Space ticks it.
    MiniOutlineView *view = f.window->outlineView();
    const QModelIndex inner = f.setRow(f.inner.get(), MiniSetModel::MainColumn);
    ASSERT_TRUE(inner.isValid());
    view->setFocus();
    // The folder is opened here by hand; the check after Space relies on it to show that the
    // reload keeps the open state.
    view->expand(inner.parent().siblingAtColumn(0));
    view->setCurrentIndex(inner);
    EXPECT_EQ(f.controller->selectedSet(), f.inner);
    const QModelIndex box = f.setRow(f.inner.get(), MiniSetModel::StatusColumn);
    EXPECT_EQ(box.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // Space acts on the current cell, so the current index moves from the name column to the check
    // box column of the same row first.
    view->setCurrentIndex(box);
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(fcFaces(), (QStringList{"TypariumPair-Italic", "TypariumPair-Regular"}));
    // The index is looked up anew, because ticking the box reloads the model and the earlier one
    // may no longer be valid.
    EXPECT_EQ(f.setRow(f.inner.get(), MiniSetModel::StatusColumn).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(view->isExpanded(f.setRow(f.folder.get(), 0))); // the reload keeps the folder open

    for (qreal ratio : {1.0, 2.0})
        saveScreenshot(renderWidget(*f.window, ratio), QStringLiteral("miniwindow-sets@%1x").arg(ratio));
    QTest::keyClick(f.window.get(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_TRUE(f.window->sourceBar()->isVisible());
    EXPECT_FALSE(UserDefaults::standardUserDefaults().boolForKey("minitpxSetviewSelected"));
    for (qreal ratio : {1.0, 2.0})
        saveScreenshot(renderWidget(*f.window, ratio), QStringLiteral("miniwindow-fonts@%1x").arg(ratio));
}

namespace {

// Takes the place of a main window and keeps the last rows handed to it, so a test can see what
// the mini window sends.
class RecordingMainList : public MainListSelection
{
public:
    QModelIndexList rows;
    void selectLibraryRows(const QModelIndexList &chosen) override { rows = chosen; }
};

} // namespace

TEST(MiniWindowTest, FontViewShowsLabelsAndSelectsInTheMainList)
{
    MiniWindowFixture f;
    const FontContainerPtr pair = f.lib.containerNamed("TypariumPair");
    pair->setLabelColorID(2);
    f.window->show();
    MiniOutlineView *view = f.window->outlineView();
    QModelIndex row;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        if (view->model()->index(r, 1).data().toString() == pair->title())
            row = view->model()->index(r, 1);
    ASSERT_TRUE(row.isValid());

    // The label colour fills the unselected row (inside its rounded ends).
    const QRect rect = view->visualRect(row);
    const QPoint inside = view->viewport()->mapTo(f.window.get(), QPoint(rect.center().x(), rect.center().y()));
    // Picks an unlabelled row for comparison: row 1 if the labelled row is row 0, otherwise row 0.
    // The library therefore needs at least two rows.
    const QPoint plainRow = view->viewport()->mapTo(
        f.window.get(), view->visualRect(view->model()->index(row.row() == 0 ? 1 : 0, 1)).center());
    for (const qreal ratio : {1.0, 2.0}) {
        const QImage image = renderWidget(*f.window, ratio);
        // The same coordinates serve both ratios, as the probe takes points in the widget and not
        // pixels of the image.
        const QColor labelled = probe(image, inside.x() + 40, inside.y());
        EXPECT_FALSE(isWhite(labelled)) << ratio;
        EXPECT_GT(labelled.red(), labelled.blue()) << ratio; // label 2 is red-toned
        EXPECT_TRUE(isWhite(probe(image, plainRow.x() + 40, plainRow.y()))) << ratio;
        saveScreenshot(image, QStringLiteral("miniwindow-labels@%1x").arg(ratio));
    }

    // Chosen rows become the main list's selection: straight to the list without a main window,
    // through the main window when there is one.
    view->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(f.list.selectedContainers(), FontContainerList{pair});
    RecordingMainList main;
    f.window->setMainListSelection(&main);
    // Selecting the row that is already selected would change nothing, and Qt would send no
    // selectionChanged. Clearing first makes the next select a real change that reaches the
    // recorder.
    view->clearSelection();
    view->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_EQ(main.rows.size(), 1);
    // The rows must be indexes of the library list itself, not of the mini window's own model,
    // since the main list selects them directly.
    EXPECT_EQ(main.rows.first().model(), &f.list);
    EXPECT_EQ(main.rows.first().row(), row.row());
    // The recorder is declared after the fixture and is destroyed before it, so the window has to
    // let go of the pointer while it is still valid.
    f.window->setMainListSelection(nullptr);
}

// Checks the painted parts at exact points, so a change of colour, size or padding in the badge or
// menu entry has to be matched here.
TEST(MiniViewsTest, BadgesAndMenuEntries)
{
    // A badge is the text's width plus 12 points, 14 high, at any ratio.
    QFont font;
    font.setPixelSize(10);
    font.setBold(true);
    const QImage badge = MenuItemView::infoImageWithNumber(1234, false, 2.0);
    // The text width is rounded before the padding is added: 22.4 points would give 22 + 12 = 34.
    // The comparison is in points, so the ratio of 2 does not double it.
    EXPECT_EQ(badge.deviceIndependentSize().toSize(),
              QSize(int(std::round(QFontMetricsF(font).horizontalAdvance("1234"))) + 12, 14));
    EXPECT_EQ(probe(badge, 2, 7), QColor(110, 129, 169));
    EXPECT_EQ(probe(MenuItemView::infoImageWithNumber(0, true, 1.0), 3, 7), QColor(Qt::white));
    EXPECT_EQ(probe(badge, 0, 0).alpha(), 0); // round ends

    MenuItemView label(true, "SETS", nullptr);
    label.resize(label.sizeHint());
    EXPECT_EQ(label.sizeHint(), QSize(220, 18));
    EXPECT_EQ(probe(renderWidget(label, 2.0), 200, 9), QColor(214, 221, 229));
    // A folder without sets is still a folder but has nothing to expand, so the two answers must
    // differ.
    auto folder = FontSet::folderWithTitle("Empty", {}, nullptr);
    MenuItemView entry(false, QString(), folder);
    EXPECT_TRUE(entry.isFolder());
    EXPECT_FALSE(entry.isExpandable());
    entry.resize(entry.sizeHint());
    entry.setHighlighted(true);
    const QImage highlighted = renderWidget(entry, 2.0);
    // A height of 0.2 points is 0.4 pixels at ratio 2, which lies in the topmost pixel row; a
    // whole point further down would miss this edge line.
    EXPECT_EQ(probe(highlighted, 100, 0.2), QColor(76, 129, 194));
    // The two bounds together keep the blue part between 150 and 230 near the lower left, so
    // neither a white ground nor a much darker one passes.
    EXPECT_LT(probe(highlighted, 10, 16).blue(), 230);
    EXPECT_GT(probe(highlighted, 10, 16).blue(), 150);
}

} // namespace miniwindow_test
