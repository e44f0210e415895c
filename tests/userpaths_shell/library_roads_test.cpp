// The library's roads that only the running application reaches: a write refused by a full
// disk, the busy indicator, collections kept across a restart, sets and folders removed only
// once the user agreed.
#include "runningapp.h"
#include "shellpaths.h"
#include "testenv.h"

#include "../activation/fakenotificationserver.h"
#include "../activation/scriptedprompt.h"
#include "privatebus.h"

#include "library/dbcontroller.h"
#include "library/prompt.h"
#include "library/fontcontainer.h"
#include "shell/appcontroller.h"
#include "shell/documentopener.h"
#include "additions/userdefaults.h"
#include "browser/librarycontroller.h"
#include "browser/sourcescontroller.h"
#include "browser/widgets/listoperationsglue.h"
#include "sets/fontset.h"
#include "sets/specialset.h"
#include "shell/widgets/busystatusicon.h"
#include "shell/widgets/widgetprompt.h"
#include "shell/widgets/applicationdelegate.h"
#include "activation/fontcontroller.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QTest>

#include <csignal>
#include <QTimer>

#include <gtest/gtest.h>

namespace library_roads_test {

using namespace ShellPaths;
using RunningApp::runApplication;

namespace {

// Answers every question with its first button and keeps what was asked.
class RecordingPrompt : public Prompt
{
public:
    int alert(const QString &title, const QString &message, const QStringList &buttons, Style) override
    {
        asked.append({title, message, buttons});
        return 0;
    }
    void beep() override { ++beeps; }
    struct Asked
    {
        QString title, message;
        QStringList buttons;
    };
    QList<Asked> asked;
    int beeps = 0;

    int count(const QString &part) const
    {
        return int(std::count_if(asked.cbegin(), asked.cend(),
                                 [&](const Asked &a) { return a.message.contains(part); }));
    }
};

int noticesTitled(const FakeNotificationServer &server, const QString &title)
{
    return int(std::count_if(server.notices.cbegin(), server.notices.cend(),
                             [&](const FakeNotificationServer::Notice &n) { return n.summary == title; }));
}

} // namespace

// A full disk refuses the rows of an import: the user is told once, the import stops, and it
// is not announced as finished. An import the disk takes is announced.
TEST(UserPathsShell, AFullDiskDuringAnImportIsToldOnceAndTheImportIsNotAnnouncedDone)
{
    SKIP_WITHOUT_PROGRAM("dbus-daemon", "dbus-daemon");
    PrivateBus bus;
    FakeNotificationServer notices(bus.address());
    ASSERT_TRUE(notices.registered);
    const QString incoming = QDir::homePath() + QStringLiteral("/Incoming");
    const QString first = copyInto(incoming, "TypariumSans-Bold.otf");
    // Enough faces that their rows need new pages of the file.
    for (const char *name : {"TypariumTest-Regular.ttf", "TypariumWide-Bold.ttf", "TypariumWide-ExtraBold.ttf",
                             "TypariumWide-LightItalic.ttf", "TypariumInk.ttc", "TypariumPair.ttc", "TypariumPress.ttc",
                             "TypariumTrio.ttc", "TypariumMark-Regular.ttf", "TypariumInfo-Regular.ttf",
                             "TypariumAAT-Regular.ttf", "GlyphCFF-Regular.otf", "GlyphCmap-Regular.ttf",
                             "GlyphKern-Regular.ttf", "GlyphSymbol-Regular.ttf", "TypariumWeb-Regular.woff"})
        copyInto(incoming + QStringLiteral("/More"), name);
    runApplication({}, [&](ApplicationDelegate &delegate) {
        RecordingPrompt prompt;
        Prompt::setCurrent(&prompt);
        const auto restore = qScopeGuard([] { Prompt::setCurrent(nullptr); });
        DBController &db = DBController::sharedController();

        delegate.documentOpener()->openFiles({first});
        waitForImports();
        ASSERT_TRUE(waitUntil([&] { return noticesTitled(notices, QStringLiteral("Import Finished")) == 1; }));

        // The disk is full: the file, without free pages, may not grow by a single one.
        ASSERT_TRUE(db.executeSqlQuery(QStringLiteral("VACUUM;")));
        SqlRows pages;
        ASSERT_TRUE(db.queryRows(QStringLiteral("PRAGMA page_count;"), &pages));
        ASSERT_TRUE(db.executeSqlQuery(QStringLiteral("PRAGMA max_page_count = %1;").arg(pages.value(0).value(0))));
        delegate.documentOpener()->openFiles({incoming + QStringLiteral("/More")});
        waitForImports();
        const QString diskFull = QStringLiteral("Your disk is full!");
        ASSERT_TRUE(waitUntil([&] { return prompt.count(diskFull) > 0; }));
        QTest::qWait(300);
        EXPECT_EQ(prompt.count(diskFull), 1) << "one alert for one full disk";
        EXPECT_EQ(noticesTitled(notices, QStringLiteral("Import Finished")), 1);
        EXPECT_FALSE(FontController::sharedController().isWorking());
        ASSERT_TRUE(db.executeSqlQuery(QStringLiteral("PRAGMA max_page_count = 1073741823;")));
        EXPECT_TRUE(mainWindow()->isVisible());
    });
}

// A click on Typarium's notice of a finished import brings its window back from behind others
// or from closed.
TEST(UserPathsShell, AClickOnANoticeBringsTheWindowBack)
{
    SKIP_WITHOUT_PROGRAM("dbus-daemon", "dbus-daemon");
    PrivateBus bus;
    FakeNotificationServer notices(bus.address());
    ASSERT_TRUE(notices.registered);
    const QString font = copyInto(QDir::homePath() + QStringLiteral("/Noticed"), "TypariumSans-Bold.otf");
    // Notices that can be clicked are those of the notification service.
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const bool service = defaults.boolForKey(QStringLiteral("useNotificationService"));
    const auto restore = qScopeGuard([&] { defaults.setBool(service, QStringLiteral("useNotificationService")); });
    defaults.setBool(true, QStringLiteral("useNotificationService"));
    runApplication({}, [&](ApplicationDelegate &delegate) {
        delegate.documentOpener()->openFiles({font});
        waitForImports();
        ASSERT_TRUE(waitUntil([&] { return noticesTitled(notices, QStringLiteral("Import Finished")) == 1; }));
        MainWindowFrame *frame = mainWindow();
        // Another window of Typarium stays open, so that closing the main window does not quit.
        frame->actionNamed(QStringLiteral("toggleStoreDownloads:"))->trigger();
        QWidget *downloads = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (downloads = topLevelNamed("StoreDownloads")) && downloads->isVisible(); }));
        frame->close();
        ASSERT_TRUE(waitUntil([&] { return !frame->isVisible(); }));
        ASSERT_FALSE(delegate.isQuitting());
        // The server numbers its notices from 101.
        uint id = 0;
        for (qsizetype i = 0; i < notices.notices.size(); ++i)
            if (notices.notices[i].summary == QLatin1String("Import Finished"))
                id = uint(i) + 101;
        notices.click(id);
        EXPECT_TRUE(waitUntil([&] { return frame->isVisible(); }, 10000));
        downloads->close();
    });
}

// While fonts are activated or deactivated an icon shows in the desktop's panel; it goes
// when the work is done.
TEST(UserPathsShell, ThePanelIconShowsWhileFontsAreSwitchedOnOrOff)
{
    const QString font = copyInto(QDir::homePath() + QStringLiteral("/Fonts"), "TypariumWide-Bold.ttf");
    runApplication({font}, [&](ApplicationDelegate &delegate) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        ASSERT_TRUE(delegate.busyStatusIcon());
        QSystemTrayIcon *icon = delegate.busyStatusIcon()->icon();
        QList<bool> shown; // what the panel showed at each change
        QObject::connect(&AppController::sharedController(), &AppController::statusItemChanged, icon,
                         [&](bool) { shown << icon->isVisible(); });
        QTreeView *list = findIn<QTreeView>(frame, "fontList");
        ASSERT_TRUE(waitUntil([&] { return libraryShows(frame, QStringLiteral("Typarium Wide")); }));
        activate(frame);
        click(list, rowShowing(list, QStringLiteral("Typarium Wide")));
        list->setFocus();
        const FontContainerPtr container = FontController::sharedController().containerForPath(font);
        ASSERT_TRUE(container);
        for (int round = 0; round < 2; ++round) {
            const bool wasActive = container->isActive();
            frame->validateAll();
            QAction *command = frame->actionNamed(wasActive ? QStringLiteral("deactivateSelection:")
                                                            : QStringLiteral("activateSelection:"));
            ASSERT_TRUE(command->isEnabled());
            QTest::keySequence(frame, command->shortcut());
            ASSERT_TRUE(waitUntil([&] { return container->isActive() != wasActive; }));
            ASSERT_TRUE(waitUntil([&] { return !FontController::sharedController().isActivatingOrDeactivatingFonts(); }));
            EXPECT_TRUE(waitUntil([&] { return !icon->isVisible(); }));
        }
        EXPECT_EQ(shown, (QList<bool>{true, false, true, false}));
        EXPECT_FALSE(icon->toolTip().isEmpty());
    });
}

namespace {

// Lets the drag's data go over the source-list row, as a drag of the font list does.
bool dropOnSourceRow(QTreeView *view, QMimeData *data, const QString &title)
{
    const QModelIndex target = rowShowing(view, title);
    if (!data || !target.isValid())
        return false;
    view->scrollTo(target);
    const QPoint at = view->visualRect(target).center();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, actions, data, Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(at, actions, data, Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(at, actions, data, Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &drop);
    return drop.isAccepted();
}

FontSet::Ptr collectionTitled(ApplicationDelegate &delegate, const QString &title)
{
    for (const SourceItemPtr &item : delegate.sources()->collectionsSet()->subSets())
        if (item->title() == title)
            return std::dynamic_pointer_cast<FontSet>(item);
    return nullptr;
}

} // namespace

// A collection made with File > New Collection, named in place and given fonts by a drag,
// keeps its members across a restart, less the one removed from it.
TEST(UserPathsShell, ACollectionKeepsItsMembersAcrossARestart)
{
    const QString folder = QDir::homePath() + QStringLiteral("/Fonts");
    const QString sans = copyInto(folder, "TypariumSans-Bold.otf");
    const QString wide = copyInto(folder, "TypariumWide-Bold.ttf");
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("showCollections"));
    runApplication({sans, wide}, [&](ApplicationDelegate &delegate) {
        RecordingPrompt prompt;
        Prompt::setCurrent(&prompt);
        const auto restore = qScopeGuard([] { Prompt::setCurrent(nullptr); });
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        QTreeView *sources = findIn<QTreeView>(frame, "sourceList");
        QTreeView *list = findIn<QTreeView>(frame, "fontList");
        activate(frame);
        click(sources, rowShowing(sources, QStringLiteral("Fonts")));
        ASSERT_TRUE(waitUntil([&] { return libraryShows(frame, QStringLiteral("Typarium Wide")); }));

        frame->validateAll();
        QAction *newCollection = frame->actionNamed(QStringLiteral("addNewCollection:"));
        ASSERT_TRUE(newCollection->isEnabled());
        newCollection->trigger();
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<QLineEdit *>(QApplication::focusWidget()); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Headlines"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return collectionTitled(delegate, QStringLiteral("Headlines")) != nullptr; }));

        click(sources, rowShowing(sources, QStringLiteral("Fonts")));
        ASSERT_TRUE(waitUntil([&] { return libraryShows(frame, QStringLiteral("Typarium Wide")); }));
        click(list, rowShowing(list, QStringLiteral("Typarium Sans")));
        list->scrollTo(rowShowing(list, QStringLiteral("Typarium Wide")));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list->visualRect(rowShowing(list, QStringLiteral("Typarium Wide"))).center());
        ASSERT_EQ(delegate.mainWindow()->libraryController()->selectedContainers().size(), 2);
        std::unique_ptr<QMimeData> data(frame->listOperations()->fontDragData());
        ASSERT_TRUE(dropOnSourceRow(sources, data.get(), QStringLiteral("Headlines")));
        const FontSet::Ptr headlines = collectionTitled(delegate, QStringLiteral("Headlines"));
        ASSERT_TRUE(waitUntil([&] { return headlines->numberOfContainers() == 2; }));

        // One leaves it again: selected in the collection, then Edit > Remove.
        click(sources, rowShowing(sources, QStringLiteral("Headlines")));
        ASSERT_TRUE(waitUntil([&] { return libraryShows(frame, QStringLiteral("Typarium Sans")); }));
        click(list, rowShowing(list, QStringLiteral("Typarium Sans")));
        list->setFocus();
        frame->validateAll();
        frame->actionNamed(QStringLiteral("remove:"))->trigger();
        EXPECT_TRUE(waitUntil([&] { return headlines->numberOfContainers() == 1; }));
    });
    runApplication({}, [&](ApplicationDelegate &delegate) {
        const FontSet::Ptr headlines = collectionTitled(delegate, QStringLiteral("Headlines"));
        ASSERT_TRUE(headlines);
        ASSERT_EQ(headlines->containers().size(), 1);
        EXPECT_EQ(headlines->containers().first()->path(), wide);
        QTreeView *sources = findIn<QTreeView>(mainWindow(), "sourceList");
        click(sources, rowShowing(sources, QStringLiteral("Headlines")));
        EXPECT_TRUE(waitUntil([&] { return libraryShows(mainWindow(), QStringLiteral("Typarium Wide")); }));
        EXPECT_FALSE(libraryShows(mainWindow(), QStringLiteral("Typarium Sans")));
    });
}

namespace {

// Opens the source list's context menu on the row and clicks its item with this title, once
// the menu shows; the question it asks is answered with `button` and its text goes to
// `asked`. A menu without the item is closed and the test fails.
void chooseFromRowMenu(QTreeView *sources, const QString &row, const QString &title, const QString &button,
                       QString *asked)
{
    const QModelIndex index = rowShowing(sources, row);
    ASSERT_TRUE(index.isValid()) << row.toStdString();
    sources->scrollTo(index);
    const QPoint at = sources->visualRect(index).center();
    QTimer::singleShot(50, [title, button, asked] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QAction *item = nullptr;
        if (menu)
            for (QAction *action : menu->actions())
                if (action->text() == title)
                    item = action;
        if (!item) {
            ADD_FAILURE() << "no item " << title.toStdString();
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
            return;
        }
        // Asked from the box's own loop, which the click opens.
        RunningApp::answerNextMessageBox(button, asked);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, sources->viewport()->mapToGlobal(at));
    QApplication::sendEvent(sources->viewport(), &event);
}

// Names the text of a source-list title editor while one is open.
bool nameEditedTitle(const QString &title)
{
    if (!waitUntil([] { return qobject_cast<QLineEdit *>(QApplication::focusWidget()); }))
        return false;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), title);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    return true;
}

} // namespace

// With the preferences as shipped, a set that holds fonts and a folder that holds a set are
// removed only after the question, from the Delete key and from the context menu alike, in
// the application's own message box: Cancel keeps them, Remove removes them.
TEST(UserPathsShell, RemovingASetOrAFolderAsksFirstAndCancelKeepsIt)
{
    const QString folder = QDir::homePath() + QStringLiteral("/Brand Fonts");
    const QStringList fonts{copyInto(folder, "TypariumSans-Bold.otf"), copyInto(folder, "TypariumWide-Bold.ttf")};
    runApplication({folder}, [&](ApplicationDelegate &delegate) {
        WidgetPrompt dialogs;
        Prompt::setCurrent(&dialogs);
        const auto restore = qScopeGuard([] { Prompt::setCurrent(nullptr); });
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        QTreeView *sources = findIn<QTreeView>(frame, "sourceList");
        ASSERT_TRUE(frame && sources);
        activate(frame);
        const auto shown = [&](const QString &title) {
            QAbstractItemModel *model = sources->model();
            return !model->match(model->index(0, 0), Qt::DisplayRole, title, 1, Qt::MatchExactly | Qt::MatchRecursive)
                        .isEmpty();
        };
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("Brand Fonts")); }));

        // A folder made with File > New Folder, a set made in it with File > New Set.
        click(sources, rowShowing(sources, QStringLiteral("Brand Fonts")));
        frame->validateAll();
        frame->actionNamed(QStringLiteral("addNewFolder:"))->trigger();
        ASSERT_TRUE(nameEditedTitle(QStringLiteral("Projects")));
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("Projects")); }));
        click(sources, rowShowing(sources, QStringLiteral("Projects")));
        frame->validateAll();
        frame->actionNamed(QStringLiteral("addNewSet:"))->trigger();
        ASSERT_TRUE(nameEditedTitle(QStringLiteral("Poster")));
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("Poster")); }));

        const struct {
            const char *row;
            const char *menuItem;
            const char *named;
            QStringList gone; // what goes with it
        } cases[] = {
            {"Brand Fonts", "Remove Set", "the Set \"Brand Fonts\"", {"Brand Fonts"}},
            {"Projects", "Remove Folder", "the Folder \"Projects\"", {"Projects", "Poster"}},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.row);
            const QString row = QString::fromUtf8(c.row);
            // The Delete key, cancelled: it stays, selected.
            click(sources, rowShowing(sources, row));
            ASSERT_TRUE(waitUntil([&] { return delegate.sources()->selectedSet()->title() == row; }));
            sources->setFocus();
            QString asked;
            RunningApp::answerNextMessageBox(QStringLiteral("Cancel"), &asked);
            QTest::keyClick(sources, Qt::Key_Delete);
            EXPECT_TRUE(asked.contains(QString::fromUtf8(c.named))) << asked.toStdString();
            QTest::qWait(50);
            for (const QString &title : c.gone)
                EXPECT_TRUE(shown(title)) << title.toStdString();
            EXPECT_EQ(delegate.sources()->selectedSet()->title(), row);

            // The context menu's item, cancelled too.
            asked.clear();
            chooseFromRowMenu(sources, row, QString::fromUtf8(c.menuItem), QStringLiteral("Cancel"), &asked);
            ASSERT_TRUE(waitUntil([&] { return !asked.isEmpty(); }));
            QTest::qWait(50);
            for (const QString &title : c.gone)
                EXPECT_TRUE(shown(title)) << title.toStdString();

            // Agreed: gone, from the list and the library's file.
            asked.clear();
            chooseFromRowMenu(sources, row, QString::fromUtf8(c.menuItem), QStringLiteral("Remove"), &asked);
            EXPECT_TRUE(waitUntil([&] { return !shown(row); }));
            EXPECT_TRUE(asked.contains(QString::fromUtf8(c.named))) << asked.toStdString();
            for (const QString &title : c.gone)
                EXPECT_FALSE(shown(title)) << title.toStdString();
        }
        // Removing the set left its fonts in the library.
        for (const QString &font : fonts)
            EXPECT_TRUE(FontController::sharedController().containerForPath(font)) << font.toStdString();
    });
}

// A quit signal goes to the application running now, not to one that ran in this process
// before and is gone.
TEST(UserPathsShell, ASignalEndsTheRunningApplicationAfterAnEarlierOneEnded)
{
    // The first one ran deeper on the stack, so that the two never share an address.
    [] {
        volatile char deeper[16384];
        deeper[0] = 0;
        RunningApp::runApplication([](ApplicationDelegate &) {});
        // Read after the run, so that the frame is held through it.
        (void)deeper[0];
    }();
    bool quitting = false;
    RunningApp::runApplication([&](ApplicationDelegate &delegate) {
        ::raise(SIGTERM);
        quitting = RunningApp::waitUntil([&] { return delegate.isQuitting(); }, 10000);
    });
    EXPECT_TRUE(quitting);
}

// The search finds the files whose title or a face's name holds the word (a file of one face
// is titled by that face): at the start, after a file is imported, and after one is removed
// from the library with Ctrl+Delete.
TEST(UserPathsShell, TheSearchFindsFilesByTheirFacesThroughAnImportAndARemoval)
{
    const QString fonts = QDir::homePath() + QStringLiteral("/Fonts");
    const QString wide = copyInto(fonts, "TypariumWide-Bold.ttf");
    const QString pair = copyInto(fonts, "TypariumPair.ttc");
    const QString later = copyInto(QDir::homePath() + QStringLiteral("/Later"), "TypariumSans-Bold.otf");
    runApplication({wide, pair}, [&](ApplicationDelegate &delegate) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        activate(frame);
        QTreeView *sources = findIn<QTreeView>(frame, "sourceList");
        QTreeView *list = frame->fontView();
        auto *field = findIn<QLineEdit>(frame, "searchField");
        ASSERT_TRUE(sources && list && field);
        click(sources, rowShowing(sources, QStringLiteral("Fonts")));
        FontController &engine = FontController::sharedController();
        auto *model = qobject_cast<LibraryController *>(list->model());
        ASSERT_TRUE(model);
        const int main = RunningApp::columnOf(list, QStringLiteral("main"));
        const auto shown = [&] {
            QStringList titles;
            for (int row = 0; row < model->rowCount(); ++row)
                titles.append(model->index(row, main).data().toString());
            titles.sort();
            return titles;
        };
        // The rows without a search, taken before each step's searches.
        QList<FontBaseContainerPtr> all;
        const auto expected = [&](const QString &word) {
            QStringList titles;
            for (const FontBaseContainerPtr &row : std::as_const(all)) {
                bool kept = row->title().contains(word, Qt::CaseInsensitive);
                for (const FontPtr &face : row->fonts())
                    kept = kept || face->fullName().contains(word, Qt::CaseInsensitive);
                if (kept)
                    titles.append(row->title());
            }
            titles.sort();
            return titles;
        };
        const auto search = [&](const QString &word) {
            field->setFocus();
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, word);
            QTest::qWait(20);
        };
        const QStringList words{QStringLiteral("typarium"), QStringLiteral("wide"), QStringLiteral("bold"),
                                QStringLiteral("pair"), QStringLiteral("sans")};
        const auto expectEveryWord = [&](const char *step) {
            search(QString());
            all.clear();
            for (int row = 0; row < model->rowCount(); ++row)
                all.append(model->rowAt(model->index(row, 0)));
            for (const QString &word : words) {
                search(word);
                EXPECT_EQ(shown(), expected(word)) << word.toStdString() << ' ' << step;
            }
            search(QString());
        };
        ASSERT_TRUE(waitUntil([&] { return model->rowCount() >= 2; }));
        expectEveryWord("at the start");
        EXPECT_EQ(expected(QStringLiteral("pair")).size(), 1);

        search(QStringLiteral("typarium")); // the texts are made before the import
        delegate.documentOpener()->openFiles({later});
        waitForImports();
        ASSERT_TRUE(waitUntil([&] { return engine.containerForPath(later) != nullptr; }));
        const FontContainerPtr added = engine.containerForPath(later);
        const QString imported = added->title();
        // The import may show its own source: back to every font.
        click(sources, rowShowing(sources, QStringLiteral("Fonts")));
        search(QString());
        ASSERT_TRUE(waitUntil([&] {
            for (int row = 0; row < model->rowCount(); ++row)
                if (model->rowAt(model->index(row, 0)) == added)
                    return model->rowCount() >= 3;
            return false;
        }));
        expectEveryWord("after an import");
        search(QStringLiteral("sans"));
        EXPECT_TRUE(shown().contains(imported)) << imported.toStdString();

        search(QString());
        const FontContainerPtr gone = engine.containerForPath(wide);
        ASSERT_TRUE(gone);
        const QString removed = gone->title();
        QModelIndex goneRow;
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->rowAt(model->index(row, 0)) == gone)
                goneRow = model->index(row, main);
        ASSERT_TRUE(goneRow.isValid());
        click(list, goneRow);
        list->setFocus();
        ScriptedPrompt asked;
        QTest::keyClick(list, Qt::Key_Delete, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return !engine.containerForPath(wide); }));
        waitForImports();
        expectEveryWord("after a removal");
        search(QStringLiteral("wide"));
        EXPECT_FALSE(shown().contains(removed)) << removed.toStdString();
    });
}

} // namespace library_roads_test
