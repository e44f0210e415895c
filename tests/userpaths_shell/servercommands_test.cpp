// The font server as the source list, the information pane, the server window and the
// preferences show it, and the commands that remove things from it: its fonts deleted on the
// server, and the server itself forgotten.
#include "serverpaths.h"
#include "testenv.h"

#include "../peers/fontserver/fontserverpeer.h"

#include "additions/userdefaults.h"
#include "browser/librarycontroller.h"
#include "browser/sourcescontroller.h"
#include "browser/widgets/miniwindow.h"
#include "inspect/widgets/informationpane.h"
#include "inspect/widgets/informationpanel.h"
#include "library/dbcontroller.h"
#include "library/fontcontainer.h"
#include "server/connection/vlservercontroller.h"
#include "server/session/vlserversession.h"
#include "server/session/vlserversessions.h"
#include "shell/preferencescontroller.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"
#include "shell/widgets/preferenceswindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolBar>
#include <QFile>
#include <QLabel>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>

namespace servercommands_test {

namespace {

using RunningApp::columnOf;
using RunningApp::fontconfigFaces;
using RunningApp::runApplication;
using RunningApp::waitForEngine;
using RunningApp::waitUntil;

// What the view draws, row by row from the top, as (depth-free) titles.
QStringList drawnRows(QTreeView *view)
{
    QStringList rows;
    // Starts at the first row visible at the top of the viewport and follows the view downwards,
    // also past its lower edge. Rows scrolled off above are missed, so the comparison with
    // modelRows() holds while the view stands at its top. An empty view gives an empty list.
    QModelIndex index = view->indexAt(QPoint(view->viewport()->width() / 2, 2));
    while (index.isValid()) {
        rows.append(index.data().toString());
        index = view->indexBelow(index);
    }
    return rows;
}

// The rows the model holds, in the order the view shows them (expanded items' children).
QStringList modelRows(QTreeView *view)
{
    QStringList rows;
    QAbstractItemModel *model = view->model();
    // A std::function because the lambda calls itself and needs a name for that. Children are
    // entered just under expanded items, so a collapsed server adds its own title and nothing
    // below it, as in the drawn list.
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            rows.append(index.data().toString());
            if (view->isExpanded(index))
                walk(index);
        }
    };
    walk(QModelIndex());
    return rows;
}

// Finds the row by following what the view draws instead of searching the model, so a click on the
// result also tests that the drawn row belongs to the item it names. Returns an invalid index if
// no row from the top of the viewport down has that title; with equal titles the uppermost wins.
QModelIndex drawnRow(QTreeView *view, const QString &title)
{
    QModelIndex index = view->indexAt(QPoint(view->viewport()->width() / 2, 2));
    while (index.isValid() && index.data().toString() != title)
        index = view->indexBelow(index);
    return index;
}

// A list's context menu on the row, with the entry of that title chosen.
bool chooseFromContextMenu(QTreeView *view, const QModelIndex &index, const QString &entry)
{
    // An index that is not valid means the row was not found. Returning false lets the caller's
    // assertion fail there instead of opening a menu at a meaningless place.
    if (!index.isValid())
        return false;
    bool chosen = false;
    // Set up before the event is sent, because the open menu can keep sendEvent() from returning.
    // The lambda then runs inside that call, finds the popup, and leaves its result in chosen for
    // the return below. The view as context drops the timer if the view goes first.
    QTimer::singleShot(50, view, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // The "&" that marks a keyboard shortcut is taken out before comparing; text() returns a
        // copy, so the entry itself is untouched. A disabled entry counts as not found, which
        // makes the function also a test that the command is on offer.
        for (QAction *action : menu->actions())
            if (action->text().remove(QLatin1Char('&')) == entry && action->isEnabled()) {
                chosen = true;
                // The menu is closed before the command runs, so that a question or sheet the
                // command opens does not have to appear while a popup still holds the mouse and
                // keyboard.
                menu->close();
                action->trigger();
                return;
            }
        // No enabled entry had the title. Closing the menu lets the waiting event return, and
        // chosen stays false.
        menu->close();
    });
    // Scrolling comes before visualRect(), which answers for the present scroll position. The
    // event needs the point twice, in the viewport's coordinates to find the row and in the
    // screen's to place the menu.
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    return chosen;
}

// Gives the text of the first row with that title. A missing row becomes "(none)", which differs
// from a row with an empty text and lets a test wait for a row to disappear.
QString rowValue(InformationPane *pane, const QString &title)
{
    for (const InformationRow &row : pane->panel()->rows())
        if (row.title() == title)
            return row.text();
    return QStringLiteral("(none)");
}

// An account with the rights to manage users, licences and to delete the server's fonts.
void addManager(FontServerAccounts &accounts, const char *databaseIdentifier)
{
    accounts.databaseIdentifier = databaseIdentifier;
    // The last field, "4", is the account's security level, and the rights below are stored under
    // the same key. Changing one without the other leaves the user without them. The assignment
    // replaces the list of accounts, so a test that needs more of them adds them after this call.
    accounts.accounts = {{"mia", FontServerAccounts::md5Hex("m1a"), "5", "4"}};
    // The information pane and the server window show these values in words: offline usage of -1
    // reads "Valid Forever", the download at login reads "Yes", and the count of 1 gives the
    // sentence about one license violation.
    accounts.accounts[0].restrictionsXml = "<offlineUsage>-1</offlineUsage><enableFontDownloadOnLogin>-1"
                                           "</enableFontDownloadOnLogin><overLicensedFontCount>1</overLicensedFontCount>";
    accounts.securityLevels = {{"4", "<manageUsersRight>1</manageUsersRight><manageLicenseRight>1</manageLicenseRight>"
                                     "<deleteFontFilesRight>1</deleteFontFilesRight><manageSourcesRight>1"
                                     "</manageSourcesRight>"}};
}

// The source list is compared with its model three times: after the login, after the log-out and
// after the second login. Between them the account's rights, the information pane and the requests
// of the second login are checked.
TEST(UserPathsServerCommands, TheServersItemsAreShownAsTheyAreAfterLoggingOutAndInAgain)
{
    TestKeyring keyring;
    AnsweringPrompt prompt;
    FontServerAccounts accounts;
    addManager(accounts, "DB-rows");
    FontServerSets sets;
    sets.sources = {FontServerSets::Source{30, "Sans Set", 2, 2, {601}, {}},
                    FontServerSets::Source{31, "Serif Set", 2, 2, {602}, {}}};
    sets.containers = {{601, "TypariumSans-Bold.otf", fixtureString("TypariumSans-Bold.otf")},
                       {602, "TypariumTest-Regular.ttf", fixtureString("TypariumTest-Regular.ttf")}};
    accounts.others = sets.script(accounts);
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);
    // Written before the application starts, so that the information pane is open from the
    // beginning and the test need not open it.
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("informationVisible"));

    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        QTreeView *sources = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        ServerSessionWindow *window = connectAndLogIn(frame, peer.port(), QStringLiteral("mia"), QStringLiteral("m1a"));
        ASSERT_TRUE(window);
        // The server window tells a licence manager of the over-licensed font.
        EXPECT_TRUE(window->licenseViolationsField()->isVisible());
        EXPECT_EQ(window->licenseViolationsField()->text(),
                  QStringLiteral("There is 1 license violation.\nPlease check the 'License' tab for a detailed list "
                                 "and additional information."));
        ASSERT_TRUE(waitUntil([&] { return rowTitled(sources, QStringLiteral("Serif Set")).isValid(); }));
        const QModelIndex server = rowTitled(sources, QStringLiteral("Studio Server"));
        sources->expand(server);
        // The entry for managing accounts belongs to a user with that right, which "mia" has
        // through level 4. It comes after the login, so it is waited for before the rows are
        // compared.
        ASSERT_TRUE(waitUntil([&] { return drawnRows(sources).contains(QStringLiteral("Account Management")); }));
        EXPECT_EQ(drawnRows(sources), modelRows(sources));

        // The server item's rows in the information pane: who is logged in, what is allowed.
        frame->activateWindow();
        click(sources, rowTitled(sources, QStringLiteral("Studio Server")));
        InformationPane *pane = frame->informationPane();
        ASSERT_TRUE(pane);
        ASSERT_TRUE(waitUntil([&] { return pane->isVisible(); }));
        ASSERT_TRUE(waitUntil([&] { return rowValue(pane, QStringLiteral("Username")) == QStringLiteral("mia"); }));
        EXPECT_TRUE(waitUntil([&] { return rowValue(pane, QStringLiteral("Download Fonts on Login")) == QStringLiteral("Yes"); }));
        EXPECT_EQ(rowValue(pane, QStringLiteral("Offline Usage")), QStringLiteral("Valid Forever"));
        // addManager() gives no such permission, so the row is there and says "No". That is
        // different from the "(none)" of a row that is missing.
        EXPECT_EQ(rowValue(pane, QStringLiteral("Automatically Download Fonts")), QStringLiteral("No"));

        // Logged out and in again: the view draws what the model holds, without the account
        // management now and with it again after the login.
        triggerCommand(frame, "server_logOut:");
        ASSERT_TRUE(waitUntil([&] { return window->statusField()->text() == QStringLiteral("Connected but not logged in"); }));
        // Compared without waiting: once the window reports the log-out, the view may not lag
        // behind its model or keep drawing a row that is gone.
        EXPECT_EQ(drawnRows(sources), modelRows(sources));
        EXPECT_FALSE(drawnRows(sources).contains(QStringLiteral("Account Management")));
        // The permissions belong to the login and leave with it, while the user's name remains as
        // the last one used. The row's absence is waited for, and then the name is read.
        EXPECT_TRUE(waitUntil([&] { return rowValue(pane, QStringLiteral("Download Fonts on Login")) == QStringLiteral("(none)"); }));
        EXPECT_EQ(rowValue(pane, QStringLiteral("Username")), QStringLiteral("mia"));
        // The peer's requests are counted from the start of the test. Remembering how many there
        // were lets countOf() look just at those of the second login.
        const size_t beforeLogin = peer.requests().size();
        QTest::mouseClick(window->loginButton(), Qt::LeftButton);
        auto *again = RunningApp::waitForWidget<ServerLoginSheet>("ServerLogin");
        ASSERT_TRUE(again);
        // The field may come already filled. Typing then would add to the stored password and make
        // the login fail.
        if (again->passwordField()->text().isEmpty())
            QTest::keyClicks(again->passwordField(), QStringLiteral("m1a"));
        QTest::keyClick(again->passwordField(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return window->statusField()->text() == QStringLiteral("Connected and Logged In"); }));
        ASSERT_TRUE(waitUntil([&] { return drawnRows(sources).contains(QStringLiteral("Account Management")); }));
        EXPECT_EQ(drawnRows(sources), modelRows(sources));
        EXPECT_TRUE(drawnRows(sources).contains(QStringLiteral("Serif Set")));

        // The new login's list names the two fonts fetched at the first, so the server answers
        // only what changed and no file comes again.
        const auto countOf = [&](int code) {
            // Held as a copy of its own, so both iterators belong to the same container even if
            // further requests arrive during the count.
            const auto requests = peer.requests();
            return std::count_if(requests.begin() + beforeLogin, requests.end(),
                                 [&](const auto &request) { return request.code == code; });
        };
        // The 306 is awaited first because the counts below are taken once, without waiting. A
        // zero for 701 would mean nothing if it were read before the login's exchange had got that
        // far.
        ASSERT_TRUE(waitUntil([&] { return countOf(306) >= 1; }));
        ASSERT_EQ(countOf(410), 1);
        std::vector<long> named = FontServerSets::namedContainers(lastRequestOf(peer, 410));
        // The order of the numbers in the request is of no matter, so they are sorted before the
        // comparison.
        std::sort(named.begin(), named.end());
        EXPECT_EQ(named, (std::vector<long>{601, 602}));
        EXPECT_EQ(countOf(701), 0);

        // The row drawn as "Sans Set" is that set.
        frame->activateWindow();
        const QModelIndex sans = drawnRow(sources, QStringLiteral("Sans Set"));
        ASSERT_TRUE(sans.isValid());
        QTest::mouseClick(sources->viewport(), Qt::LeftButton, {}, sources->visualRect(sans).center());
        ASSERT_TRUE(waitUntil([&] { return delegate.sources()->selectedSet()->title() == QStringLiteral("Sans Set"); }));
        EXPECT_TRUE(waitUntil([&] {
            // The end of the text is enough: it names the set, and whatever stands before it may
            // change without harm to this test.
            return frame->libraryController()->statusText().endsWith(QStringLiteral("in \"Sans Set\""));
        })) << frame->libraryController()->statusText().toStdString();
        Prompt::setCurrent(nullptr);
    });
}

// "Remove from Server" on fonts of the server, for a user who may delete them: asked, deleted on the
// server with 503, and only then out of the list and out of use. A refusal changes nothing.
TEST(UserPathsServerCommands, FontsDeletedOnTheServerLeaveUseOnlyOnceItAgreed)
{
    // The same command is run three times on the same font: refused by the server, left without an
    // answer and cancelled, and at last agreed to. The phases build on each other, since the count
    // of 503 requests runs on from 1 over 2 to 3.
    TestKeyring keyring;
    AnsweringPrompt prompt;
    FontServerAccounts accounts;
    addManager(accounts, "DB-delete");
    FontServerSets sets;
    sets.sources = {FontServerSets::Source{30, "Display", 2, 2, {601, 602}, {}}};
    sets.containers = {{601, "TypariumSans-Bold.otf", fixtureString("TypariumSans-Bold.otf")},
                       {602, "TypariumTest-Regular.ttf", fixtureString("TypariumTest-Regular.ttf")}};
    // The first deletion is to be refused. The test later changes refuse and silentCodes while the
    // peer is running, and depends on the script made below reading sets as it stands at each
    // request.
    sets.refuse[503] = 40;
    // Atomic because the test switches it while the peer is running and answering requests.
    std::atomic<bool> slowDeletion{false};
    const FontServerPeer::Script setScript = sets.script(accounts);
    accounts.others = [&](const FontServerPeer::Request &request) {
        std::vector<FontServerPeer::Op> ops;
        // The pause is put in front of the set script's own steps, so the answer stays the same
        // and just comes 300 ms later. Other requests are not slowed.
        if (request.code == 503 && slowDeletion)
            ops.push_back(FontServerPeer::Op::sleep(300));
        for (const FontServerPeer::Op &op : setScript(request))
            ops.push_back(op);
        return ops;
    };
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);

    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        QTreeView *sources = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        QTreeView *list = frame->findChild<QTreeView *>(QStringLiteral("fontList"));
        ASSERT_TRUE(connectAndLogIn(frame, peer.port(), QStringLiteral("mia"), QStringLiteral("m1a")));
        ASSERT_TRUE(waitUntil([&] { return rowTitled(sources, QStringLiteral("Display")).isValid(); }));
        VLServerSession *session = VLServerSessions::shared().sessionWithDatabaseIdentifier(QStringLiteral("DB-delete"));
        ASSERT_TRUE(session && session->controller());
        // The font's record can exist before its file has been fetched. The test needs the file,
        // as it is about to put the font into use, so it waits until the container no longer
        // counts as not downloaded.
        ASSERT_TRUE(waitUntil([&] {
            const FontContainerPtr sans = session->controller()->containerController().containerWithID(601);
            return sans && !sans->isNotDownloadedFromServer();
        }));
        frame->activateWindow();
        click(sources, rowTitled(sources, QStringLiteral("Display")));
        ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 2; }));
        QModelIndex sans;
        // Looks the font up by the start of its name, since nothing here fixes the order of the
        // two rows.
        for (int row = 0; row < 2; ++row) {
            const QModelIndex name = list->model()->index(row, columnOf(list, QStringLiteral("main")));
            if (name.data().toString().startsWith(QStringLiteral("Typarium Sans")))
                sans = name;
        }
        ASSERT_TRUE(sans.isValid());
        // A click in the status column switches the font on, in contrast to the later click on the
        // name, which selects it. Both are needed: the font must be in use to show that a refusal
        // leaves it so, and selected for the command to apply to it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(sans.siblingAtColumn(columnOf(list, QStringLiteral("status")))).center());
        waitForEngine();
        ASSERT_TRUE(waitUntil([] { return fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")); }));
        click(list, sans);

        // Refused: the font stays in the list and in use.
        prompt.answer = 1;
        ASSERT_TRUE(chooseFromContextMenu(list, sans, QStringLiteral("Remove from Server")));
        ASSERT_TRUE(waitUntil([&] { return requestsOf(peer, 503) == 1; }));
        // Two prompts, the question before the deletion and then the refusal. The request has to
        // name 601 alone, though the set also holds 602.
        ASSERT_EQ(prompt.asked.size(), 2) << prompt.asked.join(u'\n').toStdString();
        EXPECT_EQ(prompt.asked.at(0), QStringLiteral(
                                          "Proceed?: Do you really want to remove the selected fonts from the Server "
                                          "\"Studio Server\"?\n\nWarning: The server fonts will be permanently removed "
                                          "from all server sets where they are contained and from the server font "
                                          "library."));
        EXPECT_TRUE(prompt.asked.at(1).contains(QStringLiteral("You may not delete these fonts.")));
        EXPECT_EQ(FontServerSets::namedContainers(lastRequestOf(peer, 503)), std::vector<long>{601});
        EXPECT_EQ(list->model()->rowCount(), 2);
        // Work still waiting in the engine is finished first. Otherwise a font wrongly switched
        // off could still be seen as in use at the moment of the check.
        waitForEngine();
        EXPECT_TRUE(fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")));

        // The server stays silent: the sheet's Cancel ends the wait at once, and the font stays,
        // in the list and in use, with nothing else said.
        sets.refuse.erase(503);
        sets.silentCodes = {503};
        // Emptied so that the count below covers this attempt alone: one prompt, the question, and
        // no message about the cancelled wait.
        prompt.asked.clear();
        QString cancelFault;
        // Set up before the command, which does not return while the sheet waits for the server.
        // The condition is two requests because the refused attempt already made the first; the
        // press thus comes when the second has reached the server.
        QTimer *clicker = pressSheetCancelWhen(frame, [&] { return requestsOf(peer, 503) >= 2; }, &cancelFault);
        const bool chosen = chooseFromContextMenu(list, sans, QStringLiteral("Remove from Server"));
        delete clicker; // it reads this test's state, which ends with it
        ASSERT_TRUE(chosen);
        ASSERT_TRUE(waitUntil([&] { return !frame->attachedSheet(); }));
        EXPECT_TRUE(cancelFault.isEmpty()) << cancelFault.toStdString();
        EXPECT_EQ(prompt.asked.size(), 1) << prompt.asked.join(u'\n').toStdString();
        EXPECT_EQ(list->model()->rowCount(), 2);
        // Giving up one request must not cost the whole connection, so the user is still logged in
        // and the third attempt can go over the same session.
        EXPECT_TRUE(session->isLoggedIn());
        // The server answers again from here on. Left in place, this would make the next deletion
        // wait for an answer that never comes.
        sets.silentCodes.clear();

        // Agreed: out of the list, the server's fonts and other programs' sight. While the
        // server works the window says so.
        prompt.asked.clear();
        QStringList shown;
        QTimer watch;
        // The sheet is gone by the time the command returns, so its texts are collected while it
        // is up. The timer looks every 10 ms, which gives about 30 looks during the 300 ms that
        // the answer is delayed; each text is kept once.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (QDialog *sheet = frame->attachedSheet())
                for (QLabel *label : sheet->findChildren<QLabel *>())
                    if (!label->text().isEmpty() && !shown.contains(label->text()))
                        shown.append(label->text());
        });
        watch.start(10);
        slowDeletion = true;
        ASSERT_TRUE(chooseFromContextMenu(list, sans, QStringLiteral("Remove from Server")));
        // The third request follows the refused and the silent one. The watching stops after it,
        // and the texts gathered until then are checked.
        ASSERT_TRUE(waitUntil([&] { return requestsOf(peer, 503) == 3; }));
        watch.stop();
        EXPECT_TRUE(shown.contains(QStringLiteral("Removing fonts from the server..."))) << shown.join(u',').toStdString();
        EXPECT_EQ(sets.deletedByClient, std::vector<long>{601});
        // Here the changes are waited for, while after the refusal they were checked at once: an
        // agreement sets off work in the list and the engine, and a refusal should set off none.
        EXPECT_TRUE(waitUntil([&] { return list->model()->rowCount() == 1; }));
        EXPECT_FALSE(session->controller()->containerController().containerWithID(601));
        waitForEngine();
        EXPECT_TRUE(waitUntil([] { return !fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")); }));
        EXPECT_EQ(prompt.asked.size(), 1);
        Prompt::setCurrent(nullptr);
    });
}

// Edit > Preferences... as the menu opens it.
PreferencesWindow *openPreferences(MainWindowFrame *frame)
{
    // The window is looked for among the visible top-level windows, as the command returns
    // nothing. If none appears in time the result is null, so each caller asserts it before use.
    triggerCommand(frame, "showPreferences:");
    PreferencesWindow *window = nullptr;
    waitUntil([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<PreferencesWindow *>(top); found && found->isVisible())
                window = found;
        return window != nullptr;
    });
    return window;
}

// The pane's button in the window's toolbar.
QWidget *paneButton(PreferencesWindow *window, Preferences::Pane pane)
{
    // The action's widget in the toolbar is what a user clicks, so a test can see whether it is
    // enabled and press it. The toolbar owns it, and a window without that toolbar gives null.
    auto *toolbar = window->findChild<QToolBar *>(QStringLiteral("TypariumToolbar"));
    return toolbar ? toolbar->widgetForAction(window->paneAction(pane)) : nullptr;
}

QWidget *shownPane(PreferencesWindow *window)
{
    // The page the stack shows now, to be compared with paneWidget() of the pane that is expected.
    // Null if the window has no stack.
    auto *stack = window->findChild<QStackedWidget *>();
    return stack ? stack->currentWidget() : nullptr;
}

// Server > Remove Server... on a server that cannot be reached: asked, its cache goes, its item
// leaves the list and it is not shown at the next start; the preferences' Server pane is there
// only while a server is listed.
TEST(UserPathsServerCommands, ARemovedServerIsForgottenWithItsCache)
{
    // Three runs of the application share the same stored data. The first makes the server known
    // and fills its cache, the second removes it while it is unreachable, and the third shows that
    // the removal outlasts a restart.
    TestKeyring keyring;
    AnsweringPrompt prompt;
    auto accounts = std::make_unique<FontServerAccounts>();
    addManager(*accounts, "DB-removed");
    FontServerSets sets;
    sets.sources = {FontServerSets::Source{30, "Display", 2, 2, {}, {}}};
    accounts->others = sets.script(*accounts);
    // Held by pointer so that the server can be taken off the network in the middle of the test,
    // while its accounts live on to the end. The accounts are declared before it and therefore
    // outlive it.
    auto peer = std::make_unique<FontServerPeer>(accounts->script());
    peer->setConcurrent(true);
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("informationVisible"));

    // Stored before the first start, so the pane has to show them and not values of its own: the
    // warning on, a limit of 7 and the activation at start off. Each is compared with the controls
    // when the pane opens.
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("warnBeforeDownloadingServerFontsEnabled"));
    UserDefaults::standardUserDefaults().setInteger(7, QStringLiteral("warnBeforeDownloadingServerFontsNumber"));
    UserDefaults::standardUserDefaults().setBool(false, QStringLiteral("reactivateActivatedServerFontsOnLaunch"));

    runApplication([&](ApplicationDelegate &delegate) {
        MainWindowFrame *frame = delegate.mainWindow();
        // Before any server the pane's button is off.
        PreferencesWindow *preferences = openPreferences(frame);
        ASSERT_TRUE(preferences);
        QWidget *server = paneButton(preferences, Preferences::Pane::Server);
        ASSERT_TRUE(server);
        EXPECT_FALSE(server->isEnabled());
        // A click on a disabled button is expected to do nothing. The check after it shows that
        // the pane cannot be reached this way either, beyond looking switched off.
        QTest::mouseClick(server, Qt::LeftButton);
        EXPECT_NE(shownPane(preferences), preferences->paneWidget(Preferences::Pane::Server));
        preferences->close();

        ASSERT_TRUE(connectAndLogIn(frame, peer->port(), QStringLiteral("mia"), QStringLiteral("m1a")));
        EXPECT_TRUE(PreferencesController::sharedController().isPaneEnabled(Preferences::Pane::Server));

        // With the server listed the pane opens with its settings as they stand, and they change.
        preferences = openPreferences(frame);
        ASSERT_TRUE(preferences);
        // Fetched again from the window just opened, because the earlier pointer came from the
        // window that was closed.
        server = paneButton(preferences, Preferences::Pane::Server);
        ASSERT_TRUE(server && server->isEnabled());
        QTest::mouseClick(server, Qt::LeftButton);
        ASSERT_EQ(shownPane(preferences), preferences->paneWidget(Preferences::Pane::Server));
        EXPECT_EQ(preferences->windowTitle(), QStringLiteral("Server"));
        QWidget *pane = shownPane(preferences);
        auto *warn = pane->findChild<QCheckBox *>(QStringLiteral("warnBeforeDownloadingServerFontsEnabled"));
        auto *limit = pane->findChild<QSpinBox *>(QStringLiteral("warnBeforeDownloadingServerFontsNumber"));
        auto *again = pane->findChild<QCheckBox *>(QStringLiteral("reactivateActivatedServerFontsOnLaunch"));
        ASSERT_TRUE(warn && limit && again);
        EXPECT_TRUE(warn->isVisible() && limit->isVisible() && again->isVisible());
        EXPECT_EQ(warn->text(), QStringLiteral("Warn before downloading more than"));
        EXPECT_EQ(again->text(), QStringLiteral("Activate server fonts again at start"));
        EXPECT_TRUE(warn->isChecked());
        EXPECT_EQ(limit->value(), 7);
        EXPECT_TRUE(limit->isEnabled());
        EXPECT_FALSE(again->isChecked());
        QTest::mouseClick(again, Qt::LeftButton);
        // The stored value is read right after the click: the pane has no Save button to press,
        // and a change takes effect as it is made.
        EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("reactivateActivatedServerFontsOnLaunch")));
        QTest::mouseClick(warn, Qt::LeftButton);
        EXPECT_FALSE(UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("warnBeforeDownloadingServerFontsEnabled")));
        // The limit has a meaning just while the warning is on, so its field follows the box. The
        // next click turns the warning back on, since a disabled field would not take the new
        // number.
        EXPECT_FALSE(limit->isEnabled());
        QTest::mouseClick(warn, Qt::LeftButton);
        // Selecting first makes "12" replace the 7 instead of joining it, and Return makes the
        // field take over the typed number.
        limit->selectAll();
        QTest::keyClicks(limit, QStringLiteral("12"));
        QTest::keyClick(limit, Qt::Key_Return);
        EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("warnBeforeDownloadingServerFontsNumber")), 12);
        preferences->close();
    });
    const QString cache = DBController::serverDatabasePath(QStringLiteral("DB-removed"));
    // Without this the later check that the cache has gone could pass for a file that was never
    // written.
    ASSERT_TRUE(QFile::exists(cache));
    // The server is gone from the network.
    peer.reset();

    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        QTreeView *sources = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        // The server can no longer be reached, so its row can come just from what the first run
        // stored.
        ASSERT_TRUE(waitUntil([&] { return rowTitled(sources, QStringLiteral("Studio Server")).isValid(); }));
        EXPECT_TRUE(PreferencesController::sharedController().isPaneEnabled(Preferences::Pane::Server));
        frame->activateWindow();
        click(sources, rowTitled(sources, QStringLiteral("Studio Server")));
        ASSERT_TRUE(waitUntil([&] { return delegate.sources()->selectedSet()->type() == 101; }));
        // Offline its rows still say who logged in last.
        EXPECT_TRUE(waitUntil([&] { return rowValue(frame->informationPane(), QStringLiteral("Username")) == QStringLiteral("mia"); }));

        // "Cancel" keeps it.
        prompt.answer = 0;
        triggerCommand(frame, "server_removeServer:");
        // The question is asked and answered while the command is being triggered, so nothing is
        // waited for. The cache and the row are then checked to be still there, which makes their
        // absence after the second try mean something.
        ASSERT_EQ(prompt.asked.size(), 1);
        EXPECT_EQ(prompt.asked.first(), QStringLiteral("Warning: Do you really want to remove \"Studio Server\" from the "
                                                       "list of servers?\nPlease note that you can't undo this operation."));
        EXPECT_TRUE(QFile::exists(cache));
        EXPECT_TRUE(rowTitled(sources, QStringLiteral("Studio Server")).isValid());

        // The Server pane is open when the last server goes: the window shows General instead.
        PreferencesWindow *preferences = openPreferences(frame);
        ASSERT_TRUE(preferences);
        QWidget *server = paneButton(preferences, Preferences::Pane::Server);
        ASSERT_TRUE(server && server->isEnabled());
        QTest::mouseClick(server, Qt::LeftButton);
        ASSERT_EQ(shownPane(preferences), preferences->paneWidget(Preferences::Pane::Server));
        // The preferences window was the last one used. The main window is made active again
        // before its command is triggered, while the preferences stay open behind it on the Server
        // pane.
        frame->activateWindow();
        prompt.answer = 1;
        triggerCommand(frame, "server_removeServer:");
        // Checked without waiting: the pane must not stay on view once its button is off, so the
        // change to General belongs to the removal itself.
        EXPECT_EQ(shownPane(preferences), preferences->paneWidget(Preferences::Pane::General));
        EXPECT_EQ(preferences->windowTitle(), QStringLiteral("General"));
        EXPECT_FALSE(server->isEnabled());
        preferences->close();
        EXPECT_FALSE(QFile::exists(cache));
        EXPECT_FALSE(rowTitled(sources, QStringLiteral("Studio Server")).isValid());
        // The removal has to reach all the places that know the server: the cache file, the source
        // list, the sessions and the preferences. One left behind could bring it back or offer
        // settings for nothing.
        EXPECT_FALSE(VLServerSessions::shared().sessionWithDatabaseIdentifier(QStringLiteral("DB-removed")));
        EXPECT_FALSE(PreferencesController::sharedController().isPaneEnabled(Preferences::Pane::Server));
        Prompt::setCurrent(nullptr);
    });

    runApplication([&](ApplicationDelegate &delegate) {
        QTreeView *sources = delegate.mainWindow()->findChild<QTreeView *>(QStringLiteral("sourceList"));
        // There is nothing to wait for when a row must stay away. The pause gives the start time
        // to load the list, so that an early look does not pass by mistake.
        QTest::qWait(200);
        EXPECT_FALSE(rowTitled(sources, QStringLiteral("Studio Server")).isValid());
    });
}

} // namespace

// With the mini window open, a log-in to a server shows the server and its sets in the mini
// window's source menu; the log-out takes them away again.
TEST(UserPathsServerCommands, TheMiniWindowFollowsLogInAndLogOut)
{
    TestKeyring keyring;
    AnsweringPrompt prompt;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-mini";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    // Without offline use the server's sets are gone once logged out.
    accounts.accounts[0].restrictionsXml = "<offlineUsage>0</offlineUsage>";
    FontServerSets sets;
    FontServerSets::Source sans;
    sans.id = 30;
    sans.title = "Sans Set";
    // The number links the set to the font described below, which has to carry the same 601.
    sans.containerIds = {601};
    sets.sources = {sans};
    FontServerSets::Container font;
    font.id = 601;
    font.fileName = "TypariumSans-Bold.otf";
    font.bytes = fixtureString("TypariumSans-Bold.otf");
    sets.containers = {font};
    accounts.others = sets.script(accounts);
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);

    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        // The mini window is opened before the login, so its menu has to follow a change that
        // happens while it is on screen, not just be right when first built.
        triggerCommand(frame, "toggleMainOrMiniWindow:");
        MiniWindow *mini = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget *window : QApplication::topLevelWidgets())
                if (auto *shown = qobject_cast<MiniWindow *>(window); shown && shown->isVisible())
                    mini = shown;
            return mini != nullptr;
        }));
        // Flattens the menu into one list of titles, going down into submenus and naming the
        // submenu's own entry as well. It reads the menu anew at each call, which is what lets the
        // waits below see it change.
        const auto offered = [&] {
            QStringList titles;
            std::function<void(const QMenu *)> walk = [&](const QMenu *menu) {
                for (QAction *action : menu->actions()) {
                    titles << action->text();
                    if (action->menu())
                        walk(action->menu());
                }
            };
            walk(mini->sourceMenu());
            return titles;
        };
        // The starting point: without it the title found after the login might have been there all
        // along.
        EXPECT_FALSE(offered().contains(QStringLiteral("Sans Set")));

        ServerSessionWindow *window = connectAndLogIn(frame, peer.port());
        ASSERT_TRUE(window);
        EXPECT_TRUE(waitUntil([&] { return offered().contains(QStringLiteral("Sans Set")); }))
            << offered().join(u'|').toStdString();
        // The server window's Log Out.
        ASSERT_TRUE(window->logoutButton()->isEnabled());
        QTest::mouseClick(window->logoutButton(), Qt::LeftButton);
        // The window's report of the log-out comes first and the menu is checked after it, so a
        // failure shows which of the two did not happen.
        ASSERT_TRUE(waitUntil([&] { return window->statusField()->text() == QStringLiteral("Connected but not logged in"); }));
        EXPECT_TRUE(waitUntil([&] { return !offered().contains(QStringLiteral("Sans Set")); }))
            << offered().join(u'|').toStdString();
        Prompt::setCurrent(nullptr);
    });
}

} // namespace servercommands_test
