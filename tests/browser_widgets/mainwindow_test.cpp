// The main window: geometry on first start, the split view's limits and saved position,
// content switching, the toolbar and its customisation, and the delete keys.
#include "../library/modeltestutil.h"
#include "testenv.h"
#include "widgettestutil.h"

#include "activation/fontcontroller.h"
#include "activation/importupdatetarget.h"
#include "browser/librarycontroller.h"
#include "browser/sourcescontroller.h"
#include "library/fontimportreportinfo.h"
#include "browser/widgets/panels.h"
#include "browser/widgets/progresssheet.h"
#include "browser/widgets/sourcelistconfigurationwindow.h"
#include "browser/widgets/toolbar.h"
#include "shell/appcontroller.h"
#include "additions/userdefaults.h"
#include "shell/widgets/mainwindowframe.h"
#include "additions/widgets/windowgeometry.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitterHandle>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <thread>

namespace mainwindow_test {

namespace {

// One imported font and a sources controller are ready before each test; the window is not, so a
// test can set defaults first and then call open().
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        createdSharedLibrary();
        FontController::sharedController();
        font = importFile(QString::fromStdString(TestPaths::fixture("TypariumSans-Bold.otf")));
        sources = std::make_unique<SourcesController>(&library);
    }
    // Builds the window, shows it and waits until it is active, since shortcuts and key events
    // need an active window. The reference holds until frame is reset or open is called again.
    MainWindowFrame &open()
    {
        frame = std::make_unique<MainWindowFrame>(sources.get(), &library);
        frame->restoreSourceSelection();
        AppController::sharedController()._setIsStartingUp(false);
        frame->show();
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        return *frame;
    }
    int sourceWidth() const { return frame->splitView()->sizes().value(0); }
    // Drags the divider by dx with the mouse.
    void dragDivider(int dx)
    {
        // Handle 1 is the one between the first two panes; Qt's handle 0 lies before the first
        // pane and stays hidden.
        QSplitterHandle *handle = frame->splitView()->handle(1);
        const QPoint start = handle->rect().center();
        // Positions are in the handle's own coordinates and turned into global ones when the event
        // is built. One move event covers the whole way, so dx is not split over steps while the
        // handle moves.
        auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, handle->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(handle, &event);
        };
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        send(QEvent::MouseMove, start + QPoint(dx, 0), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, start + QPoint(dx, 0), Qt::NoButton);
    }

    FontContainerPtr font;
    LibraryController library;
    // The window is given plain pointers to the sources and the library, so it is declared last
    // and destroyed first.
    std::unique_ptr<SourcesController> sources;
    std::unique_ptr<MainWindowFrame> frame;
};

TEST_F(MainWindowTest, FirstStartIsCentredAtItsSizeAndTheFrameComesBack)
{
    MainWindowFrame &window = open();
    // Most of the screen, title bar and borders inside it, centred; the preview and the
    // information pane shown.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GE(screen.width(), 1200);
    EXPECT_GE(window.width(), screen.width() * 8 / 10);
    EXPECT_GE(window.height(), screen.height() * 8 / 10);
    // geometry() leaves out the title bar and borders, so the margins are added before the
    // comparison.
    EXPECT_TRUE(screen.contains(window.geometry().marginsAdded(WindowGeometry::frameMargins(&window))))
        << window.geometry().x() << " " << window.geometry().y() << " " << window.width() << "x" << window.height();
    // manhattanLength is the sum of both distances: 15 across and 20 down give 35, which passes.
    EXPECT_LE((window.geometry().center() - screen.center()).manhattanLength(), 40);
    const UserDefaults &defaults = UserDefaults::standardUserDefaults();
    EXPECT_NE(defaults.integerForKey(QStringLiteral("previewVisible")), 0);
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("informationVisible")));
    // The divider of 1, the widest source list and the library's minimum.
    EXPECT_DOUBLE_EQ(window.minWindowWidth(), 1.0 + 350.0 + 720.0);
    EXPECT_EQ(window.minimumWidth(), 1071);
    // The preview right of the list widens the minimum.
    UserDefaults::standardUserDefaults().setInteger(2, QStringLiteral("previewVisible"));
    // Now 1 + 350 + 901 = 1252; the value follows the default when asked, without reopening the
    // window.
    EXPECT_DOUBLE_EQ(window.minWindowWidth(), 1.0 + 350.0 + (250.0 + 1.0 + 650.0));

    window.resize(1300, 800);
    window.hide();
    // The first window is destroyed before open() runs, because the assignment there would build
    // the second one while the first still existed and might not have saved its frame.
    frame.reset();
    // For the size expected below: on a screen of 1280 x 1024, 1300 x 800 becomes 1280 x 800;
    // expandedTo then raises a side that lies below the minimum.
    MainWindowFrame &again = open();
    // The saved size comes back as far as the screen holds it, never below the minimum.
    EXPECT_EQ(again.size(), QSize(1300, 800).boundedTo(screen.size()).expandedTo(again.minimumSize()));
}

TEST_F(MainWindowTest, DividerStaysBetweenItsLimitsAndCollapsesOnlyTheSourceList)
{
    open();
    // Far past the right limit, so the width stops at 350 whatever it was before. The next drag
    // starts from there: 350 - 100 = 250.
    dragDivider(500);
    EXPECT_EQ(sourceWidth(), 350);
    dragDivider(-100);
    const int dragged = sourceWidth();
    EXPECT_NEAR(dragged, 250, 3); // the handle's own width shifts the grip
    // The saved position follows the divider.
    const QStringList saved = UserDefaults::standardUserDefaults()
                                  .objectForKey(QStringLiteral("NSSplitView Subview Frames MainWindowSplitView"))
                                  .toStringList();
    // One string for each pane, in the form x, y, width, height and two flags, so field 2 of the
    // first is the source list's width.
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved.first().split(QStringLiteral(", ")).value(2), QString::number(dragged));
    // Resizing the window leaves the source list alone.
    frame->resize(1600, 700);
    QApplication::processEvents();
    EXPECT_EQ(sourceWidth(), dragged);

    // A double click on the divider collapses it; showing it again brings the width back.
    QTest::mouseDClick(frame->splitView()->handle(1), Qt::LeftButton);
    EXPECT_TRUE(frame->sourceListCollapsed());
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("hideSourceList")));
    // The shortcut brings the list back; both the width and the default have to follow, as the
    // collapse wrote true.
    QTest::keySequence(frame.get(), QKeySequence(QStringLiteral("Ctrl+Alt+S")));
    EXPECT_FALSE(frame->sourceListCollapsed());
    EXPECT_EQ(sourceWidth(), dragged);
    EXPECT_FALSE(UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("hideSourceList")));

    // Dragged below its minimum, the source list collapses rather than shrinking.
    dragDivider(-200);
    EXPECT_TRUE(frame->sourceListCollapsed());
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("hideSourceList")));
    // With the window at 1600, a source list of 250 would leave about 1349 for the content; more
    // than 1400 shows that its room was given up.
    EXPECT_GT(frame->mainContentContainerView()->width(), 1400);
}

TEST_F(MainWindowTest, AnEarlierVersionsPositionIsTakenOverOnlyWhenSound)
{
    // The old value has three fields, of which the second is the width. 260.4 becomes 260, 900 is
    // cut to 350, and a value that cannot be used gives the default of 200.
    const struct {
        const char *old;
        bool newKey;
        int width;
    } cases[] = {
        {"0 260.4 1", false, 260},
        {"0 260", false, 200},    // too few fields
        {"0 -5 1", false, 200},   // not a position
        {"0 0 1", false, 200},
        {"0 900 1", false, 350},  // kept inside the limits
        {"0 260 1", true, 300},   // the new key wins
    };
    for (const auto &c : cases) {
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        defaults.setString(QString::fromLatin1(c.old), QStringLiteral("RBSplitView V Main"));
        // Both branches are needed: a key left from the round before would win over the old value,
        // as in the last case.
        if (c.newKey)
            defaults.setObject(QStringList{QStringLiteral("0, 0, 300, 600, NO, NO"),
                                           QStringLiteral("301, 0, 770, 600, NO, NO")},
                               QStringLiteral("NSSplitView Subview Frames MainWindowSplitView"));
        else
            defaults.removeObjectForKey(QStringLiteral("NSSplitView Subview Frames MainWindowSplitView"));
        open();
        EXPECT_EQ(sourceWidth(), c.width) << c.old;
        frame.reset();
    }
}

TEST_F(MainWindowTest, TheSourceSelectionChoosesTheContentView)
{
    // Several types share a view. 42 stands for a type the window does not know and falls back to
    // the library.
    const struct {
        int type;
        MainContentViewKind kind;
    } kinds[] = {
        {1, MainContentViewKind::Library},     {6, MainContentViewKind::Library},
        {7, MainContentViewKind::Library},     {8, MainContentViewKind::Library},
        {2, MainContentViewKind::Store},       {9, MainContentViewKind::Store},
        {10, MainContentViewKind::Store},      {11, MainContentViewKind::Store},
        {3, MainContentViewKind::Conflicts},   {101, MainContentViewKind::ServerOverview},
        {110, MainContentViewKind::ServerAccounts}, {112, MainContentViewKind::ServerFonts},
        {120, MainContentViewKind::ServerFonts},    {121, MainContentViewKind::ServerFonts},
        {199, MainContentViewKind::ConnectPlaceholder}, {42, MainContentViewKind::Library},
    };
    for (const auto &k : kinds)
        EXPECT_EQ(MainWindowFrame::contentKindForSourceType(k.type), k.kind) << k.type;

    MainWindowFrame &window = open();
    EXPECT_TRUE(window.showsLibraryView());
    auto *conflicts = new QWidget(&window);
    auto *overview = new QWidget(&window);
    window.setContentProvider(MainContentViewKind::Conflicts, [conflicts] { return conflicts; });
    window.setContentProvider(MainContentViewKind::ServerOverview, [overview] { return overview; });
    // A provider may answer null, which differs from having none: this kind falls back to the
    // overview, ServerFonts below to the library.
    window.setContentProvider(MainContentViewKind::ServerAccounts, [] { return nullptr; });

    // Moves the selection in the source list instead of calling switchToView, so the way from the
    // selected row to the view is tested too.
    window.sourceView()->setCurrentIndex(sources->indexForItem(sources->conflictSet().get()));
    EXPECT_EQ(window.contentView(), conflicts);
    EXPECT_FALSE(window.showsLibraryView());
    // Below the dark strip that separates the toolbar from the content.
    const QWidget *strip = window.findChild<QWidget *>(QStringLiteral("topBorder"));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(conflicts->geometry(), window.mainContentContainerView()->rect().adjusted(0, strip->height(), 0, 0));
    // Not connected: no account view, the overview stands in.
    window.switchToView(MainContentViewKind::ServerAccounts);
    EXPECT_EQ(window.contentView(), overview);
    EXPECT_TRUE(conflicts->isHidden());
    // A kind nobody provides lists the source's fonts rather than leave the area empty.
    window.switchToView(MainContentViewKind::ServerFonts);
    EXPECT_TRUE(window.showsLibraryView());
    window.switchToView(MainContentViewKind::ServerAccounts);
    window.sourceView()->setCurrentIndex(sources->indexForItem(sources->fontsSet().get()));
    EXPECT_TRUE(window.showsLibraryView());
    EXPECT_TRUE(window.fontView()->isVisible());
}

TEST(Toolbar, IdentifierTableAndDefaults)
{
    // 33 entries have a spec and 37 identifiers are allowed. The first 33 of them, index 0 to 32,
    // are looked up one by one; the last four are only counted here.
    EXPECT_EQ(Toolbar::itemSpecs().size(), 33);
    const QStringList allowed = Toolbar::allowedIdentifiers();
    ASSERT_EQ(allowed.size(), 37);
    EXPECT_EQ(allowed.first(), QStringLiteral("import"));
    EXPECT_EQ(allowed.at(32), QStringLiteral("downloadFromServer"));
    for (int i = 0; i < 33; ++i)
        EXPECT_TRUE(Toolbar::specFor(allowed.at(i))) << allowed.at(i).toStdString();
    EXPECT_EQ(Toolbar::specFor(QStringLiteral("search")), nullptr);
    const struct {
        const char *identifier;
        int tag;
        const char *action;
    } rows[] = {{"import", 507, "importFonts:"},       {"groupFontFamilies", 409, "toggleGroupFonts:"},
                {"toggleLinking", 410, "toggleGroupOpenTypeFonts:"}, {"fontRating", 106, "batchRate:"},
                {"removeFromSet", 108, "remove:"},      {"downloadFromServer", 831, "server_downloadSelectedFonts:"}};
    for (const auto &row : rows) {
        const ToolbarItemSpec *spec = Toolbar::specFor(QString::fromLatin1(row.identifier));
        ASSERT_TRUE(spec);
        EXPECT_EQ(spec->tag, row.tag);
        // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(spec->action, row.action);
    }
    EXPECT_EQ(Toolbar::defaultIdentifiers().size(), 14);
    EXPECT_EQ(Toolbar::defaultIdentifiers().count(QStringLiteral("NSToolbarFlexibleSpaceItem")), 4);
}

TEST_F(MainWindowTest, ToolbarLabelsFollowPreferencesAndCustomisationIsSaved)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // A saved configuration naming an unknown item simply lacks it.
    defaults.setObject(QStringList{QStringLiteral("search"), QStringLiteral("groupFontFamilies"),
                                   QStringLiteral("activate")},
                       Toolbar::defaultsKey());
    MainWindowFrame &window = open();
    MainToolbar *toolbar = window.mainToolbar();
    EXPECT_EQ(toolbar->identifiers(), (QStringList{QStringLiteral("groupFontFamilies"), QStringLiteral("activate")}));
    QAction *group = toolbar->itemAction(QStringLiteral("groupFontFamilies"));
    ASSERT_TRUE(group);
    // The label names what a click would do, so with grouping off it offers to group. validateAll
    // is called after each change to bring the label up to date.
    defaults.setBool(false, QStringLiteral("familyView"));
    window.validateAll();
    EXPECT_EQ(group->text(), QStringLiteral("Group Font Families"));
    EXPECT_EQ(group->toolTip(), QStringLiteral("Toggle Grouping"));
    defaults.setBool(true, QStringLiteral("familyView"));
    window.validateAll();
    EXPECT_EQ(group->text(), QStringLiteral("Ungroup Font Families"));
    EXPECT_EQ(toolbar->itemAction(QStringLiteral("activate"))->toolTip(), QStringLiteral("Activate"));
    // The toolbar runs the command: grouping flips back.
    group->trigger();
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("familyView")));

    // Customising from the keyboard: add "import" at the top, then save.
    QDialog *sheet = nullptr;
    // The signal hands out the sheet, and runCustomizationSheet has to return while it is open;
    // otherwise the steps below could not drive it.
    QObject::connect(toolbar, &MainToolbar::customizationSheetOpened, [&](QDialog *opened) { sheet = opened; });
    toolbar->runCustomizationSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    auto *dialog = static_cast<ToolbarCustomizationDialog *>(sheet);
    // Row 0 of the available items is import. The current list holds two entries, so the new one
    // stands at index 2 at the latest, and two moves up bring it to index 0.
    dialog->availableList()->setCurrentRow(0);
    dialog->currentList()->setCurrentRow(1);
    dialog->addSelected();
    dialog->addSelected(); // an item stands once
    dialog->moveSelected(-1);
    dialog->moveSelected(-1);
    EXPECT_EQ(dialog->identifiers(), (QStringList{QStringLiteral("import"), QStringLiteral("groupFontFamilies"),
                                                  QStringLiteral("activate")}));
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_EQ(toolbar->identifiers().first(), QStringLiteral("import"));
    EXPECT_EQ(defaults.objectForKey(Toolbar::defaultsKey()).toStringList(), toolbar->identifiers());
}

TEST_F(MainWindowTest, ControlDeleteRemovesFromTheLibraryAndWithShiftMovesToTheTrash)
{
    MainWindowFrame &window = open();
    int removed = 0;
    int trashed = 0;
    // The handlers only count, which shows the command each key reaches.
    window.setHandler(QStringLiteral("removeFromTPX:"), [&] { ++removed; });
    window.setHandler(QStringLiteral("moveSelectedFontsToTrash:"), [&] { ++trashed; });
    QTreeView *fonts = window.fontView();
    fonts->setFocus();
    // A disabled action ignores its shortcut, so a font is made current and the actions are
    // validated before any key is sent.
    fonts->setCurrentIndex(library.index(0, 0));
    window.validateAll();
    ASSERT_TRUE(window.actionNamed(QStringLiteral("removeFromTPX:"))->isEnabled());
    QTest::keyClick(fonts, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(trashed, 0);
    QTest::keyClick(fonts, Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(trashed, 1);
}

TEST_F(MainWindowTest, RendersSharplyAtRatioTwo)
{
    MainWindowFrame &window = open();
    const QImage one = renderWidget(window, 1.0);
    const QImage two = renderWidget(window, 2.0);
    EXPECT_EQ(two.width(), one.width() * 2);
    saveScreenshot(one, QStringLiteral("mainwindow@1"));
    saveScreenshot(two, QStringLiteral("mainwindow@2"));
}

} // namespace

namespace {

TEST_F(MainWindowTest, SheetsFollowAWorkerAndASecondSheetIsRefused)
{
    MainWindowFrame &window = open();
    ImportUpdateTarget *target = FontController::sharedController().mainWindowController();
    ASSERT_TRUE(target);
    // The import worker reaches the window through calls queued on the main thread.
    std::thread worker([target] {
        // Blocks the worker until the main thread has run the call, which keeps the three calls in
        // order and lets the thread end only after the last. Used from the main thread itself it
        // would deadlock.
        auto onMain = [](std::function<void()> call) {
            QMetaObject::invokeMethod(qApp, std::move(call), Qt::BlockingQueuedConnection);
        };
        onMain([target] { target->startImportingSomeFonts(); });
        onMain([target] { target->startImportingCountedFonts(2); });
        onMain([target] { target->setLoadingFontNamed(QStringLiteral("One.otf")); });
    });
    // qWait runs the event loop, and the worker's calls wait for that. Joining before this loop
    // would hold the main thread while the worker waits for it, and neither would go on. The sheet
    // may still be null at first, hence the test before its progress bar is read.
    while (!window.importSheet() || window.importSheet()->progressBar()->value() < 1)
        QTest::qWait(10);
    worker.join();
    ProgressSheet *sheet = window.importSheet();
    EXPECT_EQ(sheet->subInfoLabel()->text(), QStringLiteral("One.otf"));
    // The maximum is the count given to startImportingCountedFonts; the name set afterwards moved
    // the value to 1.
    EXPECT_EQ(sheet->progressBar()->maximum(), 2);
    EXPECT_TRUE(sheet->cancelButton()->isEnabled());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(window.attachedSheet(), sheet);

    // Nothing else opens over it, and stopping the general sheet leaves it alone.
    EXPECT_FALSE(window.startSomeActionAsSheet(QStringLiteral("Removing Fonts...")));
    // No result is looked at here; the refusal shows in the attached sheet staying the same.
    window.openBatchSheet(0);
    EXPECT_EQ(window.attachedSheet(), sheet);
    window.stopSomeSheetAction();
    EXPECT_EQ(window.attachedSheet(), sheet);

    // Cancel stops the import and ends the sheet; the general sheet may open now.
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    QTest::qWait(0);
    EXPECT_EQ(window.attachedSheet(), nullptr);
    ASSERT_TRUE(window.startSomeActionAsSheet(QStringLiteral("Removing Fonts...")));
    QDialog *progress = window.attachedSheet();
    ASSERT_TRUE(progress);
    // Escape does not close a sheet without Cancel.
    QTest::keyClick(progress, Qt::Key_Escape);
    EXPECT_EQ(window.attachedSheet(), progress);
    window.stopSomeSheetAction();
    QTest::qWait(0);
    EXPECT_EQ(window.attachedSheet(), nullptr);
}

} // namespace

namespace {

TEST_F(MainWindowTest, TheImportReportIsShownOnceWhenWanted)
{
    MainWindowFrame &window = open();
    // A report is at hand, so the refusal next comes from the missing wish and not from missing
    // data.
    window.setFontImportReportInfo(std::make_shared<FontImportReportInfo>());
    EXPECT_FALSE(window.showImportReport()); // not asked for
    window.setShowReportAfterImport(true);
    // Given anew, so that the sheet does not depend on whether the refused call above kept the
    // first report.
    window.setFontImportReportInfo(std::make_shared<FontImportReportInfo>());
    ASSERT_TRUE(window.showImportReport());
    QDialog *report = window.attachedSheet();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->objectName(), QStringLiteral("importReportWindow"));
    report->reject();
    EXPECT_FALSE(window.showImportReport()); // the wish lasted one import
}

} // namespace

namespace {

TEST_F(MainWindowTest, SourceListConfigurationAppliesClicksAndResetUndoesThem)
{
    MainWindowFrame &window = open();
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // Set by hand before the sheet opens, because its boxes show these values and Escape has to
    // bring exactly them back. The mix of on and off is what makes the box of type 14 partial.
    defaults.setBool(true, QStringLiteral("showConflicts"));
    defaults.setBool(false, QStringLiteral("showApplicationSets"));
    defaults.setBool(false, QStringLiteral("showFontRequests"));
    defaults.setBool(true, QStringLiteral("showActiveFonts"));
    window.actionNamed(QStringLiteral("configureSourceList:"))->trigger();
    auto *sheet = qobject_cast<SourceListConfigurationWindow *>(window.attachedSheet());
    ASSERT_TRUE(sheet);

    // Library's box is on and cannot be clicked; Activation Control is mixed.
    QTreeWidgetItem *library = sheet->rowOfType(0);
    ASSERT_TRUE(library);
    EXPECT_EQ(library->checkState(1), Qt::Checked);
    EXPECT_FALSE(library->flags() & Qt::ItemIsUserCheckable);
    ASSERT_TRUE(sheet->rowOfType(14));
    EXPECT_EQ(sheet->rowOfType(14)->checkState(1), Qt::PartiallyChecked);

    // A click on a box takes effect at once.
    QTreeWidgetItem *conflicts = sheet->rowOfType(3);
    ASSERT_TRUE(conflicts);
    // Setting the state in code sends the same change signal as a click on the box.
    conflicts->setCheckState(1, Qt::Unchecked);
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("showConflicts")));
    // Checking a mixed box turns on what lies under it, the application sets among it; the row
    // then reads fully checked.
    sheet->rowOfType(14)->setCheckState(1, Qt::Checked);
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("showApplicationSets")));
    EXPECT_EQ(sheet->rowOfType(14)->checkState(1), Qt::Checked);

    // Escape undoes every click since the opening.
    QTest::keyClick(sheet, Qt::Key_Escape);
    // All four defaults are compared, also the two that were not read in between, since a click on
    // the parent box may have changed them.
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("showConflicts")));
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("showApplicationSets")));
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("showFontRequests")));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("showActiveFonts")));
    EXPECT_EQ(window.attachedSheet(), nullptr);
}

} // namespace

} // namespace mainwindow_test
