// A font server's sets as a user meets them in the library window: logged in, the server's
// sets and folders appear under its item in the source list; logged out they stay, read from
// the server's cache database; a refused set list leaves that cache as it was.
#include "serverpaths.h"
#include "testenv.h"

#include "../peers/fontserver/fontserverpeer.h"

#include "activation/appleeventscontroller.h"
#include "activation/fontcontroller.h"
#include "activation/hostactivation.h"
#include "additions/userdefaults.h"
#include "browser/previewtablemodel.h"
#include "print/textengine.h"
#include "browser/serverfontaccess.h"
#include "additions/sqlitedb.h"
#include "browser/librarycontroller.h"
#include "library/fontcontainer.h"
#include "server/connection/vlservercache.h"
#include "server/connection/vlservercontroller.h"
#include "browser/sourcescontroller.h"
#include "library/dbcontroller.h"
#include "library/prompt.h"
#include "server/session/vlserversession.h"
#include "server/session/vlserversessions.h"
#include "server/session/widgets/serversessionwindows.h"
#include "sets/fontset.h"
#include "additions/keychain.h"
#include "additions/keychainstores.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"
#include "shell/widgets/tpxapplication.h"
#include "webpreview/widgets/webpreviewinstall.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace serversets_test {

namespace {

using RunningApp::columnOf;
using RunningApp::fontconfigFaces;
using RunningApp::runApplication;
using RunningApp::waitForEngine;
using RunningApp::waitForWidget;
using RunningApp::waitUntil;

// Flattens the cached set table into strings so that a whole cache state can be compared in one
// EXPECT_EQ. A set 11 named Headlines in folder 10 becomes "11|120|Headlines|10"; a parent of 0
// means it sits directly under the server. Sorting by serialID keeps the result independent of the
// order in which rows were written.
QStringList cachedSets(const QString &identifier)
{
    SqlRows rows;
    // Goes through the shared DBController, so the test reads the database that belongs to this
    // server identifier. When the query yields nothing the result is an empty list, which then
    // differs from a caller's expected rows.
    DBController::sharedController().openServerDatabaseWithIdentifier(identifier)->queryRows(
        QStringLiteral("SELECT serialID, type, title, parentSerialID FROM sourceItems ORDER BY serialID;"), &rows);
    QStringList out;
    for (const QStringList &row : rows)
        out << row.join(QLatin1Char('|'));
    return out;
}

// Two runs of the application share one keyring, one server and one cache. The first walks through
// login, log-out, a refused list and a good list in that order, and each stage relies on the cache
// the stage before left behind; the second run shows what the last good reply stored.
TEST(UserPathsServerSets, SetsAppearAtLoginStayOfflineAndSurviveARefusedList)
{
    TestKeyring keyring;
    // Lives outside the lambda because Prompt is given its address. It collects the texts of
    // alerts in asked, which is how the refused list is recognised further down.
    AnsweringPrompt prompt;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-sets";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    // The positional fields of a Source are serial ID, title, kind, access, container IDs and
    // children. Kind 1 is a folder and ends up as item type 121, kind 2 is a set and ends up as
    // type 120; the access number comes back as serverPermissions.
    FontServerSets sets;
    using Source = FontServerSets::Source;
    // A folder the user may not open is shown for the set inside it; a set without access
    // and a folder with nothing visible in it are not shown at all.
    sets.sources = {Source{10, "Brand", 1, 0, {}, {Source{11, "Headlines", 2, 1, {501}, {}}, Source{15, "Secret", 2, 0, {}, {}}}},
                    Source{12, "Body Text", 2, 2, {502, 503}, {}},
                    Source{13, "Hidden Set", 2, 0, {504}, {}},
                    Source{14, "Empty Folder", 1, 0, {}, {Source{16, "Closed", 2, 0, {}, {}}}}};
    // Smart sets live at the top or in a shown folder; one inside a set is not shown.
    sets.smartSources = {{50, "Recent Sans", 0, {{1, 0, "Sans", 2}, {2, 1, "Bold", 1}}},
                         {51, "Brand Smart", 10, {}},
                         {52, "Inside A Set", 12, {}}};
    // Installed before accounts.script() is taken for the peer, so that the peer also answers the
    // set requests. Later changes to sets, such as failWithError, alter the replies of the running
    // server, so sets has to outlive the peer; being declared earlier, it is destroyed later.
    accounts.others = sets.script(accounts);
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);

    // A failing ASSERT inside the lambda returns from the lambda alone. The code after this
    // runApplication call, including the second run, still executes.
    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        QTreeView *list = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        ASSERT_TRUE(list);
        ServerSessionWindow *window = connectAndLogIn(frame, peer.port());
        ASSERT_TRUE(window);

        // The set list arrives after the login is reported, so one title is waited for. The other
        // rows are then read without waiting, which relies on the list being filled in one go.
        ASSERT_TRUE(waitUntil([&] { return rowTitled(list, QStringLiteral("Body Text")).isValid(); }));
        // Used in the next lines and then dropped. A plain QModelIndex is not valid across model
        // changes, which is why the rows are looked up by title again after the log-out, the login
        // and the reload.
        const QModelIndex headlines = rowTitled(list, QStringLiteral("Headlines"));
        ASSERT_TRUE(headlines.isValid());
        EXPECT_EQ(headlines.parent().data().toString(), QStringLiteral("Brand"));
        EXPECT_EQ(rowTitled(list, QStringLiteral("Brand")).parent().data().toString(), QStringLiteral("Studio Server"));
        EXPECT_EQ(rowTitled(list, QStringLiteral("Recent Sans")).parent().data().toString(), QStringLiteral("Studio Server"));
        EXPECT_EQ(rowTitled(list, QStringLiteral("Brand Smart")).parent().data().toString(), QStringLiteral("Brand"));
        // The row is mapped back to its source item to reach what the view does not show. The cast
        // gives null when the item is not a FontSet, and the ASSERT below stops before it is used.
        const auto smart = std::dynamic_pointer_cast<FontSet>(
            delegate.sources()->itemAt(rowTitled(list, QStringLiteral("Recent Sans"))));
        ASSERT_TRUE(smart);
        // Smart sets have a type of their own, 122, next to 120 for sets and 121 for folders. The
        // serial ID is the 50 given to Recent Sans in smartSources.
        EXPECT_EQ(smart->type(), 122);
        EXPECT_EQ(smart->serialID(), 50u);
        // The rules in the server's sort order.
        ASSERT_EQ(smart->smartGroupRules().size(), 2);
        // The last number of a rule is its place. Sans was sent first with place 2 and Bold second
        // with place 1, so Bold has to come out in front.
        EXPECT_EQ(smart->smartGroupRules().first().value(QStringLiteral("Value")).toString(), QStringLiteral("Bold"));
        // Hidden Set, Secret and Closed have access 0, Empty Folder holds nothing but Closed, and
        // Inside A Set names 12 as its parent, which is a set. Streaming the title tells which of
        // them showed up when the check fails.
        for (const char *hidden : {"Hidden Set", "Secret", "Empty Folder", "Closed", "Inside A Set"})
            EXPECT_FALSE(rowTitled(list, QLatin1String(hidden)).isValid()) << hidden;

        // A click selects the server set like a local one.
        click(list, rowTitled(list, QStringLiteral("Body Text")));
        // The click acts on the view, while this asks the sources controller, so the wait covers
        // the way from one to the other. The null test is needed because there may be no selected
        // set yet while polling.
        ASSERT_TRUE(waitUntil([&] {
            const SourceItemPtr selected = delegate.sources()->selectedSet();
            return selected && selected->title() == QStringLiteral("Body Text");
        }));
        auto selected = std::dynamic_pointer_cast<FontSet>(delegate.sources()->selectedSet());
        ASSERT_TRUE(selected);
        EXPECT_EQ(selected->type(), 120);
        // The 2 is the access number of Body Text in the server's list. It is checked here so that
        // the 0 found after the log-out is known to be a change.
        EXPECT_EQ(selected->serverPermissions(), 2);

        // Expected cache after a good login: folder kind 1 stored as 121, set kind 2 as 120,
        // Headlines pointing at folder 10. The sets without access are missing here as well, and
        // smart sets do not show up in this table. The same list is compared again after the
        // refusal.
        const QStringList cached = {QStringLiteral("10|121|Brand|0"), QStringLiteral("11|120|Headlines|10"),
                                    QStringLiteral("12|120|Body Text|0")};
        EXPECT_EQ(cachedSets(QStringLiteral("DB-sets")), cached);

        // Logged out: the sets stay, rebuilt from the cache, and may no longer be changed.
        frame->validateAll();
        frame->actionNamed(QStringLiteral("server_logOut:"))->trigger();
        ASSERT_TRUE(waitUntil([&] { return window->statusField()->text() == QStringLiteral("Connected but not logged in"); }));
        ASSERT_TRUE(rowTitled(list, QStringLiteral("Body Text")).isValid());
        EXPECT_EQ(rowTitled(list, QStringLiteral("Headlines")).parent().data().toString(), QStringLiteral("Brand"));
        // Looked up again instead of reusing selected, because the items were rebuilt and the old
        // pointer would still describe the logged-in set with access 2.
        const auto offline = std::dynamic_pointer_cast<FontSet>(
            delegate.sources()->itemAt(rowTitled(list, QStringLiteral("Body Text"))));
        ASSERT_TRUE(offline);
        EXPECT_EQ(offline->serverPermissions(), 0);

        // Logged in again while the server refuses the set list: the alert says why, the
        // cached sets stay listed and the cache keeps its rows.
        sets.failWithError = 25;
        // The server's data is exchanged while it refuses to hand it out. If Replacement showed
        // up, the client would have taken the list in spite of the error; the old titles staying
        // shows that the rows come from the cache.
        sets.sources = {Source{20, "Replacement", 2, 2, {}, {}}};
        // Emptied too, so that the smart sets still found after this login can have come from
        // nowhere but the cache.
        sets.smartSources = {};
        QTest::mouseClick(window->loginButton(), Qt::LeftButton);
        auto *again = waitForWidget<ServerLoginSheet>("ServerLogin");
        ASSERT_TRUE(again);
        // The sheet may open with the saved password already filled in. Typing then would append
        // to it and send "s3crets3cret", so the password is typed only into an empty field.
        if (again->passwordField()->text().isEmpty())
            QTest::keyClicks(again->passwordField(), QStringLiteral("s3cret"));
        QTest::keyClick(again->passwordField(), Qt::Key_Return);
        // The login itself has to succeed: failWithError concerns the set list, so the status and
        // the alert are waited for one after the other.
        ASSERT_TRUE(waitUntil([&] { return window->statusField()->text() == QStringLiteral("Connected and Logged In"); }));
        ASSERT_TRUE(waitUntil([&] { return !prompt.asked.isEmpty(); }));
        EXPECT_TRUE(prompt.asked.last().contains(QStringLiteral("The sets cannot be read right now.")))
            << prompt.asked.last().toStdString();
        EXPECT_TRUE(rowTitled(list, QStringLiteral("Body Text")).isValid());
        EXPECT_TRUE(rowTitled(list, QStringLiteral("Headlines")).isValid());
        EXPECT_FALSE(rowTitled(list, QStringLiteral("Replacement")).isValid());
        // Compares complete lists, so a lost row, an added row and a changed title or parent would
        // each fail here.
        EXPECT_EQ(cachedSets(QStringLiteral("DB-sets")), cached);
        EXPECT_EQ(rowTitled(list, QStringLiteral("Brand Smart")).parent().data().toString(), QStringLiteral("Brand"));
        const auto cachedSmart = std::dynamic_pointer_cast<FontSet>(
            delegate.sources()->itemAt(rowTitled(list, QStringLiteral("Recent Sans"))));
        ASSERT_TRUE(cachedSmart);
        // Both rules of Recent Sans are still there, so the cache holds the content of a smart set
        // and not just its title.
        EXPECT_EQ(cachedSmart->smartGroupRules().size(), 2);

        // A good reply replaces them.
        sets.failWithError = 0;
        VLServerSession *session = VLServerSessions::shared().sessionWithDatabaseIdentifier(QStringLiteral("DB-sets"));
        ASSERT_TRUE(session);
        // The checks below follow without a wait, so they rely on the list and the cache being up
        // to date when this call returns.
        session->reloadSources();
        EXPECT_TRUE(rowTitled(list, QStringLiteral("Replacement")).isValid());
        EXPECT_FALSE(rowTitled(list, QStringLiteral("Body Text")).isValid());
        // One row is expected, not four: a good reply replaces the cached sets rather than being
        // merged with them. Replacement has kind 2 and no parent, hence 120 and 0.
        EXPECT_EQ(cachedSets(QStringLiteral("DB-sets")), QStringList{QStringLiteral("20|120|Replacement|0")});
        EXPECT_FALSE(rowTitled(list, QStringLiteral("Recent Sans")).isValid());
        // Takes the test's prompt out again before the second run, which does not need one.
        Prompt::setCurrent(nullptr);
    });

    // The next start shows the known server's sets from the cache before any login.
    runApplication([&](ApplicationDelegate &delegate) {
        QTreeView *list = delegate.mainWindow()->findChild<QTreeView *>(QStringLiteral("sourceList"));
        ASSERT_TRUE(list);
        ASSERT_TRUE(waitUntil([&] { return rowTitled(list, QStringLiteral("Replacement")).isValid(); }));
        // The parent's title shows that the name of the server is remembered along with its sets,
        // since no login took place in this run.
        EXPECT_EQ(rowTitled(list, QStringLiteral("Replacement")).parent().data().toString(), QStringLiteral("Studio Server"));
    });
}

// The font list's row whose name starts so, in the column of that identifier.
QModelIndex fontRow(QTreeView *list, const QString &title, const QString &identifier)
{
    // Walks the top-level rows and returns the first match. Columns are found by identifier
    // because their position is not fixed, and the name is compared by its beginning, so "Typarium
    // Sans" would also match a row called "Typarium Sans Bold".
    QAbstractItemModel *model = list->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex name = model->index(row, columnOf(list, QStringLiteral("main")));
        if (name.data().toString().startsWith(title))
            return name.siblingAtColumn(columnOf(list, identifier));
    }
    // An invalid index stands for "not listed". Callers use isValid() on it as the condition to
    // wait for, so a missing row must not be treated as an error here.
    return {};
}

// Creates and renames a set through the user interface and checks each step in three places: the
// source list, the server's own data in sets, and the cache database.
TEST(UserPathsServerSets, NewServerSetFromTheServerMenuRenamedInTheList)
{
    TestKeyring keyring;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-edit";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    FontServerSets sets;
    // Brand starts without children, so whatever is found in it later was made by the command. Its
    // access of 2 is the number that was read back as serverPermissions 2 for Body Text in the
    // test above.
    sets.sources = {FontServerSets::Source{10, "Brand", 1, 2, {}, {}}};
    accounts.others = sets.script(accounts);
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);

    runApplication([&](ApplicationDelegate &delegate) {
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        QTreeView *list = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        ASSERT_TRUE(list);
        ASSERT_TRUE(connectAndLogIn(frame, peer.port()));
        ASSERT_TRUE(waitUntil([&] { return rowTitled(list, QStringLiteral("Brand")).isValid(); }));
        click(list, rowTitled(list, QStringLiteral("Brand")));
        ASSERT_TRUE(waitUntil([&] { return delegate.sources()->selectedSet()->title() == QStringLiteral("Brand"); }));

        // Server > New Server Set: made by the server inside the selected folder, then selected.
        frame->validateAll();
        QAction *newSet = frame->actionNamed(QStringLiteral("server_addNewSet:"));
        ASSERT_TRUE(newSet && newSet->isEnabled());
        newSet->trigger();
        ASSERT_TRUE(waitUntil([&] { return rowTitled(list, QStringLiteral("Untitled Server Set")).isValid(); }));
        EXPECT_EQ(rowTitled(list, QStringLiteral("Untitled Server Set")).parent().data().toString(), QStringLiteral("Brand"));
        EXPECT_EQ(delegate.sources()->selectedSet()->title(), QStringLiteral("Untitled Server Set"));
        // Looks into the server's data rather than the list: one child under Brand means that the
        // request reached the server and named the selected folder as parent.
        ASSERT_EQ(sets.sources.front().children.size(), 1u);

        // Renamed in the list: the server's title is the one that stays.
        list->setFocus();
        // F2 edits the current item, so this depends on the new set having been selected by the
        // command and on the list having the focus.
        QTest::keyClick(list, Qt::Key_F2);
        QLineEdit *editor = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // The view creates its editor as a child of the viewport. A closed editor can remain a
            // child until its deferred deletion, so a visible one is looked for.
            for (QLineEdit *open : list->viewport()->findChildren<QLineEdit *>())
                if (open->isVisible())
                    editor = open;
            return editor != nullptr;
        }));
        // The editor opens with the present title in it. Without selecting it the typed text would
        // be added to "Untitled Server Set".
        editor->selectAll();
        // The blanks around the name are deliberate: list, server and cache are all expected to
        // hold "Headlines" without them.
        QTest::keyClicks(editor, QStringLiteral("  Headlines  "));
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return rowTitled(list, QStringLiteral("Headlines")).isValid(); }));
        EXPECT_EQ(rowTitled(list, QStringLiteral("Headlines")).parent().data().toString(), QStringLiteral("Brand"));
        EXPECT_EQ(sets.sources.front().children.front().title, "Headlines");
        // 1001 is the serial ID the new set got from the server, and 10 is the folder Brand. The
        // test uses contains because the cache also has the row of Brand itself.
        EXPECT_TRUE(cachedSets(QStringLiteral("DB-edit")).contains(QStringLiteral("1001|120|Headlines|10")))
            << cachedSets(QStringLiteral("DB-edit")).join(u',').toStdString();
    });
}

// Follows server fonts from the download at login through activation, a refused container list and
// a log-out to the end of the offline period. The steps build on each other: the refusal is tried
// while one font is active, so that losing it would be noticed.
TEST(UserPathsServerSets, ServerFontsAreListedActivatedAndEndWithTheOfflinePeriod)
{
    TestKeyring keyring;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-fonts";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    // The user's restrictions bring the font files along at login.
    accounts.accounts[0].restrictionsXml
        = "<offlineUsage>-1</offlineUsage><enableFontDownloadOnLogin>-1</enableFontDownloadOnLogin>";
    FontServerSets sets;
    using Source = FontServerSets::Source;
    sets.sources = {Source{30, "Display", 2, 1, {601, 602}, {}}};
    // The IDs 601 and 602 are those that the set Display refers to. The bytes are real font files,
    // since the test later expects fontconfig to report the faces in them.
    sets.containers = {{601, "TypariumSans-Bold.otf", fixtureString("TypariumSans-Bold.otf")},
                       {602, "TypariumTest-Regular.ttf", fixtureString("TypariumTest-Regular.ttf"), 5}};
    accounts.others = sets.script(accounts);
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);

    runApplication([&](ApplicationDelegate &delegate) {
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        QTreeView *sources = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        QTreeView *list = frame->findChild<QTreeView *>(QStringLiteral("fontList"));
        ASSERT_TRUE(sources && list);
        ServerSessionWindow *window = connectAndLogIn(frame, peer.port());
        ASSERT_TRUE(window);
        ASSERT_TRUE(waitUntil([&] { return rowTitled(sources, QStringLiteral("Display")).isValid(); }));
        // Taken before anything is ticked: a download alone must not activate a font, and the
        // later appearance of the face means something only if it was absent here.
        EXPECT_FALSE(fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")));

        // The set's fonts are listed like local ones, from the verified local copies.
        frame->activateWindow();
        click(sources, rowTitled(sources, QStringLiteral("Display")));
        ASSERT_TRUE(waitUntil([&] { return fontRow(list, QStringLiteral("Typarium Sans"), QStringLiteral("main")).isValid(); }));
        EXPECT_TRUE(fontRow(list, QStringLiteral("Typarium Test"), QStringLiteral("main")).isValid());
        EXPECT_TRUE(list->isVisible());

        // Its check box activates it: another program sees the face.
        const auto box = [&] { return fontRow(list, QStringLiteral("Typarium Sans"), QStringLiteral("status")); };
        // box is a function and not a stored index, because activating and reloading can change
        // the model and a QModelIndex must not be kept across that.
        ASSERT_TRUE(box().isValid());
        // Clicks the middle of the status cell in viewport coordinates, so the change takes the
        // same way as a user's click instead of being written into the model.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(box()).center());
        // The check state and the faces are read after the engine has finished; reading them
        // straight after the click could still show the old state.
        waitForEngine();
        EXPECT_EQ(box().data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        EXPECT_TRUE(waitUntil([] { return fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")); }));
        // The second font of the same set was not ticked, so activation has to work per font and
        // not for the whole set.
        EXPECT_FALSE(fontconfigFaces().contains(QStringLiteral("TypariumTest-Regular")));

        // A refused container list keeps the fonts the user has, active as they were; the
        // reload keeps the set selected.
        VLServerSession *session = VLServerSessions::shared().sessionWithDatabaseIdentifier(QStringLiteral("DB-fonts"));
        ASSERT_TRUE(session && session->controller());
        AnsweringPrompt prompt;
        Prompt::setCurrent(&prompt);
        sets.failContainersWithError = 25;
        VLDownloadRun everything;
        // Asks for the files as well as the records. The refusal concerns the container list that
        // comes first, so no answer is expected and error carries the server's text.
        everything.downloadFiles = true;
        const VLDownloadOutcome refused = session->downloadContainers(everything);
        EXPECT_FALSE(refused.answered);
        EXPECT_EQ(refused.error, QStringLiteral("The fonts cannot be listed right now."));
        // Both containers are still known after the refusal. An unanswered list must not be
        // mistaken for an empty one, which would drop the user's fonts.
        EXPECT_EQ(session->controller()->containerController().containers().size(), 2);
        // This reload builds the source items again, with the set list itself being answered. The
        // selection and the tick are then checked on the new rows.
        session->reloadSources();
        EXPECT_EQ(delegate.sources()->selectedSet()->title(), QStringLiteral("Display"));
        ASSERT_TRUE(box().isValid());
        EXPECT_EQ(box().data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // prompt is local to this lambda, so Prompt must stop pointing at it before it goes out of
        // scope. The count below is read from the object itself: the refused run and the reload
        // gave one alert between them.
        Prompt::setCurrent(nullptr);
        EXPECT_EQ(prompt.asked.size(), 1);

        // Logged out, the offline period runs out: the server's fonts leave use.
        frame->validateAll();
        frame->actionNamed(QStringLiteral("server_logOut:"))->trigger();
        ASSERT_TRUE(waitUntil([&] { return window->statusField()->text() == QStringLiteral("Connected but not logged in"); }));
        // Called directly, so the test need not wait for an offline timer to run out. It comes
        // after the log-out because the offline period starts there.
        session->offlinePeriodEnded();
        waitForEngine();
        EXPECT_TRUE(waitUntil([] { return !fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")); }));
    });
}

// The account has no restrictionsXml here, unlike in the test above, so login brings the records
// of the fonts but not their files. The file then has to come through the menu command.
TEST(UserPathsServerSets, FontsNotBroughtAtLoginAreDownloadedFromTheServerMenu)
{
    TestKeyring keyring;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-choice";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    FontServerSets sets;
    sets.sources = {FontServerSets::Source{30, "Display", 2, 1, {801}, {}}};
    sets.containers = {{801, "TypariumSans-Bold.otf", fixtureString("TypariumSans-Bold.otf")}};
    accounts.others = sets.script(accounts);
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);

    runApplication([&](ApplicationDelegate &delegate) {
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        QTreeView *sources = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        QTreeView *list = frame->findChild<QTreeView *>(QStringLiteral("fontList"));
        ASSERT_TRUE(connectAndLogIn(frame, peer.port()));
        ASSERT_TRUE(waitUntil([&] { return rowTitled(sources, QStringLiteral("Display")).isValid(); }));
        click(sources, rowTitled(sources, QStringLiteral("Display")));
        ASSERT_TRUE(waitUntil([&] { return delegate.sources()->selectedSet()->title() == QStringLiteral("Display"); }));
        VLServerSession *session = VLServerSessions::shared().sessionWithDatabaseIdentifier(QStringLiteral("DB-choice"));
        ASSERT_TRUE(session && session->controller());
        ASSERT_TRUE(session->controller()->containerController().containerWithID(801));
        // The container exists but its file does not. Both are checked, as a missing container
        // would make the later download look like the first listing.
        EXPECT_TRUE(session->controller()->containerController().containerWithID(801)->isNotDownloadedFromServer());
        // Request code 701 is what this test counts as fetching a file. It has nothing to do with
        // the container ID 701 used in the next test.
        int downloads = 0;
        for (const auto &request : peer.requests())
            downloads += request.code == 701;
        EXPECT_EQ(downloads, 0) << "nothing is fetched at login unless asked for";

        frame->validateAll();
        QAction *download = frame->actionNamed(QStringLiteral("server_downloadAllFonts:"));
        ASSERT_TRUE(download && download->isEnabled());
        download->trigger();
        ASSERT_TRUE(waitUntil([&] { return fontRow(list, QStringLiteral("Typarium Sans"), QStringLiteral("main")).isValid(); }));
        // Fetched from the controller again, since a download can put a new container object in
        // the place of the one that stood for the missing file.
        const FontContainerPtr fetched = session->controller()->containerController().containerWithID(801);
        ASSERT_TRUE(fetched);
        EXPECT_FALSE(fetched->isNotDownloadedFromServer());
        EXPECT_TRUE(QFile::exists(fetched->path()));
        frame->validateAll();
        // With the one font downloaded there is nothing left to fetch, and the command has to go
        // grey after validation.
        EXPECT_FALSE(download->isEnabled());
    });
}

TEST(UserPathsServerSets, ADamagedDownloadLeavesTheFontUnavailableAndPendingDeletionsRunOnce)
{
    TestKeyring keyring;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-damaged";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    accounts.accounts[0].restrictionsXml
        = "<offlineUsage>-1</offlineUsage><enableFontDownloadOnLogin>-1</enableFontDownloadOnLogin>";
    FontServerSets sets;
    sets.sources = {FontServerSets::Source{40, "Damaged", 2, 1, {701}, {}}};
    // Kept in a variable because the container is described by the real bytes while the server
    // sends a run of 'x' of the same length, so a comparison of sizes alone would not notice the
    // difference.
    const std::string bytes = fixtureString("TypariumSans-Bold.otf");
    sets.containers = {{701, "TypariumSans-Bold.otf", bytes}};
    // Same size, other bytes: the MD5 tells them apart.
    sets.damagedBytes = std::string(bytes.size(), 'x');
    // The server is deleting container 702 (here from an earlier run, also under the server's
    // former identity) and names a "..", which must not reach outside the server cache.
    sets.pendingDeletes = {"702", "../702"};
    // An identifier ".." joined with 702 leads to cacheRoot/../702, a folder beside the cache. The
    // entry "../702" under DB-damaged would lead to cacheRoot/702. Neither may be followed.
    sets.pendingIdentifiers = {"DB-former", ".."};
    const QString cache = QString::fromStdString(VLServerLightContainerController::cacheRoot());
    // The folders are made beforehand, so that a missing one later proves a deletion and a present
    // one proves that it was left alone. cleanPath removes the ".." from the text of the path, so
    // the third folder can be made even if the cache root does not exist yet.
    for (const QString &folder : {cache + QStringLiteral("/DB-damaged/702"), cache + QStringLiteral("/DB-former/702"),
                                  QDir::cleanPath(cache + QStringLiteral("/../702"))})
        ASSERT_TRUE(QDir().mkpath(folder)) << folder.toStdString();
    accounts.others = sets.script(accounts);
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);

    runApplication([&](ApplicationDelegate &delegate) {
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        QTreeView *sources = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        ASSERT_TRUE(connectAndLogIn(frame, peer.port()));
        ASSERT_TRUE(waitUntil([&] { return rowTitled(sources, QStringLiteral("Damaged")).isValid(); }));
        VLServerSession *session = VLServerSessions::shared().sessionWithDatabaseIdentifier(QStringLiteral("DB-damaged"));
        ASSERT_TRUE(session && session->controller());
        const FontContainerPtr container = session->controller()->containerController().containerWithID(701);
        ASSERT_TRUE(container) << "the server's container is known from its record";
        EXPECT_TRUE(container->isNotDownloadedFromServer());
        // The bytes that fail the check must not be left at the container's path, where they would
        // pass for a downloaded font.
        EXPECT_FALSE(QFile::exists(container->path()));

        // The pending deletion ran once: the copies are gone, the server was told, and the
        // folder outside this server's is untouched.
        EXPECT_FALSE(QFileInfo::exists(cache + QStringLiteral("/DB-damaged/702")));
        EXPECT_FALSE(QFileInfo::exists(cache + QStringLiteral("/DB-former/702")));
        EXPECT_TRUE(QFileInfo::exists(QDir::cleanPath(cache + QStringLiteral("/../702"))));
        // 702 is reported once although copies were removed under two identifiers, and the entry
        // "../702" is not reported as deleted.
        EXPECT_EQ(sets.reportedDeleted, std::vector<std::string>{"702"});
        frame->validateAll();
        frame->actionNamed(QStringLiteral("server_reloadSources:"))->trigger();
        // Counts how often the server was asked for pending deletions, code 906. The reload just
        // before this must not ask again, so the login's request remains the single one.
        int asked = 0;
        for (const auto &request : peer.requests())
            asked += request.code == 906;
        EXPECT_EQ(asked, 1);
    });
}

// The fonts brought at login are recorded in the server's cache database: after a restart,
// before any login, the server's set still lists them.
TEST(UserPathsServerSets, DownloadedServerFontsAreListedAfterARestartWithoutLogin)
{
    TestKeyring keyring;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-cached";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    // enableFontAutoDownload and enableWYSIWYG are what turn on canAutoDownload and canSeeWysiwyg
    // below. The next test leaves them out and expects both rights to be off.
    accounts.accounts[0].restrictionsXml = "<offlineUsage>-1</offlineUsage><enableFontDownloadOnLogin>-1"
                                           "</enableFontDownloadOnLogin><enableFontAutoDownload>-1"
                                           "</enableFontAutoDownload><enableWYSIWYG>-1</enableWYSIWYG>";
    FontServerSets sets;
    sets.sources = {FontServerSets::Source{30, "Display", 2, 1, {601, 602}, {}},
                    FontServerSets::Source{31, "Gone Later", 2, 1, {603}, {}}};
    // Container 603 has a file name of its own but the bytes of TypariumSans-Bold. It is the last
    // entry, as is its set 31, so that pop_back can take both away later.
    sets.containers = {{601, "TypariumSans-Bold.otf", fixtureString("TypariumSans-Bold.otf")},
                       {602, "TypariumTest-Regular.ttf", fixtureString("TypariumTest-Regular.ttf"), 5},
                       {603, "TypariumSerif-Regular.otf", fixtureString("TypariumSans-Bold.otf")}};
    accounts.others = sets.script(accounts);
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);

    runApplication([&](ApplicationDelegate &delegate) {
        MainWindowFrame *frame = delegate.mainWindow();
        QTreeView *sources = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        ASSERT_TRUE(connectAndLogIn(frame, peer.port()));
        ASSERT_TRUE(waitUntil([&] { return rowTitled(sources, QStringLiteral("Display")).isValid(); }));
        VLServerSession *session = VLServerSessions::shared().sessionWithDatabaseIdentifier(QStringLiteral("DB-cached"));
        ASSERT_TRUE(session && session->controller());
        // Waits for the file and not just the record, which can be known earlier. The null test
        // covers the time before the record has arrived.
        ASSERT_TRUE(waitUntil([&] {
            const FontContainerPtr sans = session->controller()->containerController().containerWithID(601);
            return sans && !sans->isNotDownloadedFromServer();
        }));
        // Logged in, this user's fonts are fetched as soon as they are shown, and drawn from
        // server previews; logged out, neither.
        const FontContainerPtr sans = session->controller()->containerController().containerWithID(601);
        EXPECT_TRUE(ServerFontAccess::rightsOf(sans.get()).canAutoDownload);
        EXPECT_TRUE(ServerFontAccess::rightsOf(sans.get()).canSeeWysiwyg);
        EXPECT_FALSE(ServerFontAccess::rightsOf(sans.get()).canPreviewWithoutDownloading) << "fetched instead";

        // The server stops listing one font: its record leaves the cache with it.
        sets.containers.pop_back();
        sets.sources.pop_back();
        // A complete run against the shortened list. Its answer no longer names 603, and that is
        // what makes the client drop the record; answered must be true, because a refused list
        // leaves the records alone.
        VLDownloadRun everything;
        everything.downloadFiles = true;
        ASSERT_TRUE(session->downloadContainers(everything).answered);
        SqlRows cached;
        DBController::sharedController().openServerDatabaseWithIdentifier(QStringLiteral("DB-cached"))->queryRows(
            QStringLiteral("SELECT containerID FROM containers ORDER BY containerID;"), &cached);
        // An ASSERT, because the next lines index both rows. Starting with 601, 602 and 603, the
        // cache must be down to the first two.
        ASSERT_EQ(cached.size(), 2);
        EXPECT_EQ(cached[0][0], QStringLiteral("601"));
        EXPECT_EQ(cached[1][0], QStringLiteral("602"));
        session->logout();
        ASSERT_TRUE(waitUntil([&] { return !session->isLoggedIn(); }));
        // The same container is asked again after the log-out: rights are worked out from the
        // present state of the session and not stored with the font.
        EXPECT_FALSE(ServerFontAccess::rightsOf(sans.get()).canAutoDownload);
    });

    runApplication([&](ApplicationDelegate &delegate) {
        MainWindowFrame *frame = delegate.mainWindow();
        QTreeView *sources = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        QTreeView *list = frame->findChild<QTreeView *>(QStringLiteral("fontList"));
        ASSERT_TRUE(sources && list);
        ASSERT_TRUE(waitUntil([&] { return rowTitled(sources, QStringLiteral("Display")).isValid(); }));
        frame->activateWindow();
        click(sources, rowTitled(sources, QStringLiteral("Display")));
        ASSERT_TRUE(waitUntil([&] { return fontRow(list, QStringLiteral("Typarium Sans"), QStringLiteral("main")).isValid(); }));
        EXPECT_TRUE(fontRow(list, QStringLiteral("Typarium Test"), QStringLiteral("main")).isValid());
        // The exact count shows that the font of the dropped set has not come back, which looking
        // for the two expected names would not reveal.
        EXPECT_EQ(list->model()->rowCount(), 2);
    });
}

// A server font not on this computer yet is fetched when the user activates it, and active
// once its file is here.
TEST(UserPathsServerSets, ActivatingAFontNotDownloadedYetFetchesItFirst)
{
    TestKeyring keyring;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-ondemand";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    FontServerSets sets;
    sets.sources = {FontServerSets::Source{30, "Display", 2, 1, {801}, {}}};
    // The last field gives the face's names. They let the list and the preview show a row for the
    // font while its file is still missing.
    sets.containers = {{801, "TypariumSans-Bold.otf", fixtureString("TypariumSans-Bold.otf"), 3,
                        {{"TypariumSans-Bold", "Typarium Sans", "Bold", "Typarium Sans Bold"}}}};
    accounts.others = sets.script(accounts);
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);

    runApplication([&](ApplicationDelegate &delegate) {
        MainWindowFrame *frame = delegate.mainWindow();
        QTreeView *sources = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        QTreeView *list = frame->findChild<QTreeView *>(QStringLiteral("fontList"));
        ASSERT_TRUE(connectAndLogIn(frame, peer.port()));
        ASSERT_TRUE(waitUntil([&] { return rowTitled(sources, QStringLiteral("Display")).isValid(); }));
        VLServerSession *session = VLServerSessions::shared().sessionWithDatabaseIdentifier(QStringLiteral("DB-ondemand"));
        ASSERT_TRUE(session && session->controller());
        ASSERT_TRUE(session->controller()->containerController().containerWithID(801)->isNotDownloadedFromServer());
        frame->activateWindow();
        click(sources, rowTitled(sources, QStringLiteral("Display")));
        ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 1; }));
        // Selected with the preview shown, as a font not downloaded yet.
        auto *preview = frame->findChild<QAbstractItemView *>(QStringLiteral("previewTable"));
        ASSERT_TRUE(preview);
        // The command is a toggle, so triggering it with the preview already visible would hide
        // it. That is why the state is looked at first.
        if (!preview->isVisible()) {
            frame->validateAll();
            QAction *toggle = frame->actionNamed(QStringLiteral("togglePreview:"));
            ASSERT_TRUE(toggle && toggle->isEnabled());
            toggle->trigger();
        }
        ASSERT_TRUE(waitUntil([&] { return preview->isVisible(); }));
        const QModelIndex name = list->model()->index(0, columnOf(list, QStringLiteral("main")));
        // Clicks the name column, which selects the row without touching the check box. The font
        // must be in the preview as not downloaded before it is activated.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(name).center());
        PreviewTableModel *model = frame->previewModel();
        ASSERT_TRUE(waitUntil([&] { return model->rowCount() == 1; }));
        EXPECT_TRUE(model->fontAtRow(0)->isNotDownloadedFromServer());
        // Its check box fetches and activates it.
        const QModelIndex box = list->model()->index(0, columnOf(list, QStringLiteral("status")));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(box).center());
        // The container is looked up on each try, because the one that stood for the missing file
        // is replaced once the download is done.
        ASSERT_TRUE(waitUntil([&] {
            const FontContainerPtr sans = session->controller()->containerController().containerWithID(801);
            return sans && !sans->isNotDownloadedFromServer();
        }));
        int downloads = 0;
        for (const auto &request : peer.requests())
            downloads += request.code == 701;
        // One fetch in total: showing the font in the preview must not have caused a download of
        // its own beside the one made by the activation.
        EXPECT_EQ(downloads, 1);
        waitForEngine();
        EXPECT_TRUE(waitUntil([] { return fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")); }));
        EXPECT_TRUE(session->controller()->containerController().containerWithID(801)->isActive());

        // The server's restrictions decide what its fonts may do without a download: this
        // user's allow neither automatic downloads nor server-drawn previews.
        const FontContainerPtr sans = session->controller()->containerController().containerWithID(801);
        const ServerFontAccess::Rights rights = ServerFontAccess::rightsOf(sans.get());
        EXPECT_FALSE(rights.canAutoDownload);
        EXPECT_FALSE(rights.canSeeWysiwyg);

        // The downloaded font took the empty one's place with its row still selected, and the
        // preview draws it from its file, its text whole, with no click of the user's.
        ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 1; }));
        // Lets events that are still queued run, so that the selection is checked after the list
        // has dealt with the exchanged row.
        QCoreApplication::processEvents();
        EXPECT_TRUE(list->selectionModel()->isRowSelected(0, QModelIndex()));
        EXPECT_EQ(list->selectionModel()->selectedRows().size(), 1);
        // Compares with the container that came with the download. A selection still holding the
        // earlier one would look right in the list but act on a font without a file.
        EXPECT_EQ(frame->libraryController()->selectedContainers(), FontContainerList{sans});
        // The preview follows the list with a delay, and its row count is 1 before and after. The
        // wait therefore also asks which container the row belongs to.
        ASSERT_TRUE(waitUntil([&] { return model->rowCount() == 1 && model->fontAtRow(0)->container() == sans; }));
        const FontPtr shown = model->fontAtRow(0);
        ASSERT_TRUE(shown);
        EXPECT_FALSE(shown->isNotDownloadedFromServer());
        EXPECT_EQ(shown->container(), sans);
        const PreviewCellConfig::Snapshot settings = PreviewCellConfig::sharedConfig().snapshot();
        // Builds the block that the preview would draw, with an empty server image. A face in it
        // means that the font file is used, and the text must be free of the notice about a font
        // not downloaded.
        const TextEngine::PreviewBlock block = PreviewTableModel::blockForFont(
            shown, TextEngine::FaceCache::shared().faceForFont(shown), settings, QImage(), false);
        EXPECT_TRUE(block.face);
        EXPECT_FALSE(block.lines.join(QString()).contains(QStringLiteral("downloaded"), Qt::CaseInsensitive))
            << block.lines.join(u'|').toStdString();
        // The row is as tall as the face's own lines.
        EXPECT_EQ(model->rowHeight(0), PreviewCellConfig::sharedConfig().previewCellHeight(
                                           shown->lineHeightForPointSize(1), PreviewCellConfig::systemLineHeightPerPoint(),
                                           false, false));
    });
}

// Server fonts a host's plug-in had activated leave use for every program when that host
// quits, as its local fonts do; a second quit of a program at the same path finds nothing left.
TEST(UserPathsServerSets, ServerFontsActivatedForAHostLeaveWhenItQuits)
{
    // These switches are set before the application runs, so they are in force from its start. The
    // last one covers server fonts, which the test needs to leave along with the host.
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(true, QStringLiteral("plugInsActivateAutomatically"));
    defaults.setBool(true, QStringLiteral("plugInsDeactivateOnAppQuit"));
    defaults.setBool(true, QStringLiteral("plugInsDeactivateServerFontsOnAppQuit"));
    TestKeyring keyring;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-hostquit";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    accounts.accounts[0].restrictionsXml
        = "<offlineUsage>-1</offlineUsage><enableFontDownloadOnLogin>-1</enableFontDownloadOnLogin>";
    FontServerSets sets;
    sets.sources = {FontServerSets::Source{30, "Display", 2, 1, {901}, {}}};
    sets.containers = {{901, "TypariumSans-Bold.otf", fixtureString("TypariumSans-Bold.otf")}};
    accounts.others = sets.script(accounts);
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);

    runApplication([&](ApplicationDelegate &delegate) {
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        QTreeView *sources = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        ASSERT_TRUE(connectAndLogIn(frame, peer.port()));
        ASSERT_TRUE(waitUntil([&] { return rowTitled(sources, QStringLiteral("Display")).isValid(); }));
        VLServerSession *session = VLServerSessions::shared().sessionWithDatabaseIdentifier(QStringLiteral("DB-hostquit"));
        ASSERT_TRUE(session && session->controller());
        ASSERT_TRUE(waitUntil([&] { return serverFontIsHere(session, 901); }));
        waitForEngine();
        // The font is downloaded but not in use. Without this check, the face seen after the
        // request could have been active all along.
        ASSERT_FALSE(fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")));

        // A host program of this test alone, seen running before it asks.
        const QString program = QDir::homePath() + QStringLiteral("/layout-host");
        // QFile::copy does not overwrite, so a copy left from an earlier run has to go first.
        QFile::remove(program);
        // A copy under a path of its own keeps other running sleep processes from being taken for
        // the host. If no sleep is found the source path is empty, the copy fails and the test
        // stops here.
        ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), program));
        QProcess host;
        host.start(program, {QStringLiteral("60")});
        ASSERT_TRUE(host.waitForStarted());
        // Compares the path and ignores the process ID, so the same function recognises the second
        // run of the program further down.
        const auto hostRuns = [&] {
            for (const auto &[path, id] : HostActivation::runningPrograms())
                if (path == program)
                    return true;
            return false;
        };
        // The application must know the host as running before the request names its process ID;
        // otherwise it could not notice later that the host has quit. The limit is longer because
        // this depends on the launch watcher.
        ASSERT_TRUE(waitUntil(hostRuns, 10000)) << "the launch watcher to see the host";

        const QString reply = AppleEventsController::sharedController().handleAppleEvent(
            QStringLiteral("VTPX"), QStringLiteral("****"),
            QStringLiteral("<cmd>fontRequest</cmd>\n<targetApp>8BIM</targetApp>\n<targetClass>TPS9</targetClass>\n"
                           "<targetPid>%1</targetPid>\n<font>\n<psName>TypariumSans-Bold</psName>\n</font>\n")
                .arg(host.processId()));
        // The count of 1 says that the one requested face was found. Its activation is checked
        // separately, after the engine has finished.
        EXPECT_TRUE(reply.contains(QStringLiteral("<count>1</count>"))) << reply.toStdString();
        waitForEngine();
        ASSERT_TRUE(waitUntil([] { return fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")); }))
            << "the requested server face to be listed";
        // Server fonts get no request set of their own.
        EXPECT_TRUE(HostActivation::requestSets(true).isEmpty());

        // Killed, so the host has no chance to say goodbye: the application has to notice the end
        // by itself. waitForFinished collects the ended process before the wait begins.
        host.kill();
        host.waitForFinished();
        EXPECT_TRUE(waitUntil([] { return !fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")); }, 10000))
            << "the server face to leave with its host";
        // The container's own state has to agree with fontconfig, or the list would keep showing a
        // tick for a font no longer in use.
        EXPECT_FALSE(session->controller()->containerController().containerWithID(901)->isActive());

        // The host's entry was emptied: the user's own activation outlives the next run of it.
        const QModelIndex display = rowTitled(sources, QStringLiteral("Display"));
        frame->activateWindow();
        click(sources, display);
        QTreeView *list = frame->findChild<QTreeView *>(QStringLiteral("fontList"));
        const auto box = [&] { return fontRow(list, QStringLiteral("Typarium Sans"), QStringLiteral("status")); };
        ASSERT_TRUE(waitUntil([&] { return box().isValid(); }));
        // This time the user activates the font, not the host. It must therefore stay when a
        // program at the host's path quits again.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(box()).center());
        waitForEngine();
        ASSERT_TRUE(waitUntil([] { return fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")); }));
        QProcess again;
        again.start(program, {QStringLiteral("60")});
        ASSERT_TRUE(again.waitForStarted());
        // The second run has to be seen as well. If it ended unnoticed there would be no quit to
        // handle, and the last check would pass without having tested anything.
        ASSERT_TRUE(waitUntil(hostRuns, 10000)) << "the launch watcher to see the host again";
        again.kill();
        again.waitForFinished();
        // The face is expected to stay, which cannot be waited for. So the test waits until the
        // quit has been seen and the engine is done, and looks at the faces after that.
        ASSERT_TRUE(waitUntil([&] { return !hostRuns(); }, 10000)) << "the launch watcher to see the host end";
        waitForEngine();
        EXPECT_TRUE(fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")));
        QFile::remove(program);
    });
}

} // namespace

} // namespace serversets_test
