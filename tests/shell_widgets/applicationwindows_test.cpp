// The splash window and the main window frame.
#include "../library/modeltestutil.h"
#include "testenv.h"

#include "activation/fontcontroller.h"
#include "browser/librarycontroller.h"
#include "browser/sourcescontroller.h"
#include "shell/appcontroller.h"
#include "shell/userdefaults.h"
#include "shell/widgets/mainwindowframe.h"
#include "shell/widgets/splashwindow.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>


TEST(SplashWindow, ShowsStatusVersionAndABusyIndicator)
{
    SplashWindow splash;
    splash.setStatus(QStringLiteral("Loading Fonts..."));
    EXPECT_EQ(splash.status(), QStringLiteral("Loading Fonts..."));
    auto *progress = splash.findChild<QProgressBar *>(QStringLiteral("progressIndicator"));
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->maximum(), 0); // busy, not a fraction
    auto *version = splash.findChild<QLabel *>(QStringLiteral("versionAndBuildInfo"));
    ASSERT_TRUE(version);
    EXPECT_TRUE(version->text().startsWith(QStringLiteral("Version ")));
    // Sharp at a device pixel ratio of 2: the grab has twice the pixels.
    splash.setAttribute(Qt::WA_DontShowOnScreen);
    splash.show();
    QPixmap pixmap(splash.size() * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    splash.render(&pixmap);
    EXPECT_EQ(pixmap.toImage().width(), splash.width() * 2);
}

class MainWindowFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        createdSharedLibrary();
        FontController::sharedController();
        font = importFile(QString::fromStdString(TestPaths::fixture("TypariumSans-Bold.otf")));
        sources = std::make_unique<SourcesController>(&library);
        frame = std::make_unique<MainWindowFrame>(sources.get(), &library);
        frame->restoreSourceSelection();
        AppController::sharedController()._setIsStartingUp(false);
        frame->show();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }

    FontContainerPtr font;
    LibraryController library;
    std::unique_ptr<SourcesController> sources;
    std::unique_ptr<MainWindowFrame> frame;
};

TEST_F(MainWindowFrameTest, EveryCommandIsInTheMenusAndOnlyHandledOnesAreEnabled)
{
    QStringList menuTitles;
    for (QAction *menu : frame->menuBar()->actions())
        menuTitles.append(menu->text().remove(QLatin1Char('&')));
    // The Server menu stands just before the menu tagged 300.
    EXPECT_EQ(menuTitles.indexOf(QStringLiteral("Server")) + 1, menuTitles.indexOf(QStringLiteral("Tools")));
    for (const MenuCommand &command : menuCommands()) {
        QAction *action = frame->actionNamed(command.action);
        ASSERT_TRUE(action) << command.action.toStdString();
        if (command.tag)
            EXPECT_EQ(frame->actionWithTag(command.tag), action);
    }
    frame->validateAll();
    // Windows of later work are present and disabled.
    EXPECT_FALSE(frame->actionNamed(QStringLiteral("showPreferences:"))->isEnabled());
    EXPECT_FALSE(frame->actionWithTag(509)->isEnabled());
    // Handled and allowed.
    EXPECT_TRUE(frame->actionWithTag(701)->isEnabled());
    EXPECT_TRUE(frame->actionWithTag(701)->isChecked());
    EXPECT_EQ(frame->actionWithTag(507)->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
}

TEST_F(MainWindowFrameTest, SelectingASourceFillsTheFontListAndKeysRunCommands)
{
    ASSERT_EQ(sources->selectedSet()->type(), 1);
    EXPECT_EQ(library.rowCount(), 1);
    // Selecting the Conflicts item empties the list; the library item fills it again.
    frame->sourceView()->setCurrentIndex(sources->indexForItem(sources->conflictSet().get()));
    EXPECT_EQ(sources->selectedSet()->type(), 3);
    frame->sourceView()->setCurrentIndex(sources->indexForItem(sources->fontsSet().get()));
    EXPECT_EQ(library.rowCount(), 1);

    // The font list's selection enables activation; the key runs it.
    QTreeView *fonts = frame->fontView();
    fonts->setFocus();
    fonts->setCurrentIndex(library.index(0, 0));
    frame->validateAll();
    EXPECT_TRUE(frame->actionWithTag(101)->isEnabled());
    EXPECT_FALSE(frame->actionWithTag(102)->isEnabled());

    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const bool grouped = defaults.boolForKey(QStringLiteral("familyView"));
    QTest::keySequence(frame.get(), QKeySequence(QStringLiteral("Ctrl+Alt+G")));
    EXPECT_NE(defaults.boolForKey(QStringLiteral("familyView")), grouped);
    EXPECT_EQ(frame->actionWithTag(409)->text(),
              grouped ? QStringLiteral("Group Font Families") : QStringLiteral("Ungroup Font Families"));
    // Hiding the source list by its key.
    QTest::keySequence(frame.get(), QKeySequence(QStringLiteral("Ctrl+Alt+S")));
    EXPECT_FALSE(frame->sourceView()->isVisible());
    EXPECT_EQ(frame->actionWithTag(402)->text(), QStringLiteral("Show Source List"));
}

namespace {
void waitForEngine()
{
    QElapsedTimer timer;
    timer.start();
    do
        QTest::qWait(20);
    while (FontController::sharedController().isWorking() && timer.elapsed() < 30000);
    QTest::qWait(50);
}
} // namespace

// An import into a new set while the window is open: the new set is listed, selected and
// its fonts shown.
TEST_F(MainWindowFrameTest, AnImportWhileTheWindowIsOpenShowsTheNewSetAndItsFonts)
{
    QTemporaryDir folder;
    const QString into = folder.filePath(QStringLiteral("Imported Here"));
    QDir().mkpath(into);
    for (const char *name : {"TypariumMark-Regular.ttf", "TypariumRestricted-Regular.ttf"})
        QFile::copy(QString::fromStdString(TestPaths::fixture(name)), into + u'/' + QLatin1String(name));
    FontController::sharedController().loadFontsForPaths({into}, sources->normalSetsSet(), nullptr,
                                                         nullptr, false);
    waitForEngine();
    const SourceItemPtr selected = sources->selectedSet();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->type(), 7);
    EXPECT_EQ(selected->title(), QStringLiteral("Imported Here"));
    // The list shows the new set's fonts and the source list highlights it.
    EXPECT_EQ(library.rowCount(), 2);
    const QModelIndex current = frame->sourceView()->currentIndex();
    ASSERT_TRUE(current.isValid());
    EXPECT_EQ(sources->itemAt(current), selected);
    EXPECT_TRUE(frame->sourceView()->visualRect(current).isValid());
    // "Fonts" counts them too.
    frame->sourceView()->setCurrentIndex(sources->indexForItem(sources->fontsSet().get()));
    EXPECT_EQ(library.rowCount(), 3);
}
