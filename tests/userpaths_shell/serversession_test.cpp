// A font server as a user reaches it: Server > Connect to Server..., the address typed into the
// sheet, the login sheet filled in with the keyboard, the server window showing the login,
// Server > Change Password..., then Server > Log Out. The server is the loopback one; the
// keyring is in memory.
#include "serverpaths.h"
#include "testenv.h"

#include "../peers/fontserver/fontserverpeer.h"

#include "browser/sourcescontroller.h"
#include "server/session/vlserversession.h"
#include "server/session/vlserversessions.h"
#include "server/session/widgets/serversessionwindows.h"
#include "server/connection/vlservercontroller.h"
#include "library/prompt.h"
#include "additions/keychain.h"
#include "additions/keychainstores.h"
#include "additions/userdefaults.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"
#include "shell/widgets/tpxapplication.h"
#include "webpreview/widgets/webpreviewinstall.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace serversession_test {

namespace {

using RunningApp::runApplication;
using RunningApp::waitForWidget;
using RunningApp::waitUntil;

TEST(UserPathsServer, ConnectLogInThroughTheSheetsAndLogOutFromTheServerMenu)
{
    TestKeyring keyring;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-studio";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);
    const RefusedPort nobody;
    const unsigned short closedPort = nobody.port();
    ASSERT_NE(closedPort, 0);

    runApplication([&](ApplicationDelegate &delegate) {
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        frame->validateAll();
        QAction *connectCommand = frame->actionNamed(QStringLiteral("server_manuallyConnect:"));
        ASSERT_TRUE(connectCommand && connectCommand->isEnabled());
        connectCommand->trigger();

        auto *sheet = waitForWidget<ConnectServerSheet>("ConnectToServer");
        ASSERT_TRUE(sheet);
        sheet->hostField()->clear();
        QTest::keyClicks(sheet->hostField(), QStringLiteral("127.0.0.1"));
        // Nobody listens there: the sheet says so and stays.
        QTest::keyClicks(sheet->portField(), QString::number(closedPort));
        QTest::keyClick(sheet->portField(), Qt::Key_Return);
        EXPECT_EQ(sheet->errorField()->text(), QStringLiteral("The Server is not reachable"));
        ASSERT_TRUE(sheet->isVisible());
        QTest::keyClick(sheet->portField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(sheet->portField(), QString::number(peer.port()));
        QTest::keyClick(sheet->portField(), Qt::Key_Return);

        auto *login = waitForWidget<ServerLoginSheet>("ServerLogin");
        ASSERT_TRUE(login) << "no login sheet after connecting";
        EXPECT_EQ(login->userField()->accessibleName(), QStringLiteral("User name"));
        QTest::keyClick(login->userField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(login->userField(), QStringLiteral("ada"));
        QTest::keyClicks(login->passwordField(), QStringLiteral("s3cret"));
        QTest::keyClick(login->saveInKeychainBox(), Qt::Key_Space);
        QTest::keyClick(login->passwordField(), Qt::Key_Return);

        auto *window = waitForWidget<ServerSessionWindow>("ServerSession");
        ASSERT_TRUE(window);
        EXPECT_TRUE(waitUntil([&] { return window->statusField()->text() == QStringLiteral("Connected and Logged In"); }))
            << window->statusField()->text().toStdString();
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Studio Server"));
        // The server is the selected item of the source list; saved only now that it worked.
        const SourceItemPtr selected = delegate.sources()->selectedSet();
        ASSERT_TRUE(selected);
        EXPECT_EQ(selected->type(), 101);
        EXPECT_EQ(selected->title(), QStringLiteral("Studio Server"));
        EXPECT_EQ(Keychain::getPasswordForServer(QStringLiteral("DB-studio")), QStringLiteral("s3cret"));

        // Server > Change Password...: the sheet over the server window, filled in by keyboard.
        frame->validateAll();
        QAction *changePassword = frame->actionNamed(QStringLiteral("server_changePassword:"));
        ASSERT_TRUE(changePassword->isEnabled());
        changePassword->trigger();
        auto *change = waitForWidget<ChangePasswordSheet>("ChangeServerPassword");
        ASSERT_TRUE(change);
        QTest::keyClicks(change->currentField(), QStringLiteral("s3cret"));
        QTest::keyClicks(change->newField(), QStringLiteral("n3w-pass"));
        QTest::keyClicks(change->retypedField(), QStringLiteral("n3w-pass"));
        QTest::keyClick(change->retypedField(), Qt::Key_Return);
        EXPECT_TRUE(waitUntil([&] { return accounts.passwordOf("ada") == FontServerAccounts::md5Hex("n3w-pass"); }));
        EXPECT_EQ(Keychain::getPasswordForServer(QStringLiteral("DB-studio")), QStringLiteral("n3w-pass"));

        frame->validateAll();
        QAction *logout = frame->actionNamed(QStringLiteral("server_logOut:"));
        ASSERT_TRUE(logout->isEnabled());
        EXPECT_FALSE(frame->actionNamed(QStringLiteral("server_logIn:"))->isEnabled());
        logout->trigger();
        EXPECT_TRUE(waitUntil([&] { return window->statusField()->text() == QStringLiteral("Connected but not logged in"); }));
        frame->validateAll();
        EXPECT_FALSE(logout->isEnabled());
        EXPECT_TRUE(frame->actionNamed(QStringLiteral("server_logIn:"))->isEnabled());
        EXPECT_TRUE(window->loginButton()->isEnabled());

        // Server > Hide Server... while logged out, answered "Hide": the server leaves the
        // source list; Server > Show Hidden Servers brings it back.
        VLServerSession *session = VLServerSessions::shared().sessionWithDatabaseIdentifier("DB-studio");
        ASSERT_TRUE(session);
        SourcesController &sources = *delegate.sources();
        sources.selectItem(session->serverItem());
        frame->validateAll();
        QAction *unhide = frame->actionNamed(QStringLiteral("server_unhideServers:"));
        EXPECT_FALSE(unhide->isEnabled());
        QAction *hide = frame->actionNamed(QStringLiteral("server_hideServer:"));
        ASSERT_TRUE(hide->isEnabled());
        AnsweringPrompt prompt;
        Prompt::setCurrent(&prompt);
        prompt.answer = 1; // Cancel keeps it
        hide->trigger();
        EXPECT_TRUE(sources.isShown(session->serverItem().get()));
        prompt.answer = 0;
        hide->trigger();
        Prompt::setCurrent(nullptr);
        ASSERT_EQ(prompt.asked.size(), 2);
        EXPECT_TRUE(prompt.asked.first().contains(QStringLiteral("will no longer appear in your list of servers")));
        EXPECT_FALSE(sources.isShown(session->serverItem().get()));
        frame->validateAll();
        ASSERT_TRUE(unhide->isEnabled());
        unhide->trigger();
        EXPECT_TRUE(sources.isShown(session->serverItem().get()));
        frame->validateAll();
        EXPECT_FALSE(unhide->isEnabled());
    });
    int logouts = 0;
    for (const auto &request : peer.requests())
        logouts += request.code == 4;
    EXPECT_EQ(logouts, 1);
}

// The saved login is forgotten the moment the user unticks the keyring box of the login
// sheet, without logging in again.
TEST(UserPathsServer, UntickingRememberInTheLoginSheetForgetsTheSavedLoginAtOnce)
{
    TestKeyring keyring;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-forget";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);
    const QString id = QStringLiteral("DB-forget");

    runApplication([&](ApplicationDelegate &delegate) {
        ServerSessionWindow *window = connectAndLogIn(delegate.mainWindow(), peer.port());
        ASSERT_TRUE(window);
        ASSERT_EQ(Keychain::getPasswordForServer(id), QStringLiteral("s3cret"));
        auto *logout = window->findChild<QPushButton *>(QStringLiteral("serverLogOut"));
        ASSERT_TRUE(logout);
        QTest::mouseClick(logout, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return window->statusField()->text() == QStringLiteral("Connected but not logged in"); }));
        EXPECT_EQ(Keychain::getPasswordForServer(id), QStringLiteral("s3cret")) << "a log-out keeps it";

        QTest::mouseClick(window->loginButton(), Qt::LeftButton);
        const QPointer<ServerLoginSheet> login = waitForWidget<ServerLoginSheet>("ServerLogin");
        ASSERT_TRUE(login);
        ASSERT_TRUE(login->saveInKeychainBox()->isChecked());
        QTest::keyClick(login->saveInKeychainBox(), Qt::Key_Space);
        EXPECT_FALSE(login->saveInKeychainBox()->isChecked());
        EXPECT_EQ(Keychain::getPasswordForServer(id), QString());
        EXPECT_EQ(Keychain::getUserForServer(id), QString());
        EXPECT_FALSE(UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("loginSaveInKeychain_") + id));
        QTest::keyClick(login->saveInKeychainBox(), Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !login || !login->isVisible(); }));
        EXPECT_EQ(Keychain::getPasswordForServer(id), QString());
    });
}

// A service browser of the test's own: it announces what the test tells it to, resolved to
// the loopback server (its IPv6 announcement to the IPv6 loopback), and never touches the
// network.
class AnnouncingBrowser : public VLServiceBrowser
{
public:
    // As a daemon does, it reports the servers it knows at once, over both protocols.
    bool browse(const QString &) override
    {
        for (const QString &name : std::as_const(knownAtStart))
            for (const int protocol : {0, 1})
                emit serviceFound(service(name, protocol));
        return true;
    }
    void resolve(const VLServiceName &service, int) override
    {
        VLResolvedAddress address;
        address.address = service.protocol == 1 ? QStringLiteral("::1") : QStringLiteral("127.0.0.1");
        address.port = ports.value(service.name);
        QMetaObject::invokeMethod(this, [this, service, address] { emit resolved(service, address); },
                                  Qt::QueuedConnection);
    }
    QString errorString() const override { return {}; }

    static VLServiceName service(const QString &name, int protocol = 0)
    {
        VLServiceName s;
        s.interfaceIndex = 1;
        s.protocol = protocol;
        s.name = name;
        s.type = QStringLiteral("_tpxserver._tcp");
        s.domain = QStringLiteral("local");
        return s;
    }
    QHash<QString, quint16> ports;
    QStringList knownAtStart;
};

// The application's discovery gets a browser the test drives.
struct AnnouncingBrowserScope
{
    AnnouncingBrowserScope()
    {
        VLServerSessions::setBrowserFactory([this] {
            auto made = std::make_unique<AnnouncingBrowser>();
            browser = made.get();
            browser->ports = ports;
            browser->knownAtStart = knownAtStart;
            return std::unique_ptr<VLServiceBrowser>(std::move(made));
        });
    }
    ~AnnouncingBrowserScope() { VLServerSessions::setBrowserFactory({}); }
    QPointer<AnnouncingBrowser> browser;
    QHash<QString, quint16> ports;
    QStringList knownAtStart;
};

SpecialSet::Ptr serverItemTitled(ApplicationDelegate &delegate, const QString &title)
{
    for (const SpecialSet::Ptr &item : delegate.sources()->serversItem()->specialSubSets())
        if (item->title() == title)
            return item;
    return nullptr;
}

// A user whose security level grants only the login, on a server that keeps its users from
// changing their password and allows three days of offline use: the Server menu and the server
// window show what the rights allow; after a restart without the server it is still listed,
// offline, with what was stored about it.
TEST(UserPathsServer, ReadOnlyRightsAndTheKnownServerAfterARestart)
{
    TestKeyring keyring;
    AnnouncingBrowserScope discovery;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-reader";
    accounts.serverName = "Archive Server";
    FontServerAccounts::Account reader{"reader", FontServerAccounts::md5Hex("pw"), "9", "5"};
    reader.restrictionsXml = "<offlineUsage>3</offlineUsage><hidePasswordManagement>-1</hidePasswordManagement>";
    accounts.accounts = {reader};
    accounts.securityLevels["5"] = "<loginRight>1</loginRight><statisticsRight>1</statisticsRight>";
    auto peer = std::make_unique<FontServerPeer>(accounts.script());
    peer->setConcurrent(true);

    runApplication([&](ApplicationDelegate &delegate) {
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        ServerSessionWindow *window = connectAndLogIn(frame, peer->port(), QStringLiteral("reader"),
                                                      QStringLiteral("pw"), false);
        ASSERT_TRUE(window);
        ASSERT_EQ(window->statusField()->text(), QStringLiteral("Connected and Logged In"));
        frame->validateAll();
        EXPECT_TRUE(frame->actionNamed(QStringLiteral("server_logOut:"))->isEnabled());
        EXPECT_FALSE(frame->actionNamed(QStringLiteral("server_changePassword:"))->isEnabled());
        EXPECT_FALSE(window->changePasswordButton()->isEnabled());
        EXPECT_TRUE(window->permissionBox(QStringLiteral("loginRight"))->isChecked());
        EXPECT_TRUE(window->permissionBox(QStringLiteral("statisticsRight"))->isChecked());
        EXPECT_FALSE(window->permissionBox(QStringLiteral("manageSourcesRight"))->isChecked());
        EXPECT_FALSE(window->permissionBox(QStringLiteral("deleteFontFilesRight"))->isChecked());
        VLServerSession *session = window->session();
        EXPECT_FALSE(session->controller()->state().hasSourceWritePermissions);
        EXPECT_TRUE(session->rights().canSeeStatistics);
        EXPECT_EQ(window->offlineField()->text(), QStringLiteral("Allowed for 3 days"));

        // Logging out starts the offline period with its timers.
        QTest::mouseClick(window->logoutButton(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return !session->isLoggedIn(); }));
        EXPECT_TRUE(session->offlineTimers().isRunning());
        EXPECT_TRUE(window->offlineField()->text().startsWith(QStringLiteral("Valid till")))
            << window->offlineField()->text().toStdString();
        EXPECT_FALSE(window->permissionBox(QStringLiteral("loginRight"))->isChecked());
    });
    peer.reset();

    runApplication([&](ApplicationDelegate &delegate) {
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        const SpecialSet::Ptr item = serverItemTitled(delegate, QStringLiteral("Archive Server"));
        ASSERT_TRUE(item) << "the known server is not in the source list";
        VLServerSession *session = VLServerSessions::shared().sessionForItem(item.get());
        ASSERT_TRUE(session);
        EXPECT_FALSE(session->isConnected());
        EXPECT_TRUE(session->offlineUsageAllowed());
        EXPECT_TRUE(session->offlineTimers().isRunning());
        delegate.sources()->selectItem(item);
        frame->validateAll();
        EXPECT_FALSE(frame->actionNamed(QStringLiteral("server_logIn:"))->isEnabled());
        EXPECT_FALSE(frame->actionNamed(QStringLiteral("server_logOut:"))->isEnabled());
        ServerSessionWindow *window = ServerSessionWindows::shared().showSession(session, false);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->statusField()->text(), QStringLiteral("Not Connected"));
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Archive Server"));
        EXPECT_TRUE(window->offlineField()->text().startsWith(QStringLiteral("Valid till")));
    });
}

// A server announced on the network appears in the source list, connected and waiting for a
// login; when it goes away it is disconnected.
TEST(UserPathsServer, AnnouncedServerAppearsAndIsDisconnectedWhenItLeaves)
{
    TestKeyring keyring;
    AnnouncingBrowserScope discovery;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-lan";
    accounts.serverName = "Network Server";
    auto peer = std::make_unique<FontServerPeer>(accounts.script());
    peer->setConcurrent(true);
    discovery.ports.insert(QStringLiteral("DB-lan"), peer->port());

    runApplication([&](ApplicationDelegate &delegate) {
        ASSERT_TRUE(discovery.browser) << "the application did not start discovery";
        emit discovery.browser->serviceFound(AnnouncingBrowser::service(QStringLiteral("DB-lan")));
        SpecialSet::Ptr item;
        ASSERT_TRUE(waitUntil([&] { return bool(item = serverItemTitled(delegate, QStringLiteral("Network Server"))); }));
        VLServerSession *session = VLServerSessions::shared().sessionForItem(item.get());
        ASSERT_TRUE(session);
        EXPECT_TRUE(session->isConnected());
        EXPECT_FALSE(session->isLoggedIn());
        EXPECT_EQ(session->summary().status, QStringLiteral("Connected but not logged in"));
        // A name that cannot stand for a server is never shown.
        emit discovery.browser->serviceFound(AnnouncingBrowser::service(QStringLiteral("../escape")));

        // The server goes away and its announcement with it.
        peer.reset();
        emit discovery.browser->serviceRemoved(AnnouncingBrowser::service(QStringLiteral("DB-lan")));
        EXPECT_TRUE(waitUntil([&] { return !session->isConnected(); }));
        EXPECT_EQ(delegate.sources()->serversItem()->specialSubSets().size(), 1);
    });
}

// A server the network reports as soon as discovery starts, before the window is up, over
// IPv4 and IPv6 at once: it is asked once who it is, connected, and listed in the source list
// once the window is there, with nothing asked of the user.
TEST(UserPathsServer, AServerFoundAtStartUpIsListedOnceTheWindowIsUp)
{
    TestKeyring keyring;
    AnnouncingBrowserScope discovery;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-early";
    accounts.serverName = "Early Server";
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);
    discovery.ports.insert(QStringLiteral("DB-early"), peer.port());
    discovery.knownAtStart = {QStringLiteral("DB-early")};
    AnsweringPrompt prompt;
    Prompt::setCurrent(&prompt);

    runApplication([&](ApplicationDelegate &delegate) {
        QTreeView *list = delegate.mainWindow()->findChild<QTreeView *>(QStringLiteral("sourceList"));
        ASSERT_TRUE(list);
        // Nothing further is announced: what start-up found is what is listed.
        ASSERT_TRUE(waitUntil([&] { return rowTitled(list, QStringLiteral("Early Server")).isValid(); }))
            << "the server found at start-up is not listed";
        VLServerSession *session = VLServerSessions::shared().sessionWithDatabaseIdentifier(QStringLiteral("DB-early"));
        ASSERT_TRUE(session);
        EXPECT_TRUE(waitUntil([&] { return session->isConnected(); }));
        EXPECT_EQ(session->summary().status, QStringLiteral("Connected but not logged in"));
        EXPECT_EQ(requestsOf(peer, 3), 1);
        EXPECT_TRUE(prompt.asked.isEmpty()) << prompt.asked.join(u'\n').toStdString();
    });
    Prompt::setCurrent(nullptr);
}

// A server whose login was saved at one address, announced at another: the user is asked
// before anything, and the saved password is never sent there.
TEST(UserPathsServer, ServerKnownElsewhereAsksAndDoesNotLogIn)
{
    TestKeyring keyring;
    AnnouncingBrowserScope discovery;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-pinned";
    accounts.serverName = "Pinned Server";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    auto first = std::make_unique<FontServerPeer>(accounts.script());
    first->setConcurrent(true);

    runApplication([&](ApplicationDelegate &delegate) {
        ServerSessionWindow *window = connectAndLogIn(delegate.mainWindow(), first->port(), QStringLiteral("ada"),
                                                      QStringLiteral("s3cret"), true);
        ASSERT_TRUE(window);
        ASSERT_TRUE(window->session()->isLoggedIn());
        // Log in automatically next time.
        window->session()->setLoginOptions(true, true);
        window->session()->loginOptionsChanged();
    });
    first.reset();

    FontServerAccounts impostor;
    impostor.databaseIdentifier = "DB-pinned";
    impostor.serverName = "Pinned Server";
    impostor.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    FontServerPeer elsewhere(impostor.script());
    elsewhere.setConcurrent(true);
    discovery.ports.insert(QStringLiteral("DB-pinned"), elsewhere.port());
    AnsweringPrompt prompt;

    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        ASSERT_TRUE(discovery.browser);
        const SpecialSet::Ptr item = serverItemTitled(delegate, QStringLiteral("Pinned Server"));
        ASSERT_TRUE(item);
        VLServerSession *session = VLServerSessions::shared().sessionForItem(item.get());
        ASSERT_TRUE(session);

        // Declined: nothing is connected.
        prompt.answer = 1;
        emit discovery.browser->serviceFound(AnnouncingBrowser::service(QStringLiteral("DB-pinned")));
        ASSERT_TRUE(waitUntil([&] { return !prompt.asked.isEmpty(); }));
        EXPECT_TRUE(prompt.asked.first().contains(QStringLiteral("now answers at 127.0.0.1:%1").arg(elsewhere.port())))
            << prompt.asked.first().toStdString();
        QTest::qWait(100);
        EXPECT_FALSE(session->isConnected());

        // Agreed: connected, but neither logged in nor holding the saved password.
        prompt.answer = 0;
        emit discovery.browser->serviceFound(AnnouncingBrowser::service(QStringLiteral("DB-pinned")));
        EXPECT_TRUE(waitUntil([&] { return session->isConnected(); }));
        QTest::qWait(200);
        EXPECT_EQ(prompt.asked.size(), 2);
        EXPECT_FALSE(session->isLoggedIn());
        EXPECT_TRUE(session->loginFields().password.isEmpty());
        Prompt::setCurrent(nullptr);
    });
    for (const auto &request : elsewhere.requests())
        EXPECT_NE(request.code, 2) << "a login was sent to the other address";
}

} // namespace

} // namespace serversession_test
