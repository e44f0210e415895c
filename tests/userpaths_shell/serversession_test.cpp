// A font server as a user reaches it: Server > Connect to Server..., the address typed into the
// sheet, the login sheet filled in with the keyboard, the server window showing the login,
// Server > Change Password..., then Server > Log Out. The server is the loopback one; the
// keyring is in memory.
#include "testenv.h"

#include "../peers/fontserver/fontserverpeer.h"

#include "browser/sourcescontroller.h"
#include "server/session/widgets/serversessionwindows.h"
#include "shell/keychain.h"
#include "shell/keychainstores.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"
#include "shell/widgets/tpxapplication.h"
#include "webpreview/widgets/webpreviewinstall.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

bool waitUntil(const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 10000)
            return false;
        QTest::qWait(20);
    }
    return true;
}

void runApplication(const std::function<void(ApplicationDelegate &)> &steps)
{
    auto &app = *static_cast<TPXApplication *>(QCoreApplication::instance());
    ApplicationDelegate delegate(app);
    delegate.setWebPreview(WebPreviewInstall::attach);
    ApplicationDelegate::Options options;
    options.automation = true;
    bool ran = false;
    QObject::connect(&delegate, &ApplicationDelegate::startupDone, &delegate, [&] {
        QTimer::singleShot(0, &delegate, [&] {
            ran = true;
            steps(delegate);
            if (!delegate.isQuitting())
                delegate.requestQuit();
        });
    });
    QTimer::singleShot(120000, &delegate, [&] {
        if (!ran) {
            ADD_FAILURE() << "the start-up did not end";
            QCoreApplication::exit(1);
        }
    });
    delegate.run(options);
    EXPECT_TRUE(ran);
}

template<typename T> T *waitForWidget(const char *name)
{
    T *found = nullptr;
    waitUntil([&] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String(name) && (found = qobject_cast<T *>(window)))
                return window->isVisible();
            if ((found = window->findChild<T *>(QLatin1String(name))) && found->isVisible())
                return true;
        }
        found = nullptr;
        return false;
    });
    return found;
}

TEST(UserPathsServer, ConnectLogInThroughTheSheetsAndLogOutFromTheServerMenu)
{
    InMemoryKeychainStore keyring;
    Keychain::setStore(&keyring);
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-studio";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);
    unsigned short closedPort;
    {
        FontServerPeer gone(accounts.script());
        closedPort = gone.port();
    }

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
    });
    Keychain::setStore(nullptr);
    int logouts = 0;
    for (const auto &request : peer.requests())
        logouts += request.code == 4;
    EXPECT_EQ(logouts, 1);
}

} // namespace
