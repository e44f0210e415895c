// Editing a font server's sets in the library window: the delete key removes a server set after
// the question, drags move and copy sets and folders between the server's folders, a server's
// fonts dropped on its set join it, and a server smart set's criteria are saved in the editor.
// The list changes only once the server agreed.
#include "serverpaths.h"
#include "testenv.h"

#include "../peers/fontserver/fontserverpeer.h"

#include "additions/keychain.h"
#include "additions/keychainstores.h"
#include "additions/sqlitedb.h"
#include "additions/userdefaults.h"
#include "browser/dragexport.h"
#include "activation/fontcontroller.h"
#include "browser/librarycontroller.h"
#include "browser/sourcelistoperations.h"
#include "browser/sourcescontroller.h"
#include "library/dbcontroller.h"
#include "library/fontcontainer.h"
#include "library/prompt.h"
#include "server/connection/vlservercontroller.h"
#include "server/session/vlserversession.h"
#include "server/session/vlserversessions.h"
#include "sets/fontset.h"
#include "sets/widgets/smartseteditor.h"
#include "server/session/widgets/uploadsheets.h"

#include <QPushButton>
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>

namespace serveredit_test {

namespace {

using RunningApp::runApplication;
using RunningApp::waitForWidget;
using RunningApp::waitUntil;

// A row that is missing gives an invalid index, whose parent is invalid too, so the result is then
// an empty string and the comparison fails without a crash.
QString parentTitle(QTreeView *view, const QString &title)
{
    return rowTitled(view, title).parent().data().toString();
}

// Reads the client's own cache database for that server, not the peer, so a test can tell what was
// stored from what is merely displayed. Each row becomes one string of id, title and parent id,
// for example "12|Body Text|0", where parent 0 stands for the top level.
QStringList cachedSets(const QString &identifier)
{
    SqlRows rows;
    DBController::sharedController().openServerDatabaseWithIdentifier(identifier)->queryRows(
        QStringLiteral("SELECT serialID, title, parentSerialID FROM sourceItems ORDER BY serialID;"), &rows);
    QStringList out;
    for (const QStringList &row : rows)
        out << row.join(QLatin1Char('|'));
    return out;
}

// A list's context menu on the row, with the entry of that title chosen.
bool chooseFromContextMenu(QTreeView *view, const QModelIndex &index, const QString &entry)
{
    // Without a row there is no place to open a menu at, so the helper fails here and the caller's
    // ASSERT stops the test.
    if (!index.isValid())
        return false;
    bool chosen = false;
    // The timer has to be armed before the event is sent: the menu is expected to run its own
    // event loop inside sendEvent, and nothing after that call runs until the menu closes. The
    // lambda works on this function's locals by reference, so it must fire before the function
    // returns.
    QTimer::singleShot(50, view, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Ampersands mark mnemonics in Qt action texts and are dropped from a copy before
        // comparing. A disabled entry does not match, so false can mean that the entry is absent
        // or that it is greyed out.
        for (QAction *action : menu->actions())
            if (action->text().remove(QLatin1Char('&')) == entry && action->isEnabled()) {
                chosen = true;
                // The menu is closed before the action is triggered, so that a question or a
                // nested wait started by the action does not run beneath an open popup.
                menu->close();
                action->trigger();
                return;
            }
        // With no matching entry the menu must still be closed, or its event loop would keep the
        // test waiting. The flag stays false and tells the caller.
        menu->close();
    });
    // The row has to be scrolled into view first, because the rectangle of a row outside the
    // visible part gives a point that is not on the viewport.
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    // The view's rectangles are in viewport coordinates, so the event goes to the viewport and
    // carries the same point twice, once local and once mapped to the screen.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    return chosen;
}

// One long session whose steps build on each other: sets moved in one step are the starting point
// of the next, and the request counts keep growing over the whole test. Inserting or reordering a
// step therefore shifts the expected counts and parents further down.
TEST(UserPathsServerEditing, SetsAreRemovedMovedAndCopiedOnlyOnceTheServerAgrees)
{
    TestKeyring keyring;
    AnsweringPrompt prompt;
    FontServerAccounts accounts;
    // The identifier names the cache database that the test reads back later. Each test here has
    // its own, so their cached rows do not mix.
    accounts.databaseIdentifier = "DB-editing";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    FontServerSets sets;
    using Source = FontServerSets::Source;
    // The third value tells folders (1) from sets (2), and the last one holds the children. So
    // Headlines (11) starts in Brand (10), Old (15) in Archive (14), and Body Text (12) at the top
    // level.
    sets.sources = {Source{10, "Brand", 1, 2, {}, {Source{11, "Headlines", 2, 2, {}, {}}}},
                    Source{12, "Body Text", 2, 2, {}, {}},
                    Source{14, "Archive", 1, 2, {}, {Source{15, "Old", 2, 2, {}, {}}}}};
    // The set requests have to be hooked into the accounts before the peer is built from their
    // script. The test goes on changing the sets while the peer runs and expects its answers to
    // follow, so the sets are declared first and outlive the peer.
    accounts.others = sets.script(accounts);
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);

    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        // The user asked to confirm removals (Preferences > Library).
        UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("confirmDelete"));
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        QTreeView *list = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        ASSERT_TRUE(list);
        SourcesController &sources = *delegate.sources();
        ASSERT_TRUE(connectAndLogIn(frame, peer.port()));
        ASSERT_TRUE(waitUntil([&] { return rowTitled(list, QStringLiteral("Body Text")).isValid(); }));
        // Rows below a collapsed folder have no rectangle in the view, so Headlines and Old could
        // not be dragged or clicked without this.
        list->expandAll();

        // The delete key asks first; the server refuses, so the set stays, selected, and
        // the server's reason is shown.
        click(list, rowTitled(list, QStringLiteral("Body Text")));
        // The delete key acts on the selected item, so the test waits until the controller has
        // taken over the click.
        ASSERT_TRUE(waitUntil([&] { return sources.selectedSet()->title() == QStringLiteral("Body Text"); }));
        // The map goes from a request number to the error that the peer answers with. Request 301
        // is the removal of a set, and it is refused until the map is cleared.
        sets.refuse[301] = 40;
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Delete);
        // Two prompts are expected: first the question, then the message with the server's
        // refusal. Waiting for the second one makes sure the answer has arrived before the list
        // and the cache are checked.
        ASSERT_TRUE(waitUntil([&] { return prompt.asked.size() >= 2; }));
        EXPECT_TRUE(prompt.asked[0].contains(
            QStringLiteral("Do you really want to remove the Server Set \"Body Text\" from the Server \"Studio Server\"?")))
            << prompt.asked[0].toStdString();
        EXPECT_TRUE(prompt.asked[1].contains(QStringLiteral("The server refused this change.")));
        EXPECT_TRUE(rowTitled(list, QStringLiteral("Body Text")).isValid());
        EXPECT_EQ(sources.selectedSet()->title(), QStringLiteral("Body Text"));
        // The cache row must be unchanged as well, since a row deleted too early would make the
        // set vanish at the next start although the server still has it.
        EXPECT_TRUE(cachedSets(QStringLiteral("DB-editing")).contains(QStringLiteral("12|Body Text|0")));

        // Cancelled: nothing is asked of the server.
        prompt.answer = 1;
        // In this question answer 1 cancels and answer 0 confirms. The question about removing a
        // set with its fonts in the last test has them the other way round.
        QTest::keyClick(list, Qt::Key_Delete);
        // The one request counted is the refused one from before. A cancelled removal adds none.
        EXPECT_EQ(requestsOf(peer, 301), 1);
        prompt.answer = 0;

        // Agreed: gone from the list, the server and the cache.
        sets.refuse.clear();
        QTest::keyClick(list, Qt::Key_Delete);
        ASSERT_TRUE(waitUntil([&] { return !rowTitled(list, QStringLiteral("Body Text")).isValid(); }));
        // The search covers the children too and gives a null pointer for an unknown id, so this
        // shows that the peer itself dropped set 12.
        EXPECT_EQ(sets.find(sets.sources, 12), nullptr);
        EXPECT_FALSE(cachedSets(QStringLiteral("DB-editing")).contains(QStringLiteral("12|Body Text|0")));
        ASSERT_TRUE(sources.selectedSet());
        // Type 120 is a server set, as the upload test checks. The exact item that takes over the
        // selection is left open, as long as it has one of the server's types.
        EXPECT_TRUE(sources.selectedSet()->type() >= 120 || sources.selectedSet()->type() == 101)
            << "the selection stays with the server";

        // A set dragged onto a folder moves there on the server, in the list and in the cache.
        ASSERT_TRUE(dragRow(list, sources, QStringLiteral("Headlines"), QStringLiteral("Archive")));
        EXPECT_EQ(parentTitle(list, QStringLiteral("Headlines")), QStringLiteral("Archive"));
        // Three places have to agree after a move: the parent id in request 304, the list, and the
        // cached row. Archive is folder 14, so 14 must show up in both the request and the cache.
        EXPECT_EQ(FontServerAccounts::valueOf(lastRequestOf(peer, 304), "parentSourceId"), "14");
        EXPECT_TRUE(cachedSets(QStringLiteral("DB-editing")).contains(QStringLiteral("11|Headlines|14")));
        // Archive now holds Old and Headlines.
        ASSERT_EQ(sets.find(sets.sources, 14)->children.size(), 2u);

        // A folder never goes into itself or below itself: the drop is refused unasked.
        EXPECT_FALSE(dragRow(list, sources, QStringLiteral("Archive"), QStringLiteral("Archive")));
        // Old lies inside Archive, so this move would make the folder a descendant of its own
        // child and cut both off from the tree.
        EXPECT_FALSE(dragRow(list, sources, QStringLiteral("Archive"), QStringLiteral("Old")));
        // The single request is the earlier move of Headlines. Both impossible drops were turned
        // down before anything was sent.
        EXPECT_EQ(requestsOf(peer, 304), 1);

        // Onto the server's item: the top level, "0".
        ASSERT_TRUE(dragRow(list, sources, QStringLiteral("Headlines"), QStringLiteral("Studio Server")));
        EXPECT_EQ(parentTitle(list, QStringLiteral("Headlines")), QStringLiteral("Studio Server"));
        // The server's row is the visible parent of top-level sets, but it has no set id of its
        // own. The request and the cache both write 0 for it.
        EXPECT_EQ(FontServerAccounts::valueOf(lastRequestOf(peer, 304), "parentSourceId"), "0");
        EXPECT_TRUE(cachedSets(QStringLiteral("DB-editing")).contains(QStringLiteral("11|Headlines|0")));

        // A refused move leaves the set where it was.
        sets.refuse[304] = 41;
        // Unlike the drops of a folder into itself, this one is allowed by the client and fails on
        // the server's answer. The drop still reports false, so the caller cannot take it for a
        // move.
        EXPECT_FALSE(dragRow(list, sources, QStringLiteral("Headlines"), QStringLiteral("Brand")));
        EXPECT_EQ(parentTitle(list, QStringLiteral("Headlines")), QStringLiteral("Studio Server"));
        sets.refuse.clear();

        // Copied with Alt into a folder: the server makes the copy, shown and selected.
        ASSERT_TRUE(dragRow(list, sources, QStringLiteral("Headlines"), QStringLiteral("Brand"), Qt::AltModifier));
        // The copy gets its id and its title from the server, so its row is waited for by the
        // expected title.
        ASSERT_TRUE(waitUntil([&] { return rowTitled(list, QStringLiteral("Headlines copy")).isValid(); }));
        EXPECT_EQ(parentTitle(list, QStringLiteral("Headlines copy")), QStringLiteral("Brand"));
        EXPECT_EQ(FontServerAccounts::valueOf(lastRequestOf(peer, 310), "parentSourceId"), "10");
        EXPECT_EQ(sources.selectedSet()->title(), QStringLiteral("Headlines copy"));
        // A copy must not touch the original, which stays at the top level where the earlier move
        // had put it.
        EXPECT_EQ(parentTitle(list, QStringLiteral("Headlines")), QStringLiteral("Studio Server"));

        // Duplicate from the context menu: next to the original.
        ASSERT_TRUE(chooseFromContextMenu(list, rowTitled(list, QStringLiteral("Old")), QStringLiteral("Duplicate Server Set")));
        ASSERT_TRUE(waitUntil([&] { return rowTitled(list, QStringLiteral("Old copy")).isValid(); }));
        EXPECT_EQ(parentTitle(list, QStringLiteral("Old copy")), QStringLiteral("Archive"));
        // Duplicate takes the parent of the original as its target: Old lies in folder 14, so the
        // copy is requested there too.
        EXPECT_EQ(FontServerAccounts::valueOf(lastRequestOf(peer, 310), "parentSourceId"), "14");

        // A folder with what it holds: one question, then all of it leaves.
        prompt.asked.clear();
        click(list, rowTitled(list, QStringLiteral("Archive")));
        ASSERT_TRUE(waitUntil([&] { return sources.selectedSet()->title() == QStringLiteral("Archive"); }));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Delete);
        ASSERT_TRUE(waitUntil([&] { return !rowTitled(list, QStringLiteral("Archive")).isValid(); }));
        EXPECT_FALSE(rowTitled(list, QStringLiteral("Old copy")).isValid());
        // The list of prompts was emptied before this step, so one entry means a single question
        // for the folder, Old and Old copy together, and no error message after it.
        ASSERT_EQ(prompt.asked.size(), 1);
        EXPECT_TRUE(prompt.asked[0].contains(QStringLiteral("Server Folder \"Archive\"")));
        // The separator is part of the compared prefix, so that "14|" does not match a longer id
        // such as 140. Only the folder and Old have ids known beforehand; the copy is checked by
        // its title in the list.
        for (const QString &row : cachedSets(QStringLiteral("DB-editing")))
            EXPECT_FALSE(row.startsWith(QStringLiteral("14|")) || row.startsWith(QStringLiteral("15|"))) << row.toStdString();
        // The prompt is a local of the test, so the global pointer to it is taken back before the
        // test ends. The restart below runs without it.
        Prompt::setCurrent(nullptr);
    });

    // After a restart the list shows what the server agreed to, from the cache.
    runApplication([&](ApplicationDelegate &delegate) {
        QTreeView *list = delegate.mainWindow()->findChild<QTreeView *>(QStringLiteral("sourceList"));
        ASSERT_TRUE(list);
        // This run does not log in, so the rows have to appear without any step by the test.
        ASSERT_TRUE(waitUntil([&] { return rowTitled(list, QStringLiteral("Headlines copy")).isValid(); }));
        EXPECT_EQ(parentTitle(list, QStringLiteral("Headlines")), QStringLiteral("Studio Server"));
        EXPECT_FALSE(rowTitled(list, QStringLiteral("Body Text")).isValid());
        EXPECT_FALSE(rowTitled(list, QStringLiteral("Archive")).isValid());
    });
}

// The font list's rows, all selected, dragged as the list composes its drag.
std::unique_ptr<QMimeData> dragAllFonts(QTreeView *fonts)
{
    fonts->setFocus();
    fonts->selectAll();
    // Lets pending selection events reach the controller, whose selected containers are read right
    // afterwards.
    QCoreApplication::processEvents();
    auto *library = qobject_cast<LibraryController *>(fonts->model());
    // A view with another kind of model gives an empty list here, and the function then returns
    // null just as it does for an empty selection.
    const FontContainerList containers = library ? library->selectedContainers() : FontContainerList{};
    if (containers.isEmpty())
        return nullptr;
    // The mime data carries just the type; the fonts themselves travel through this shared state.
    // It must be set before the drop, and the next drag replaces it. The dragged item is cleared
    // so that a set left over from an earlier drag is not taken for the thing being dropped.
    ListDrags::setDraggedFonts(containers);
    ListDrags::setDraggedItem({});
    return std::make_unique<ListDrags::StagedDragData>(ListDrags::kFontsMimeType, ListDrags::StagedDragData::Stager{});
}

// Again one session with steps that depend on each other: the set made by the drop on Brand is the
// one a font is later taken out of, and the count of request 501 runs through the first drops.
TEST(UserPathsServerEditing, AServersFontsDroppedOnItsSetsJoinThemAndSmartSetsAreSavedThere)
{
    TestKeyring keyring;
    AnsweringPrompt prompt;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-adding";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    FontServerSets sets;
    using Source = FontServerSets::Source;
    // Font 601 is in both sets and 602 only in Display, so dropping all of Display on Picks leaves
    // exactly one font to add.
    sets.sources = {Source{30, "Display", 2, 2, {601, 602}, {}}, Source{31, "Picks", 2, 2, {601}, {}},
                    Source{32, "Brand", 1, 2, {}, {}}};
    sets.containers = {{601, "TypariumSans-Bold.otf", fixtureString("TypariumSans-Bold.otf")},
                       {602, "TypariumTest-Regular.ttf", fixtureString("TypariumTest-Regular.ttf"), 5}};
    sets.smartSources = {{50, "Recent Sans", 0, {{1, 0, "Sans", 0}}}};
    accounts.others = sets.script(accounts);
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);

    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        QTreeView *list = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        QTreeView *fonts = frame->findChild<QTreeView *>(QStringLiteral("fontList"));
        ASSERT_TRUE(list && fonts);
        SourcesController &sources = *delegate.sources();
        ASSERT_TRUE(connectAndLogIn(frame, peer.port()));
        ASSERT_TRUE(waitUntil([&] { return rowTitled(list, QStringLiteral("Display")).isValid(); }));
        VLServerSession *session = VLServerSessions::shared().sessionWithDatabaseIdentifier(QStringLiteral("DB-adding"));
        ASSERT_TRUE(session);
        // The ids are sorted so that comparisons do not depend on the order in which the server or
        // the cache lists them. An item that is not a font set gives an empty list.
        const auto heldBy = [&](const QString &title) {
            const auto set = std::dynamic_pointer_cast<FontSet>(sources.itemAt(rowTitled(list, title)));
            QList<quint64> ids;
            for (const FontContainerPtr &container : set ? set->containers() : FontContainerList{})
                ids.append(container->containerID());
            std::sort(ids.begin(), ids.end());
            return ids;
        };
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        ASSERT_EQ(heldBy(QStringLiteral("Display")), (QList<quint64>{601, 602}));

        // Both fonts of Display dropped on Picks: only the one it lacks is sent.
        click(list, rowTitled(list, QStringLiteral("Display")));
        // The font list is filled after the click, so its two rows are waited for before
        // everything in it is selected and dragged.
        ASSERT_TRUE(waitUntil([&] { return fonts->model()->rowCount() == 2; }));
        std::unique_ptr<QMimeData> drag = dragAllFonts(fonts);
        ASSERT_TRUE(drag);
        ASSERT_TRUE(dropOnRow(list, drag.get(), QStringLiteral("Picks")));
        // The count is read without waiting, so the request must have been sent by the time the
        // drop returns.
        ASSERT_EQ(requestsOf(peer, 501), 1);
        EXPECT_NE(lastRequestOf(peer, 501).find("<containerId>602</containerId>"), std::string::npos);
        EXPECT_EQ(lastRequestOf(peer, 501).find("<containerId>601</containerId>"), std::string::npos);
        ASSERT_TRUE(waitUntil([&] { return heldBy(QStringLiteral("Picks")) == QList<quint64>{601, 602}; }));
        // A drop moves the selection to the set that took the fonts. That is why each later step
        // clicks Display again before it starts a drag.
        EXPECT_EQ(sources.selectedSet()->title(), QStringLiteral("Picks"));

        // Dropped again: the set holds them all, nothing is asked.
        click(list, rowTitled(list, QStringLiteral("Display")));
        ASSERT_TRUE(waitUntil([&] { return fonts->model()->rowCount() == 2; }));
        drag = dragAllFonts(fonts);
        // A drop with nothing left to add still counts as accepted; only the unchanged request
        // count shows that the server was not asked.
        EXPECT_TRUE(dropOnRow(list, drag.get(), QStringLiteral("Picks")));
        EXPECT_EQ(requestsOf(peer, 501), 1);

        // Onto a folder: a new set there, made by the server, that takes them.
        click(list, rowTitled(list, QStringLiteral("Display")));
        ASSERT_TRUE(waitUntil([&] { return fonts->model()->rowCount() == 2; }));
        drag = dragAllFonts(fonts);
        ASSERT_TRUE(dropOnRow(list, drag.get(), QStringLiteral("Brand")));
        ASSERT_TRUE(waitUntil([&] { return rowTitled(list, QStringLiteral("Untitled Server Set")).isValid(); }));
        EXPECT_EQ(parentTitle(list, QStringLiteral("Untitled Server Set")), QStringLiteral("Brand"));
        EXPECT_EQ(heldBy(QStringLiteral("Untitled Server Set")), (QList<quint64>{601, 602}));

        // A refusal is shown and the set keeps what it had.
        sets.refuse[501] = 42;
        prompt.asked.clear();
        click(list, rowTitled(list, QStringLiteral("Display")));
        ASSERT_TRUE(waitUntil([&] { return fonts->model()->rowCount() == 2; }));
        drag = dragAllFonts(fonts);
        // Picks already holds both fonts by now, and a drop on it would send nothing and could not
        // be refused. So the peer's set is emptied and the client reloads it. The drag is composed
        // before that and keeps the fonts of Display.
        sets.find(sets.sources, 31)->containerIds = {};
        session->reloadSources();
        ASSERT_EQ(heldBy(QStringLiteral("Picks")), QList<quint64>{});
        EXPECT_FALSE(dropOnRow(list, drag.get(), QStringLiteral("Picks")));
        ASSERT_EQ(prompt.asked.size(), 1);
        EXPECT_TRUE(prompt.asked[0].contains(QStringLiteral("The server refused this change.")));
        // Still empty after the refusal: the fonts are not added ahead of the server's answer.
        EXPECT_EQ(heldBy(QStringLiteral("Picks")), QList<quint64>{});
        sets.refuse.clear();

        // A font taken out of a server set from the font list's menu: asked, then out on the
        // server, in the list and in the cache.
        click(list, rowTitled(list, QStringLiteral("Untitled Server Set")));
        ASSERT_TRUE(waitUntil([&] { return fonts->model()->rowCount() == 2; }));
        fonts->setFocus();
        // Replaces the whole selection by the first row, over all its columns, so that one font is
        // selected and not both.
        fonts->selectionModel()->select(fonts->model()->index(0, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QCoreApplication::processEvents();
        const auto *library = qobject_cast<LibraryController *>(fonts->model());
        ASSERT_EQ(library->selectedContainers().size(), 1);
        // The test does not assume which font is listed first. It reads the id from the selection
        // and derives the other one: if 601 is removed, 602 must remain.
        const quint64 removed = library->selectedContainers().first()->containerID();
        const quint64 kept = removed == 601 ? 602 : 601;
        prompt.asked.clear();
        // The question depends on this preference, which this test has not set before, and the
        // count of prompts below relies on it.
        UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("confirmDelete"));
        ASSERT_TRUE(chooseFromContextMenu(fonts, fonts->model()->index(0, 0), QStringLiteral("Remove from Server Set")));
        ASSERT_TRUE(waitUntil([&] { return fonts->model()->rowCount() == 1; }));
        ASSERT_EQ(prompt.asked.size(), 1);
        EXPECT_TRUE(prompt.asked[0].contains(
            QStringLiteral("remove the selected fonts from the Server Set \"Untitled Server Set\"")));
        EXPECT_EQ(heldBy(QStringLiteral("Untitled Server Set")), QList<quint64>{kept});
        // The server chose the id of the new set, so it is looked up: Brand (32) started without
        // children, and its first child is the set made by the drop.
        const long made = sets.find(sets.sources, 32)->children.front().id;
        EXPECT_EQ(sets.find(sets.sources, made)->containerIds, std::vector<long>{long(kept)});
        SqlRows members;
        // Membership is cached as pairs of set id and font id. One remaining row for this set
        // shows that the removed font's pair is gone and the other was kept.
        DBController::sharedController().openServerDatabaseWithIdentifier(QStringLiteral("DB-adding"))->queryRows(
            QStringLiteral("SELECT containerID FROM setContainers WHERE serialID = %1;").arg(made), &members);
        ASSERT_EQ(members.size(), 1);
        EXPECT_EQ(members.front().front().toULongLong(), kept);

        // A double click opens the server's smart set in the editor; its new name and
        // criteria are saved by the server.
        const QModelIndex smart = rowTitled(list, QStringLiteral("Recent Sans"));
        ASSERT_TRUE(smart.isValid());
        // The double click needs a point inside the viewport, so the row is scrolled into view
        // before its rectangle is read.
        list->scrollTo(smart);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(smart).center());
        SmartSetEditor *editor = nullptr;
        // The condition assigns as well as tests: until the window has a sheet, and one of this
        // type, the cast gives null and the wait goes on.
        ASSERT_TRUE(waitUntil([&] { return (editor = qobject_cast<SmartSetEditor *>(frame->attachedSheet())); }));
        EXPECT_EQ(editor->nameField()->text(), QStringLiteral("Recent Sans"));
        // Selecting the old name first makes the typed text replace it instead of being added to
        // it.
        editor->nameField()->selectAll();
        QTest::keyClicks(editor->nameField(), QStringLiteral("Sans Picks"));
        QTest::keyClick(editor->nameField(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return rowTitled(list, QStringLiteral("Sans Picks")).isValid(); }));
        const std::string saved = lastRequestOf(peer, 341);
        EXPECT_EQ(FontServerAccounts::valueOf(saved, "smartSourceId"), "50");
        EXPECT_EQ(FontServerAccounts::valueOf(saved, "title"), "Sans Picks");
        EXPECT_EQ(sets.smartSources.front().title, "Sans Picks");
        // Only the name was edited, so the single criterion must come back from the editor and be
        // saved with it, not be lost.
        ASSERT_EQ(sets.smartSources.front().rules.size(), 1u);
        SqlRows cached;
        DBController::sharedController().openServerDatabaseWithIdentifier(QStringLiteral("DB-adding"))->queryRows(
            QStringLiteral("SELECT title FROM smartSourcesTable WHERE smartSourceId = 50;"), &cached);
        ASSERT_EQ(cached.size(), 1);
        EXPECT_EQ(cached.front().front(), QStringLiteral("Sans Picks"));
        Prompt::setCurrent(nullptr);
    });
}

// A local font dropped on a server set goes up with its licence information; the set lists it
// afterwards. A refused upload says why and leaves the local font as it was.
TEST(UserPathsServerEditing, LocalFontsDroppedOnAServerSetAreUploadedWithTheirLicence)
{
    TestKeyring keyring;
    const QString folder = QDir::homePath() + QStringLiteral("/Fonts");
    QDir().mkpath(folder);
    const QString font = folder + QStringLiteral("/TypariumTest-Regular.ttf");
    // QFile::copy does not overwrite, so a file left by an earlier run would make it fail.
    // Removing a file that is not there just returns false, which is ignored.
    QFile::remove(font);
    ASSERT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture("TypariumTest-Regular.ttf")), font));
    // Kept as the reference for two things: the local file must stay byte for byte the same, and
    // the upload must unpack to these bytes.
    const std::string original = fixtureString("TypariumTest-Regular.ttf");
    AnsweringPrompt prompt;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-upload";
    accounts.build = "8400"; // the standard licence fields, without the server's options
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    FontServerSets sets;
    sets.sources = {FontServerSets::Source{30, "Display", 2, 2, {}, {}}};
    accounts.others = sets.script(accounts);
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);
    // The peer is built from the script of the sets, so the sets can get their pointer to it only
    // now, and they need it before the application sends anything.
    sets.peer = &peer;

    runApplication({font}, [&](ApplicationDelegate &delegate) {
        RunningApp::waitForEngine();
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        QTreeView *list = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        QTreeView *fonts = frame->findChild<QTreeView *>(QStringLiteral("fontList"));
        ASSERT_TRUE(list && fonts);
        SourcesController &sources = *delegate.sources();
        ASSERT_TRUE(connectAndLogIn(frame, peer.port()));
        ASSERT_TRUE(waitUntil([&] { return rowTitled(list, QStringLiteral("Display")).isValid(); }));
        // Selects the library first, because an earlier step may have left a server set selected,
        // then finds the font's row, selects it and drops it on Display. It returns false at the
        // first step that fails.
        const auto dropLocalFont = [&] {
            sources.selectLibrary();
            QModelIndex row;
            const auto findRow = [&] {
                // The model, the column and the row are looked up anew at each try, since the list
                // may still be filling and an index from an earlier try could be out of date.
                QAbstractItemModel *model = fonts->model();
                const int main = RunningApp::columnOf(fonts, QStringLiteral("main"));
                for (int r = 0; r < model->rowCount(); ++r)
                    if (model->index(r, main).data().toString().startsWith(QStringLiteral("Typarium Test")))
                        return (row = model->index(r, main)).isValid();
                return false;
            };
            if (!waitUntil(findRow))
                return false;
            fonts->setFocus();
            fonts->scrollTo(row);
            fonts->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            QCoreApplication::processEvents();
            const auto *library = qobject_cast<LibraryController *>(fonts->model());
            // Exactly one font must be selected, otherwise the drop would upload something else
            // than the test checks afterwards.
            if (!library || library->selectedContainers().size() != 1)
                return false;
            ListDrags::setDraggedFonts(library->selectedContainers());
            ListDrags::setDraggedItem({});
            ListDrags::StagedDragData drag(ListDrags::kFontsMimeType, {});
            return dropOnRow(list, &drag, QStringLiteral("Display"));
        };
        // Waits for the licence sheet and replaces the count it offers. The null is cast because
        // all returns of a lambda without a declared type must have the same type.
        const auto fillSheet = [&](const QString &count) {
            auto *sheet = waitForWidget<ServerLicenseSheet>("ServerLicense");
            if (!sheet)
                return static_cast<ServerLicenseSheet *>(nullptr);
            sheet->countField()->selectAll();
            QTest::keyClicks(sheet->countField(), count);
            return sheet;
        };

        // The server refuses: the reason is shown, nothing goes into the set and the local
        // file and its place in the library stay as they were.
        sets.refuse[700] = 90;
        ASSERT_TRUE(dropLocalFont());
        ServerLicenseSheet *sheet = fillSheet(QStringLiteral("2"));
        ASSERT_TRUE(sheet);
        QTest::keyClick(sheet->countField(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !prompt.asked.isEmpty(); }));
        EXPECT_TRUE(prompt.asked.last().contains(QStringLiteral("The server has no room for these fonts.")))
            << prompt.asked.last().toStdString();
        EXPECT_EQ(requestsOf(peer, 710), 0);
        EXPECT_EQ(requestsOf(peer, 501), 0);
        QFile kept(font);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll().toStdString(), original);
        sets.refuse.clear();
        prompt.asked.clear();

        // A count below one keeps the sheet open with the reason.
        ASSERT_TRUE(dropLocalFont());
        sheet = fillSheet(QStringLiteral("0"));
        ASSERT_TRUE(sheet);
        QTest::keyClick(sheet->countField(), Qt::Key_Return);
        ASSERT_EQ(prompt.asked.size(), 1);
        EXPECT_TRUE(prompt.asked[0].contains(QStringLiteral("The license count is invalid")));
        // The sheet stays open and the next step goes on with it, so no new drop is made before
        // the valid count is typed.
        EXPECT_TRUE(sheet->isVisible());

        // With a good count and a licence name the font goes up: offered, sent zipped at the
        // server's level, described, and put into the set, which lists it afterwards.
        sheet->countField()->selectAll();
        QTest::keyClicks(sheet->countField(), QStringLiteral("3"));
        QTest::keyClicks(sheet->nameField(), QStringLiteral("Studio's licence"));
        QTest::mouseClick(sheet->uploadButton(), Qt::LeftButton);
        // Joining the set is the last request of the upload, after the offer (700), the file (710)
        // and the description (712). Once it has been counted, the earlier ones can be read
        // without further waiting.
        ASSERT_TRUE(waitUntil([&] { return requestsOf(peer, 501) == 1; }));
        const std::string offered = lastRequestOf(peer, 700);
        EXPECT_EQ(FontServerAccounts::valueOf(offered, "numOfLicenses"), "3");
        EXPECT_EQ(FontServerAccounts::valueOf(offered, "licenseName"), "Studio's licence");
        // The hash is taken over the font as it is on disk, not over the compressed data that is
        // sent.
        EXPECT_EQ(FontServerAccounts::valueOf(offered, "md5Hash"), FontServerAccounts::md5Hex(original));
        ASSERT_EQ(peer.uploads().size(), 1u);
        EXPECT_EQ(FontServerPeer::inflated(peer.uploads().front()), original);
        // The announced size must be that of the compressed bytes the peer received, not the
        // length of the font file.
        EXPECT_EQ(FontServerAccounts::valueOf(lastRequestOf(peer, 710), "compressedFileSize"),
                  std::to_string(peer.uploads().front().size()));
        const std::string described = lastRequestOf(peer, 712);
        EXPECT_NE(described.find("<fontInfos>"), std::string::npos);
        EXPECT_EQ(FontServerAccounts::valueOf(described, "familyName"), "Typarium Test");
        ASSERT_EQ(sets.uploaded.size(), 1u);
        const std::string serverId = std::to_string(sets.uploaded.front().id);
        // The font has no server id before the upload. The one the server gave it has to be used
        // when it is put into set 30, and it is also the id the client's container must carry.
        EXPECT_EQ(FontServerAccounts::valueOf(lastRequestOf(peer, 501), "containerId"), serverId);
        EXPECT_EQ(FontServerAccounts::valueOf(lastRequestOf(peer, 501), "sourceId"), "30");
        ASSERT_TRUE(waitUntil([&] { return sources.selectedSet()->title() == QStringLiteral("Display"); }));
        const auto display = std::dynamic_pointer_cast<FontSet>(sources.selectedSet());
        ASSERT_TRUE(display);
        ASSERT_EQ(display->containers().size(), 1);
        EXPECT_EQ(display->containers().first()->containerID(), sets.uploaded.front().id);
        // The count is offered again next time for this server.
        EXPECT_EQ(UserDefaults::standardUserDefaults().objectForKey(QStringLiteral("std_license_count_for_server_DB-upload")).toInt(), 3);
        QFile after(font);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll().toStdString(), original);

        // A local set dragged onto the server becomes a server set of that title; the font the
        // server has already is not sent again.
        FontContainerList mine;
        // The set to be dragged needs the local font, not the server's container for the same
        // font, so the containers are picked by their path. Exactly one may match.
        for (const FontContainerPtr &container : FontController::sharedController().allContainers())
            if (container && container->path() == font)
                mine.append(container);
        ASSERT_EQ(mine.size(), 1);
        const FontSet::Ptr picks = SourceListOperations(sources).addSet(QStringLiteral("Brand Picks"), {}, false, mine).item;
        ASSERT_TRUE(picks);
        // The set was added through the operations object, so the list is reloaded to give it a
        // row that can be dragged.
        sources.reloadData();
        ASSERT_TRUE(dragRow(list, sources, QStringLiteral("Brand Picks"), QStringLiteral("Studio Server")));
        sheet = waitForWidget<ServerLicenseSheet>("ServerLicense");
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->countField()->text(), QStringLiteral("3")) << "the last count for this server";
        QTest::keyClick(sheet->countField(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return requestsOf(peer, 501) == 2; }));
        // Request 501 went from one to two while the uploads stayed at one: the known font is put
        // into the new set by its existing id.
        EXPECT_EQ(peer.uploads().size(), 1u);
        EXPECT_EQ(FontServerAccounts::valueOf(lastRequestOf(peer, 501), "containerId"), serverId);
        ASSERT_EQ(sets.sources.size(), 2u);
        EXPECT_EQ(sets.sources.back().title, "Brand Picks");
        // The new server set is selected, holding the font.
        ASSERT_TRUE(waitUntil([&] {
            // The selection may be empty while the list is rebuilt, so it is tested for null
            // first. Type 120 tells the new server set from the local set of the same title.
            const SourceItemPtr shown = sources.selectedSet();
            return shown && shown->type() == 120 && shown->title() == QStringLiteral("Brand Picks");
        }));
        EXPECT_EQ(sources.selectedSet()->containers().size(), 1);
        Prompt::setCurrent(nullptr);
    });
}

// A server set removed with its fonts: after the warning, and only once the server agreed,
// the fonts leave use here, the server's other sets and the cache, and the set the list.
TEST(UserPathsServerEditing, ASetRemovedWithItsFontsTakesThemOutOfUseOnlyOnceTheServerAgreed)
{
    TestKeyring keyring;
    AnsweringPrompt prompt;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-purge";
    // The last value names the security level defined below, which gives this user the rights to
    // manage sets and to delete font files.
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7", "9"}};
    // The test asks for no download itself but later waits for font 601 to be there, so the fonts
    // have to come with the login.
    accounts.accounts[0].restrictionsXml
        = "<offlineUsage>-1</offlineUsage><enableFontDownloadOnLogin>-1</enableFontDownloadOnLogin>";
    accounts.securityLevels["9"] = "<manageSourcesRight>1</manageSourcesRight><deleteFontFilesRight>1</deleteFontFilesRight>";
    FontServerSets sets;
    using Source = FontServerSets::Source;
    // Font 601 is shared by both sets and 602 is only in Everything. Removing Display with its
    // fonts must therefore also shrink Everything from two fonts to one.
    sets.sources = {Source{30, "Display", 2, 2, {601}, {}}, Source{31, "Everything", 2, 2, {601, 602}, {}}};
    sets.containers = {{601, "TypariumSans-Bold.otf", fixtureString("TypariumSans-Bold.otf")},
                       {602, "TypariumTest-Regular.ttf", fixtureString("TypariumTest-Regular.ttf"), 5}};
    accounts.others = sets.script(accounts);
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);

    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        QTreeView *list = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        SourcesController &sources = *delegate.sources();
        ASSERT_TRUE(connectAndLogIn(frame, peer.port()));
        ASSERT_TRUE(waitUntil([&] { return rowTitled(list, QStringLiteral("Display")).isValid(); }));
        VLServerSession *session = VLServerSessions::shared().sessionWithDatabaseIdentifier(QStringLiteral("DB-purge"));
        ASSERT_TRUE(session && session->controller());
        // Looks the font up anew at each call and holds nothing in between, so the same helper
        // gives null once the font has been removed.
        const auto known = [&](quint64 id) { return session->controller()->containerController().containerWithID(id); };
        // The removal should be tried on a font that is really in use here, so the test waits
        // until 601 is known and its file has been downloaded.
        ASSERT_TRUE(waitUntil([&] { return known(601) && !known(601)->isNotDownloadedFromServer(); }));
        // A row that holds no font set gives -1, so it cannot be mistaken for a set that is merely
        // empty.
        const auto heldBy = [&](const QString &title) {
            const auto set = std::dynamic_pointer_cast<FontSet>(sources.itemAt(rowTitled(list, title)));
            return set ? set->containers().size() : -1;
        };
        ASSERT_EQ(heldBy(QStringLiteral("Everything")), 2);

        // Cancelled (the default answer), and refused by the server: nothing changes.
        prompt.answer = 0;
        ASSERT_TRUE(chooseFromContextMenu(list, rowTitled(list, QStringLiteral("Display")),
                                          QStringLiteral("Remove Server Set and Contained Fonts")));
        ASSERT_EQ(prompt.asked.size(), 1);
        EXPECT_TRUE(prompt.asked[0].contains(QStringLiteral("all contained fonts from the server \"Studio Server\"")));
        EXPECT_EQ(requestsOf(peer, 504), 0);
        // Here 1 confirms, since the question defaults to cancelling. The server is now asked, and
        // refuses request 504.
        prompt.answer = 1;
        sets.refuse[504] = 43;
        ASSERT_TRUE(chooseFromContextMenu(list, rowTitled(list, QStringLiteral("Display")),
                                          QStringLiteral("Remove Server Set and Contained Fonts")));
        // The count goes from zero to one, so the removal did reach the server and it was the
        // refusal that kept the set and the font.
        EXPECT_EQ(requestsOf(peer, 504), 1);
        EXPECT_TRUE(rowTitled(list, QStringLiteral("Display")).isValid());
        EXPECT_TRUE(known(601));
        EXPECT_EQ(heldBy(QStringLiteral("Everything")), 2);
        sets.refuse.clear();

        // Agreed: the set and its font are gone here too.
        ASSERT_TRUE(chooseFromContextMenu(list, rowTitled(list, QStringLiteral("Display")),
                                          QStringLiteral("Remove Server Set and Contained Fonts")));
        ASSERT_TRUE(waitUntil([&] { return !rowTitled(list, QStringLiteral("Display")).isValid(); }));
        EXPECT_FALSE(known(601));
        // Font 602 was not in Display and must survive, both in the session and as the only row
        // left in the cached containers.
        EXPECT_TRUE(known(602));
        EXPECT_EQ(heldBy(QStringLiteral("Everything")), 1);
        SqlRows cached;
        DBController::sharedController().openServerDatabaseWithIdentifier(QStringLiteral("DB-purge"))->queryRows(
            QStringLiteral("SELECT containerID FROM containers ORDER BY containerID;"), &cached);
        ASSERT_EQ(cached.size(), 1);
        EXPECT_EQ(cached[0][0], QStringLiteral("602"));
        Prompt::setCurrent(nullptr);
    });
}

} // namespace

} // namespace serveredit_test
