#include "../maintenance/conflictlibrary.h"
#include "eventloop.h"

#include "library/fontconflictcollection.h"
#include "maintenance/conflictmodel.h"
#include "maintenance/widgets/conflictsview.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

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
    ASSERT_TRUE(turnEventLoopUntil([&] { return !controller.isScanning(); }));
    EXPECT_EQ(view.model()->rowCount(), 1);
    EXPECT_EQ(view.statusLabel()->text(), QStringLiteral("1 conflict"));

    // Back to duplicates: search, mark the group by its status cell, remove.
    view.kindSelector()->setCurrentIndex(0);
    EXPECT_EQ(view.model()->rowCount(), 0);
    auto searches = view.findChildren<QPushButton *>();
    QPushButton *search = nullptr;
    for (QPushButton *button : searches)
        if (button->text() == QStringLiteral("Search") && button->isVisible())
            search = button;
    ASSERT_TRUE(search);
    QTest::mouseClick(search, Qt::LeftButton);
    ASSERT_TRUE(turnEventLoopUntil([&] { return !controller.isScanning(); }));
    ASSERT_EQ(view.model()->rowCount(), 1);
    EXPECT_FALSE(view.removeDuplicatesButton()->isEnabled());
    view.outline()->model()->setData(view.model()->index(0, ConflictModel::StatusColumn),
                                     Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(view.removeDuplicatesButton()->isEnabled());

    view.grab().save(QStringLiteral("/tmp/h16-conflicts-%1x.png").arg(view.devicePixelRatio()));

    QTest::mouseClick(view.removeDuplicatesButton(), Qt::LeftButton);
    ASSERT_TRUE(turnEventLoopUntil([&] { return !controller.isRemoving(); }));
    ASSERT_TRUE(turnEventLoopUntil([] { return !FontController::sharedController().isWorking(); }));
    EXPECT_EQ(view.model()->rowCount(), 0);
    EXPECT_EQ(view.statusLabel()->text(), QStringLiteral("0 conflicts"));
    EXPECT_TRUE(FontController::sharedController().containerWithContainerID(
        lib.triple[0]->containerID()));
    EXPECT_FALSE(FontController::sharedController().containerWithContainerID(
        lib.triple[1]->containerID()));
}
