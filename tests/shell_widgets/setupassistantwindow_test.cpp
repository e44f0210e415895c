/*
 * Walks the first-start assistant from the introduction to the conclusion the way a user would,
 * with keys, clicks and a dropped folder. It is one long test because each page is reached only
 * through the page before it, so the order of the steps matters. Two prepared folders, one passed
 * in as a system folder and one added by hand, feed the import page. The import itself runs in a
 * worker while the test turns the event loop, and the library database is then asked what arrived.
 * Screenshots are taken along the way.
 */
#include "../activation/scriptedprompt.h"
#include "../library/modeltestutil.h"
#include "eventloop.h"
#include "testenv.h"

#include "additions/widgets/droptextfield.h"
#include "platform/paths.h"
#include "shell/appcontroller.h"
#include "shell/setupassistant.h"
#include "shell/widgets/setupassistantwindow.h"

#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

namespace setupassistantwindow_test {

namespace {

// Renders the window at both ratios into TYPARIUM_SHOTS_DIR, when asked for.
void saveShots(QWidget &window, const QString &name)
{
    const QByteArray folder = qgetenv("TYPARIUM_SHOTS_DIR");
    for (int ratio : {1, 2}) {
        QPixmap pixmap(window.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        // A new pixmap holds undefined pixels, so it starts out in the window's own background
        // colour.
        pixmap.fill(window.palette().window().color());
        window.render(&pixmap);
        // Checked even when no folder is set, so every call is also a test of rendering at both
        // ratios.
        EXPECT_EQ(pixmap.toImage().width(), window.width() * ratio);
        if (!folder.isEmpty())
            pixmap.save(QStringLiteral("%1/%2@%3x.png").arg(QString::fromLocal8Bit(folder), name).arg(ratio));
    }
}

// Makes the folder in the test's home and copies the named fixtures into it. An empty list gives
// an empty folder, which is what the drop step needs.
QString folderWithFixtures(const QString &name, const QStringList &fixtures)
{
    const QString folder = Paths::homeDirectory() + '/' + name;
    QDir().mkpath(folder);
    for (const QString &fixture : fixtures)
        QFile::copy(QString::fromStdString(TestPaths::fixture(fixture.toStdString())), folder + '/' + fixture);
    return folder;
}

// The assistant leaves the application's setup flag set until it ends; the next test
// starts without it.
struct ClearSetupFlag
{
    // Done in a destructor so that it also happens when a failed ASSERT leaves the test early.
    ~ClearSetupFlag() { AppController::sharedController().setSetupIsRunning(false); }
};

} // namespace

TEST(SetupAssistantWindow, WalksThePagesAndImportsFromTheKeyboard)
{
    // Declared first and therefore destroyed last, after the window and its assistant are gone.
    ClearSetupFlag clearSetupFlag;
    ScriptedPrompt prompt;
    // The test needs a home folder without a library; this call must be the one that creates it.
    ASSERT_EQ(DBController::sharedController().checkIfIsFirstStart().road,
              DBController::FirstStartResult::Created);
    const QString system = folderWithFixtures("sys", {"TypariumTest-Regular.ttf"});
    const QString user = folderWithFixtures("Client Work", {"TypariumPair.ttc"});

    SetupAssistantWindow window({system});
    window.startAssistant();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SetupAssistant &assistant = window.assistant();
    EXPECT_EQ(window.titleField()->text(), "Introduction");
    EXPECT_FALSE(window.goBackButton()->isEnabled());
    EXPECT_TRUE(window.continueButton()->isDefault());
    saveShots(window, "setup-intro");

    // Return works through the default button, so this step goes to the window and not to a
    // particular widget.
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(window.titleField()->text(), "License Agreement");
    // The license page holds the user back until the box is ticked; Return goes on only after
    // that.
    EXPECT_FALSE(window.continueButton()->isEnabled());
    saveShots(window, "setup-license");
    window.agreeBox()->click();
    EXPECT_TRUE(window.continueButton()->isEnabled());
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(window.titleField()->text(), "Organize Font Files");
    saveShots(window, "setup-organize");
    // A folder dropped on the folder field becomes the organized fonts folder.
    auto *folderField = window.findChild<DragAndDropTextField *>();
    ASSERT_TRUE(folderField);
    ASSERT_TRUE(folderField->isVisible());
    const QString organized = folderWithFixtures("Organized", {});
    QMimeData dragged;
    dragged.setUrls({QUrl::fromLocalFile(organized)});
    const QPoint middle = folderField->rect().center();
    // A drop is a pair of events: the field must accept the entering drag before the drop is sent.
    // Both refer to the same mime data, which has to outlive them.
    QDragEnterEvent enter(middle, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(folderField, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(middle, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(folderField, &drop);
    // The page's value is checked as well as the visible text, because the page holds the folder
    // the assistant works with.
    EXPECT_EQ(assistant.page<SetupAssistantManagePage>()->folder(), organized);
    EXPECT_EQ(folderField->text(), organized);
    window.continueButton()->click();

    // The system font folders are left alone unless the box is ticked.
    EXPECT_EQ(window.titleField()->text(), "Clean System Fonts Folders");
    saveShots(window, "setup-clean");
    // The box stays unticked on purpose: the font in the system folder must still be there for the
    // import that follows.
    window.continueButton()->click();

    EXPECT_EQ(window.titleField()->text(), "Import Fonts");
    EXPECT_EQ(window.continueButton()->text(), "Import");
    EXPECT_FALSE(window.goBackButton()->isEnabled());
    auto *import = assistant.page<SetupAssistantImportPage>();
    import->addFolders({user});
    QTreeView *table = window.folderTable();
    // The system folder given to the window comes first and the added one second. The row numbers
    // in the checks below depend on this order.
    ASSERT_EQ(table->model()->rowCount(), 2);
    table->setCurrentIndex(table->model()->index(0, 0));
    EXPECT_FALSE(window.removeFolderButton()->isEnabled()); // a system folder
    table->setCurrentIndex(table->model()->index(1, 0));
    EXPECT_TRUE(window.removeFolderButton()->isEnabled());
    saveShots(window, "setup-import");

    window.continueButton()->click();
    // While the import runs, the list of folders must not change and the import cannot be started
    // twice.
    EXPECT_FALSE(window.continueButton()->isEnabled());
    EXPECT_FALSE(window.addFolderButton()->isEnabled());
    // The import reports back through the event loop, so a plain wait would block it. Once it says
    // it is done, the worker is waited for as well before the database is read.
    ASSERT_TRUE(turnEventLoopUntil([&] { return import->isDone(); }));
    import->waitForWorker();
    EXPECT_TRUE(window.progressBar()->isVisible());
    EXPECT_EQ(window.progressBar()->value(), window.progressBar()->maximum());
    // Both folders hold one font file each, so the bar ends at 2.
    EXPECT_EQ(window.progressBar()->maximum(), 2);
    EXPECT_EQ(window.progressText()->text(), "Import finished.");
    EXPECT_EQ(window.continueButton()->text(), "Continue");
    EXPECT_FALSE(window.removeFolderButton()->isEnabled());
    // The path pattern keeps the count to fonts under the test's home. The collection is one
    // container whatever number of faces it has, so two files make two rows.
    EXPECT_EQ(sqliteLines(DBController::sharedController().databasePath(),
                          "SELECT count(*) FROM containers WHERE path LIKE '" + Paths::homeDirectory() + "/%';"),
              QStringList{"2"});
    saveShots(window, "setup-import-done");

    window.continueButton()->click();
    EXPECT_EQ(window.titleField()->text(), "Plug-Ins");
    saveShots(window, "setup-plugins");
    window.continueButton()->click();
    EXPECT_EQ(window.titleField()->text(), "Updates");
    saveShots(window, "setup-updates");
    window.continueButton()->click();
    EXPECT_EQ(window.titleField()->text(), "Conclusion");
    // On the last page there is nothing left to cancel, and the button that led on now closes the
    // window.
    EXPECT_FALSE(window.cancelButton()->isVisible());
    EXPECT_EQ(window.continueButton()->text(), "Finish");
    saveShots(window, "setup-conclusion");
    window.continueButton()->click();
    EXPECT_FALSE(window.isVisible());
}

} // namespace setupassistantwindow_test
