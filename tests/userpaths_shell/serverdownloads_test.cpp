// Fonts of a font server brought to this computer as a user asks for them: the server is asked
// first (which fonts the user may have, which changed), the files come after, and what was
// asked to be active is active for other programs; the messages the user needs come with it.
#include "menuwalk.h"
#include "serverpaths.h"
#include "testenv.h"

#include "../peers/fontserver/fontserverpeer.h"

#include "additions/userdefaults.h"
#include "browser/librarycontroller.h"
#include "browser/sourcescontroller.h"
#include "library/fontcontainer.h"
#include "server/connection/vlservercontroller.h"
#include "server/session/vlserversession.h"
#include "server/session/vlserversessions.h"
#include "server/admin/widgets/sourcerightssheet.h"
#include "inspect/widgets/charactertoolbox.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"
#include "browser/widgets/toolbar.h"
#include "shell/menucommands.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTableWidget>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace serverdownloads_test {

namespace {

using RunningApp::columnOf;
using RunningApp::fontconfigFaces;
using RunningApp::runApplication;
using RunningApp::waitForEngine;
using RunningApp::waitForWidget;
using RunningApp::waitUntil;

using Container = FontServerSets::Container;

// The server's copy of a test font, described with its one face as a real server lists it.
Container serverFont(long id, const char *file, const char *psName, const char *family, const char *style)
{
    // The full name is family, a space and style, so "Typarium Sans" and "Bold" give "Typarium
    // Sans Bold". The inner list holds a single face, and so the row counts the tests wait for
    // equal the number of containers in the selected set.
    return Container{id, file, fixtureString(file), 3,
                     {{psName, family, style, std::string(family) + " " + style}}};
}

// Copies the peer's requests once, so that the size and the elements belong to the same moment
// even when another request arrives during the loop. A `first` equal to the number of requests so
// far, as the tests' marks are, gives an empty list until something new is asked.
std::vector<int> codesFrom(const FontServerPeer &peer, size_t first)
{
    std::vector<int> codes;
    const auto requests = peer.requests();
    for (size_t i = first; i < requests.size(); ++i)
        codes.push_back(requests[i].code);
    return codes;
}

// The codes of these kinds among the requests from `first` on, in their order.
std::vector<int> codesOf(const FontServerPeer &peer, size_t first, std::initializer_list<int> kinds)
{
    // The order of the result is the order of arrival, not that of `kinds`, and repeats are kept:
    // asking for {306, 410, 750, 701} can give 750 701 306. Naming a kind that should not occur is
    // therefore also a check that it did not.
    std::vector<int> out;
    for (int code : codesFrom(peer, first))
        if (std::find(kinds.begin(), kinds.end(), code) != kinds.end())
            out.push_back(code);
    return out;
}

// A sequence of codes as text, so that one comparison covers the codes, their order and their
// number, and a failure prints both sequences readably. The codes 750 and 701 become "750 701"; an
// empty sequence becomes an empty string.
std::string joined(const std::vector<int> &codes)
{
    std::string out;
    for (int code : codes) {
        if (!out.empty())
            out += ' ';
        out += std::to_string(code);
    }
    return out;
}

// Looks only at the direct children of `parent` and compares the displayed text of column 0; the
// first match wins, and an invalid index says there is none. The parent matters because the title
// is looked for below one server only. The index is meant for use at once, as a change of the
// model may outdate it.
QModelIndex childTitled(QTreeView *view, const QModelIndex &parent, const QString &title)
{
    for (int row = 0; row < view->model()->rowCount(parent); ++row)
        if (view->model()->index(row, 0, parent).data().toString() == title)
            return view->model()->index(row, 0, parent);
    return {};
}

// The main window active with this view focused, as after the user's click into it (a sheet
// that came and went takes the activation with it).
void focusIn(MainWindowFrame *frame, QWidget *view)
{
    // The window system may not grant the activation within the second allowed here;
    // setActiveWindow then has Qt itself treat the frame as active. The activation comes before
    // setFocus because a widget receives the keyboard focus only while its window is active.
    frame->raise();
    frame->activateWindow();
    if (!QTest::qWaitForWindowActive(frame, 1000))
        QApplication::setActiveWindow(frame);
    EXPECT_TRUE(frame->isActiveWindow());
    view->setFocus();
}

// The steps build on each other. Each way of fetching uses up its own font, so the order and the
// choice of fonts decide what is still on the server for the later steps. `mark` is set anew
// before each step, so that only the requests of that step are compared.
TEST(UserPathsServerDownloads, FontsAreAskedForBeforeTheirFilesComeAndActivatedAsTheUserChose)
{
    TestKeyring keyring;
    AnsweringPrompt prompt;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-downloads";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    FontServerSets sets;
    sets.sources = {FontServerSets::Source{30, "Display", 2, 1, {601, 602, 603, 604, 605, 606}, {}}};
    sets.containers = {serverFont(601, "TypariumSans-Bold.otf", "TypariumSans-Bold", "Typarium Sans", "Bold"),
                       serverFont(602, "TypariumTest-Regular.ttf", "TypariumTest-Regular", "Typarium Test", "Regular"),
                       serverFont(603, "TypariumWide-Bold.ttf", "TypariumWide-Bold", "Typarium Wide", "Bold"),
                       serverFont(604, "TypariumInfo-Regular.ttf", "TypariumInfo-Regular", "Typarium Info", "Regular"),
                       serverFont(605, "TypariumWide-ExtraBold.ttf", "TypariumWide-ExtraBold", "Typarium Wide ExtraBold",
                                  "Regular"),
                       serverFont(606, "TypariumWide-LightItalic.ttf", "TypariumWide-LightItalic", "Typarium Wide Light",
                                  "Italic")};
    // The answers for sets and fonts are put into the accounts' script before the peer is made
    // from it. Sets, accounts and prompt are declared ahead of the peer and the application run,
    // and as locals are destroyed in reverse order they outlive both.
    accounts.others = sets.script(accounts);
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);

    runApplication([&](ApplicationDelegate &delegate) {
        // From here on the application's questions go to the test's own prompt, which records each
        // text in `asked` and answers without a user. It is taken out again at the end of the run,
        // so that no pointer to this local object is left behind.
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        QTreeView *sources = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        QTreeView *list = frame->findChild<QTreeView *>(QStringLiteral("fontList"));
        ASSERT_TRUE(sources && list);
        ASSERT_TRUE(connectAndLogIn(frame, peer.port()));
        ASSERT_TRUE(waitUntil([&] { return rowTitled(sources, QStringLiteral("Display")).isValid(); }));
        // The session is looked up by the database identifier that was given to the accounts
        // above; the two texts must agree. Session and controller are asserted together because
        // the later steps use them without a further check.
        VLServerSession *session = VLServerSessions::shared().sessionWithDatabaseIdentifier(QStringLiteral("DB-downloads"));
        ASSERT_TRUE(session && session->controller());
        // At login nothing is known here yet: the list names no font, and no file comes.
        EXPECT_TRUE(FontServerSets::namedContainers(lastRequestOf(peer, 410)).empty());
        EXPECT_EQ(requestsOf(peer, 701), 0);

        frame->activateWindow();
        click(sources, rowTitled(sources, QStringLiteral("Display")));
        // The rows must be there before faceRow looks for one. Six containers of one face each
        // make six rows, although none of the files is on this computer yet: the list shows what
        // the server described.
        ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 6; }));

        // The check box of a font that is not here: the server is asked for it, its file comes
        // and another program sees the face.
        size_t mark = peer.requests().size();
        // Row and column together give the cell with the check box. visualRect answers in viewport
        // coordinates, which is why the click goes to the viewport and not to the view itself.
        const QModelIndex box = faceRow(list, QStringLiteral("Typarium Sans"), QStringLiteral("status"));
        ASSERT_TRUE(box.isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(box).center());
        // Waits for the last effect of the click. The face can appear in fontconfig only after its
        // file has come, so the requests leading to it are already recorded when their codes are
        // compared below.
        ASSERT_TRUE(waitUntil([] { return fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")); }));
        // 410 is among the kinds looked for though it is not expected: its absence shows that
        // fetching one font does not ask for the whole list again. 750 must come before 701, since
        // the server is asked about the font before its file.
        EXPECT_EQ(joined(codesOf(peer, mark, {410, 750, 701})), "750 701");
        EXPECT_EQ(FontServerSets::namedContainers(lastRequestOf(peer, 750)), std::vector<long>{601});

        // Font > Activate by its keys, with the list focused.
        mark = peer.requests().size();
        focusIn(frame, list);
        click(list, faceRow(list, QStringLiteral("Typarium Test")));
        list->setFocus();
        // The shortcut of a disabled action does nothing in Qt, so the actions are brought up to
        // date after the selection changed and before the keys are sent. Taking the keys from the
        // action itself keeps the test right when the shortcut is changed.
        frame->validateAll();
        QTest::keySequence(frame, frame->actionNamed(QStringLiteral("activateSelection:"))->shortcut());
        ASSERT_TRUE(waitUntil([] { return fontconfigFaces().contains(QStringLiteral("TypariumTest-Regular")); }));
        EXPECT_EQ(joined(codesOf(peer, mark, {410, 750, 701})), "750 701");

        // The information window of a font that is not here: its check box fetches and activates it.
        mark = peer.requests().size();
        focusIn(frame, list);
        click(list, faceRow(list, QStringLiteral("Typarium Wide")));
        list->setFocus();
        triggerCommand(frame, "fontGetInfo:");
        QWidget *info = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // The window is recognised by its class name, which needs no header of its own here.
            // It is a top-level window, not a child of the main frame, and so the application's
            // list of windows is searched until a visible one turns up.
            for (QWidget *window : QApplication::topLevelWidgets())
                if (window->inherits("InfoWindow") && window->isVisible())
                    info = window;
            return info != nullptr;
        }));
        QCheckBox *status = nullptr;
        // The text alone is not enough: the box must also be enabled and still unchecked, for a
        // click on a checked box would switch it off instead of asking for the font. With no such
        // box the pointer stays null and the assertion below tells it.
        for (QCheckBox *candidate : info->findChildren<QCheckBox *>())
            if (candidate->text() == QStringLiteral("Activated") && candidate->isEnabled() && !candidate->isChecked())
                status = candidate;
        ASSERT_TRUE(status) << "the information window offers to activate the font";
        QTest::mouseClick(status, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([] { return fontconfigFaces().contains(QStringLiteral("TypariumWide-Bold")); }));
        EXPECT_EQ(joined(codesOf(peer, mark, {410, 750, 701})), "750 701");
        info->close();

        // The preview of a font that is not here: Activate from its context menu.
        auto *preview = frame->findChild<QAbstractItemView *>(QStringLiteral("previewTable"));
        ASSERT_TRUE(preview);
        // The command toggles, so it is sent only while the preview is hidden; sent to a visible
        // preview it would take it away.
        if (!preview->isVisible())
            triggerCommand(frame, "togglePreview:");
        ASSERT_TRUE(waitUntil([&] { return preview->isVisible(); }));
        mark = peer.requests().size();
        focusIn(frame, list);
        click(list, faceRow(list, QStringLiteral("Typarium Wide ExtraBold")));
        ASSERT_TRUE(waitUntil([&] { return preview->model()->rowCount() == 1; }));
        preview->setFocus();
        preview->setCurrentIndex(preview->model()->index(0, 0));
        // The event a menu key would cause is built by hand, with a point in the viewport and the
        // same point in global coordinates. sendEvent returns when the handler is done, and the
        // menu is looked for after that, so this menu has to stay open without holding its caller.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                  preview->viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(preview->viewport(), &menuKey);
        QAction *activate = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget *window : QApplication::topLevelWidgets())
                if (auto *menu = qobject_cast<QMenu *>(window); menu && menu->isVisible())
                    for (QAction *entry : menu->actions())
                        if (entry->text() == QStringLiteral("Activate"))
                            activate = entry;
            return activate != nullptr;
        }));
        // Checked before the trigger because QAction::trigger does nothing on a disabled action;
        // without this line a wrongly disabled entry would show itself only as a timeout while
        // waiting for the face.
        EXPECT_TRUE(activate->isEnabled());
        activate->trigger();
        ASSERT_TRUE(waitUntil([] { return fontconfigFaces().contains(QStringLiteral("TypariumWide-ExtraBold")); }));
        EXPECT_EQ(joined(codesOf(peer, mark, {410, 750, 701})), "750 701");

        // Download Selected Fonts (the toolbar's Download): the selected font comes, not activated.
        mark = peer.requests().size();
        focusIn(frame, list);
        click(list, faceRow(list, QStringLiteral("Typarium Wide Light")));
        list->setFocus();
        triggerCommand(frame, "server_downloadSelectedFonts:");
        ASSERT_TRUE(waitUntil([&] { return serverFontIsHere(session, 606); }));
        // After the file the sets are asked for again, hence 306 at the end; in the activations
        // above 306 is not among the kinds compared. That the font stays inactive is checked
        // further down, together with the font of the next step.
        EXPECT_EQ(joined(codesOf(peer, mark, {306, 410, 750, 701})), "750 701 306");
        EXPECT_EQ(FontServerSets::namedContainers(lastRequestOf(peer, 750)), std::vector<long>{606});

        // Download All Fonts with the server's "Fonts" item selected: the one font still on the
        // server is asked for, comes, and is not activated.
        focusIn(frame, sources);
        const QModelIndex server = rowTitled(sources, QStringLiteral("Studio Server"));
        // A row below a collapsed item has an empty rectangle in a QTreeView, so the server is
        // expanded before its child is clicked.
        sources->expand(server);
        click(sources, childTitled(sources, server, QStringLiteral("Fonts")));
        // The download command works on the selected set. Waiting until the controller has taken
        // over the selection keeps the command from running on the set selected before, and lets
        // the mark be set after the click has been dealt with.
        ASSERT_TRUE(waitUntil([&] { return delegate.sources()->selectedSet()->type() == 112; }));
        mark = peer.requests().size();
        triggerCommand(frame, "server_downloadAllFonts:");
        ASSERT_TRUE(waitUntil([&] { return serverFontIsHere(session, 604); }));
        EXPECT_EQ(joined(codesOf(peer, mark, {306, 410, 750, 701})), "750 701 306");
        // Of the six fonts, 601, 602, 603 and 605 came with their activation and 606 with the
        // download before, so 604 must be the only one named.
        EXPECT_EQ(FontServerSets::namedContainers(lastRequestOf(peer, 750)), std::vector<long>{604});
        // An absence cannot be waited for. An activation still under way gets its time here, so
        // that the two faces missing below means they were not activated and not merely that the
        // check came too early.
        waitForEngine();
        EXPECT_FALSE(fontconfigFaces().contains(QStringLiteral("TypariumInfo-Regular")));
        EXPECT_FALSE(fontconfigFaces().contains(QStringLiteral("TypariumWide-LightItalic")));
        // With all six fonts here there is nothing left to download. The enabled state is worked
        // out again by validateAll; without it the action would still show the state from before
        // the download.
        frame->validateAll();
        EXPECT_FALSE(frame->actionNamed(QStringLiteral("server_downloadAllFonts:"))->isEnabled());

        // Server > Reload Sets: the list first, naming the six fonts here, so that the server
        // answers only what changed; then the sets. Nothing is fetched again.
        mark = peer.requests().size();
        triggerCommand(frame, "server_reloadSources:");
        // Compared without waiting: when triggerCommand returns, the whole exchange of the reload
        // is over. With 750 and 701 among the kinds, this line also shows that no file was
        // fetched.
        EXPECT_EQ(joined(codesOf(peer, mark, {306, 410, 750, 701})), "410 306");
        // The order in which the fonts are named is not part of what is tested, so the ids are
        // sorted before the comparison.
        std::vector<long> named = FontServerSets::namedContainers(lastRequestOf(peer, 410));
        std::sort(named.begin(), named.end());
        EXPECT_EQ(named, (std::vector<long>{601, 602, 603, 604, 605, 606}));
        // Since the server answers only with changes, a list that names nothing new must not empty
        // what is known here. Exactly six also rules out that the reload added a font a second
        // time.
        EXPECT_EQ(session->controller()->containerController().containers().size(), 6);
        for (const quint64 id : {601u, 602u, 603u, 604u, 605u, 606u})
            EXPECT_TRUE(serverFontIsHere(session, id)) << id;
        // The row is looked up again rather than kept from before, since an index taken before the
        // reload need not be valid after it. The list must fill with the same six rows from the
        // reloaded set.
        click(sources, rowTitled(sources, QStringLiteral("Display")));
        EXPECT_TRUE(waitUntil([&] { return list->model()->rowCount() == 6; }));
        EXPECT_TRUE(fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")));
        // `asked` is not cleared anywhere in this test, so this covers everything from the login
        // on: none of the steps may have put a question or a warning to the user.
        EXPECT_TRUE(prompt.asked.isEmpty()) << prompt.asked.join(u'\n').toStdString();
        Prompt::setCurrent(nullptr);
    });
}

// The toolbar's Download button and the font list's "Download from Server", clicked as a user
// clicks them, bring the selected server font here without activating it; every entry of the
// server's items' menus and of its fonts' menu reaches a handler.
TEST(UserPathsServerDownloads, TheToolbarsDownloadAndTheListsDownloadFromServerBringTheSelectedFont)
{
    TestKeyring keyring;
    AnsweringPrompt prompt;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-clicks";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    FontServerSets sets;
    sets.sources = {FontServerSets::Source{30, "Display", 2, 1, {601, 602, 603}, {}}};
    sets.containers = {serverFont(601, "TypariumSans-Bold.otf", "TypariumSans-Bold", "Typarium Sans", "Bold"),
                       serverFont(602, "TypariumTest-Regular.ttf", "TypariumTest-Regular", "Typarium Test", "Regular"),
                       serverFont(603, "TypariumWide-Bold.ttf", "TypariumWide-Bold", "Typarium Wide", "Bold")};
    accounts.others = sets.script(accounts);
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);

    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        QTreeView *sources = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        QTreeView *list = frame->findChild<QTreeView *>(QStringLiteral("fontList"));
        ASSERT_TRUE(sources && list);
        ASSERT_TRUE(connectAndLogIn(frame, peer.port()));
        ASSERT_TRUE(waitUntil([&] { return rowTitled(sources, QStringLiteral("Display")).isValid(); }));
        VLServerSession *session = VLServerSessions::shared().sessionWithDatabaseIdentifier(QStringLiteral("DB-clicks"));
        ASSERT_TRUE(session && session->controller());
        frame->activateWindow();
        click(sources, rowTitled(sources, QStringLiteral("Display")));
        ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 3; }));

        // The user puts Download into the toolbar and clicks it with a font selected.
        frame->mainToolbar()->setIdentifiers({QStringLiteral("downloadFromServer")});
        // The mark is set after the login and the first click on the set, so that their requests
        // do not count as part of the download.
        size_t mark = peer.requests().size();
        focusIn(frame, list);
        click(list, faceRow(list, QStringLiteral("Typarium Sans")));
        list->setFocus();
        frame->validateAll();
        QAction *item = frame->mainToolbar()->itemAction(QStringLiteral("downloadFromServer"));
        ASSERT_TRUE(item);
        // The button the toolbar made for the action is clicked, not the action triggered, so that
        // the button's being shown and enabled is tested too. The cast gives null when the toolbar
        // has no tool button for the action, and the assertion below catches that.
        auto *button = qobject_cast<QToolButton *>(frame->mainToolbar()->widgetForAction(item));
        ASSERT_TRUE(button && button->isVisible());
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return serverFontIsHere(session, 601); }));
        EXPECT_EQ(FontServerSets::namedContainers(lastRequestOf(peer, 750)), std::vector<long>{601});
        EXPECT_EQ(joined(codesOf(peer, mark, {750, 701})), "750 701");
        // Font 602 lies in the same set but was not selected; the button must bring the selection
        // and not the whole set.
        EXPECT_FALSE(serverFontIsHere(session, 602));
        // Here now, and so no longer offered.
        frame->validateAll();
        EXPECT_FALSE(button->isEnabled());

        // A right click on another font, and a click on "Download from Server".
        mark = peer.requests().size();
        focusIn(frame, list);
        const QModelIndex test = faceRow(list, QStringLiteral("Typarium Test"));
        ASSERT_TRUE(test.isValid());
        // The callback runs inside withContextMenu, and its early return leaves only the callback.
        // The flag carries out whether the entry was found, enabled and clicked, and is asserted
        // afterwards where a failure ends the run.
        bool clicked = false;
        QStringList loose;
        ASSERT_TRUE(MenuWalk::withContextMenu(list->viewport(), list->visualRect(test).center(), [&](QMenu *menu) {
            // Entries without a handler are gathered from this menu and from the menus of the
            // server's rows, and looked at once at the end, so that one failure names them all.
            loose << MenuWalk::unhandled(frame, menu, QStringLiteral("server font"));
            QAction *entry = MenuWalk::entryAt(menu, QStringLiteral("Download from Server"));
            if (!entry || !entry->isEnabled())
                return;
            clicked = true;
            // actionGeometry is in the menu's own coordinates, so the click goes to the menu at
            // the centre of the entry, just as the mouse would reach it.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        }));
        ASSERT_TRUE(clicked) << "the list offers to download the font";
        ASSERT_TRUE(waitUntil([&] { return serverFontIsHere(session, 602); }));
        EXPECT_EQ(FontServerSets::namedContainers(lastRequestOf(peer, 750)), std::vector<long>{602});
        EXPECT_EQ(joined(codesOf(peer, mark, {750, 701})), "750 701");
        EXPECT_FALSE(serverFontIsHere(session, 603));
        // Both downloads are over, but an activation could still be on its way; the engine is
        // given its time before the two faces are looked for and must be missing.
        waitForEngine();
        EXPECT_FALSE(fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")));
        EXPECT_FALSE(fontconfigFaces().contains(QStringLiteral("TypariumTest-Regular")));
        // Downloaded, its entry is off.
        bool offered = true;
        // The callback is the only place that can turn `offered` to false, and it starts as true:
        // if the menu does not open, the check below fails instead of passing by accident. The row
        // is looked up afresh because the download may have changed the list.
        MenuWalk::withContextMenu(list->viewport(), list->visualRect(faceRow(list, QStringLiteral("Typarium Test"))).center(),
                                  [&](QMenu *menu) {
                                      QAction *entry = MenuWalk::entryAt(menu, QStringLiteral("Download from Server"));
                                      // An entry that is missing and an entry that is disabled
                                      // both count as not offered.
                                      offered = entry && entry->isEnabled();
                                  });
        EXPECT_FALSE(offered);

        // The menus of the server's rows.
        sources->expandAll();
        for (const SourceItemPtr &row : delegate.sources()->visibleRows()) {
            // Rows that do not belong to a server are passed over; only the server's own item and
            // what lies below it are of interest here.
            if (!isServerItemType(row->type()))
                continue;
            const QModelIndex index = delegate.sources()->indexForItem(row.get());
            // The rectangle of a row outside the visible part lies outside the viewport, and a
            // right click there would not reach the row. The tree was expanded before, so that the
            // child rows have a rectangle at all.
            sources->scrollTo(index);
            const QString title = index.data().toString();
            MenuWalk::withContextMenu(sources->viewport(), sources->visualRect(index).center(), [&](QMenu *menu) {
                loose << MenuWalk::unhandled(frame, menu, title);
            });
        }
        EXPECT_TRUE(loose.isEmpty()) << "no handler: " << loose.join(u'\n').toStdString();
        EXPECT_TRUE(prompt.asked.isEmpty()) << prompt.asked.join(u'\n').toStdString();
        Prompt::setCurrent(nullptr);
    });
}

// A server older than 1.8 build 8623 lists the fonts with 403 and 402; more fonts than the
// preferences allow are asked about first; the progress counts them; a lost connection and
// fonts the server deleted are told.
TEST(UserPathsServerDownloads, OlderServersLargeDownloadsLostTransfersAndDeletedFonts)
{
    TestKeyring keyring;
    AnsweringPrompt prompt;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-older";
    // Version 1.8.0 with build 8600 lies below build 8623, so the client takes the older way of
    // listing fonts. The other tests leave version and build as the accounts preset them and see
    // 410 instead.
    accounts.version = "1.8.0";
    accounts.build = "8600";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    FontServerSets sets;
    sets.sources = {FontServerSets::Source{30, "Display", 2, 2, {701, 702, 703}, {}}};
    // 704 is in no set: the older server names it in its list of unused fonts.
    sets.containers = {serverFont(701, "TypariumSans-Bold.otf", "TypariumSans-Bold", "Typarium Sans", "Bold"),
                       serverFont(702, "TypariumTest-Regular.ttf", "TypariumTest-Regular", "Typarium Test", "Regular"),
                       serverFont(703, "TypariumInfo-Regular.ttf", "TypariumInfo-Regular", "Typarium Info", "Regular"),
                       serverFont(704, "TypariumWide-Bold.ttf", "TypariumWide-Bold", "Typarium Wide", "Bold")};
    // Written by the test and read by the peer's script, which may run on another thread; the
    // atomic makes the change visible there without a lock.
    std::atomic<bool> breakTransfer{false};
    // The plain script is kept under its own name so that the one below can wrap it. The wrapper
    // holds it and `breakTransfer` by reference; both are declared before the peer and so outlive
    // it.
    const FontServerPeer::Script setScript = sets.script(accounts);
    accounts.others = [&](const FontServerPeer::Request &request) -> std::vector<FontServerPeer::Op> {
        if (request.code != 701)
            return setScript(request);
        // Only the file of font 703 is cut off, and the connection closes without an answer. The
        // files of 701 and 702 still pass, which lets the test tell what is kept from what is
        // lost.
        if (breakTransfer && FontServerPeer::requestedFileName(request.xml) == "TypariumInfo-Regular.ttf")
            return {FontServerPeer::Op::close()};
        // Slow enough for the progress to be seen.
        std::vector<FontServerPeer::Op> ops{FontServerPeer::Op::sleep(200)};
        // The pause comes before the real answer. With 200 ms for a file and a look every 20 ms,
        // the timer further down gets about ten chances per file to see the progress.
        for (const FontServerPeer::Op &op : setScript(request))
            ops.push_back(op);
        return ops;
    };
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);
    // The threshold of 3 equals the number of fonts in the set, so the test stands exactly on the
    // limit: a count equal to the preference already asks. Font 704 is in no set and does not
    // count.
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("warnBeforeDownloadingServerFontsEnabled"));
    UserDefaults::standardUserDefaults().setInteger(3, QStringLiteral("warnBeforeDownloadingServerFontsNumber"));

    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        QTreeView *sources = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        QTreeView *list = frame->findChild<QTreeView *>(QStringLiteral("fontList"));
        ASSERT_TRUE(connectAndLogIn(frame, peer.port()));
        ASSERT_TRUE(waitUntil([&] { return rowTitled(sources, QStringLiteral("Display")).isValid(); }));
        VLServerSession *session = VLServerSessions::shared().sessionWithDatabaseIdentifier(QStringLiteral("DB-older"));
        ASSERT_TRUE(session && session->controller());
        // Counted from request 0, so the login is included. 403 and 402 come before the sets, and
        // the missing 410 shows that this server was not asked in the newer way.
        EXPECT_EQ(joined(codesOf(peer, 0, {402, 403, 410, 306})), "403 402 306");
        // The three fonts of the set and 704, which is known only from the list of unused fonts.
        EXPECT_EQ(session->controller()->containerController().containers().size(), 4);

        focusIn(frame, sources);
        click(sources, rowTitled(sources, QStringLiteral("Display")));
        ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 3; }));

        // Three fonts reach the threshold: the user is asked and declines; nothing is asked of
        // the server.
        size_t mark = peer.requests().size();
        // The answer is the position of the button: 1 takes the second, which declines here, and 0
        // the first, which agrees.
        prompt.answer = 1;
        triggerCommand(frame, "server_downloadAllFonts:");
        ASSERT_EQ(prompt.asked.size(), 1);
        EXPECT_EQ(prompt.asked.first(), QStringLiteral("Warning: Do you really want to download 3 fonts from the server?"));
        EXPECT_TRUE(codesOf(peer, mark, {750, 701}).empty());

        // Agreed, the progress counts the fonts; the connection breaks at the third: the user
        // is told, and the two that came are kept.
        prompt.answer = 0;
        prompt.asked.clear();
        breakTransfer = true;
        QStringList progress;
        QTimer watch;
        // triggerCommand does not come back until the download has ended, so the sheet can only be
        // watched from a timer that fires while the command lets events through. Each text is
        // noted once, however often the timer sees it.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget *window : QApplication::topLevelWidgets())
                if (auto *sheet = window->findChild<QDialog *>(QStringLiteral("serverDownloadSheet")))
                    if (sheet->isVisible())
                        for (QLabel *label : sheet->findChildren<QLabel *>())
                            if (!label->text().isEmpty() && !progress.contains(label->text()))
                                progress.append(label->text());
        });
        watch.start(20);
        mark = peer.requests().size();
        triggerCommand(frame, "server_downloadAllFonts:");
        watch.stop();
        // One 750 covers all three fonts, then each file has its own 701. The third was asked for
        // and got no answer; it is not asked for a second time, and the list of fonts is not
        // fetched again.
        EXPECT_EQ(joined(codesOf(peer, mark, {402, 403, 410, 750, 701})), "750 701 701 701");
        EXPECT_TRUE(progress.contains(QStringLiteral("Downloading..."))) << progress.join(u',').toStdString();
        // Which counts are caught depends on the moment the timer fires, so either of the first
        // two is enough.
        EXPECT_TRUE(progress.contains(QStringLiteral("0 / 3")) || progress.contains(QStringLiteral("1 / 3")))
            << progress.join(u',').toStdString();
        // The first text is the question about the three fonts, put again and agreed to this time;
        // the second is the error. A size of exactly two also shows that the break is told only
        // once.
        ASSERT_EQ(prompt.asked.size(), 2) << prompt.asked.join(u'\n').toStdString();
        EXPECT_EQ(prompt.asked.at(1), QStringLiteral("Error: A connection error occurred during data transfer. Please "
                                                     "check your network connection and try again."));
        EXPECT_TRUE(serverFontIsHere(session, 701));
        EXPECT_TRUE(serverFontIsHere(session, 702));
        EXPECT_FALSE(serverFontIsHere(session, 703));
        breakTransfer = false;

        // The server deleted one of the fonts here: Reload Sets names it, the server says it is
        // gone, and the user is told once.
        sets.containers.erase(sets.containers.begin());
        // Font 701 stands first in the containers and in the set alike. It is taken out of both,
        // as otherwise the set would still name a font the server no longer describes. The peer's
        // script sees the change at the next request.
        for (auto &source : sets.sources)
            source.containerIds.erase(source.containerIds.begin());
        prompt.asked.clear();
        mark = peer.requests().size();
        triggerCommand(frame, "server_reloadSources:");
        EXPECT_EQ(joined(codesOf(peer, mark, {306, 402, 403, 410})), "403 402 306");
        // The client can learn of the deletion only because it names the fonts it has: 701 is in
        // the request, and the server can answer that it is gone.
        const std::vector<long> named = FontServerSets::namedContainers(lastRequestOf(peer, 403));
        EXPECT_NE(std::find(named.begin(), named.end(), 701), named.end());
        EXPECT_EQ(prompt.asked, QStringList{QStringLiteral(
                                    "Warning: One or more fonts have been deleted from the server and cannot be downloaded")});
        // The font goes although its file had already come, as the check on 701 after the broken
        // transfer showed. The set's list therefore drops from three rows to two.
        EXPECT_FALSE(session->controller()->containerController().containerWithID(701));
        click(sources, rowTitled(sources, QStringLiteral("Display")));
        EXPECT_TRUE(waitUntil([&] { return list->model()->rowCount() == 2; }));
        EXPECT_FALSE(faceRow(list, QStringLiteral("Typarium Sans")).isValid());
        // The font outside the sets stays known from the list of unused fonts.
        EXPECT_TRUE(session->controller()->containerController().containerWithID(704));
        Prompt::setCurrent(nullptr);
    });
}

// A server that sends a container list of two million entries: the client refuses it with a
// message, at login and later, and keeps the session and its sets as they were; the login
// that met it warns of nothing else. A normal list afterwards is taken as ever.
TEST(UserPathsServerDownloads, AListTooLongIsRefusedAndTheSessionAndSetsStay)
{
    TestKeyring keyring;
    AnsweringPrompt prompt;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-hostile";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    FontServerSets sets;
    sets.sources = {FontServerSets::Source{30, "Display", 2, 1, {601}, {}}};
    sets.containers = {serverFont(601, "TypariumSans-Bold.otf", "TypariumSans-Bold", "Typarium Sans", "Bold")};
    // The limit told in the message is 250,000 entries, so this list is eight times too long. It
    // is set before the login, so that the very first list is already refused.
    sets.hugeContainerList = 2'000'000;
    accounts.others = sets.script(accounts);
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);

    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        QTreeView *sources = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        // Logged in without saving the password: a lost connection would empty its field.
        ServerSessionWindow *window = connectAndLogIn(frame, peer.port(), QStringLiteral("ada"),
                                                      QStringLiteral("s3cret"), false);
        // The window is kept because its status field is read again after the refusal at login and
        // after the one at Reload Sets.
        ASSERT_TRUE(window);
        ASSERT_TRUE(waitUntil([&] { return rowTitled(sources, QStringLiteral("Display")).isValid(); }));
        VLServerSession *session = VLServerSessions::shared().sessionWithDatabaseIdentifier(QStringLiteral("DB-hostile"));
        ASSERT_TRUE(session && session->controller());
        const QString refusal = QStringLiteral("Server Error:: The server sent a list of more than 250,000 entries. "
                                               "Typarium did not take it: the fonts and sets stay as they were.");
        // One clear message, no warning about the password and no Change Password.
        ASSERT_TRUE(waitUntil([&] { return !prompt.asked.isEmpty(); }));
        // Events run on for another 100 ms after the first message, so that a second message or a
        // sheet following it would be there when the checks look for them.
        QTest::qWait(100);
        EXPECT_EQ(prompt.asked, QStringList{refusal});
        // A sheet may exist without being shown, so its visibility is tested and not its
        // existence. Each top-level window is searched, since the sheet could belong to any of
        // them.
        for (QWidget *top : QApplication::topLevelWidgets())
            for (ChangePasswordSheet *sheet : top->findChildren<ChangePasswordSheet *>())
                EXPECT_FALSE(sheet->isVisible()) << "Change Password opened";
        EXPECT_TRUE(session->isLoggedIn());
        EXPECT_EQ(window->statusField()->text(), QStringLiteral("Connected and Logged In"));
        EXPECT_EQ(session->loginFields().password, QStringLiteral("s3cret"));
        EXPECT_EQ(requestsOf(peer, 2), 1);

        // Refused again at Reload Sets: the set and the session stay, nobody logs in again.
        prompt.asked.clear();
        const size_t mark = peer.requests().size();
        triggerCommand(frame, "server_reloadSources:");
        EXPECT_EQ(prompt.asked, QStringList{refusal});
        EXPECT_TRUE(session->isLoggedIn());
        EXPECT_TRUE(rowTitled(sources, QStringLiteral("Display")).isValid());
        // The refused list ends the reload early: the sets are not asked for, although 306 follows
        // 410 in a normal reload such as the one below. No 2 either means no second login. On a
        // failure all codes since the mark are printed.
        EXPECT_TRUE(codesOf(peer, mark, {2, 306}).empty()) << joined(codesFrom(peer, mark));
        EXPECT_EQ(window->statusField()->text(), QStringLiteral("Connected and Logged In"));

        // A normal list comes back as before.
        sets.hugeContainerList = 0;
        prompt.asked.clear();
        const size_t again = peer.requests().size();
        triggerCommand(frame, "server_reloadSources:");
        // 2 stays among the kinds, so this also shows that the session from the first login is
        // still in use after two refusals.
        EXPECT_EQ(joined(codesOf(peer, again, {2, 306, 410})), "410 306");
        EXPECT_TRUE(prompt.asked.isEmpty()) << prompt.asked.join(u'\n').toStdString();
        ASSERT_TRUE(session->controller()->containerController().containerWithID(601));
        EXPECT_EQ(session->controller()->containerController().containers().size(), 1);
        EXPECT_TRUE(rowTitled(sources, QStringLiteral("Display")).isValid());
        Prompt::setCurrent(nullptr);
    });
}

// A set whose fonts every user must have, marked so in its properties: at the next Reload Sets
// its fonts come (asked for with 750 before their files) and are active for other programs.
TEST(UserPathsServerDownloads, ASetUsersMustDownloadComesActivatedAtTheNextReload)
{
    TestKeyring keyring;
    AnsweringPrompt prompt;
    FontServerAccounts accounts;
    addAdministratorAndUser(accounts, "DB-forced");
    FontServerSets sets;
    sets.sources = {FontServerSets::Source{500, "Display", 2, 2, {601}, {}}};
    sets.containers = {serverFont(601, "TypariumSans-Bold.otf", "TypariumSans-Bold", "Typarium Sans", "Bold")};
    FontServerSourceRights rights;
    // The key must be the id of the source above, for the set list looks up the saved properties
    // by it.
    rights.details[500] = {{"title", "Display"}, {"comment", ""}};
    // The set list tells what the properties saved.
    const FontServerPeer::Script listed = [&](const FontServerPeer::Request &request) -> std::vector<FontServerPeer::Op> {
        // This script answers nothing itself. On 306 it copies the saved properties into the sets
        // and returns an empty list, which passes the request on. It must stand first among the
        // scripts, so that the flags are in place when the sets' script answers the same request.
        // A property not saved yet is not "1" and so counts as off.
        if (request.code == 306)
            for (auto &source : sets.sources) {
                source.forceDownload = rights.details[source.id]["forceDownload"] == "1";
                source.forceActivate = rights.details[source.id]["forceActivate"] == "1";
            }
        return {};
    };
    accounts.others = firstAnswering([&]() -> std::vector<FontServerPeer::Script> {
        return {listed, rights.script(accounts), sets.script(accounts)};
    });
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);

    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        QTreeView *sources = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        ServerSessionWindow *window
            = connectAndLogIn(frame, peer.port(), QStringLiteral("admin"), QStringLiteral("vursk"), false);
        ASSERT_TRUE(window);
        // The factory password is warned about; nothing else is asked below.
        window->close();
        prompt.asked.clear();
        ASSERT_TRUE(waitUntil([&] { return rowTitled(sources, QStringLiteral("Display")).isValid(); }));
        VLServerSession *session = VLServerSessions::shared().sessionWithDatabaseIdentifier(QStringLiteral("DB-forced"));
        ASSERT_TRUE(session && session->controller());
        // The starting point: a set without the two properties brings no font at login, so what
        // arrives later is due to the properties alone.
        EXPECT_FALSE(serverFontIsHere(session, 601));
        focusIn(frame, sources);
        click(sources, rowTitled(sources, QStringLiteral("Display")));
        ASSERT_TRUE(waitUntil([&] { return delegate.sources()->selectedSet()->title() == QStringLiteral("Display"); }));

        // Its properties, by the menu key on its row: users must download and activate its fonts.
        bool chosen = false;
        // Armed before the event is sent, because the menu may hold the caller in its own event
        // loop until it closes. The timer fires inside that loop and clicks the entry. Without a
        // usable entry it closes the popup, so that the test goes on and fails at the assertion
        // instead of hanging.
        QTimer::singleShot(100, [&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *menu = qobject_cast<QMenu *>(top); menu && menu->isVisible())
                    for (QAction *action : menu->actions())
                        if (action->text() == QStringLiteral("Properties...") && action->isEnabled()) {
                            chosen = true;
                            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                            return;
                        }
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
        });
        const QPoint centre = sources->visualRect(rowTitled(sources, QStringLiteral("Display"))).center();
        // The rectangle is in viewport coordinates, and so the viewport turns its centre into the
        // global point. That global point is what ties the keyboard event to the row; the local
        // one is left at the origin.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), sources->viewport()->mapToGlobal(centre));
        QApplication::sendEvent(sources, &menuKey);
        ASSERT_TRUE(waitUntil([&] { return chosen; }));
        auto *sheet = waitForWidget<SourceRightsSheet>("SourceRights");
        ASSERT_TRUE(sheet);
        // The sheet can be on screen before the server's details are in it. The title filled in
        // shows that they have come, and only then are the boxes changed.
        ASSERT_TRUE(waitUntil([&] { return sheet->titleField()->text() == QStringLiteral("Display"); }));
        sheet->forceDownloadBox()->setFocus();
        QTest::keyClick(sheet->forceDownloadBox(), Qt::Key_Space);
        // The second box becomes available only once the first is checked, for activation is asked
        // of users only together with the download. The order of the two key presses therefore
        // cannot be turned round.
        ASSERT_TRUE(waitUntil([&] { return sheet->forceActivateBox()->isEnabled(); }))
            << sheet->forceDownloadBox()->isChecked() << sheet->forceDownloadBox()->isEnabled();
        sheet->forceActivateBox()->setFocus();
        QTest::keyClick(sheet->forceActivateBox(), Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return sheet->saveAndCloseButton()->isEnabled(); }));
        QTest::mouseClick(sheet->saveAndCloseButton(), Qt::LeftButton);
        // The write must have reached the server before the sets are reloaded, since the answer to
        // 306 is made from these saved details. Waiting for the sheet to close would not show
        // that.
        ASSERT_TRUE(waitUntil([&] { return !rights.detailWrites.empty(); }));
        EXPECT_EQ(rights.detailWrites.back().at("forceDownload"), "1");
        EXPECT_EQ(rights.detailWrites.back().at("forceActivate"), "1");
        EXPECT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }));

        // Server > Reload Sets: the list, the sets, then the set's font asked for, fetched and
        // activated.
        const size_t mark = peer.requests().size();
        focusIn(frame, sources);
        triggerCommand(frame, "server_reloadSources:");
        ASSERT_TRUE(waitUntil([] { return fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")); }));
        // The demand to download arrives with the sets, so 750 can come only after 306. This is
        // the same reload as elsewhere, "410 306", with the fetching of one font added to its end.
        EXPECT_EQ(joined(codesOf(peer, mark, {306, 410, 750, 701})), "410 306 750 701");
        EXPECT_TRUE(serverFontIsHere(session, 601));
        // fontconfig shows what other programs see; this checks the application's own record,
        // which must say the same.
        EXPECT_TRUE(session->controller()->containerController().containerWithID(601)->isActive());
        EXPECT_TRUE(prompt.asked.isEmpty()) << prompt.asked.join(u'\n').toStdString();
        Prompt::setCurrent(nullptr);
    });
}

} // namespace

// The character toolbox for a server font that is not here: it asks first. Cancel opens
// nothing and fetches nothing; a selection of only such fonts offers no "Continue"; "Download
// and Continue" brings the file and the toolbox measures the face.
TEST(UserPathsServerDownloads, TheCharacterToolboxAsksBeforeAnalysingFontsThatAreNotHere)
{
    TestKeyring keyring;
    AnsweringPrompt prompt;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-toolbox";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    FontServerSets sets;
    // The fields are set by name, so the ones not mentioned keep the defaults of the type.
    FontServerSets::Source display;
    display.id = 30;
    display.title = "Display";
    display.readOrWriteType = 1;
    display.containerIds = {601};
    sets.sources = {display};
    sets.containers = {serverFont(601, "TypariumSans-Bold.otf", "TypariumSans-Bold", "Typarium Sans", "Bold")};
    accounts.others = sets.script(accounts);
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);

    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        QTreeView *sources = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        QTreeView *list = frame->findChild<QTreeView *>(QStringLiteral("fontList"));
        ASSERT_TRUE(connectAndLogIn(frame, peer.port()));
        ASSERT_TRUE(waitUntil([&] { return rowTitled(sources, QStringLiteral("Display")).isValid(); }));
        VLServerSession *session = VLServerSessions::shared().sessionWithDatabaseIdentifier(QStringLiteral("DB-toolbox"));
        ASSERT_TRUE(session && session->controller());
        focusIn(frame, sources);
        click(sources, rowTitled(sources, QStringLiteral("Display")));
        ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 1; }));
        focusIn(frame, list);
        click(list, faceRow(list, QStringLiteral("Typarium Sans")));
        list->setFocus();
        const auto toolbox = [] {
            // Asked anew at each call, so the same function serves to show that no toolbox opened
            // and to wait for one that does. Both returns must have the same type for the lambda's
            // return type to be deduced, hence the cast of the null pointer.
            for (QWidget *window : QApplication::topLevelWidgets())
                if (auto *shown = qobject_cast<CharacterToolbox *>(window); shown && shown->isVisible())
                    return shown;
            return static_cast<CharacterToolbox *>(nullptr);
        };

        // Cancel.
        prompt.answer = 1;
        triggerCommand(frame, "checkCharacterCoverageAndInkUsage:");
        ASSERT_EQ(prompt.asked.size(), 1);
        EXPECT_EQ(prompt.asked.first(), QStringLiteral("Warning: Server fonts must be downloaded in order to analyze "
                                                       "them in the Character Toolbox. Do you want to download the "
                                                       "font(s) now?"));
        // The order of the buttons gives the answers their meaning: 0 is "Download and Continue"
        // and 1 is "Cancel". "Continue" is missing because the only selected font is not here.
        EXPECT_EQ(prompt.buttons.first(), (QStringList{QStringLiteral("Download and Continue"), QStringLiteral("Cancel")}));
        // A toolbox opened in spite of the Cancel could appear a little later, so events run for
        // 100 ms before its absence is checked.
        QTest::qWait(100);
        EXPECT_FALSE(toolbox());
        EXPECT_FALSE(serverFontIsHere(session, 601));

        // Download and Continue.
        prompt.answer = 0;
        focusIn(frame, list);
        triggerCommand(frame, "checkCharacterCoverageAndInkUsage:");
        // Checked without waiting: the command fetches the file before it returns, and the toolbox
        // opens on a font that is already here.
        EXPECT_TRUE(serverFontIsHere(session, 601));
        CharacterToolbox *shown = nullptr;
        // The assignment is meant: each try stores the result, and the wait ends as soon as it is
        // not null.
        ASSERT_TRUE(waitUntil([&] { return (shown = toolbox()); }));
        // Both conditions are needed. A row alone could belong to a scan still running, and a
        // toolbox that is not scanning could still be empty.
        ASSERT_TRUE(waitUntil([&] { return !shown->isScanning() && shown->table()->rowCount() == 1; }));
        ASSERT_TRUE(shown->fontOfRow(0));
        EXPECT_EQ(shown->fontOfRow(0)->psName(), QStringLiteral("TypariumSans-Bold"));
        // The name alone would prove little, since the server's description already gives it. This
        // shows that the toolbox works on the font with its file.
        EXPECT_FALSE(shown->fontOfRow(0)->isNotDownloadedFromServer());
        Prompt::setCurrent(nullptr);
    });
}

// A server font active at the quit is active again at the next start, offline from the cache,
// when the Server preferences ask for it; without that it starts off.
TEST(UserPathsServerDownloads, FontsActiveAtTheQuitAreActiveAgainAtTheNextStartWhenThePreferenceSaysSo)
{
    TestKeyring keyring;
    AnsweringPrompt prompt;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-again";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    FontServerSets sets;
    sets.sources = {FontServerSets::Source{30, "Display", 2, 1, {601}, {}}};
    sets.containers = {serverFont(601, "TypariumSans-Bold.otf", "TypariumSans-Bold", "Typarium Sans", "Bold")};
    accounts.others = sets.script(accounts);
    // Held by pointer so that the server can be ended in the middle of the test, between two runs
    // of the application.
    auto peer = std::make_unique<FontServerPeer>(accounts.script());
    peer->setConcurrent(true);
    // Set and written out before the application runs, so that the quit and the next start both
    // find the preference on.
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("reactivateActivatedServerFontsOnLaunch"));
    UserDefaults::standardUserDefaults().synchronize();
    // Asks fontconfig anew at each call, so it tells what other programs see and can be used both
    // for waiting and for a single look.
    const auto isListed = [] { return fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")); };

    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        QTreeView *sources = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        QTreeView *list = frame->findChild<QTreeView *>(QStringLiteral("fontList"));
        ASSERT_TRUE(sources && list);
        ASSERT_TRUE(connectAndLogIn(frame, peer->port()));
        ASSERT_TRUE(waitUntil([&] { return rowTitled(sources, QStringLiteral("Display")).isValid(); }));
        frame->activateWindow();
        click(sources, rowTitled(sources, QStringLiteral("Display")));
        ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 1; }));
        const QModelIndex box = faceRow(list, QStringLiteral("Typarium Sans"), QStringLiteral("status"));
        ASSERT_TRUE(box.isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(box).center());
        ASSERT_TRUE(waitUntil(isListed));
        Prompt::setCurrent(nullptr);
    });
    // The server is gone from the network: the next starts are offline.
    peer.reset();

    // Starts the application without any login. The set's row, the session and the font's file
    // must then come from what the first run left behind; only whether the font is active may
    // differ between the two starts.
    const auto startAndLook = [&](bool expected) {
        runApplication([&](ApplicationDelegate &delegate) {
            QTreeView *sources = delegate.mainWindow()->findChild<QTreeView *>(QStringLiteral("sourceList"));
            ASSERT_TRUE(waitUntil([&] { return rowTitled(sources, QStringLiteral("Display")).isValid(); }));
            VLServerSession *session = VLServerSessions::shared().sessionWithDatabaseIdentifier(QStringLiteral("DB-again"));
            ASSERT_TRUE(session && session->controller());
            // Holds for both starts: a font that stays off must do so because of the preference
            // and not because its file is missing.
            ASSERT_TRUE(serverFontIsHere(session, 601));
            // Where the font is expected, the test waits for it to appear. Where it is not, there
            // is nothing to wait for, so the engine is given time to finish before a single look.
            if (expected) {
                EXPECT_TRUE(waitUntil(isListed)) << "the font active at the quit is active again";
                EXPECT_TRUE(session->controller()->containerController().containerWithID(601)->isActive());
            } else {
                waitForEngine();
                EXPECT_FALSE(isListed());
                EXPECT_FALSE(session->controller()->containerController().containerWithID(601)->isActive());
            }
        });
    };
    startAndLook(true);
    // The start just before ended with the font active again, so the last one begins from the same
    // state as the second. Only the preference has changed, and the different outcome can be put
    // down to it.
    UserDefaults::standardUserDefaults().setBool(false, QStringLiteral("reactivateActivatedServerFontsOnLaunch"));
    UserDefaults::standardUserDefaults().synchronize();
    startAndLook(false);
}

} // namespace serverdownloads_test
