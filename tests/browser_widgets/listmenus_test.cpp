// The context menus of the main window's lists, their commands, paste into a set and the
// marks of the sets that hold the selected font, on a real library.
#include "../library/modeltestutil.h"
#include "testenv.h"
#include "widgettestutil.h"

#include "activation/fontcontroller.h"
#include "browser/fileoperations.h"
#include "browser/librarycontroller.h"
#include "browser/sourcelistoperations.h"
#include "browser/sourcescontroller.h"
#include "browser/minicontroller.h"
#include "browser/widgets/conflictviews.h"
#include "browser/widgets/listoperationsglue.h"
#include "browser/widgets/miniviews.h"
#include "browser/widgets/miniwindow.h"
#include "browser/widgets/outlineviews.h"
#include "browser/widgets/previewtableview.h"
#include "library/dbcontroller.h"
#include "shell/appcontroller.h"
#include "additions/userdefaults.h"
#include "shell/widgets/mainwindowframe.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace listmenus_test {

namespace {

// The titles of a menu and its submenus ("Add to Set/Target"), disabled ones marked with "-".
QStringList titlesOf(const QMenu *menu, const QString &prefix = {})
{
    // Goes depth first. The mark is left out of the prefix, so a disabled entry Shown in the menu
    // Add to Set reads "Add to Set/Shown -", and an entry below a disabled parent keeps a plain
    // path.
    QStringList titles;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        const QString title = prefix + action->text();
        titles.append(action->isEnabled() ? title : title + QStringLiteral(" -"));
        if (action->menu())
            titles += titlesOf(action->menu(), title + QLatin1Char('/'));
    }
    return titles;
}

// Finds an entry by the path titlesOf would print, without the mark. "Add to Set/Target" matches
// Add to Set here and searches its submenu for Target. The first match wins, and nullptr means
// that no title fits; a disabled entry is found as well.
QAction *actionTitled(const QMenu *menu, const QString &path)
{
    const QString first = path.section(QLatin1Char('/'), 0, 0);
    for (QAction *action : menu->actions())
        if (action->text() == first)
            return path.contains(QLatin1Char('/')) && action->menu()
                       ? actionTitled(action->menu(), path.section(QLatin1Char('/'), 1))
                       : action;
    return nullptr;
}

// A library with one font that lies in the set Shown and not in Target, so a test can tell a font
// that was put into Target from one that was there before.
class ListMenusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        createdSharedLibrary();
        FontController::sharedController();
        sources = std::make_unique<SourcesController>(&library);
        SourceListOperations operations(*sources);
        target = operations.addSet("Target", sources->normalSetsSet(), false).item;
        shown = operations.addSet("Shown", sources->normalSetsSet(), false).item;
        const QString path = folder.filePath("TypariumTest-Regular.ttf");
        EXPECT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture("TypariumTest-Regular.ttf")), path));
        // The import works on a copy in the temporary folder, so commands that move or delete
        // files do not touch the fixture.
        font = importFile(path);
        EXPECT_TRUE(font);
        shown->addContainers({font});
        sources->reloadData();
        frame = std::make_unique<MainWindowFrame>(sources.get(), &library);
        frame->restoreSourceSelection();
        AppController::sharedController()._setIsStartingUp(false);
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }

    // The centre of the set's row, scrolled into view with its parents open.
    QPoint sourceRowPoint(const FontSet::Ptr &set)
    {
        const QModelIndex row = sources->indexForItem(set.get());
        EXPECT_TRUE(row.isValid());
        // scrollTo opens the parents, which a test can rely on even when it drops the point.
        frame->sourceView()->scrollTo(row);
        return frame->sourceView()->visualRect(row).center();
    }

    // Sends the context-menu event and hands the menu that opens to `inspect`, then closes it
    // (or lets the action `inspect` triggered run).
    static void openMenu(QWidget *viewport, QContextMenuEvent::Reason reason, QPoint at,
                         const std::function<void(QMenu *)> &inspect)
    {
        bool seen = false;
        // The timer is set before the event is sent, because a menu run in its own event loop
        // would keep sendEvent from returning. The zero timer then fires inside that loop; if the
        // menu does not block, processEvents below fires it. Either way it has to run before seen
        // and inspect go out of scope.
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            seen = menu != nullptr;
            if (menu) {
                inspect(menu);
                // Triggering an action in code does not close the menu, so it may still be open
                // here, and a menu left open would go on holding the mouse and keyboard.
                if (menu->isVisible())
                    menu->close();
            }
        });
        QContextMenuEvent event(reason, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &event);
        QCoreApplication::processEvents();
        EXPECT_TRUE(seen);
    }

    // Makes Shown the displayed set, lets the list follow and returns the centre of its first row.
    // Some tests call it for the selection alone and drop the point.
    QPoint fontRowPoint()
    {
        EXPECT_TRUE(sources->selectItem(shown));
        QCoreApplication::processEvents();
        const QModelIndex row = library.index(0, 0);
        EXPECT_TRUE(row.isValid());
        return frame->fontView()->visualRect(row).center();
    }

    QTemporaryDir folder;
    LibraryController library;
    // Declared after the library it points to and before the window that uses it, so destruction
    // runs window, sources, library.
    std::unique_ptr<SourcesController> sources;
    FontSet::Ptr target, shown;
    FontContainerPtr font;
    std::unique_ptr<MainWindowFrame> frame;
};

} // namespace

TEST_F(ListMenusTest, RightClickOnASetRowShowsTheSetMenuAndTheMenuKeyTheSame)
{
    QTreeView *tree = frame->sourceView();
    QStringList byMouse;
    openMenu(tree->viewport(), QContextMenuEvent::Mouse, sourceRowPoint(target),
             [&](QMenu *menu) {
                 byMouse = titlesOf(menu);
                 saveScreenshot(menu->grab().toImage(), QStringLiteral("source-list-menu"));
             });
    // The clicked row is selected first; an empty set cannot lose fonts with it.
    EXPECT_EQ(sources->selectedSet(), target);
    // Target is empty, so the entries that need fonts must be there but disabled, which the
    // trailing mark shows.
    for (const char *title : {"Activate -", "Remove Set", "Remove Set and Contained Fonts -", "Duplicate Set",
                              "Export... -", "New Set", "New Folder", "New Smart Set...", "Label"})
        EXPECT_TRUE(byMouse.contains(QString::fromLatin1(title))) << title;
    EXPECT_FALSE(byMouse.contains(QStringLiteral("Show Hidden Servers")));

    QStringList byKey;
    // With the keyboard reason the point (1, 1) must not matter: the menu belongs to the selected
    // row, which the first click set to Target.
    openMenu(tree->viewport(), QContextMenuEvent::Keyboard, QPoint(1, 1), [&](QMenu *menu) { byKey = titlesOf(menu); });
    EXPECT_EQ(byKey, byMouse);

    // Below the rows: the selected item's menu without its row sections.
    QStringList below;
    openMenu(tree->viewport(), QContextMenuEvent::Mouse, QPoint(5, tree->viewport()->height() - 2),
             [&](QMenu *menu) { below = titlesOf(menu); });
    EXPECT_TRUE(below.contains(QStringLiteral("Show Hidden Servers")));
    EXPECT_FALSE(below.contains(QStringLiteral("Remove Set")));
}

TEST_F(ListMenusTest, DuplicateFromTheSourceMenuAddsACopyOfTheSet)
{
    QTreeView *tree = frame->sourceView();
    openMenu(tree->viewport(), QContextMenuEvent::Mouse, sourceRowPoint(shown),
             [](QMenu *menu) { actionTitled(menu, QStringLiteral("Duplicate Set"))->trigger(); });
    // The titles are read from the database, so the copy has to be stored and not just shown. Type
    // 7 covers the sets made with addSet and their copy.
    const QStringList titles = sqliteLines(DBController::sharedController().databasePath(),
                                           QStringLiteral("SELECT title FROM sourceItems WHERE type = 7 ORDER BY title;"));
    EXPECT_EQ(titles, (QStringList{"Shown", "Shown copy", "Target"}));
}

TEST_F(ListMenusTest, AddToSetFromTheFontMenuPutsTheFontIntoTheChosenSet)
{
    const QPoint at = fontRowPoint();
    QStringList titles;
    openMenu(frame->fontView()->viewport(), QContextMenuEvent::Mouse, at, [&](QMenu *menu) {
        titles = titlesOf(menu);
        saveScreenshot(menu->grab().toImage(), QStringLiteral("font-list-menu"));
        actionTitled(menu, QStringLiteral("Add to Set/Target"))->trigger();
    });
    // The right-clicked row became the selection; the shown set is no target.
    EXPECT_EQ(library.selectedContainers(), FontContainerList{font});
    for (const char *title : {"Activate", "Information...", "Add to Set/Shown -", "Add to Set/Target", "Remove from Set",
                              "Remove from Typarium", "Delete Font Files/Move Files to Trash...", "Export...",
                              "Copy Path to Clipboard"})
        EXPECT_TRUE(titles.contains(QString::fromLatin1(title))) << title;
    EXPECT_TRUE(target->containers().contains(font));
    // One row for Target's serial ID: the font was stored once, in the database as well as in
    // memory.
    EXPECT_EQ(sqliteLines(DBController::sharedController().databasePath(),
                          QStringLiteral("SELECT COUNT(*) FROM setContainers WHERE serialID = %1;").arg(target->serialID())),
              QStringList{"1"});
}

TEST_F(ListMenusTest, CopiedFontsArePastedIntoTheSelectedSet)
{
    fontRowPoint();
    frame->fontView()->selectAll();
    QTest::keyClick(frame->fontView(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(FontFileOperations::containersInPasteboard(), FontContainerList{font});
    ASSERT_TRUE(sources->selectItem(target));
    // Lets the window follow the new selection before the key arrives, because the paste goes to
    // the selected set.
    QCoreApplication::processEvents();
    QTest::keyClick(frame->sourceView(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(target->containers(), FontContainerList{font});
    EXPECT_EQ(sqliteLines(DBController::sharedController().databasePath(),
                          QStringLiteral("SELECT COUNT(*) FROM setContainers WHERE serialID = %1;").arg(target->serialID())),
              QStringList{"1"});
}

TEST_F(ListMenusTest, AltMarksTheSetsHoldingTheSelectedFontUntilReleased)
{
    sourceRowPoint(shown); // its folder open: the set itself is marked
    // Called for its effect: Shown becomes the displayed set, so selectAll picks its font.
    fontRowPoint();
    frame->fontView()->selectAll();
    ListOperationsGlue *glue = frame->listOperations();
    EXPECT_FALSE(glue->isHighlighted(shown.get()));
    // keyPress leaves the key down, unlike keyClick, so the marks can be checked before the
    // release.
    QTest::keyPress(frame->fontView(), Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(glue->isHighlighted(shown.get()));
    EXPECT_FALSE(glue->isHighlighted(target.get()));
    QTest::keyRelease(frame->fontView(), Qt::Key_Alt, Qt::NoModifier);
    EXPECT_FALSE(glue->isHighlighted(shown.get()));
}

TEST_F(ListMenusTest, TheMiniWindowShowsTheActivityBadgeOverItsListWhileTheEngineWorks)
{
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("showStatusInFontList"));
    ASSERT_TRUE(frame->changeToMiniWindow());
    MiniWindow *mini = frame->miniWindow();
    ASSERT_TRUE(mini);
    MiniController *controller = frame->miniController();
    bool badgeShown = false;
    // Qt calls the slots of a signal in the order they were connected. This one comes after
    // whatever the switch to the mini window connected, so a badge put up there is already in
    // place.
    QObject::connect(controller, &MiniController::fontActionStarted, mini, [&] {
        const auto *badge = mini->outlineView()->findChild<FontActionStatusView *>();
        badgeShown = badge && badge->isVisible() && badge->geometry() == mini->outlineView()->rect();
    });
    emit controller->fontActionStarted(12, 0);
    EXPECT_TRUE(badgeShown);
    emit controller->fontActionFinished();
    // Nothing processes events after the signal, so the badge must leave the list at once; one
    // only marked with deleteLater would still be found.
    EXPECT_FALSE(mini->outlineView()->findChild<FontActionStatusView *>());
}

TEST_F(ListMenusTest, ThePreviewTableAddsItsFacesToTheSetChosenInItsMenu)
{
    UserDefaults::standardUserDefaults().setInteger(1, QStringLiteral("previewVisible"));
    frame->changePreviewType(true);
    fontRowPoint();
    frame->fontView()->selectAll();
    PreviewTableView *table = frame->previewTable();
    // One font with one face gives one row, so the entries below are asked for at row 0.
    ASSERT_EQ(table->model()->rowCount(), 1);
    table->selectAll();
    // A copy, so that the entry outlives the loop over the lists. If no submenu has a Target, the
    // action stays as constructed and the ASSERT stops the test before a wrong command is chosen.
    MenuEntry chosen;
    for (const MenuEntry &entry : table->menuEntriesAt(table->visualRect(table->model()->index(0, 0)).center()))
        for (const MenuEntry &set : entry.submenu)
            if (set.title == QLatin1String("Target"))
                chosen = set;
    ASSERT_EQ(chosen.action, QStringLiteral("menuAddSelectionToSet"));
    table->chooseMenuEntry(chosen.action, chosen.tag);
    EXPECT_EQ(target->containers(), FontContainerList{font});
}

TEST_F(ListMenusTest, TheMenuBarCommandsOfTheListsAreCarriedOut)
{
    fontRowPoint();
    frame->fontView()->setFocus();
    frame->fontView()->selectAll();
    // Selecting rows is not enough for the next check: validateAll brings the enabled state of the
    // actions up to date with it.
    frame->validateAll();
    QAction *fromSelection = frame->actionNamed(QStringLiteral("addNewSetFromSelection:"));
    ASSERT_TRUE(fromSelection && fromSelection->isEnabled());
    fromSelection->trigger();
    const QString database = DBController::sharedController().databasePath();
    // The join gives one row for each font in a set: one for Shown, one for the new set, and none
    // for the empty Target.
    EXPECT_EQ(sqliteLines(database, QStringLiteral("SELECT COUNT(*) FROM sourceItems s JOIN setContainers c ON "
                                                   "c.serialID = s.serialID WHERE s.type = 7;")),
              QStringList{"2"});

    // Remove takes the fonts out of the shown set only.
    ASSERT_TRUE(sources->selectItem(shown));
    QCoreApplication::processEvents();
    frame->fontView()->setFocus();
    frame->fontView()->selectAll();
    frame->validateAll();
    QAction *remove = frame->actionNamed(QStringLiteral("remove:"));
    ASSERT_TRUE(remove && remove->isEnabled());
    remove->trigger();
    EXPECT_TRUE(shown->containers().isEmpty());
    EXPECT_EQ(sqliteLines(database, QStringLiteral("SELECT COUNT(*) FROM setContainers WHERE serialID = %1;")
                                        .arg(shown->serialID())),
              QStringList{"0"});
}

} // namespace listmenus_test
