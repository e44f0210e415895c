// Quitting while a request waits for a font server that has gone silent: the application ends
// at once and cleanly, the server's fonts leave use with it, and the library is whole at the
// next start.
#include "serverpaths.h"
#include "testenv.h"

#include "../peers/fontserver/fontserverpeer.h"

#include "activation/fontcontroller.h"
#include "library/dbcontroller.h"
#include "library/fontcontainer.h"
#include "server/connection/vlservercontroller.h"
#include "server/session/vlserversession.h"
#include "server/session/vlserversessions.h"
#include "server/session/widgets/serversessionwindows.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace serverquit_test {

namespace {

using RunningApp::columnOf;
using RunningApp::fontconfigFaces;
using RunningApp::runApplication;
using RunningApp::waitForEngine;
using RunningApp::waitUntil;

std::string integrityOf(const QString &path)
{
    sqlite3 *db = nullptr;
    std::string answer;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check;", -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                answer += reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
            sqlite3_finalize(statement);
        }
    }
    sqlite3_close(db);
    return answer;
}

TEST(UserPathsServerQuit, QuittingWhileTheServerIsSilentEndsAtOnceAndLeavesTheLibraryWhole)
{
    TestKeyring keyring;
    const QString folder = QDir::homePath() + QStringLiteral("/Incoming");
    QDir().mkpath(folder);
    const QString local = folder + QStringLiteral("/TypariumTest-Regular.ttf");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture("TypariumTest-Regular.ttf")), local));

    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-silent";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    // The font files come at login.
    accounts.accounts[0].restrictionsXml
        = "<offlineUsage>-1</offlineUsage><enableFontDownloadOnLogin>-1</enableFontDownloadOnLogin>";
    FontServerSets sets;
    sets.sources = {FontServerSets::Source{30, "Display", 2, 1, {601}, {}}};
    sets.containers = {{601, "TypariumSans-Bold.otf", fixtureString("TypariumSans-Bold.otf")}};
    accounts.others = sets.script(accounts);
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);

    QString library;
    qint64 quitTook = -1;
    const int status = runApplication({local}, [&](ApplicationDelegate &delegate) {
        MainWindowFrame *frame = delegate.mainWindow();
        QTreeView *sources = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        QTreeView *list = frame->findChild<QTreeView *>(QStringLiteral("fontList"));
        ASSERT_TRUE(connectAndLogIn(frame, peer.port()));
        ASSERT_TRUE(waitUntil([&] { return rowTitled(sources, QStringLiteral("Display")).isValid(); }));
        VLServerSession *session = VLServerSessions::shared().sessionWithDatabaseIdentifier(QStringLiteral("DB-silent"));
        ASSERT_TRUE(session && session->controller());
        ASSERT_TRUE(waitUntil([&] {
            const FontContainerPtr sans = session->controller()->containerController().containerWithID(601);
            return sans && !sans->isNotDownloadedFromServer();
        }));
        library = DBController::sharedController().databasePath();

        // A server font in use.
        frame->activateWindow();
        click(sources, rowTitled(sources, QStringLiteral("Display")));
        ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 1; }));
        const QModelIndex box = list->model()->index(0, columnOf(list, QStringLiteral("status")));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(box).center());
        waitForEngine();
        ASSERT_TRUE(waitUntil([] { return fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")); }));

        // The server stops answering the set list; Reload Sets waits for it, and the user
        // quits meanwhile.
        sets.silentCodes = {306};
        QElapsedTimer clock;
        QTimer::singleShot(400, frame, [&] {
            clock.start();
            frame->validateAll();
            frame->actionNamed(QStringLiteral("terminate:"))->trigger();
        });
        frame->validateAll();
        frame->actionNamed(QStringLiteral("server_reloadSources:"))->trigger();
        // Back here only once the wait has been ended.
        EXPECT_TRUE(delegate.isQuitting());
        if (clock.isValid())
            quitTook = clock.elapsed();
    });
    EXPECT_EQ(status, 0);
    ASSERT_GE(quitTook, 0) << "the quit did not come while the request waited";
    EXPECT_LT(quitTook, 5000) << "the quit waited for the silent server";
    EXPECT_EQ(requestsOf(peer, 306), 2) << "the login's and the one left waiting";
    // The session is logged out at quit, after the wait was ended, and the server let it go.
    const std::string session = FontServerAccounts::valueOf(lastRequestOf(peer, 306), "sessionId");
    ASSERT_FALSE(session.empty());
    EXPECT_EQ(requestsOf(peer, 4), 1);
    ASSERT_FALSE(peer.requests().empty());
    EXPECT_EQ(peer.requests().back().code, 4);
    EXPECT_EQ(FontServerAccounts::valueOf(lastRequestOf(peer, 4), "sessionId"), session);
    EXPECT_FALSE(accounts.hasSession(session));
    // The server's font went with the application.
    EXPECT_FALSE(fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")));

    // The library is whole and opens with its font at the next start.
    ASSERT_FALSE(library.isEmpty());
    EXPECT_EQ(integrityOf(library), "ok");
    sets.silentCodes.clear();
    runApplication([&](ApplicationDelegate &delegate) {
        const FontContainerPtr container = FontController::sharedController().containerForPath(local);
        ASSERT_TRUE(container);
        EXPECT_EQ(container->title(), QStringLiteral("Typarium Test Regular"));
        EXPECT_TRUE(delegate.mainWindow());
    });
}

// File > Quit while the login sheet is open over the server window, idle or waiting for a
// server that does not answer the login: the command is offered, the sheet ends as its Cancel
// ends it, and the application quits at once.
TEST(UserPathsServerQuit, FileQuitWorksWhileTheLoginSheetIsOpen)
{
    for (const bool waiting : {false, true}) {
        SCOPED_TRACE(waiting ? "the login waits" : "the sheet is idle");
        TestKeyring keyring;
        FontServerAccounts accounts;
        accounts.databaseIdentifier = waiting ? "DB-quit-waiting" : "DB-quit-idle";
        accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
        const FontServerPeer::Script answers = accounts.script();
        FontServerPeer peer([&](const FontServerPeer::Request &request) {
            return request.code == 2 ? std::vector<FontServerPeer::Op>{FontServerPeer::Op::hang()} : answers(request);
        });
        peer.setConcurrent(true);

        bool cancelled = false;
        qint64 quitTook = -1;
        const int status = runApplication([&](ApplicationDelegate &delegate) {
            MainWindowFrame *frame = delegate.mainWindow();
            ServerLoginSheet *login = connectByAddress(frame, peer.port());
            ASSERT_TRUE(login);
            QObject::connect(login, &QDialog::finished, login, [&](int result) { cancelled = result == QDialog::Rejected; });
            QElapsedTimer clock;
            QAction *quit = frame->actionNamed(QStringLiteral("terminate:"));
            const auto quitNow = [&] {
                frame->validateAll();
                EXPECT_TRUE(quit->isEnabled()) << "File > Quit is not offered";
                clock.start();
                quit->trigger();
            };
            if (!waiting) {
                quitNow();
            } else {
                // The login waits in an event loop of its own: the quit comes from there, once
                // the server has the request.
                const QPointer<QTimer> watch = new QTimer(frame);
                QObject::connect(watch, &QTimer::timeout, frame, [&] {
                    if (requestsOf(peer, 2) == 0)
                        return;
                    watch->stop();
                    quitNow();
                });
                watch->start(20);
                QTest::keyClick(login->userField(), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(login->userField(), QStringLiteral("ada"));
                QTest::keyClicks(login->passwordField(), QStringLiteral("s3cret"));
                QTest::keyClick(login->passwordField(), Qt::Key_Return);
                delete watch.data(); // it reads this round's state
            }
            EXPECT_TRUE(delegate.isQuitting());
            if (clock.isValid())
                quitTook = clock.elapsed();
        });
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(cancelled) << "the sheet did not end as Cancel ends it";
        ASSERT_GE(quitTook, 0) << "the quit never came";
        EXPECT_LT(quitTook, 5000);
        EXPECT_EQ(requestsOf(peer, 2), waiting ? 1 : 0);
    }
}

} // namespace

} // namespace serverquit_test
