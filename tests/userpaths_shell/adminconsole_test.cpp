// The account console as an administrator reaches it: logged in to the loopback server,
// Server > Administration... opens the console, a user is added and named with the keyboard,
// and the server has the account. A user without administration rights gets no command.
#include "serverpaths.h"
#include "testenv.h"

#include "../peers/fontserver/adminhandlers.h"

#include "additions/keychain.h"
#include "additions/keychainstores.h"
#include "server/admin/widgets/adminconsolewindow.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using RunningApp::runApplication;
using RunningApp::waitForWidget;
using RunningApp::waitUntil;

struct StudioServer
{
    FontServerAccounts accounts;
    FontServerAdmin admin;
    std::unique_ptr<FontServerPeer> peer;

    StudioServer()
    {
        accounts.databaseIdentifier = "DB-admin";
        accounts.accounts = {{"boss", FontServerAccounts::md5Hex("pw"), "7", "4"},
                             {"ada", FontServerAccounts::md5Hex("s3cret"), "8", "2"}};
        const std::string rights = "<loginRight>1</loginRight><manageUsersRight>1</manageUsersRight>"
                                   "<manageGroupsRight>1</manageGroupsRight><manageSecurityLevelsRight>1"
                                   "</manageSecurityLevelsRight><statisticsRight>1</statisticsRight>";
        accounts.securityLevels["4"] = rights;
        admin.levels = {{{"securityLevelId", "2"}, {"title", "User"}, {"loginRight", "1"}},
                        {{"securityLevelId", "4"}, {"title", "Studio Admin"}, {"loginRight", "1"},
                         {"manageUsersRight", "1"}, {"manageGroupsRight", "1"}, {"manageSecurityLevelsRight", "1"},
                         {"statisticsRight", "1"}}};
        admin.users = {{{"userId", "1"}, {"shortName", "admin"}, {"securityLevelId", "2"}},
                       {{"userId", "7"}, {"shortName", "boss"}, {"securityLevelId", "4"}},
                       {{"userId", "8"}, {"shortName", "ada"}, {"securityLevelId", "2"}}};
        accounts.others = admin.script(accounts);
        peer = std::make_unique<FontServerPeer>(accounts.script());
        peer->setConcurrent(true);
    }

    bool serverHasUser(const std::string &name) const
    {
        for (const auto &user : admin.usersNow())
            if (user.count("shortName") && user.at("shortName") == name)
                return true;
        return false;
    }
};

TEST(UserPathsServer, AnAdministratorAddsAUserThroughTheConsole)
{
    InMemoryKeychainStore keyring;
    Keychain::setStore(&keyring);
    StudioServer server;
    runApplication([&](ApplicationDelegate &delegate) {
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        ASSERT_TRUE(connectAndLogIn(frame, server.peer->port(), QStringLiteral("boss"), QStringLiteral("pw"), false));
        frame->validateAll();
        QAction *command = frame->actionNamed(QStringLiteral("server_administration:"));
        ASSERT_TRUE(command);
        ASSERT_TRUE(waitUntil([&] {
            frame->validateAll();
            return command->isEnabled();
        }));
        command->trigger();

        auto *console = waitForWidget<AdminConsoleWindow>("AdminConsole");
        ASSERT_TRUE(console);
        EXPECT_EQ(console->tabs()->currentIndex(), int(AdminConsoleWindow::UsersTab));
        ASSERT_TRUE(waitUntil([&] { return console->usersList()->count() == 3; }));
        EXPECT_EQ(console->bottomInfo()->text(), QStringLiteral("3 Users (1 selected)"));

        // Add User by keyboard; the new account's name field has the focus.
        console->addUserButton()->setFocus();
        QTest::keyClick(console->addUserButton(), Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return server.serverHasUser("New User"); }));
        ASSERT_TRUE(waitUntil([&] { return console->userNameField()->text() == QStringLiteral("New User"); }));
        QTest::keyClick(console->userNameField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(console->userNameField(), QStringLiteral("nina"));
        QTest::keyClicks(console->userPasswordField(), QStringLiteral("n1na-pw"));
        QTest::keyClicks(console->userVerifyField(), QStringLiteral("n1na-pw"));
        ASSERT_TRUE(console->saveButton()->isEnabled());
        QTest::keyClick(console->saveButton(), Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return server.serverHasUser("nina"); }));
        for (const auto &user : server.admin.usersNow())
            if (user.at("shortName") == "nina")
                EXPECT_EQ(user.at("password"), FontServerAccounts::md5Hex("n1na-pw"));
        EXPECT_FALSE(console->saveButton()->isEnabled());
        EXPECT_EQ(console->usersList()->count(), 4);
        console->close();
    });
}

TEST(UserPathsServer, AUserWithoutAdministrationRightsGetsNoConsole)
{
    InMemoryKeychainStore keyring;
    Keychain::setStore(&keyring);
    StudioServer server;
    runApplication([&](ApplicationDelegate &delegate) {
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        ASSERT_TRUE(connectAndLogIn(frame, server.peer->port(), QStringLiteral("ada"), QStringLiteral("s3cret"), false));
        frame->validateAll();
        QAction *command = frame->actionNamed(QStringLiteral("server_administration:"));
        ASSERT_TRUE(command);
        EXPECT_FALSE(command->isEnabled());
        // Even when asked directly, no console opens and nothing is asked of the server.
        command->setEnabled(true);
        command->trigger();
        QTest::qWait(100);
        for (QWidget *window : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<AdminConsoleWindow *>(window) && window->isVisible());
        for (const auto &request : server.peer->requests())
            EXPECT_NE(request.code, 104);
    });
}

} // namespace
