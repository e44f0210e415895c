/*
 * Drives the conflicts pane as a user does, on a library that holds known conflicts: it picks a
 * kind, starts the search, then marks and removes the result or uses its context menu. Searches
 * and removals run on after the click that starts them, so the tests turn the event loop until the
 * controller reports the end and only then read the model, the database or the fonts. The last
 * test checks the type-select lookup on plain lists, without a view.
 */
#include "../maintenance/conflictlibrary.h"
#include "eventloop.h"
#include "widgetrenders.h"

#include "library/fontconflictcollection.h"
#include "maintenance/conflictmodel.h"
#include "maintenance/widgets/conflictsview.h"
#include "../library/modeltestutil.h"
#include "additions/widgets/menuadditions.h"
#include "library/dbcontroller.h"
#include "library/font.h"
#include <QMenu>
#include <memory>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace conflictsview_test {

TEST(ConflictsView, SearchMarkAndRemoveFromTheKeyboardAndMouse)
{
    ConflictLibrary lib;
    ScriptedPrompt prompt;
    UserDefaults::standardUserDefaults().setBool(false, QStringLiteral("confirmDelete"));
    ConflictController controller;
    ConflictsView view(&controller);
    view.resize(900, 560);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_FALSE(view.scanButton()->isVisible()); // duplicates search from their own pane

    // Missing files, chosen with the keyboard.
    view.kindSelector()->setFocus();
    QTest::keyClick(view.kindSelector(), Qt::Key_Down);
    QTest::keyClick(view.kindSelector(), Qt::Key_Down);
    EXPECT_EQ(controller.viewType(), ConflictScan::MissingMainFile);
    EXPECT_TRUE(view.scanButton()->isVisible());
    QTest::mouseClick(view.scanButton(), Qt::LeftButton);
    // This relies on isScanning being true by the time the click returns; otherwise the wait would
    // end at once, before there is a result.
    ASSERT_TRUE(turnEventLoopUntil([&] { return !controller.isScanning(); }));
    EXPECT_EQ(view.model()->rowCount(), 1);
    EXPECT_EQ(view.statusLabel()->text(), QStringLiteral("1 conflict"));

    // Back to duplicates: search, mark the group by its status cell, remove.
    view.kindSelector()->setCurrentIndex(0);
    EXPECT_EQ(view.model()->rowCount(), 0);
    auto searches = view.findChildren<QPushButton *>();
    QPushButton *search = nullptr;
    // The duplicates pane has its own search button, found here by its text. The visibility check
    // keeps out a button with the same text that is hidden at the moment.
    for (QPushButton *button : searches)
        if (button->text() == QStringLiteral("Search") && button->isVisible())
            search = button;
    ASSERT_TRUE(search);
    QTest::mouseClick(search, Qt::LeftButton);
    ASSERT_TRUE(turnEventLoopUntil([&] { return !controller.isScanning(); }));
    ASSERT_EQ(view.model()->rowCount(), 1);
    EXPECT_FALSE(view.removeDuplicatesButton()->isEnabled());
    // Checking the status cell marks the whole group, and that is what enables the remove button.
    view.outline()->model()->setData(view.model()->index(0, ConflictModel::StatusColumn),
                                     Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(view.removeDuplicatesButton()->isEnabled());

    saveRender(view.grab().toImage(), QStringLiteral("h16-conflicts-%1x.png").arg(view.devicePixelRatio()));

    QTest::mouseClick(view.removeDuplicatesButton(), Qt::LeftButton);
    ASSERT_TRUE(turnEventLoopUntil([&] { return !controller.isRemoving(); }));
    // The font controller may still be at work when the removal is reported as done, so the
    // lookups below wait for both.
    ASSERT_TRUE(turnEventLoopUntil([] { return !FontController::sharedController().isWorking(); }));
    EXPECT_EQ(view.model()->rowCount(), 0);
    EXPECT_EQ(view.statusLabel()->text(), QStringLiteral("0 conflicts"));
    EXPECT_TRUE(FontController::sharedController().containerWithContainerID(
        lib.triple[0]->containerID()));
    EXPECT_FALSE(FontController::sharedController().containerWithContainerID(
        lib.triple[1]->containerID()));
}

// The context menu's label and rating reach every face of the selected rows, in the
// database and in memory; type select follows the sort order.
TEST(ConflictsView, LabelRatingAndTypeSelectOnTheSelection)
{
    ConflictLibrary lib;
    ScriptedPrompt prompt;
    ConflictController controller;
    ConflictsView view(&controller);
    view.resize(900, 560);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.kindSelector()->setCurrentIndex(view.kindSelector()->findData(int(ConflictScan::MissingMainFile)));
    ASSERT_EQ(controller.viewType(), ConflictScan::MissingMainFile);
    QTest::mouseClick(view.scanButton(), Qt::LeftButton);
    ASSERT_TRUE(turnEventLoopUntil([&] { return !controller.isScanning(); }));
    ASSERT_EQ(view.model()->rowCount(), 1);

    // Nothing selected: the submenus are there but disabled.
    std::unique_ptr<QMenu> menu(view.makeContextMenu(&view));
    auto *labels = menu->findChild<QMenu *>(QStringLiteral("labelMenu"));
    ASSERT_TRUE(labels);
    EXPECT_FALSE(labels->isEnabled());

    view.outline()->setFocus();
    QTest::keyClicks(view.outline(), QStringLiteral("typ"));
    ASSERT_TRUE(view.outline()->currentIndex().isValid());
    // Selects the found row explicitly, so the menu below works on it whether or not typing also
    // selects.
    view.outline()->selectionModel()->select(view.outline()->currentIndex(),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_EQ(controller.selectedContainers(), FontContainerList{lib.moved});

    // The old menu was built with nothing selected. Its submenus are deleted along with it, so the
    // pointers have to be fetched again from the new one.
    menu.reset(view.makeContextMenu(&view));
    labels = menu->findChild<QMenu *>(QStringLiteral("labelMenu"));
    auto *ratings = menu->findChild<QMenu *>(QStringLiteral("ratingMenu"));
    ASSERT_TRUE(labels && ratings);
    auto trigger = [](QMenu *values, int tag) {
        for (QAction *value : values->actions())
            if (!value->isSeparator() && tagOfItem(value) == tag) {
                value->trigger();
                return true;
            }
        return false;
    };
    ASSERT_TRUE(trigger(labels, 3));
    ASSERT_TRUE(trigger(ratings, 4));
    const QString id = QString::number(lib.moved->containerID());
    // DISTINCT folds equal faces into one line, so a single 3/4 means that every face was changed;
    // a face left out would add a line with its old values.
    EXPECT_EQ(sqliteLines(DBController::sharedController().databasePath(),
                          QStringLiteral("SELECT DISTINCT labelColorID || '/' || rating FROM fonts WHERE containerID = %1;").arg(id)),
              QStringList{QStringLiteral("3/4")});
    for (const FontPtr &font : lib.moved->fonts()) {
        EXPECT_EQ(font->labelColorID(), 3);
        EXPECT_EQ(font->rating(), 4);
    }
}

TEST(ConflictController, TypeSelectFindsTheFirstTitleAtOrAfterTheTypedText)
{
    const QStringList ascending{QString(), QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("Delta")};
    // The empty title in the middle has to be passed over: it sorts before "0", yet the search for
    // "0" is expected to give -1.
    const QStringList descending{QStringLiteral("Delta"), QString(), QStringLiteral("beta"), QStringLiteral("Alpha")};
    // The row is the expected result, -1 for none. Case is ignored and the start of a title is
    // enough, so "DEL" finds Delta at 0. Ascending, "c" passes Alpha and beta and stops at Delta,
    // row 3; descending, it passes Delta and the empty title and stops at beta, row 2.
    struct Case { const char *typed; bool descending; int row; };
    const Case cases[] = {
        {"a", false, 1}, {"B", false, 2}, {"c", false, 3}, {"z", false, -1}, {"", false, -1},
        // Descending lists stop at the first title that sorts before the text or equals it.
        {"c", true, 2}, {"DEL", true, 0}, {"0", true, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ConflictController::typeSelectRow(c.descending ? descending : ascending,
                                                    QString::fromLatin1(c.typed), c.descending), c.row)
            << c.typed << (c.descending ? " descending" : "");
}

} // namespace conflictsview_test
