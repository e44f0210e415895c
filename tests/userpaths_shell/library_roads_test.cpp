// The library's roads that only the running application reaches: a write refused by a full
// disk, the busy indicator, collections kept across a restart.
#include "runningapp.h"
#include "shellpaths.h"
#include "testenv.h"

#include "../activation/fakenotificationserver.h"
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
#include "shell/widgets/applicationdelegate.h"

#include <QAction>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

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
