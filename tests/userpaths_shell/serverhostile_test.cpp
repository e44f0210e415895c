// A font server that misbehaves while the user waits on it, driven through the running
// application: a reply that cannot be read, one that trickles in, one that answers another
// request, a server that goes silent or away. Every wait ends, at once or within its bound, with
// the reason where the user looks, and the user's Cancel ends it too.
#include "serverpaths.h"
#include "testenv.h"

#include "../peers/fontserver/fontserverpeer.h"

#include "additions/userdefaults.h"
#include "browser/sourcescontroller.h"
#include "library/fontcontainer.h"
#include "server/connection/vlservercontroller.h"
#include "server/session/vlserversession.h"
#include "server/session/vlserversessions.h"
#include "server/session/widgets/serversessionwindows.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <atomic>

namespace serverhostile_test {

namespace {

using Op = FontServerPeer::Op;
using RunningApp::runApplication;
using RunningApp::waitForWidget;
using RunningApp::waitUntil;

// A reply that comes a few bytes at a time, a second apart: far slower than any reply may take.
std::vector<Op> trickled(const std::string &bytes, size_t step = 16)
{
    std::vector<Op> ops;
    for (size_t at = 0; at < bytes.size(); at += step) {
        ops.push_back(Op::send(bytes.substr(at, step)));
        ops.push_back(Op::sleep(1000));
    }
    return ops;
}

// Download Selected Fonts while the server's answer to the list of the chosen font (750) is
// hostile: a whole reply whose file name is not UTF-8 is an error at once, a trickle ends within
// its bound, and a silent server waits only until the user presses the sheet's Cancel. Each
// time the sheet goes, the user learns why (or nothing, after Cancel), no file is fetched and
// the session stays logged in.
TEST(UserPathsServerHostile, ADownloadsWaitEndsWithItsReasonOrTheUsersCancel)
{
    TestKeyring keyring;
    AnsweringPrompt prompt;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-hostile-list";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    FontServerSets sets;
    sets.sources = {FontServerSets::Source{30, "Display", 2, 1, {601}, {}, {}, false, false}};
    sets.containers = {{601, "TypariumSans-Bold.otf", fixtureString("TypariumSans-Bold.otf"), 3,
                        {{"TypariumSans-Bold", "Typarium Sans", "Bold", "Typarium Sans Bold"}}}};
    accounts.others = sets.script(accounts);
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);
    // The bound of a reply that keeps coming, shortened for the test.
    UserDefaults::standardUserDefaults().setInteger(2, QStringLiteral("serverReplyDeadline"));

    const std::string notText =
        accounts.reply(1, "<containers><container><containerId>601</containerId><formatType>3</formatType><files><file>"
                          "<containerId>601</containerId><fileName>TypariumSans-Bold\xff\xfe.otf</fileName></file>"
                          "</files></container></containers>");
    struct Case
    {
        const char *what;
        std::vector<Op> answer;
        QString alert; // the start of what the user is told; empty: nothing
        bool cancel = false;
    };
    const Case cases[] = {
        {"a whole reply that is not text", {Op::send(notText), Op::hang()},
         QStringLiteral("Server Error:: The server's reply cannot be read: the text of \u201cfileName\u201d is not "
                        "valid UTF-8.")},
        {"a reply that trickles", trickled(accounts.reply(1, "<containers></containers>")),
         QStringLiteral("Server Error:: The server's reply did not arrive within 2 seconds")},
        {"a server that stays silent, and Cancel", {Op::hang()}, QString(), true},
    };

    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        QTreeView *sources = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        QTreeView *list = frame->findChild<QTreeView *>(QStringLiteral("fontList"));
        ASSERT_TRUE(sources && list);
        ServerSessionWindow *window = connectAndLogIn(frame, peer.port());
        ASSERT_TRUE(window);
        VLServerSession *session = window->session();
        ASSERT_TRUE(waitUntil([&] { return rowTitled(sources, QStringLiteral("Display")).isValid(); }));
        frame->activateWindow();
        click(sources, rowTitled(sources, QStringLiteral("Display")));
        ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 1; }));

        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            sets.answers[750] = c.answer;
            prompt.asked.clear();
            const int fileRequests = requestsOf(peer, 701);
            click(list, faceRow(list, QStringLiteral("Typarium Sans")));
            list->setFocus();
            QString cancelFault;
            QTimer *clicker = nullptr;
            if (c.cancel) {
                // The sheet over the question to the server offers a Cancel that works.
                const int asked = requestsOf(peer, 750);
                clicker = pressSheetCancelWhen(frame, [&, asked] { return requestsOf(peer, 750) > asked; }, &cancelFault);
            }
            QElapsedTimer waited;
            waited.start();
            triggerCommand(frame, "server_downloadSelectedFonts:");
            delete clicker; // it reads this round's state
            EXPECT_TRUE(cancelFault.isEmpty()) << cancelFault.toStdString();
            ASSERT_TRUE(waitUntil([&] { return !frame->attachedSheet(); }, 20000)) << "the sheet stays";
            EXPECT_LT(waited.elapsed(), 15000);
            if (c.alert.isEmpty()) {
                EXPECT_TRUE(prompt.asked.isEmpty()) << prompt.asked.join(u'\n').toStdString();
            } else {
                ASSERT_EQ(prompt.asked.size(), 1) << prompt.asked.join(u'\n').toStdString();
                EXPECT_TRUE(prompt.asked[0].startsWith(c.alert)) << prompt.asked[0].toStdString();
            }
            EXPECT_EQ(requestsOf(peer, 701), fileRequests);
            EXPECT_FALSE(serverFontIsHere(session, 601));
            EXPECT_TRUE(session->isLoggedIn());
            EXPECT_EQ(window->statusField()->text(), QStringLiteral("Connected and Logged In"));
        }

        // Answered well again, the same command brings the font.
        sets.answers.clear();
        click(list, faceRow(list, QStringLiteral("Typarium Sans")));
        list->setFocus();
        triggerCommand(frame, "server_downloadSelectedFonts:");
        EXPECT_TRUE(waitUntil([&] { return serverFontIsHere(session, 601); }));
        Prompt::setCurrent(nullptr);
    });
    UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("serverReplyDeadline"));
}

// The login sheet says why a login failed, also when no answer came: the server went away
// after the sheet opened, or its answer names another request than the login. The state
// follows what happened, so a server that went away may be removed.
TEST(UserPathsServerHostile, AFailedLoginSaysWhyInItsSheet)
{
    struct Case
    {
        const char *what;
        bool goAway;
        QString alert;      // what the user is told in an alert too; empty: nothing
        QString why;        // what the sheet says
        QString status;
    };
    const Case cases[] = {
        {"the server went away", true, QString(), QStringLiteral("The server did not answer: The Server is not reachable"),
         QStringLiteral("Not Connected")},
        {"the answer is another request's", false,
         QStringLiteral("Server Error:: The server answered another request (701) instead of this one (2)."),
         QStringLiteral("The server answered another request (701) instead of this one (2)."),
         QStringLiteral("Connected but not logged in")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestKeyring keyring;
        AnsweringPrompt prompt;
        FontServerAccounts accounts;
        accounts.databaseIdentifier = c.goAway ? "DB-away" : "DB-other-answer";
        accounts.serverName = c.goAway ? "Leaving Server" : "Confused Server";
        accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
        const FontServerPeer::Script answers = accounts.script();
        FontServerPeer peer([&](const FontServerPeer::Request &request) -> std::vector<Op> {
            if (request.code == 2 && !c.goAway)
                return {Op::send(FontServerPeer::frame("<?xml version=\"1.0\"?>\n<response><requestId>701</requestId>"
                                                       "<status><code>0</code></status><information><databaseIdentifier>"
                                                       "DB-other-answer</databaseIdentifier></information></response>",
                                                       false))};
            return answers(request);
        });
        peer.setConcurrent(true);

        runApplication([&](ApplicationDelegate &delegate) {
            Prompt::setCurrent(&prompt);
            MainWindowFrame *frame = delegate.mainWindow();
            ServerLoginSheet *login = connectByAddress(frame, peer.port());
            ASSERT_TRUE(login);
            auto *window = waitForWidget<ServerSessionWindow>("ServerSession");
            ASSERT_TRUE(window);
            EXPECT_FALSE(login->errorField()->isVisible());
            QTest::keyClick(login->userField(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(login->userField(), QStringLiteral("ada"));
            QTest::keyClicks(login->passwordField(), QStringLiteral("s3cret"));
            if (c.goAway)
                peer.stopListening();
            QTest::keyClick(login->passwordField(), Qt::Key_Return);
            ASSERT_TRUE(waitUntil([&] { return login->errorField()->isVisible(); })) << "the sheet says nothing";
            EXPECT_EQ(login->errorField()->text(), c.why);
            EXPECT_TRUE(login->isVisible());
            EXPECT_TRUE(waitUntil([&] { return window->statusField()->text() == c.status; }))
                << window->statusField()->text().toStdString();
            if (c.alert.isEmpty())
                EXPECT_TRUE(prompt.asked.isEmpty()) << prompt.asked.join(u'\n').toStdString();
            else
                EXPECT_EQ(prompt.asked, QStringList{c.alert});
            if (c.goAway) {
                // Closed, the sheet leaves the commands to the server's state.
                QTest::keyClick(login, Qt::Key_Escape);
                ASSERT_TRUE(waitUntil([&] { return !login->isVisible(); }));
                delegate.sources()->selectItem(window->session()->serverItem());
                frame->validateAll();
                EXPECT_TRUE(frame->actionNamed(QStringLiteral("server_removeServer:"))->isEnabled());
            }
            Prompt::setCurrent(nullptr);
        });
    }
}

// A server that goes away while the user only looks at it: within seconds it is shown as not
// connected, and Remove Server... may take it out of the list.
TEST(UserPathsServerHostile, AServerThatGoesAwayIsSeenToGo)
{
    TestKeyring keyring;
    AnsweringPrompt prompt;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-gone";
    accounts.serverName = "Gone Server";
    auto peer = std::make_unique<FontServerPeer>(accounts.script());
    peer->setConcurrent(true);

    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        ServerLoginSheet *login = connectByAddress(frame, peer->port());
        ASSERT_TRUE(login);
        auto *window = waitForWidget<ServerSessionWindow>("ServerSession");
        ASSERT_TRUE(window);
        QTest::keyClick(login, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !login->isVisible(); }));
        EXPECT_EQ(window->statusField()->text(), QStringLiteral("Connected but not logged in"));
        VLServerSession *session = window->session();
        delegate.sources()->selectItem(session->serverItem());
        frame->validateAll();
        QAction *remove = frame->actionNamed(QStringLiteral("server_removeServer:"));
        EXPECT_FALSE(remove->isEnabled());

        QElapsedTimer gone;
        gone.start();
        peer.reset();
        ASSERT_TRUE(waitUntil([&] { return window->statusField()->text() == QStringLiteral("Not Connected"); },
                              4 * VLServerSession::kWatchSeconds * 1000))
            << window->statusField()->text().toStdString();
        EXPECT_LT(gone.elapsed(), 2 * VLServerSession::kWatchSeconds * 1000);
        frame->validateAll();
        EXPECT_TRUE(remove->isEnabled());
        EXPECT_TRUE(prompt.asked.isEmpty()) << prompt.asked.join(u'\n').toStdString();
        Prompt::setCurrent(nullptr);
    });
}

// The server window where a user put it, in the screen's lower right corner; its login sheet
// opens over it and, after a refusal, grows by the server's reason: it stays whole on the screen,
// its buttons where the user can reach them.
TEST(UserPathsServerHostile, TheLoginSheetStaysOnTheScreenWhenItGrows)
{
    TestKeyring keyring;
    AnsweringPrompt prompt;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-corner";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    // A server's reason as long as some are: its whole password policy.
    const std::string reason =
        "The password is wrong. After three more attempts the account is locked for an hour. Passwords of this "
        "studio must be at least twelve characters long, hold a capital letter, a digit and a sign, and differ from "
        "the last five passwords of the account; they expire after ninety days, and the server reminds you a week "
        "before. If you have forgotten yours, ask the administrator of this server for a new one: they are reached "
        "on extension 4410 on workdays from nine to five, and by mail at any time. Passwords are never sent by mail "
        "or told on the telephone; the administrator sets a temporary one that you change at the next login. Fonts "
        "you downloaded before stay usable offline for as long as the server allows, whatever happens to the login.";
    const FontServerPeer::Script answers = accounts.script();
    FontServerPeer peer([&](const FontServerPeer::Request &request) {
        return request.code == 2 ? std::vector<Op>{Op::send(accounts.reply(0, {}, 100, reason))} : answers(request);
    });
    peer.setConcurrent(true);

    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        ServerLoginSheet *login = connectByAddress(delegate.mainWindow(), peer.port());
        ASSERT_TRUE(login);
        auto *window = waitForWidget<ServerSessionWindow>("ServerSession");
        ASSERT_TRUE(window);
        QTest::keyClick(login, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !login->isVisible(); }));
        const QRect screen = window->screen()->availableGeometry();
        window->move(screen.right() - window->frameGeometry().width() + 1,
                     screen.bottom() - window->frameGeometry().height() + 1);
        QTest::mouseClick(window->loginButton(), Qt::LeftButton);
        ServerLoginSheet *again = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (again = window->findChild<ServerLoginSheet *>()) && again->isVisible(); }));
        QTest::keyClick(again->userField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(again->userField(), QStringLiteral("ada"));
        QTest::keyClicks(again->passwordField(), QStringLiteral("wrong"));
        const int before = again->height();
        QTest::keyClick(again->passwordField(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return again->errorField()->isVisible(); }));
        ASSERT_TRUE(waitUntil([&] { return again->height() > before; })) << "the sheet did not grow";
        // The whole reason shows.
        QLabel *why = again->errorField();
        EXPECT_GE(why->height(), why->heightForWidth(why->width()));
        EXPECT_TRUE(waitUntil([&] { return screen.contains(again->frameGeometry()); }))
            << "the sheet lies at " << again->frameGeometry().x() << "," << again->frameGeometry().y() << " "
            << again->frameGeometry().width() << "x" << again->frameGeometry().height();
        EXPECT_TRUE(screen.contains(again->loginButton()->mapToGlobal(again->loginButton()->rect().bottomRight())));
        Prompt::setCurrent(nullptr);
    });
}

// The connect sheet and the login sheet over a server that does not answer: their Cancel ends
// the wait at once, the sheet goes, nothing is asked of the user, and nothing says the server is
// gone (it may only be slow).
TEST(UserPathsServerHostile, TheCancelOfASheetEndsItsWaitForTheServer)
{
    for (const int silent : {3, 2}) {
        const bool connecting = silent == 3;
        SCOPED_TRACE(connecting ? "the connect sheet" : "the login sheet");
        TestKeyring keyring;
        AnsweringPrompt prompt;
        FontServerAccounts accounts;
        accounts.databaseIdentifier = connecting ? "DB-slow-name" : "DB-slow-login";
        accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
        const FontServerPeer::Script answers = accounts.script();
        std::atomic<int> silentCode{connecting ? 3 : 0};
        FontServerPeer peer([&](const FontServerPeer::Request &request) {
            return request.code == silentCode ? std::vector<Op>{Op::hang()} : answers(request);
        });
        peer.setConcurrent(true);

        runApplication([&](ApplicationDelegate &delegate) {
            Prompt::setCurrent(&prompt);
            MainWindowFrame *frame = delegate.mainWindow();
            QDialog *sheet = nullptr;
            if (connecting) {
                frame->validateAll();
                frame->actionNamed(QStringLiteral("server_manuallyConnect:"))->trigger();
                auto *connect = waitForWidget<ConnectServerSheet>("ConnectToServer");
                ASSERT_TRUE(connect);
                connect->hostField()->clear();
                QTest::keyClicks(connect->hostField(), QStringLiteral("127.0.0.1"));
                QTest::keyClicks(connect->portField(), QString::number(peer.port()));
                sheet = connect;
            } else {
                ServerLoginSheet *login = connectByAddress(frame, peer.port());
                ASSERT_TRUE(login);
                silentCode = 2;
                QTest::keyClick(login->userField(), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(login->userField(), QStringLiteral("ada"));
                QTest::keyClicks(login->passwordField(), QStringLiteral("s3cret"));
                sheet = login;
            }
            QPushButton *cancel = nullptr;
            for (QPushButton *button : sheet->findChildren<QPushButton *>())
                if (button->text() == QStringLiteral("Cancel"))
                    cancel = button;
            ASSERT_TRUE(cancel);
            // The sheet waits in an event loop of its own: Cancel is pressed from there, once
            // the server has the request.
            QElapsedTimer waited;
            bool pressed = false;
            auto *watch = new QTimer(frame);
            QObject::connect(watch, &QTimer::timeout, frame, [&, watch] {
                if (requestsOf(peer, silent) == 0 || !cancel->isEnabled())
                    return;
                watch->stop();
                pressed = true;
                waited.start();
                QTest::mouseClick(cancel, Qt::LeftButton);
            });
            watch->start(20);
            QTest::keyClick(connecting ? static_cast<QWidget *>(static_cast<ConnectServerSheet *>(sheet)->portField())
                                       : static_cast<QWidget *>(static_cast<ServerLoginSheet *>(sheet)->passwordField()),
                            Qt::Key_Return);
            delete watch; // it reads this round's state
            ASSERT_TRUE(pressed) << "the wait ended before Cancel could be pressed";
            EXPECT_LT(waited.elapsed(), 3000);
            EXPECT_TRUE(waitUntil([&] { return !sheet->isVisible(); }));
            EXPECT_TRUE(prompt.asked.isEmpty()) << prompt.asked.join(u'\n').toStdString();
            VLServerSession *session = VLServerSessions::shared().sessionWithDatabaseIdentifier(
                QString::fromStdString(accounts.databaseIdentifier));
            if (connecting) {
                EXPECT_FALSE(session && session->isConnected()) << "a cancelled connect connected";
            } else {
                ASSERT_TRUE(session);
                EXPECT_FALSE(session->isLoggedIn());
                EXPECT_TRUE(session->isConnected()) << "a cancelled login disconnected the server";
            }
            Prompt::setCurrent(nullptr);
        });
    }
}

} // namespace

} // namespace serverhostile_test
