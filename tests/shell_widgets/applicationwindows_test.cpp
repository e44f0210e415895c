// The splash window and the main window frame.
#include "../library/modeltestutil.h"
#include "testenv.h"

#include "activation/fontcontroller.h"
#include "browser/librarycontroller.h"
#include "browser/sourcescontroller.h"
#include "sets/fontset.h"
#include "sets/specialset.h"
#include "shell/appcontroller.h"
#include "additions/userdefaults.h"
#include "shell/widgets/mainwindowframe.h"
#include "shell/widgets/splashwindow.h"
#include "shell/widgets/applicationwindows.h"
#include "shell/widgets/exportsheet.h"
#include "inspect/widgets/informationpane.h"
#include "inspect/widgets/informationpanel.h"
#include "browser/widgets/searchfield.h"
#include "browser/previewtablemodel.h"
#include "browser/widgets/previewtableview.h"
#include "browser/widgets/miniwindow.h"
#include "browser/widgets/panels.h"
#include "browser/widgets/progresssheet.h"
#include <QPushButton>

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

namespace applicationwindows_test {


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

// Start-up work left for after the first frame runs once the window has painted, never
// before; a window that is not shown, or goes first, does not hold it back for ever.
TEST(FirstFrameWatch, RunsAfterTheWindowsFirstPaintOrAtOnceWithoutOne)
{
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    };
    {
        QWidget window;
        window.resize(200, 100);
        PaintCount count;
        window.installEventFilter(&count);
        window.show();
        int paintsBeforeWork = -1;
        new FirstFrameWatch(&window, [&] { paintsBeforeWork = count.paints; }, &window);
        EXPECT_EQ(paintsBeforeWork, -1);
        QTRY_VERIFY(paintsBeforeWork >= 0);
        EXPECT_GE(paintsBeforeWork, 1);
        // Later frames run it no more.
        window.update();
        QTest::qWait(50);
        EXPECT_GE(paintsBeforeWork, 1);
    }
    {
        // Not shown (a start at log-in, the mini window instead): the next turn of the loop.
        QWidget hidden;
        bool ran = false;
        new FirstFrameWatch(&hidden, [&] { ran = true; }, &hidden);
        EXPECT_FALSE(ran);
        QTRY_VERIFY(ran);
    }
    {
        // The window goes before its first frame: the work runs all the same.
        QObject owner;
        int runs = 0;
        auto *window = new QWidget;
        window->show();
        new FirstFrameWatch(window, [&] { ++runs; }, &owner);
        delete window;
        QTRY_COMPARE(runs, 1);
        QTest::qWait(50);
        EXPECT_EQ(runs, 1);
    }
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
        if (command.tag) {
            EXPECT_EQ(frame->actionWithTag(command.tag), action);
        }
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

// The preview area: the command shows it below the list and hides it again; beside the
// list both parts keep their minimums and the divider position is saved.
TEST_F(MainWindowFrameTest, ThePreviewAreaFollowsItsPreferenceAndKeepsItsLimits)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setInteger(0, QStringLiteral("previewVisible"));
    defaults.setInteger(0, QStringLiteral("backupPreviewType"));
    frame->changePreviewType(false);
    EXPECT_FALSE(frame->previewArea()->isVisible());
    frame->fontView()->setFocus();
    frame->fontView()->setCurrentIndex(library.index(0, 0));
    frame->actionNamed(QStringLiteral("togglePreview:"))->trigger();
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("previewVisible")), 1);
    EXPECT_TRUE(frame->previewArea()->isVisible());
    EXPECT_EQ(frame->librarySplitView()->orientation(), Qt::Vertical);
    // The table shows the selected face.
    EXPECT_EQ(frame->previewModel()->rowCount(), 1);

    // Beside the list: the list part at its minimum, the window at least as wide as both.
    defaults.setInteger(2, QStringLiteral("previewVisible"));
    frame->changePreviewType(true);
    QTest::qWait(50);
    EXPECT_EQ(frame->librarySplitView()->orientation(), Qt::Horizontal);
    EXPECT_EQ(frame->librarySplitView()->sizes().value(0), 250);
    EXPECT_GE(frame->minimumWidth(), 1 + 350 + 250 + 650);
    // A drag past the preview's minimum stops there.
    frame->librarySplitView()->setSizes({5000, 10});
    QTest::qWait(50);
    EXPECT_GE(frame->previewArea()->width(), 650);
    EXPECT_GE(frame->fontView()->width(), 250);
    const QStringList saved =
        defaults.objectForKey(QStringLiteral("NSSplitView Subview Frames LibrarySplitView")).toStringList();
    ASSERT_EQ(saved.size(), 2);

    // Toggling hides it and remembers the position it had.
    frame->actionNamed(QStringLiteral("togglePreview:"))->trigger();
    EXPECT_FALSE(frame->previewArea()->isVisible());
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("backupPreviewType")), 2);
    frame->actionNamed(QStringLiteral("togglePreview:"))->trigger();
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("previewVisible")), 2);
    defaults.setInteger(0, QStringLiteral("previewVisible"));
    frame->changePreviewType(true);
}

// Export from the focused list opens the export sheet; a second sheet is refused, and the
// export progress sheet is refused while another sheet is attached.
TEST_F(MainWindowFrameTest, ExportTakesTheFocusedListsSelection)
{
    QTreeView *fonts = frame->fontView();
    fonts->setFocus();
    fonts->setCurrentIndex(library.index(0, 0));
    frame->validateAll();
    QAction *exportAction = frame->actionNamed(QStringLiteral("fontExport:"));
    ASSERT_TRUE(exportAction->isEnabled());
    exportAction->trigger();
    ExportSheet *sheet = frame->exportSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(frame->attachedSheet(), sheet);
    EXPECT_EQ(sheet->tabIdentifiers(),
              (QList<int>{ExportController::FilesTab, ExportController::ImagesTab,
                          ExportController::InformationTab}));
    EXPECT_FALSE(frame->startExportPanel(QStringLiteral("Exporting...")));
    sheet->reject();

    // From the source list: the selected item's fonts, and its title as the suggestion. The
    // whole library ("Fonts") is no selection; an item of some of its fonts is.
    const SpecialSet::Ptr sets = sources->normalSetsSet();
    const FontSet::Ptr client = FontSet::setWithTitle(QStringLiteral("Client"), {font}, sets.get());
    sets->addSubSet(client);
    sources->reloadData();
    frame->sourceView()->setCurrentIndex(sources->indexForItem(client.get()));
    frame->sourceView()->setFocus();
    frame->validateAll();
    ASSERT_TRUE(exportAction->isEnabled());
    exportAction->trigger();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->tabIdentifiers().size(), 3);
    sheet->reject();

    // The progress sheet of an export; Cancel ends it.
    ASSERT_TRUE(frame->startExportPanel(QStringLiteral("Exporting...")));
    ASSERT_TRUE(frame->exportPanel());
    frame->exportPanel()->cancelButton()->click();
    EXPECT_FALSE(frame->attachedSheet());
}

// The Conflicts item puts the conflicts view into the content area, given by its provider.
TEST_F(MainWindowFrameTest, TheConflictsItemShowsTheViewItsProviderGives)
{
    auto *view = new QLabel(QStringLiteral("conflicts"));
    frame->setContentProvider(MainContentViewKind::Conflicts, [view] { return view; });
    frame->sourceView()->setCurrentIndex(sources->indexForItem(sources->conflictSet().get()));
    EXPECT_EQ(frame->contentView(), view);
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(frame->showsLibraryView());
    frame->sourceView()->setCurrentIndex(sources->indexForItem(sources->fontsSet().get()));
    EXPECT_TRUE(frame->showsLibraryView());
    EXPECT_FALSE(view->isVisible());
}

// The switch to the mini window and back; refused while a sheet is attached.
TEST_F(MainWindowFrameTest, SwitchesToTheMiniWindowAndBack)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    ASSERT_TRUE(frame->startExportPanel(QStringLiteral("Exporting...")));
    EXPECT_FALSE(frame->changeToMiniWindow());
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("minitpxIsPreferedWindow")));
    frame->stopExportAction();

    frame->actionNamed(QStringLiteral("toggleMainOrMiniWindow:"))->trigger();
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("minitpxIsPreferedWindow")));
    ASSERT_TRUE(frame->miniWindow());
    EXPECT_TRUE(frame->miniWindow()->isVisible());
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(frame->actionWithTag(710)->text(), QStringLiteral("Switch to Main Window"));
    frame->actionNamed(QStringLiteral("toggleMainOrMiniWindow:"))->trigger();
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("minitpxIsPreferedWindow")));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(frame->miniWindow()->isVisible());
}

// Full screen is remembered; leaving it puts back the frame the start-up kept.
TEST_F(MainWindowFrameTest, FullScreenIsRememberedAndLeftToTheKeptFrame)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    frame->setFullScreen(true);
    QTest::qWait(50);
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("MainWindowIsInFullScreenMode")));
    defaults.setString(QStringLiteral("40 50 1100 700"),
                       QStringLiteral("MainWindowFrameWhenExitFromFullscreenMode"));
    frame->setFullScreen(false);
    QTest::qWait(50);
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("MainWindowIsInFullScreenMode")));
    EXPECT_EQ(frame->size(), QSize(1100, 700));
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("MainWindowFrameWhenExitFromFullscreenMode")).isValid());
}

// The information pane under the source list follows its command and the list's selection.
TEST_F(MainWindowFrameTest, TheInformationPaneFollowsItsCommandAndTheSelection)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    if (sources->isInfoVisible())
        frame->actionNamed(QStringLiteral("toggleInformation:"))->trigger();
    EXPECT_FALSE(frame->informationPane()->isVisible());
    frame->fontView()->setFocus();
    frame->fontView()->setCurrentIndex(library.index(0, 0));
    frame->actionNamed(QStringLiteral("toggleInformation:"))->trigger();
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("informationVisible")));
    EXPECT_TRUE(frame->informationPane()->isVisible());
    EXPECT_GT(frame->informationPane()->height(), 0);
    EXPECT_EQ(frame->informationPane()->currentItem(), library.selectedFonts().value(0));
    EXPECT_EQ(frame->actionWithTag(406)->text(), QStringLiteral("Hide Information"));
    frame->actionNamed(QStringLiteral("toggleInformation:"))->trigger();
    EXPECT_FALSE(frame->informationPane()->isVisible());
}

// With nothing selected the pane counts the selected source's fonts: a search leaves those
// counts as they are, an activation changes them.
TEST_F(MainWindowFrameTest, TheInformationPaneCountsTheSourceWhateverIsSearched)
{
    if (!sources->isInfoVisible())
        frame->actionNamed(QStringLiteral("toggleInformation:"))->trigger();
    InformationPane *pane = frame->informationPane();
    const auto fontsRow = [pane] {
        const InformationRow *row = pane->panel()->itemWithTitle(QStringLiteral("Fonts"));
        return row ? row->text() : QStringLiteral("(none)");
    };
    const auto counted = [](bool active) { return QStringLiteral("1 (%1 Activated)").arg(active ? 1 : 0); };
    frame->fontView()->setFocus();
    frame->fontView()->setCurrentIndex(library.index(0, 0));
    frame->fontView()->clearSelection();
    QTest::qWait(20);
    const bool active = font->isActive();
    EXPECT_EQ(fontsRow(), counted(active));

    LibrarySearchField *field = frame->searchField();
    QAction *clear = field->findChild<QAction *>(QStringLiteral("clearSearchAction"));
    ASSERT_TRUE(clear);
    EXPECT_FALSE(clear->isEnabled());
    QTest::keyClicks(field, QStringLiteral("xyzzy"));
    QTest::qWait(20);
    EXPECT_EQ(library.rowCount(), 0);
    EXPECT_TRUE(clear->isEnabled());
    EXPECT_FALSE(clear->icon().isNull());
    EXPECT_EQ(fontsRow(), counted(active));

    // Activated meanwhile: the next keystroke's pane counts it.
    FontController &engine = FontController::sharedController();
    if (active)
        engine.deactivateContainers({ActivationObject(font)}, true);
    else
        ASSERT_TRUE(engine.activateContainers({ActivationObject(font)}, true));
    QElapsedTimer timer;
    timer.start();
    while ((engine.isActivatingOrDeactivatingFonts() || font->isActive() == active) && timer.elapsed() < 10000)
        QTest::qWait(20);
    ASSERT_NE(font->isActive(), active);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::qWait(20);
    EXPECT_EQ(fontsRow(), counted(!active));

    // The clear button empties the field and shows every row again.
    clear->trigger();
    QTest::qWait(20);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(library.rowCount(), 1);
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_TRUE(clear->icon().isNull());
    if (active)
        ASSERT_TRUE(engine.activateContainers({ActivationObject(font)}, true));
    else
        engine.deactivateContainers({ActivationObject(font)}, true);
    QTest::qWait(100);
}

// After the list's rows change the pane tells what it told only where nothing it shows
// changed: a title click's sort with nothing selected, regrouping with every face selected.
// New files in the source change its counts, and a new selection shows itself.
TEST_F(MainWindowFrameTest, TheInformationPaneFollowsChangedRowsAndKeepsReorderedOnes)
{
    // Files, not families, whatever the tests before left.
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(false, QStringLiteral("familyView"));
    defaults.setBool(false, QStringLiteral("openTypeView"));
    library.setFamiliesViewType();
    if (!sources->isInfoVisible())
        frame->actionNamed(QStringLiteral("toggleInformation:"))->trigger();
    ASSERT_TRUE(frame->informationPane()->isVisible());
    frame->sourceView()->setCurrentIndex(sources->indexForItem(sources->fontsSet().get()));
    frame->fontView()->clearSelection();
    QCoreApplication::processEvents();
    const auto paneText = [this] {
        QCoreApplication::processEvents();
        return frame->informationPane()->panel()->copyText().toStdString();
    };
    const std::string oneFile = paneText();
    ASSERT_FALSE(oneFile.empty());
    library.didClickTableColumn(QStringLiteral("main"));
    EXPECT_EQ(paneText(), oneFile);

    QTemporaryDir folder;
    for (const char *name : {"TypariumMark-Regular.ttf", "TypariumPair.ttc"})
        QFile::copy(QString::fromStdString(TestPaths::fixture(name)), folder.filePath(QLatin1String(name)));
    FontController::sharedController().loadFontsForPaths({folder.path()}, nullptr, nullptr, nullptr, false);
    waitForEngine();
    ASSERT_EQ(sources->selectedSet(), sources->fontsSet());
    ASSERT_EQ(library.rowCount(), 3);
    const std::string threeFiles = paneText();
    EXPECT_NE(threeFiles, oneFile);
    EXPECT_NE(threeFiles.find("Files: 3"), std::string::npos) << threeFiles;

    frame->fontView()->setFocus();
    frame->fontView()->selectAll();
    const std::string everyFace = paneText();
    EXPECT_NE(everyFace, threeFiles);
    ASSERT_EQ(library.selectedFonts().size(), 4);
    for (int i = 0; i < 2; ++i) {
        frame->actionNamed(QStringLiteral("toggleGroupFonts:"))->trigger();
        EXPECT_EQ(library.selectedFonts().size(), 4);
        EXPECT_EQ(paneText(), everyFace);
    }
    // One face shows its own rows.
    frame->fontView()->selectionModel()->select(library.indexForRow(font.get()),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_EQ(library.selectedFonts().size(), 1);
    EXPECT_NE(paneText(), everyFace);
    EXPECT_EQ(frame->informationPane()->currentItem(), library.selectedFonts().value(0));
}

// Reopening shows no window while another of ours is in front; the store menu can go.
TEST_F(MainWindowFrameTest, ReopeningRespectsOtherWindowsAndTheStoreMenuCanBeHidden)
{
    frame->hide();
    QDialog about;
    about.show();
    frame->showWindowIfClosed();
    EXPECT_FALSE(frame->isVisible());
    about.hide();
    frame->showWindowIfClosed();
    EXPECT_TRUE(frame->isVisible());

    QAction *store = frame->actionWithTag(600);
    ASSERT_TRUE(store);
    frame->setShowFontStoreMenu(false);
    EXPECT_FALSE(store->isVisible());
    frame->setShowFontStoreMenu(true);
    EXPECT_TRUE(store->isVisible());
}

// An activation shows the badge over the content until its job has ended.
TEST_F(MainWindowFrameTest, TheActivationBadgeLastsWhileTheJobRuns)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(true, QStringLiteral("showStatusInFontList"));
    defaults.setBool(false, QStringLiteral("warnBeforeActivatingEnabled"));
    frame->showFontActionStatus(3, 0);
    ASSERT_TRUE(frame->fontActionStatusView());
    EXPECT_TRUE(frame->fontActionStatusView()->isVisible());
    frame->removeFontActionStatus();
    EXPECT_FALSE(frame->fontActionStatusView());

    // Through the engine: shown while the job runs, gone when it ended.
    ASSERT_TRUE(FontController::sharedController().activateContainers({ActivationObject(font)}, true));
    QElapsedTimer timer;
    timer.start();
    while ((FontController::sharedController().isActivatingOrDeactivatingFonts() || frame->fontActionStatusView())
           && timer.elapsed() < 10000)
        QTest::qWait(20);
    EXPECT_TRUE(font->isActive());
    EXPECT_FALSE(frame->fontActionStatusView());
    defaults.setBool(false, QStringLiteral("showStatusInFontList"));
    FontController::sharedController().deactivateContainers({ActivationObject(font)}, true);
    QTest::qWait(100);
}

TEST_F(MainWindowFrameTest, PrintTakesTheFocusedListsSelection)
{
    FontList printed;
    frame->setHandler(QStringLiteral("print:"), [&] { printed = frame->focusedSelection().fontsForImages; });
    QAction *print = frame->actionNamed(QStringLiteral("print:"));
    QTreeView *fonts = frame->fontView();
    fonts->setFocus();
    fonts->clearSelection();
    frame->validateAll();
    EXPECT_FALSE(print->isEnabled());
    fonts->setCurrentIndex(library.index(0, 0));
    frame->validateAll();
    ASSERT_TRUE(print->isEnabled());
    print->trigger();
    EXPECT_EQ(printed, library.selectedFonts());
    ASSERT_FALSE(printed.isEmpty());

    // From the source list: every face of the selected set.
    frame->sourceView()->setFocus();
    frame->validateAll();
    ASSERT_TRUE(print->isEnabled());
    printed.clear();
    print->trigger();
    EXPECT_EQ(printed, font->fonts());

    // The preview table's own menu item prints its selected lines.
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setInteger(1, QStringLiteral("previewVisible"));
    frame->changePreviewType(false);
    PreviewTableView *table = frame->previewTable();
    ASSERT_EQ(frame->previewModel()->rowCount(), 1);
    table->setFocus();
    table->selectionModel()->select(frame->previewModel()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    printed.clear();
    emit table->menuCommand(QStringLiteral("menuPrintSelectedFonts"), 0);
    EXPECT_EQ(printed, table->selectedFonts());
    EXPECT_FALSE(printed.isEmpty());
    defaults.setInteger(0, QStringLiteral("previewVisible"));
    frame->changePreviewType(false);
}

} // namespace applicationwindows_test
