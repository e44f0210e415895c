// The session with a font server against the loopback server: the transport's outcome rules
// and heartbeat, login (own and directory accounts), the silent new login, logout, the
// password change and a known server turning up at another address.
#include "additions/userdefaults.h"
#include "library/dbcontroller.h"
#include "library/prompt.h"
#include "server/connection/vlserveralertcontroller.h"
#include "server/connection/vlservercontroller.h"
#include "server/connection/vlsocketcontroller.h"
#include "server/session/vlcredentialstore.h"
#include "server/session/vlserversession.h"
#include "server/session/vlserversessions.h"
#include "server/shared/vlframing.h"
#include "server/shared/vlxmlcreator.h"
#include "server/shared/vlxmlparser.h"

#include "../peers/fontserver/fontserverpeer.h"
#include "waituntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <fstream>
#include <thread>

namespace session_test {

namespace {
using Op = FontServerPeer::Op;

// Takes the place of the dialogs while installed with Prompt::setCurrent(). alert() returns at
// once, so code that asks the user runs on without blocking, and the test reads the recorded texts
// afterwards.
struct RecordingPrompt : Prompt
{
    struct Alert
    {
        QString title, message;
    };
    // Kept in the order shown and not cleared by the prompt itself, so a test that counts alerts
    // over several steps clears the list between them or counts on from the earlier ones.
    std::vector<Alert> alerts;
    // The button index returned for each alert until a test changes it. In the question about a
    // server's new address, 0 is Connect and 1 is Cancel.
    int answer = 0;
    int alert(const QString &title, const QString &message, const QStringList &, Style) override
    {
        alerts.push_back({title, message});
        return answer;
    }
};

// A session the way the transport reports to it, recording what it was told.
struct RecordingDelegate : QObject, VLSocketControllerDelegate
{
    int disconnects = 0;
    int heartbeatLosses = 0;
    // Starts as false and is set from the thread the loss arrives on, so a loss that is never
    // reported fails the check just as one reported from a worker does.
    bool lossOnMainThread = false;
    QList<QPair<QString, int>> identityChanges;
    // Pairs of error code and request code, in that order: a request 300 that fails with error 12
    // is stored as {12, 300}.
    QList<QPair<int, int>> resendQuestions;
    // The answer to the resend question. It stays as set, so a transport that asked again after
    // the second failure would be told to go on, and the recorded questions would show it.
    bool resend = false;
    // This object lives in the thread that created it, the main thread in these tests, so calls
    // posted to it run there, once the event loop turns.
    QObject *mainThreadContext() override { return this; }
    void setDisconnectedSelectAndRefresh() override { ++disconnects; }
    void setDisconnectedAndRefresh() override
    {
        ++heartbeatLosses;
        lossOnMainThread = QThread::currentThread() == qApp->thread();
    }
    void databaseIdentifierChanged(const QString &address, unsigned short port) override
    {
        identityChanges.append({address, port});
    }
    bool shouldTryToResendQueryFailedWithErrorCode(int errorCode, int requestCode) override
    {
        resendQuestions.append({errorCode, requestCode});
        return resend;
    }
    void setTitleAndReturnDatabaseIdentifierWithResponse(const VLXMLParser &) override {}
    // The heartbeat test looks for this title in the logged line, so the two have to change
    // together.
    QString heartbeatTitle() const override { return QStringLiteral("Studio"); }
};

// Reduces the peer's record to request codes in the order it keeps them, for checks on how often
// and in what order requests were sent.
std::vector<int> codes(const FontServerPeer &peer)
{
    std::vector<int> out;
    for (const auto &request : peer.requests())
        out.push_back(request.code);
    return out;
}

int count(const std::vector<int> &codes, int code)
{
    return int(std::count(codes.begin(), codes.end(), code));
}

// --- Transport ---

TEST(SocketController, RefusesPortZeroAndNamesThatDoNotResolve)
{
    VLSocketController transport(nullptr);
    // A null string means the connection failed, and lastError() tells why. On success the result
    // is the server's database identifier, as OutcomeRules shows with DB-1.
    EXPECT_TRUE(transport.connectWithHostnameOrIP(QStringLiteral("127.0.0.1"), 0, true).isNull());
    EXPECT_EQ(transport.lastError(), QStringLiteral("Invalid port"));
    EXPECT_FALSE(transport.hasValidAddress());
    // The top-level domain .invalid is reserved and does not resolve, so this case does not depend
    // on the names a network happens to know.
    EXPECT_TRUE(transport.connectWithHostnameOrIP(QStringLiteral("no-such-host.invalid"), 6524, true).isNull());
    EXPECT_EQ(transport.lastError(), QStringLiteral("Could not resolve \"no-such-host.invalid\""));
    EXPECT_FALSE(transport.hasValidAddress());
    // A literal IPv6 address is taken as it is.
    transport.connectWithHostnameOrIP(QStringLiteral("::1"), 6524, false);
    // The result of the connection is left unchecked, since nothing has to listen on that port.
    // What counts is that the address itself was accepted.
    EXPECT_TRUE(transport.hasValidAddress());
    // An address given to connectWithHostnameOrIP() counts as added by hand even though the last
    // argument was false here. Those given to setAddresses() in the next test do not.
    EXPECT_TRUE(transport.manuallyAddded());
}

TEST(SocketController, DiscoveredAddressesPreferIpv4WhateverTheOrder)
{
    // The bytes of an IPv6 socket address: the port in bytes 2 and 3, high byte first, and the
    // address in bytes 8 to 23. A last address byte of 1 gives ::1, and 0x197c is port 6524.
    std::string v6(28, '\0');
    v6[2] = char(0x19);
    v6[3] = char(0x7c);
    v6[23] = 1;
    // The shorter IPv4 form has the port at the same place and the address in bytes 4 to 7. The
    // family bytes stay zero in both strings, so the transport has to tell the kinds apart by
    // their length.
    std::string v4(16, '\0');
    v4[2] = char(0x19);
    v4[3] = char(0x7d);
    v4[4] = 127;
    v4[7] = 1;
    VLSocketController transport(nullptr);
    // The IPv6 entry comes first on purpose: taking the first usable entry would give ::1. The two
    // ports differ by one, so the port check also shows which entry was chosen.
    ASSERT_TRUE(transport.setAddresses({v6, v4}, false));
    EXPECT_EQ(transport.address(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(transport.port(), 0x197d);
    EXPECT_FALSE(transport.manuallyAddded());
    // With no IPv4 entry in the list, the IPv6 one is used.
    ASSERT_TRUE(transport.setAddresses({v6}, false));
    EXPECT_EQ(transport.address(), QStringLiteral("::1"));
    // Twenty bytes fit neither form. The call fails, and the address accepted just before is
    // dropped too instead of staying in use.
    EXPECT_FALSE(transport.setAddresses({std::string(20, '\0')}, false));
    EXPECT_FALSE(transport.hasValidAddress());
}

TEST(SocketController, OutcomeRules)
{
    // Every request fails with error 12 except the first, which names the database.
    FontServerPeer peer([](const FontServerPeer::Request &request) {
        // Request 3 is what connecting sends. It has to succeed, because the identifier in its
        // reply is what later replies are compared with.
        if (request.code == 3)
            return std::vector<Op>{Op::send(FontServerPeer::frame(FontServerPeer::replyXml(1), false))};
        // The connection ends without a reply, which is a different outcome from a reply that
        // carries an error.
        if (request.code == 77)
            return std::vector<Op>{Op::close()};
        if (request.code == 78) // no identifier: says nothing about the server
            return std::vector<Op>{Op::send(FontServerPeer::frame(FontServerPeer::replyXml(1, {}, ""), false))};
        // A reply with status 1 but another identifier, so what the transport does with it depends
        // on the identifier alone.
        if (request.code == 79)
            return std::vector<Op>{Op::send(FontServerPeer::frame(FontServerPeer::replyXml(1, {}, "DB-2"), false))};
        return std::vector<Op>{Op::send(FontServerPeer::frame(FontServerPeer::replyXml(0, {}, "DB-1", 12, "lost"), false))};
    });
    RecordingDelegate session;
    VLSocketController transport(&session);
    // The rest of the test relies on DB-1 being the known identifier, so there is no point in
    // going on without it.
    ASSERT_EQ(transport.connectWithHostnameOrIP(QStringLiteral("127.0.0.1"), peer.port(), true),
              QStringLiteral("DB-1"));

    // Asked once, resent once even though the second reply fails again.
    session.resend = true;
    VLXMLCreator request(300, transport.clientInformation());
    auto reply = transport.sendRequest(request);
    ASSERT_TRUE(reply);
    // The caller still gets the failed reply of the second attempt. An error from the server is
    // not the same as no reply, which would be null.
    EXPECT_EQ(reply->errorCode(), 12);
    EXPECT_EQ(session.resendQuestions, (QList<QPair<int, int>>{{12, 300}}));
    // One sending and one resending. Without the limit of one, a lasting error 12 would keep the
    // transport sending, as resend stays true.
    EXPECT_EQ(count(codes(peer), 300), 2);

    // The token check is never resent.
    VLXMLCreator token(5, transport.clientInformation());
    EXPECT_TRUE(transport.sendRequest(token));
    EXPECT_EQ(count(codes(peer), 5), 1);
    // Still the single question from request 300: for the token check the session is not even
    // asked, although it would agree.
    EXPECT_EQ(session.resendQuestions.size(), 1);

    // No reply: the session is disconnected.
    VLXMLCreator silent(77, transport.clientInformation());
    // The null result and the call to the delegate belong together: the caller learns that there
    // is no answer, and the session that its server is gone.
    EXPECT_FALSE(transport.sendRequest(silent));
    EXPECT_EQ(session.disconnects, 1);

    VLXMLCreator anonymous(78, transport.clientInformation());
    EXPECT_TRUE(transport.sendRequest(anonymous));
    EXPECT_TRUE(session.identityChanges.isEmpty());

    // Another database behind the address: no reply, and the address is handed on.
    VLXMLCreator other(79, transport.clientInformation());
    // The reply is held back although its status is 1, because it comes from a different database
    // than the one this transport is connected to.
    EXPECT_FALSE(transport.sendRequest(other));
    EXPECT_EQ(session.identityChanges, (QList<QPair<QString, int>>{{QStringLiteral("127.0.0.1"), peer.port()}}));
    // The transport keeps its own identifier. Dealing with the other database is left to the
    // delegate, which got the address and port.
    EXPECT_EQ(transport.databaseIdentifier(), QStringLiteral("DB-1"));
}

TEST(SocketController, TheMainThreadKeepsTurningWhileAReplyIsAwaited)
{
    FontServerPeer peer([](const FontServerPeer::Request &) {
        // The delay applies to the connection's own request too, which is why the ticker is
        // started only after connecting.
        return std::vector<Op>{Op::sleep(300), Op::send(FontServerPeer::frame(FontServerPeer::replyXml(1), false))};
    });
    VLSocketController transport(nullptr);
    transport.connectWithHostnameOrIP(QStringLiteral("127.0.0.1"), peer.port(), false);
    int ticks = 0;
    QTimer ticker;
    // A QTimer fires only while the event loop of its thread runs, so a sendRequest() that blocked
    // the main thread would leave ticks at 0.
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    VLXMLCreator request(300, transport.clientInformation());
    EXPECT_TRUE(transport.sendRequest(request));
    // About 15 ticks of 20 ms fit into the 300 ms. Asking for just more than 2 leaves room for a
    // slow or busy machine.
    EXPECT_GT(ticks, 2);
}

// Sleeps nothing; every reading of the time is 0.25 s after the one before.
struct SteppingClock : VLClock
{
    // Mutable because now() is const, and atomic so that readings from different threads do not
    // race. The first reading is 0, the second 0.25, the third 0.5.
    mutable std::atomic<int> readings{0};
    double now() const override { return 0.25 * readings++; }
    // Returns at once, so waits made through the clock cost the test no real time.
    void sleep(double) const override {}
};

TEST(SocketController, HeartbeatDisconnectsOnTheMainThreadWhenTheServerIsGone)
{
    // The script returns no steps for any request. The first beat below still counts as good, and
    // the result of connecting is not looked at.
    auto peer = std::make_unique<FontServerPeer>([](const FontServerPeer::Request &) { return std::vector<Op>{}; });
    RecordingDelegate session;
    VLSocketController transport(&session);
    transport.setClock(std::make_shared<SteppingClock>());
    transport.connectWithHostnameOrIP(QStringLiteral("127.0.0.1"), peer->port(), false);

    // Shared between the test and the transport. Its valid state decides whether a beat is made at
    // all, and a loss ends it.
    auto timer = std::make_shared<VLHeartbeatTimer>();
    transport.heartbeatPing(timer);
    // qWait() keeps the event loop turning, so a loss posted to the main thread would arrive in
    // this time and be counted.
    QTest::qWait(200);
    EXPECT_TRUE(timer->isValid());
    EXPECT_EQ(session.heartbeatLosses, 0);

    // Destroying the peer closes its port, so the next probe finds nobody there.
    peer.reset();
    testing::internal::CaptureStderr();
    transport.heartbeatPing(timer);
    // The loss is delivered through the main thread's event loop and cannot be expected right
    // after heartbeatPing() returns.
    ASSERT_TRUE(waitUntil([&] { return session.heartbeatLosses == 1; }));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(session.lossOnMainThread);
    EXPECT_FALSE(timer->isValid());
    // 250 ms is one step of SteppingClock: two neighbouring readings, such as 0.5 and 0.75, differ
    // by 0.25 s whatever the probe really took.
    EXPECT_NE(log.find("FATAL ERROR: Invalid Heartbeat to 'Studio' (250.000000 ms)"), std::string::npos) << log;

    // A timer stopped before the probe: nothing is probed or reported.
    transport.heartbeatPing(timer);
    // The count must stay at 1 after a wait in which a second report could have arrived.
    QTest::qWait(100);
    EXPECT_EQ(session.heartbeatLosses, 1);
}

// --- Session ---

class Session : public testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before any session exists, so even an alert raised while connecting is
        // recorded instead of shown.
        Prompt::setCurrent(&prompt);
        // Saved passwords, defaults, pinned addresses and server databases are stored under the
        // database identifier and outlive a single test. A new number for each test, such as
        // DB-session-1 and then DB-session-2, keeps one test's saved login from reaching the next.
        static int serial = 0;
        accounts.databaseIdentifier = "DB-session-" + std::to_string(++serial);
        // The order matters, since the restrictions test changes accounts[1], which is ada. The
        // login of old is refused as expired, and kim is listed with her domain because a
        // directory login sends the name in that form.
        accounts.accounts = {{"admin", FontServerAccounts::md5Hex("vursk"), "1"},
                             {"ada", FontServerAccounts::md5Hex("s3cret"), "7"},
                             {"old", FontServerAccounts::md5Hex("older"), "8", "2", true},
                             {"kim@STUDIO", FontServerAccounts::md5Hex("dir-pass"), "9"}};
        peer = std::make_unique<FontServerPeer>(accounts.script());
        peer->setConcurrent(true);
    }
    void TearDown() override
    {
        // The sessions are shared by the whole process, so they are removed here, while the peer
        // they talk to and the prompt they may use still exist.
        VLServerSessions::shared().removeAll();
        // The prompt is a member of the fixture and goes away with it, so the global pointer must
        // not keep referring to it.
        Prompt::setCurrent(nullptr);
    }
    QString id() const { return QString::fromStdString(accounts.databaseIdentifier); }

    // Connects to the given server and then looks the session up by the fixture's identifier, not
    // by address. The result is null if no such session exists, so callers check it before use.
    VLServerSession *connect(FontServerPeer &server)
    {
        QString error;
        EXPECT_TRUE(VLServerSessions::shared().connectTo(QStringLiteral("127.0.0.1"), server.port(), &error, false))
            << error.toStdString();
        return VLServerSessions::shared().sessionWithDatabaseIdentifier(id());
    }
    // Fills in the fields in the way the login form does and reads the state right after login()
    // returns, so the login has to be complete by then. The one flag save sets both login options.
    bool logIn(VLServerSession &session, const QString &user, const QString &password, bool save = false)
    {
        session.setUser(user);
        session.setTypedPassword(password);
        session.setLoginOptions(save, save);
        session.login();
        return session.isLoggedIn();
    }
    // Looks at the fixture's own peer, not at a second server a test may have started. It returns
    // copies, so an earlier result does not change when more requests arrive.
    std::vector<FontServerPeer::Request> requestsWithCode(int code) const
    {
        std::vector<FontServerPeer::Request> out;
        for (const auto &request : peer->requests())
            if (request.code == code)
                out.push_back(request);
        return out;
    }

    // Members are destroyed in reverse order: the peer goes before the accounts its script answers
    // from, and the prompt goes last.
    RecordingPrompt prompt;
    FontServerAccounts accounts;
    std::unique_ptr<FontServerPeer> peer;
};

TEST_F(Session, LoginWithTheRightPasswordIsRemembered)
{
    VLServerSession *session = connect(*peer);
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->isConnected());
    EXPECT_FALSE(session->isLoggedIn());
    EXPECT_EQ(session->title(), QStringLiteral("Studio Server"));
    EXPECT_EQ(session->summary().status, QStringLiteral("Connected but not logged in"));
    EXPECT_EQ(session->loginFields().user, QStringLiteral("admin")); // nobody logged in here before

    ASSERT_TRUE(logIn(*session, QStringLiteral("ada"), QStringLiteral("s3cret"), true));
    EXPECT_TRUE(prompt.alerts.empty());
    EXPECT_EQ(session->summary().status, QStringLiteral("Connected and Logged In"));
    EXPECT_EQ(session->summary().statusColor, VLServerSession::StatusColor::Green);
    EXPECT_EQ(session->currentUserId(), QStringLiteral("7"));
    // The login's reload of the sets asked for the server's pending deletions, once.
    EXPECT_EQ(requestsWithCode(906).size(), 1u);
    // The login has already used up this flag. If it stayed set, a later reload would ask for the
    // pending deletions again.
    EXPECT_FALSE(session->shouldDeletePendingDeleted());
    // The session's controller keeps its own login state, which has to follow the session's.
    EXPECT_TRUE(session->controller()->isLoggedIn());

    const auto logins = requestsWithCode(2);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(FontServerAccounts::valueOf(logins[0].xml, "shortName"), "ada");
    // For an account of the server itself the password goes out as its MD5 hex string, and the
    // field for the enciphered password stays empty.
    EXPECT_EQ(FontServerAccounts::valueOf(logins[0].xml, "password"), FontServerAccounts::md5Hex("s3cret"));
    EXPECT_EQ(FontServerAccounts::valueOf(logins[0].xml, "encryptedPassword"), "");
    // Later requests carry the session.
    EXPECT_TRUE(accounts.hasSession(FontServerAccounts::valueOf(peer->requests().back().xml, "sessionId")));

    // The keychain holds the password as typed, not its MD5 form, since a directory login needs
    // the text itself.
    EXPECT_EQ(VLCredentialStore::current().passwordForServer(id()), QStringLiteral("s3cret"));
    EXPECT_EQ(VLCredentialStore::current().userForServer(id()), QStringLiteral("ada"));
    // A saved login is tied to the address and port it was made at. Later connections compare
    // their address with this entry before they use the saved login.
    EXPECT_EQ(VLServerSessions::pinnedAddress(id()), QStringLiteral("127.0.0.1:%1").arg(peer->port()));
}

TEST_F(Session, RefusedLoginsSaveNothingAndPointAtTheField)
{
    VLServerSession *session = connect(*peer);
    ASSERT_TRUE(session);
    QList<VLServerSession::Field> focus;
    QObject::connect(session, &VLServerSession::focusRequested, [&](VLServerSession::Field f) { focus.append(f); });
    // One refused login: what is typed, the text the user must see, and the field that should get
    // the focus.
    struct Case
    {
        const char *user, *password, *message;
        VLServerSession::Field field;
    };
    // The second case uses the right password of an expired account, so it shows that expiry alone
    // is enough to refuse. Only an unknown name sends the user back to the name field.
    const Case cases[] = {
        {"ada", "wrong", "The password is wrong.", VLServerSession::Field::Password},
        {"old", "older", "Your password has expired. Ask your administrator for a new one.",
         VLServerSession::Field::Password},
        {"nobody", "x", "There is no user of that name.", VLServerSession::Field::User},
    };
    // The cases run on the same session, so each also shows that a refused login leaves it ready
    // for another try.
    for (const Case &c : cases) {
        prompt.alerts.clear();
        focus.clear();
        EXPECT_FALSE(logIn(*session, QString::fromLatin1(c.user), QString::fromLatin1(c.password), true)) << c.user;
        ASSERT_EQ(prompt.alerts.size(), 1u) << c.user;
        EXPECT_EQ(prompt.alerts[0].title, QStringLiteral("Server Error:"));
        EXPECT_EQ(prompt.alerts[0].message, QString::fromLatin1(c.message));
        EXPECT_EQ(focus, QList<VLServerSession::Field>{c.field}) << c.user;
        // If this stayed set after a refusal, the session would look as if a login were still
        // under way.
        EXPECT_FALSE(session->loginProcessIsRunning());
        EXPECT_FALSE(session->isLoggedIn());
        // A refused password never reaches the keychain, nor do the options that go with it.
        EXPECT_EQ(VLCredentialStore::current().passwordForServer(id()), QString()) << c.user;
        EXPECT_FALSE(UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("loginSaveInKeychain_") + id()));
    }
}

TEST_F(Session, DirectoryAccountsSendTheDomainAndTheEncipheredPassword)
{
    // Set before connecting, because the login fields are expected to offer the domains as soon as
    // connect() returns.
    accounts.directoryDomains = "STUDIO;;ARCHIVE";
    VLServerSession *session = connect(*peer);
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->loginFields().domainVisible);
    // Two names come out of the list with no empty entry between them, followed by the entry for
    // the server's own user database.
    EXPECT_EQ(session->loginFields().domains,
              (QStringList{QStringLiteral("STUDIO"), QStringLiteral("ARCHIVE"), QStringLiteral("(Typarium Server)")}));
    session->setDomain(QStringLiteral("STUDIO"));
    ASSERT_TRUE(logIn(*session, QStringLiteral("kim"), QStringLiteral("dir-pass")));
    const auto login = requestsWithCode(2).back();
    // Only kim was typed. The chosen domain is added with an @, which makes the name the account
    // is listed under.
    EXPECT_EQ(FontServerAccounts::valueOf(login.xml, "shortName"), "kim@STUDIO");
    // The database identifier is the key, so the same password is enciphered differently for
    // another server.
    EXPECT_EQ(DecryptString(FontServerAccounts::valueOf(login.xml, "encryptedPassword"), accounts.databaseIdentifier),
              "dir-pass");
    session->logout();

    // The server's own user database: no suffix and nothing enciphered.
    session->setDomain(QStringLiteral("(Typarium Server)"));
    ASSERT_TRUE(logIn(*session, QStringLiteral("ada"), QStringLiteral("s3cret")));
    const auto own = requestsWithCode(2).back();
    EXPECT_EQ(FontServerAccounts::valueOf(own.xml, "shortName"), "ada");
    // The element is missing altogether here, so this looks at the text of the request instead of
    // asking for an empty value.
    EXPECT_EQ(own.xml.find("encryptedPassword"), std::string::npos);
}

TEST_F(Session, ALostLoginIsRenewedSilentlyWithWhatWasSubmitted)
{
    VLServerSession *session = connect(*peer);
    ASSERT_TRUE(session);
    ASSERT_TRUE(logIn(*session, QStringLiteral("ada"), QStringLiteral("s3cret")));
    // The server restarts; meanwhile something else sits in the password field, never submitted.
    accounts.dropSessions();
    // Changes only the field. The silent login has to use the password of the last submitted
    // login, or this half-typed one would be refused.
    session->setTypedPassword(QStringLiteral("half-typ"));
    // Marks where the requests of the renewal begin, so that those of the first login are not
    // counted below.
    const size_t before = peer->requests().size();

    // Sent from a worker, as downloads are: the new login itself runs on the main thread.
    bool changedOffMain = false;
    int changes = 0;
    // A direct connection runs the lambda in the thread that emits the signal. The default
    // connection type would move a signal from the worker to the session's thread and hide the
    // very thing being checked.
    QObject::connect(session, &VLServerSession::changed, session,
                     [&] {
                         ++changes;
                         changedOffMain = changedOffMain || QThread::currentThread() != qApp->thread();
                     },
                     Qt::DirectConnection);
    testing::internal::CaptureStderr();
    std::shared_ptr<VLXMLParser> reply;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        VLXMLCreator request(300, session->socketController().clientInformation());
        reply = session->socketController().sendRequest(request);
        done = true;
    });
    // The wait keeps the main event loop turning. The worker's request needs the main thread for
    // the new login, so calling join() here straight away would leave the two waiting for each
    // other.
    const bool finished = waitUntil([&] { return done.load(); });
    // Joined before the first ASSERT, since leaving the function with a running std::thread ends
    // the program. After the join, reply can be read without a lock.
    worker.join();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(finished);
    // Without at least one change, the check that none came from another thread would pass without
    // proving anything.
    EXPECT_GT(changes, 0);
    EXPECT_FALSE(changedOffMain);
    ASSERT_TRUE(reply);
    // The worker sees just the success of the resent request, with no sign that the first attempt
    // failed.
    EXPECT_EQ(reply->statusCode(), 1);
    EXPECT_TRUE(prompt.alerts.empty());
    EXPECT_NE(log.find("Relogged in (maybe server restarted)"), std::string::npos);

    std::vector<int> after;
    for (size_t i = before; i < peer->requests().size(); ++i)
        after.push_back(peer->requests()[i].code);
    // The run begins with the failed request 300 and ends with the same request sent again.
    // Reloads may lie between, so only the two ends and the single login are fixed.
    EXPECT_EQ(after.front(), 300);
    EXPECT_EQ(after.back(), 300);
    ASSERT_EQ(count(after, 2), 1);
    EXPECT_EQ(FontServerAccounts::valueOf(requestsWithCode(2).back().xml, "password"),
              FontServerAccounts::md5Hex("s3cret"));
    EXPECT_TRUE(session->isLoggedIn());
}

TEST_F(Session, LogoutEndsTheSessionAndStartsNoAutomaticLogin)
{
    VLServerSession *session = connect(*peer);
    ASSERT_TRUE(session);
    ASSERT_TRUE(logIn(*session, QStringLiteral("ada"), QStringLiteral("s3cret"), true));
    // Taken before the logout from a request that carried it, so the peer can be asked afterwards
    // whether it still knows this session.
    const std::string sessionId = FontServerAccounts::valueOf(requestsWithCode(1002).back().xml, "sessionId");
    session->logout();
    EXPECT_FALSE(session->isLoggedIn());
    // Logging out gives up the login but not the connection.
    EXPECT_TRUE(session->isConnected());
    EXPECT_FALSE(accounts.hasSession(sessionId));
    EXPECT_EQ(requestsWithCode(4).size(), 1u);
    EXPECT_EQ(session->summary().status, QStringLiteral("Connected but not logged in"));
    // Saved in the keychain: the password stays for the next login.
    EXPECT_EQ(session->loginFields().password, QStringLiteral("s3cret"));
    session->refreshServerInfoAndPerformAutologin(true);
    // An automatic login would be started from the event loop, so it gets time to appear before
    // the logins are counted.
    QTest::qWait(50);
    // Still the one login made by hand, although a password is saved and the refresh was told to
    // log in automatically.
    EXPECT_EQ(requestsWithCode(2).size(), 1u);
    // Logging out twice sends nothing more.
    session->logout();
    EXPECT_EQ(requestsWithCode(4).size(), 1u);
}

TEST_F(Session, ChangingThePassword)
{
    VLServerSession *session = connect(*peer);
    ASSERT_TRUE(session);
    ASSERT_TRUE(logIn(*session, QStringLiteral("ada"), QStringLiteral("s3cret"), true));

    // The retyped password lacks its last letter, so the two entries differ.
    session->setChangePasswordFields(QStringLiteral("s3cret"), QStringLiteral("new-one"), QStringLiteral("new-on"));
    EXPECT_FALSE(session->changePassword());
    // Two empty entries are equal and pass the comparison, so blank passwords need a check of
    // their own.
    session->setChangePasswordFields(QStringLiteral("s3cret"), QString(), QString());
    EXPECT_FALSE(session->changePassword());
    ASSERT_EQ(prompt.alerts.size(), 2u);
    EXPECT_EQ(prompt.alerts[0].message, QStringLiteral("Please retype the new password correctly"));
    EXPECT_EQ(prompt.alerts[1].message, QStringLiteral("Your new password cannot be left blank."));
    // Both mistakes are caught before anything is sent to the server.
    EXPECT_TRUE(requestsWithCode(106).empty());

    session->setChangePasswordFields(QStringLiteral("guess"), QStringLiteral("new-one"), QStringLiteral("new-one"));
    EXPECT_FALSE(session->changePassword());
    EXPECT_EQ(prompt.alerts.back().message, QStringLiteral("The current password is wrong."));
    EXPECT_EQ(session->loginFields().newPassword, QStringLiteral("new-one")); // stays as typed

    session->setChangePasswordFields(QStringLiteral("s3cret"), QStringLiteral("new-one"), QStringLiteral("new-one"));
    ASSERT_TRUE(session->changePassword());
    EXPECT_EQ(prompt.alerts.back().message, QStringLiteral("Password was changed successfully."));
    // The peer keeps passwords as MD5 hex strings, so the new one is compared in that form.
    EXPECT_EQ(accounts.passwordOf("ada"), FontServerAccounts::md5Hex("new-one"));
    // The login was saved, so the keychain entry has to follow the change. The old password would
    // be refused at the next automatic login.
    EXPECT_EQ(VLCredentialStore::current().passwordForServer(id()), QStringLiteral("new-one"));
    EXPECT_EQ(session->loginFields().password, QStringLiteral("new-one"));
    // After a success the entries for the change are emptied, while after the refusal above they
    // stayed for another try.
    EXPECT_TRUE(session->loginFields().newPassword.isEmpty());
}

TEST_F(Session, TheFactoryPasswordAsksForAChange)
{
    VLServerSession *session = connect(*peer);
    ASSERT_TRUE(session);
    int opened = 0;
    // The session only asks for the change with this signal. Counting it shows that the request
    // comes once, not again with each refresh.
    QObject::connect(session, &VLServerSession::changePasswordRequested, [&] { ++opened; });
    ASSERT_TRUE(logIn(*session, QStringLiteral("admin"), QStringLiteral("vursk")));
    ASSERT_EQ(prompt.alerts.size(), 1u);
    EXPECT_TRUE(prompt.alerts[0].message.contains(QStringLiteral("with the default password")));
    EXPECT_EQ(opened, 1);
    // The password just used is filled in as the current one, so only the new one has to be typed.
    EXPECT_EQ(session->loginFields().currentPassword, QStringLiteral("vursk"));
}

TEST_F(Session, AKnownServerAtAnotherAddressIsAskedAboutAndNotLoggedInto)
{
    VLServerSession *session = connect(*peer);
    ASSERT_TRUE(session);
    ASSERT_TRUE(logIn(*session, QStringLiteral("ada"), QStringLiteral("s3cret"), true));
    VLServerSessions::shared().removeAll(); // as at the next start

    // Another machine announces the same identifier.
    FontServerAccounts impostor;
    // The identifier is what a saved login is stored under, so to the client this is the known
    // server, and only the address differs.
    impostor.databaseIdentifier = accounts.databaseIdentifier;
    FontServerPeer other(impostor.script());
    other.setConcurrent(true);
    prompt.answer = 1; // Cancel
    QString error;
    // Declining counts as a failed connection and leaves no session behind for this identifier.
    EXPECT_FALSE(VLServerSessions::shared().connectTo(QStringLiteral("127.0.0.1"), other.port(), &error, false));
    ASSERT_EQ(prompt.alerts.size(), 1u);
    // The question names the new port, so the user can see where the connection would go.
    EXPECT_TRUE(prompt.alerts[0].message.contains(QString::number(other.port())));
    EXPECT_FALSE(VLServerSessions::shared().sessionWithDatabaseIdentifier(id()));

    prompt.answer = 0; // Connect
    ASSERT_TRUE(VLServerSessions::shared().connectTo(QStringLiteral("127.0.0.1"), other.port(), &error, false));
    VLServerSession *there = VLServerSessions::shared().sessionWithDatabaseIdentifier(id());
    ASSERT_TRUE(there);
    // The connection may be completed after connectTo() has returned.
    EXPECT_TRUE(waitUntil([&] { return there->isConnected(); }));
    QTest::qWait(50); // a moment for a login that must not come
    EXPECT_FALSE(there->isLoggedIn());
    // Agreeing to connect does not release the saved password to the new address, not even into
    // the login field.
    EXPECT_TRUE(there->loginFields().password.isEmpty());
    // Pressing Log In without typing sends the empty password, never the saved one.
    there->login();
    // Searches the raw bytes of whatever this peer received. A login sends the MD5 form, so that
    // is the form the saved password would appear in.
    for (const std::string &bytes : other.received())
        EXPECT_EQ(bytes.find(FontServerAccounts::md5Hex("s3cret")), std::string::npos);
    // The saved login still belongs to the first address.
    EXPECT_EQ(VLServerSessions::pinnedAddress(id()), QStringLiteral("127.0.0.1:%1").arg(peer->port()));
}

TEST_F(Session, SecretsStayOutOfTheProtocolLog)
{
    // These switches belong to the whole process, so they are turned off again below before the
    // first ASSERT can end the test.
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(true, QStringLiteral("log_client_request"));
    defaults.setBool(true, QStringLiteral("log_server_response"));
    testing::internal::CaptureStdout();
    VLServerSession *session = connect(*peer);
    // A failed connection is handled with a condition instead of an ASSERT, because leaving here
    // would keep the output captured and the logging on.
    const bool loggedIn = session && logIn(*session, QStringLiteral("ada"), QStringLiteral("s3cret"));
    if (session) {
        session->setChangePasswordFields(QStringLiteral("s3cret"), QStringLiteral("n3w"), QStringLiteral("n3w"));
        session->changePassword();
    }
    const std::string log = testing::internal::GetCapturedStdout();
    defaults.setBool(false, QStringLiteral("log_client_request"));
    defaults.setBool(false, QStringLiteral("log_server_response"));
    ASSERT_TRUE(loggedIn);
    // Shows that requests were really logged. With an empty log, the searches for the secrets
    // would pass as well.
    EXPECT_NE(log.find("XML-REQUESTLOG"), std::string::npos);
    const std::string sessionId = FontServerAccounts::valueOf(requestsWithCode(1002).back().xml, "sessionId");
    // Covers the typed password, the MD5 forms of the old and the new one, and the session
    // identifier, which stands for the login in later requests.
    for (const std::string &secret : {FontServerAccounts::md5Hex("s3cret"), FontServerAccounts::md5Hex("n3w"),
                                      std::string("s3cret"), sessionId})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

} // namespace

namespace {

TEST_F(Session, SavedLoginsLogInAutomaticallyOnlyWhereTheyBelong)
{
    VLServerSession *session = connect(*peer);
    ASSERT_TRUE(session);
    ASSERT_TRUE(logIn(*session, QStringLiteral("ada"), QStringLiteral("s3cret"), true));
    VLServerSessions::shared().removeAll(); // as at the next start

    // removeAll() has ended the former session, so the old pointer must not be used again. The
    // saved login and the pinned address are still there, and the peer has kept its address.
    session = connect(*peer);
    ASSERT_TRUE(session);
    ASSERT_TRUE(waitUntil([&] { return session->isLoggedIn(); }));
    // One login made by hand before the restart and one automatic login after it.
    EXPECT_EQ(requestsWithCode(2).size(), 2u);
    EXPECT_EQ(session->summary().status, QStringLiteral("Connected and Logged In"));
    EXPECT_TRUE(prompt.alerts.empty());
}

TEST_F(Session, ErrorCodesOfFailedRequests)
{
    // Requests 801 to 803 fail with the codes 20, 21 and 22.
    const std::map<int, int> failing = {{801, 20}, {802, 21}, {803, 22}};
    // Called for requests the test wants to answer itself. An empty result leaves a request to the
    // usual handling, so logins and reloads keep working.
    accounts.others = [&](const FontServerPeer::Request &request) -> std::vector<Op> {
        const auto it = failing.find(request.code);
        if (it == failing.end())
            return {};
        // The server ends the session with 21 and goes into maintenance with 22.
        if (it->second == 21)
            accounts.dropSessions();
        if (it->second == 22)
            accounts.maintenance = true;
        return {Op::send(accounts.reply(0, {}, it->second, "refused"))};
    };
    VLServerSession *session = connect(*peer);
    ASSERT_TRUE(session);
    ASSERT_TRUE(logIn(*session, QStringLiteral("ada"), QStringLiteral("s3cret"), true));
    // Returns the reply even if it reports an error, so the ASSERTs on it only require that the
    // server answered.
    const auto send = [&](int code) {
        VLXMLCreator request(code, session->socketController().clientInformation());
        return session->socketController().sendRequest(request);
    };

    // 20: back to the summary with a logout, after the request has returned.
    ASSERT_TRUE(send(801));
    // The logout waits for the event loop, so the code that sent the request still finds its
    // session logged in when it gets the reply.
    EXPECT_TRUE(session->isLoggedIn());
    ASSERT_TRUE(waitUntil([&] { return !session->isLoggedIn(); }));
    EXPECT_EQ(requestsWithCode(4).size(), 1u);
    EXPECT_TRUE(prompt.alerts.empty());

    // 21: disconnected, and no automatic login although one is saved.
    ASSERT_TRUE(logIn(*session, QStringLiteral("ada"), QStringLiteral("s3cret"), true));
    ASSERT_TRUE(send(802));
    // Unlike with 20, the login is already gone when the request returns, without a turn of the
    // event loop.
    EXPECT_FALSE(session->isLoggedIn());
    QTest::qWait(50);
    // Both logins were made by logIn() in this test, and the wait has brought no third.
    EXPECT_EQ(requestsWithCode(2).size(), 2u);

    // 22: maintenance.
    ASSERT_TRUE(send(803));
    ASSERT_TRUE(waitUntil([&] { return session->summary().status == QStringLiteral("Server is in Maintenance Mode"); }));
    // The color has to differ from the green of a session that is connected and logged in.
    EXPECT_EQ(session->summary().statusColor, VLServerSession::StatusColor::Orange);
}

// What the refresh of a logged-in user stores for the time the server cannot be reached, and
// the restrictions that hold while that user is logged in; logging out starts the offline
// period.
TEST_F(Session, ARefreshStoresTheServerFactsAndTheUsersRestrictions)
{
    accounts.accounts[1].restrictionsXml
        = "<offlineUsage>3</offlineUsage><hideLocal>-1</hideLocal><lockDownLocalFonts>-1</lockDownLocalFonts>";
    // Grants two rights. The one for sources must show up as write permission and the one for
    // users as access to the accounts, while deleting fonts is not granted and must stay off.
    accounts.securityLevels["2"] = "<manageSourcesRight>1</manageSourcesRight><manageUsersRight>1</manageUsersRight>";
    VLServerSession *session = connect(*peer);
    ASSERT_TRUE(session);
    ASSERT_TRUE(logIn(*session, QStringLiteral("ada"), QStringLiteral("s3cret")));
    // Read from the registry and not from the session, as these are the facts that remain when the
    // server is away.
    const VLServerInfos stored = VLServerRegistry::serverInfos(id());
    EXPECT_EQ(stored.value(QStringLiteral("name")), QStringLiteral("Studio Server"));
    EXPECT_EQ(stored.value(QStringLiteral("address")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(stored.value(QStringLiteral("port")), QString::number(peer->port()));
    EXPECT_EQ(stored.value(QStringLiteral("hostname")), QStringLiteral("studio-box"));
    EXPECT_EQ(stored.value(QStringLiteral("version")), QStringLiteral("1.9.2 (9400)"));
    EXPECT_EQ(stored.value(QStringLiteral("manuallyAddded")), QStringLiteral("1"));
    // This is the offlineUsage value of 3 from the account, stored under another name. The -1 of
    // hideLocal is kept as it is in the next line.
    EXPECT_EQ(stored.value(QStringLiteral("showIfDisconnected")), QStringLiteral("3"));
    EXPECT_EQ(stored.value(QStringLiteral("hideLocalLibrary")), QStringLiteral("-1"));
    EXPECT_EQ(stored.value(QStringLiteral("hasSourceWritePermissionsOnMaster")), QStringLiteral("1"));
    const VLRights rights = session->rights();
    EXPECT_TRUE(rights.hasSourceWritePermissions);
    EXPECT_TRUE(rights.canSeeAccountManagment);
    EXPECT_FALSE(rights.canDeleteFontsFromServer);
    // The rights reach the controller as well, which keeps its own copy in its state.
    EXPECT_TRUE(session->controller()->state().hasWritePermissions);
    VLServerRegistry &registry = VLServerSessions::shared().registry();
    // The meaning turns around here: hideLocal set to -1 becomes showLibrary false. The merged
    // value combines the logged-in servers, and this is the only one.
    EXPECT_FALSE(registry.merged().showLibrary);
    EXPECT_TRUE(registry.merged().lockdownLocalFontFolder);
    EXPECT_FALSE(ServerListener::sharedController().showLibrary());
    // While the user is logged in, no offline period counts down. It begins with the logout below.
    EXPECT_FALSE(session->offlineTimers().isRunning());

    session->logout();
    EXPECT_FALSE(session->rights().hasSourceWritePermissions);
    EXPECT_FALSE(session->controller()->state().hasWritePermissions);
    EXPECT_TRUE(session->offlineTimers().isRunning());
    EXPECT_TRUE(session->offlineUsageDescription().startsWith(QStringLiteral("Valid till")));
    // Only a logged-in server restricts.
    EXPECT_TRUE(registry.merged().showLibrary);
    EXPECT_FALSE(registry.merged().lockdownLocalFontFolder);
    EXPECT_TRUE(ServerListener::sharedController().showLibrary());
}

// The timers of a running offline period: the warning tells the time left, the end takes the
// fonts away unless the user logged in again meanwhile.
TEST_F(Session, TheOfflinePeriodWarnsAndEnds)
{
    VLServerSession *session = connect(*peer);
    ASSERT_TRUE(session);
    // The hook below writes to this local list, so the hooks are cleared at the end of the test,
    // before the list goes out of scope.
    QList<VLServerSession *> ended;
    VLServerSessions::Hooks hooks;
    hooks.offlinePeriodEnded = [&](VLServerSession *s) { ended.append(s); };
    VLServerSessions::shared().setHooks(hooks);
    // Allows offline use without a limit of its own, so that losing it later can only come from
    // the timer that ends the period.
    session->offlineUsage().setOfflineUsage(VLOffline::kForever);
    VLOffline::Timers timers;
    // Five and a half hours, 19800 s. The warning counts whole hours, so it says 5 even if some
    // time passes first; with exactly 18000 s, a few milliseconds would turn it into 4.
    timers.validTill = VLOffline::systemNow() + 5 * 3600 + 1800;
    // Zero delays make both timers due as soon as the event loop turns, with the warning and the
    // end in the same run.
    timers.warningAfter = 0;
    timers.disconnectAfter = 0;

    ASSERT_TRUE(logIn(*session, QStringLiteral("ada"), QStringLiteral("s3cret")));
    // Started after the login, because a login leaves no offline period running.
    session->offlineTimers().start(id(), timers);
    ASSERT_TRUE(waitUntil([&] { return !prompt.alerts.empty(); }));
    // Gives the timer for the end time to fire as well, so that the empty list below means it was
    // ignored and not just late.
    QTest::qWait(50);
    EXPECT_TRUE(prompt.alerts[0].message.startsWith(QStringLiteral("Offline font usage will expire in 5 hours.")))
        << prompt.alerts[0].message.toStdString();
    EXPECT_TRUE(ended.isEmpty()) << "ended while logged in";
    EXPECT_TRUE(session->offlineUsageAllowed());

    session->logout();
    // The logout begins an offline period of its own, so the permission is set again before the
    // test's timers are started.
    session->offlineUsage().setOfflineUsage(VLOffline::kForever);
    // With no value there is no warning, and this run tests the end of the period alone.
    timers.warningAfter.reset();
    session->offlineTimers().start(id(), timers);
    ASSERT_TRUE(waitUntil([&] { return !ended.isEmpty(); }));
    EXPECT_EQ(ended.first(), session);
    EXPECT_FALSE(session->offlineUsageAllowed());
    // The controller has to lose the permission together with the session.
    EXPECT_FALSE(session->controller()->offlineUsageAllowed());
    VLServerSessions::shared().setHooks({});
}

TEST_F(Session, ServersOlderThanOneSixAreRefused)
{
    // Versions are compared part by part: 1.5.99 is below 1.6, however large the last number is.
    accounts.version = "1.5.99";
    VLServerSession *session = connect(*peer);
    ASSERT_TRUE(session);
    EXPECT_FALSE(logIn(*session, QStringLiteral("ada"), QStringLiteral("s3cret"), true));
    ASSERT_EQ(prompt.alerts.size(), 1u);
    EXPECT_TRUE(prompt.alerts[0].message.contains(QStringLiteral("running software version 1.5.99")));
    // Only the login is refused. The connection stays, and nothing is saved although saving was
    // asked for.
    EXPECT_TRUE(session->isConnected());
    EXPECT_EQ(VLCredentialStore::current().passwordForServer(id()), QString());
}

TEST_F(Session, AReinstalledServerTakesOverTheSavedLoginOnlyWhereItBelongsAndWhenAllowed)
{
    // sameAddress tells whether the old login was saved at the address now in use, answer is the
    // reply to the question, and movesOver says whether the login and the database should change
    // to the new identifier.
    struct Case
    {
        bool sameAddress;
        int answer;
        bool movesOver;
    };
    // Agreement at the same address, refusal at the same address, and another address. In the last
    // case no question is asked, so its answer of 0 must have no effect.
    for (const Case c : {Case{true, 0, true}, Case{true, 1, false}, Case{false, 0, false}}) {
        // The cases share one identifier, so the session of the previous case has to go before the
        // next one connects.
        VLServerSessions::shared().removeAll();
        prompt.alerts.clear();
        prompt.answer = c.answer;
        const QString oldId = id() + QStringLiteral("-old");
        // The server reports this as its former identifier, which is what links it to the login
        // saved under the old one.
        accounts.oldDatabaseIdentifier = oldId.toStdString();
        VLCredentialStore &keychain = VLCredentialStore::current();
        keychain.setUserForServer(QStringLiteral("ada"), oldId);
        keychain.setPasswordForServer(QStringLiteral("s3cret"), oldId);
        UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("loginSaveInKeychain_") + oldId);
        const QString oldDatabase = DBController::serverDatabasePath(oldId);
        // The same folder and name as the former database but with an underscore in front. A file
        // left from an earlier run is removed first, or it would look like the result of this one.
        const QString setAside = QFileInfo(oldDatabase).absolutePath() + QStringLiteral("/_") + oldId + QStringLiteral(".tpxsdb");
        QFile::remove(setAside);
        // Opening the database creates its file, so there is one to be set aside or left alone.
        ASSERT_TRUE(DBController::sharedController().openServerDatabaseWithIdentifier(oldId));
        VLServerSessions::setPinnedAddress(oldId, c.sameAddress ? QStringLiteral("127.0.0.1:%1").arg(peer->port())
                                                                : QStringLiteral("10.0.0.9:6524"));
        VLServerSession *session = connect(*peer);
        ASSERT_TRUE(session);
        // The user is asked only when the address matches. Otherwise the old login is left
        // untouched without a word.
        EXPECT_EQ(prompt.alerts.size(), c.sameAddress ? 1u : 0u);
        EXPECT_EQ(keychain.passwordForServer(id()), c.movesOver ? QStringLiteral("s3cret") : QString());
        // The login is moved, not copied: exactly one of the two identifiers has the password
        // afterwards.
        EXPECT_EQ(keychain.passwordForServer(oldId), c.movesOver ? QString() : QStringLiteral("s3cret"));
        EXPECT_EQ(session->loginFields().password, c.movesOver ? QStringLiteral("s3cret") : QString());
        // The former database is set aside, under a name start-up skips, only when taken over.
        EXPECT_EQ(QFile::exists(oldDatabase), !c.movesOver);
        EXPECT_EQ(QFile::exists(setAside), c.movesOver);
        EXPECT_EQ(VLServerRegistry::knownDatabaseIdentifiers().contains(oldId), !c.movesOver);
        // Puts the database back under its own name so that the next case starts with it in place.
        if (c.movesOver)
            QFile::rename(setAside, oldDatabase);
        // Removes what a takeover saved under the new identifier. Otherwise the next case, which
        // expects nothing there, would find the login of this one.
        keychain.deletePasswordForServer(id());
        keychain.deleteUserForServer(id());
        UserDefaults::standardUserDefaults().setBool(false, QStringLiteral("loginSaveInKeychain_") + id());
    }
}

} // namespace

namespace {

TEST_F(Session, TheHeartbeatNoticesAServerThatWentAway)
{
    // The switch must be on while the login starts the heartbeat. It is turned off again before
    // the first ASSERT, so a failure does not leave it on for other tests.
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("ENABLE_HEARTBEATS"));
    VLServerSession *session = connect(*peer);
    ASSERT_TRUE(session);
    // Set before the login so that the heartbeat uses this clock from its first beat.
    session->socketController().setClock(std::make_shared<SteppingClock>());
    const bool loggedIn = logIn(*session, QStringLiteral("ada"), QStringLiteral("s3cret"));
    UserDefaults::standardUserDefaults().setBool(false, QStringLiteral("ENABLE_HEARTBEATS"));
    ASSERT_TRUE(loggedIn);
    EXPECT_TRUE(session->heartbeatIsRunning());

    // Keeps the message about the lost heartbeat out of the test output. Capturing ends before the
    // ASSERT, so it is not left on if the wait fails.
    testing::internal::CaptureStderr();
    peer.reset();
    session->_setHeartbeatTimer(true); // the next beat, without waiting ten seconds
    const bool lost = waitUntil([&] { return !session->isConnected(); });
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(lost);
    // Losing the server ends the login, the connection and the heartbeat together, and the summary
    // offers to connect again.
    EXPECT_FALSE(session->isLoggedIn());
    EXPECT_EQ(session->summary().status, QStringLiteral("Not Connected"));
    EXPECT_TRUE(session->summary().tryToConnectVisible);
    EXPECT_FALSE(session->heartbeatIsRunning());
}

} // namespace

namespace {

TEST(SocketController, DownloadsAFileAndUploadsOnlyWhatTheServerTakes)
{
    const std::string content = "font bytes, not a real font";
    const std::string stream = FontServerPeer::deflated(content);
    FontServerPeer peer([&](const FontServerPeer::Request &request) {
        // The compressed bytes follow directly behind the framed reply, and compressedFileSize
        // tells the receiver how many to read. Its value is the size of the compressed stream, not
        // of the font.
        if (request.code == 701)
            return std::vector<Op>{Op::send(FontServerPeer::frame(
                FontServerPeer::replyXml(1, "<file><compressedFileSize>" + std::to_string(stream.size())
                                                + "</compressedFileSize></file>"),
                true) + stream)};
        // Uploads into set 9 are refused.
        const bool refused = request.xml.find("<sourceId>9</sourceId>") != std::string::npos;
        // Requests not refused get status 1, the one sent while connecting included. A refusal has
        // error 31 and a text that the user should see.
        return std::vector<Op>{Op::send(FontServerPeer::frame(
            FontServerPeer::replyXml(refused ? 0 : 1, {}, "DB-1", refused ? 31 : 0, refused ? "No rights" : ""), false))};
    });
    // These tests do not use the fixture, so they install a prompt themselves and have to remove
    // it before it goes out of scope.
    RecordingPrompt prompt;
    Prompt::setCurrent(&prompt);
    VLSocketController transport(nullptr);
    transport.connectWithHostnameOrIP(QStringLiteral("127.0.0.1"), peer.port(), false);

    auto file = std::make_shared<VLFile>();
    file->setStringForKey("Face.otf", "fileName");
    file->setStringForKey("42", "containerId");
    // The size after unpacking, in contrast to the compressed size in the reply.
    file->setStringForKey(std::to_string(content.size()), "fileSize");
    // HOME must be set, because a std::string cannot be built from a null pointer.
    const std::string folder = std::getenv("HOME");
    auto reply = transport.downloadFile(file, folder, false);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->statusCode(), 1);
    std::ifstream in(folder + "/Face.otf", std::ios::binary);
    // The file holds the unpacked bytes, so the transport has inflated the stream while saving it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
    EXPECT_NE(peer.requests().back().xml.find("<containerId>42</containerId>"), std::string::npos);
    ::unlink((folder + "/Face.otf").c_str());
    // A name with a path in it would put the file outside the chosen folder, so the download is
    // refused and gives no reply.
    file->setStringForKey("../Face.otf", "fileName");
    EXPECT_FALSE(transport.downloadFile(file, folder, false));

    // The refused upload goes first, so the records below are in a known order: the last but one
    // for set 9 and the last for set 3.
    for (const char *set : {"9", "3"}) {
        VLXMLCreator upload(710, transport.clientInformation());
        upload.data()->setNewSource()->setStringForKey(set, "sourceId");
        transport.uploadFileWithRequest(upload, "ZIPPED-BYTES");
    }
    // The server reads the bytes after its reply: wait until they are in.
    EXPECT_TRUE(waitUntil([&] { return peer.received().back().find("ZIPPED-BYTES") != std::string::npos; }));
    const auto received = peer.received();
    // Guards the access to the last but one entry below.
    ASSERT_GE(received.size(), 3u);
    // The file bytes are sent only after the server has accepted the request, so a refused upload
    // costs just the request.
    EXPECT_EQ(received[received.size() - 2].find("ZIPPED-BYTES"), std::string::npos);
    EXPECT_NE(received.back().find("ZIPPED-BYTES"), std::string::npos);
    // The accepted upload raises no alert. The single one shows the server's own text for the
    // refusal.
    ASSERT_EQ(prompt.alerts.size(), 1u);
    EXPECT_EQ(prompt.alerts[0].message, QStringLiteral("No rights"));
    Prompt::setCurrent(nullptr);
}

} // namespace

namespace {

// Builds a reply without a connection by parsing the same XML the peer would send, so the alert
// code gets a real parser object.
std::shared_ptr<VLXMLParser> parsedReply(int status, int errorCode, const std::string &description)
{
    auto reply = std::make_shared<VLXMLParser>();
    const std::string xml = FontServerPeer::replyXml(status, {}, "DB-1", errorCode, description);
    EXPECT_TRUE(reply->parseXML(xml.data(), xml.size(), false));
    return reply;
}

TEST(ServerAlerts, ShowWhatTheServerSaidOnTheMainThread)
{
    // Adds a check of the calling thread to the recording. The flag stays set once an alert has
    // come from another thread, so a later correct one cannot hide it.
    struct MainThreadPrompt : RecordingPrompt
    {
        bool offMain = false;
        int alert(const QString &title, const QString &message, const QStringList &buttons, Style style) override
        {
            offMain = offMain || QThread::currentThread() != qApp->thread();
            return RecordingPrompt::alert(title, message, buttons, style);
        }
    } prompt;
    Prompt::setCurrent(&prompt);
    VLServerAlertController &alerts = VLServerAlertController::sharedController();
    // No reply means nothing to show, and the result is false.
    EXPECT_FALSE(alerts.alertWithResponse(nullptr, nullptr));
    // Error 20 leads back to the summary with a logout, which the session handles itself, so no
    // alert appears.
    EXPECT_FALSE(alerts.alertWithResponse(parsedReply(0, 20, "back to the summary"), nullptr));
    // The text has characters that a format string would interpret. It must reach the user
    // unchanged.
    EXPECT_TRUE(alerts.alertWithResponse(parsedReply(0, 12, "50% %@ done"), nullptr));
    ASSERT_EQ(prompt.alerts.size(), 1u);
    EXPECT_EQ(prompt.alerts[0].title, QStringLiteral("Server Error:"));
    EXPECT_EQ(prompt.alerts[0].message, QStringLiteral("50% %@ done"));

    // Two workers at once: two alerts, one after the other, on the main thread.
    std::atomic<int> shown{0};
    // The result is true once the alert has been shown, so each worker adds 1 to the counter.
    std::thread first([&] { shown += alerts.alertWithResponse(parsedReply(0, 7, "first"), nullptr); });
    std::thread second([&] { shown += alerts.alertWithResponse(parsedReply(0, 8, "second"), nullptr); });
    // The alerts need the main thread, so its event loop must turn before the workers are joined.
    // Joining first would leave both sides waiting.
    EXPECT_TRUE(waitUntil([&] { return shown == 2; }));
    first.join();
    second.join();
    // One alert from the 50% reply and one from each worker.
    EXPECT_EQ(prompt.alerts.size(), 3u);
    EXPECT_FALSE(prompt.offMain);
    // The prompt is a local object, so it is taken out before the function ends.
    Prompt::setCurrent(nullptr);
}

} // namespace

} // namespace session_test
