// The account console as an administrator reaches it: logged in to the loopback server,
// Server > Administration... opens the console, a user is added and named with the keyboard,
// and the server has the account. A user without administration rights gets no command.
#include "serverpaths.h"
#include "accessiblenames.h"
#include "testenv.h"

#include "../peers/fontserver/adminhandlers.h"

#include "additions/keychain.h"
#include "library/prompt.h"
#include "additions/keychainstores.h"
#include "server/admin/widgets/adminconsolewindow.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"

#include "additions/userdefaults.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QSplitter>
#include <QSplitterHandle>
#include <QToolButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace adminconsole_test {

namespace {

using RunningApp::runApplication;
using RunningApp::waitForWidget;
using RunningApp::waitUntil;

// A scripted font server with administration data for the tests to talk to. Tests change admin,
// and even accounts.others, after the constructor has started the peer, and count on the next
// request following the change. The scripts therefore answer from these members as they stand at
// that moment, so keep the object in place for the whole run.
struct StudioServer
{
    FontServerAccounts accounts;
    FontServerAdmin admin;
    // Declared last so that it is destroyed first: the peer goes before the accounts and admin
    // data that its scripts answer from.
    std::unique_ptr<FontServerPeer> peer;

    StudioServer()
    {
        accounts.databaseIdentifier = "DB-admin";
        // The last two values tie a login to the administration data below: boss is userId 7 with
        // security level 4, ada is userId 8 with level 2. Passwords are held as MD5 hex, the form
        // in which a saved password is checked later.
        accounts.accounts = {{"boss", FontServerAccounts::md5Hex("pw"), "7", "4"},
                             {"ada", FontServerAccounts::md5Hex("s3cret"), "8", "2"}};
        // These rights are registered for level 4 and none for level 2. That difference lets boss
        // open the console while ada finds the command disabled.
        const std::string rights = "<loginRight>1</loginRight><manageUsersRight>1</manageUsersRight>"
                                   "<manageGroupsRight>1</manageGroupsRight><manageSecurityLevelsRight>1"
                                   "</manageSecurityLevelsRight><statisticsRight>1</statisticsRight>";
        accounts.securityLevels["4"] = rights;
        // What the console lists as levels, separate from the rights a login receives above; level
        // 4 is spelled out in both places and has to agree. The titles matter too: the import test
        // looks for "User" and "Studio Admin" in a pop-up.
        admin.levels = {{{"securityLevelId", "2"}, {"title", "User"}, {"loginRight", "1"}},
                        {{"securityLevelId", "4"}, {"title", "Studio Admin"}, {"loginRight", "1"},
                         {"manageUsersRight", "1"}, {"manageGroupsRight", "1"}, {"manageSecurityLevelsRight", "1"},
                         {"statisticsRight", "1"}}};
        // Many tests wait for exactly three rows as the sign that the list has loaded, so another
        // user here means changing those waits. By name the order is ada, admin, boss, which is
        // why row 0 is ada. The account "admin" is listed but has no login above.
        admin.users = {{{"userId", "1"}, {"shortName", "admin"}, {"securityLevelId", "2"}},
                       {{"userId", "7"}, {"shortName", "boss"}, {"securityLevelId", "4"}},
                       {{"userId", "8"}, {"shortName", "ada"}, {"securityLevelId", "2"}}};
        // Administration requests are answered through this hook. Tests that need a slow server
        // wrap it with a function of their own, which delays one request code and passes the rest
        // on unchanged.
        accounts.others = admin.script(accounts);
        peer = std::make_unique<FontServerPeer>(accounts.script());
        peer->setConcurrent(true);
    }

    // Logged in as boss with Server > Administration...; the console shown.
    AdminConsoleWindow *openConsole(MainWindowFrame *frame)
    {
        if (!connectAndLogIn(frame, peer->port(), QStringLiteral("boss"), QStringLiteral("pw"), false))
            return nullptr;
        QAction *command = frame->actionNamed(QStringLiteral("server_administration:"));
        // The command's state is brought up to date by validateAll, so it is called again in each
        // poll. A single check straight after the login could still see the command disabled.
        if (!command || !waitUntil([&] {
                frame->validateAll();
                return command->isEnabled();
            }))
            return nullptr;
        command->trigger();
        // Null here, as in the earlier returns, means that the console did not come up; callers
        // assert on the pointer before using it.
        return waitForWidget<AdminConsoleWindow>("AdminConsole");
    }

    // The open console closed, and Server > Administration... again.
    static AdminConsoleWindow *reopenConsole(MainWindowFrame *frame, AdminConsoleWindow *open)
    {
        // The guarded pointer turns null when the window is really destroyed, not merely hidden.
        // Without that wait, the search by object name below could find the old window again.
        // After this call the caller's old pointer is dead and the returned one must take its
        // place.
        QPointer<AdminConsoleWindow> closing(open);
        open->close();
        if (!waitUntil([&] { return closing.isNull(); }))
            return nullptr;
        frame->validateAll();
        frame->actionNamed(QStringLiteral("server_administration:"))->trigger();
        return waitForWidget<AdminConsoleWindow>("AdminConsole");
    }

    // The bodies of the requests received with this code, in the order the peer lists them. They
    // are counted from the start of the peer, so requests made by the login are included; a test
    // interested in one step compares with a count taken before it.
    std::vector<std::string> sent(int code) const
    {
        std::vector<std::string> out;
        for (const auto &request : peer->requests())
            if (request.code == code)
                out.push_back(request.xml);
        return out;
    }

    // Looks in the server's present accounts, not in the console, so a true result means that the
    // change was stored. The match is exact: once ada is saved as "ada-lovelace", the name "ada"
    // is no longer found.
    bool serverHasUser(const std::string &name) const
    {
        for (const auto &user : admin.usersNow())
            if (user.count("shortName") && user.at("shortName") == name)
                return true;
        return false;
    }
};

// Adding and naming are two steps on the server: the button creates an account called "New User"
// at once, and Save later renames that same account and sets its password.
TEST(UserPathsServer, AnAdministratorAddsAUserThroughTheConsole)
{
    TestKeyring keyring;
    StudioServer server;
    runApplication([&](ApplicationDelegate &delegate) {
        AdminConsoleWindow *console = server.openConsole(delegate.mainWindow());
        ASSERT_TRUE(console);
        EXPECT_EQ(console->tabs()->currentIndex(), int(AdminConsoleWindow::UsersTab));
        ASSERT_TRUE(waitUntil([&] { return console->usersList()->count() == 3; }));
        // Nothing has been clicked yet, so the one selected row is the console's own choice on
        // loading.
        EXPECT_EQ(console->bottomInfo()->text(), QStringLiteral("3 Users (1 selected)"));
        // The Users tab read its users and levels once, and nothing of the directory's settings
        // (the option set once more than the login's).
        EXPECT_EQ(server.sent(104).size(), 1u);
        EXPECT_EQ(server.sent(1004).size(), 1u);
        EXPECT_EQ(server.sent(1202).size(), 2u);
        EXPECT_TRUE(server.sent(1324).empty());

        // Add User by keyboard; the new account's name field has the focus.
        console->addUserButton()->setFocus();
        QTest::keyClick(console->addUserButton(), Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return server.serverHasUser("New User"); }));
        // The account can exist on the server before the form shows it. Typing earlier would edit
        // the account that was selected before.
        ASSERT_TRUE(waitUntil([&] { return console->userNameField()->text() == QStringLiteral("New User"); }));
        // Selects the proposed name so that the typing replaces it; otherwise "nina" would be
        // added to "New User".
        QTest::keyClick(console->userNameField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(console->userNameField(), QStringLiteral("nina"));
        QTest::keyClicks(console->userPasswordField(), QStringLiteral("n1na-pw"));
        QTest::keyClicks(console->userVerifyField(), QStringLiteral("n1na-pw"));
        ASSERT_TRUE(console->saveButton()->isEnabled());
        QTest::keyClick(console->saveButton(), Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return server.serverHasUser("nina"); }));
        for (const auto &user : server.admin.usersNow())
            if (user.at("shortName") == "nina") {
                EXPECT_EQ(user.at("password"), FontServerAccounts::md5Hex("n1na-pw"));
            }
        // A disabled Save button means that no edits are pending, so the close below has nothing
        // to ask about.
        EXPECT_FALSE(console->saveButton()->isEnabled());
        // Three accounts at the start and one added: saving renamed "New User" and did not create
        // a fifth row.
        EXPECT_EQ(console->usersList()->count(), 4);
        console->close();
    });
}

// The same key press is tried three times against one unsaved edit: cancelled, saved but refused
// by the server, and saved with success. Each round relies on the edit having survived the one
// before.
TEST(UserPathsServer, ARefusedSaveKeepsTheEditsWhenTheSelectionWouldChange)
{
    TestKeyring keyring;
    StudioServer server;
    AnsweringPrompt prompt;
    // The current prompt is a global pointer to this local object, so it has to be set back before
    // the test returns.
    Prompt::setCurrent(&prompt);
    runApplication([&](ApplicationDelegate &delegate) {
        AdminConsoleWindow *console = server.openConsole(delegate.mainWindow());
        ASSERT_TRUE(console);
        QListWidget *users = console->usersList();
        ASSERT_TRUE(waitUntil([&] { return users->count() == 3; }));
        users->setFocus();
        users->setCurrentRow(0); // ada, the first by name
        ASSERT_EQ(console->userNameField()->text(), QStringLiteral("ada"));
        // Moves the cursor behind the existing text, so that the typing gives "ada-lovelace".
        QTest::keyClick(console->userNameField(), Qt::Key_End);
        QTest::keyClicks(console->userNameField(), QStringLiteral("-lovelace"));
        ASSERT_TRUE(console->saveButton()->isEnabled());

        // "Cancel": the selection stays and so do the edits.
        prompt.answer = 2;
        // Down would go from ada to admin, the next by name. The question is asked and answered
        // while the key is being handled, so its effects can be checked on the very next line.
        QTest::keyClick(users, Qt::Key_Down);
        EXPECT_TRUE(prompt.asked.back().startsWith(QStringLiteral("Save Changes?")));
        EXPECT_EQ(console->userNameField()->text(), QStringLiteral("ada-lovelace"));
        // The list must fall back to exactly one selected row; the name field alone would not show
        // a selection left empty or doubled.
        EXPECT_EQ(users->selectedItems().size(), 1);
        EXPECT_TRUE(users->selectedItems().front()->text().startsWith(QStringLiteral("ada")));

        // "Save" with the server refusing: its words are shown and nothing is lost.
        server.admin.refuse[103] = 31;
        // Answer 0 is "Save", as 2 was "Cancel". The refusal is set per request code, and 103 is
        // the request that a save sends.
        prompt.answer = 0;
        QTest::keyClick(users, Qt::Key_Down);
        // This press raises two alerts, the question and then the server's refusal, so the last
        // one recorded is the refusal.
        EXPECT_EQ(prompt.asked.back(), QStringLiteral("Server Error:: The server refused it."));
        EXPECT_EQ(console->userNameField()->text(), QStringLiteral("ada-lovelace"));
        EXPECT_TRUE(console->saveButton()->isEnabled());
        EXPECT_FALSE(server.serverHasUser("ada-lovelace"));

        // Accepted: saved, then the selection moves.
        server.admin.refuse.clear();
        // The answer is still 0 from the round before, so this press saves again, now without a
        // refusal.
        QTest::keyClick(users, Qt::Key_Down);
        EXPECT_TRUE(waitUntil([&] { return server.serverHasUser("ada-lovelace"); }));
        console->close();
    });
    // Reached even when an assertion fails above: ASSERT leaves the function it stands in, which
    // there is the lambda and not the test.
    Prompt::setCurrent(nullptr);
}

TEST(UserPathsServer, AnAdministratorImportsADirectoryGroupOpenedLevelByLevel)
{
    TestKeyring keyring;
    StudioServer server;
    server.admin.domains = {{{"domain", "studio.example"}, {"baseSearchDN", "dc=studio"},
                             {"ldapConnectionStatus", "0"}}};
    // The directory is keyed by the parent's baseSearchDN. The empty key gives the first level,
    // Design with "ou=design"; that key gives Print Team, whose ldapGroupId "g-print" is the key
    // for its members. A mistyped key breaks the chain and the tree stays short.
    server.admin.directoryChildren[""] = {
        {{"title", "Design"}, {"ldapGroupType", "2"}, {"baseSearchDN", "ou=design"}, {"ldapGroupId", "g-design"}}};
    server.admin.directoryChildren["ou=design"] = {
        {{"title", "Print Team"}, {"ldapGroupType", "4"}, {"baseSearchDN", "cn=print"}, {"ldapGroupId", "g-print"}}};
    server.admin.directoryMembersXml["g-print"]
        = "<users><user><ldapUserId>u-fay</ldapUserId><shortName>fay</shortName><realName>Fay</realName>"
          "<isLDAPGroupMember>0</isLDAPGroupMember><securityLevelId>2</securityLevelId></user></users>";
    AnsweringPrompt prompt;
    Prompt::setCurrent(&prompt);
    runApplication([&](ApplicationDelegate &delegate) {
        AdminConsoleWindow *console = server.openConsole(delegate.mainWindow());
        ASSERT_TRUE(console);
        QTest::keyClick(console->tabs(), Qt::Key_D, Qt::AltModifier);
        ASSERT_EQ(console->tabs()->currentIndex(), int(AdminConsoleWindow::DirectoryTab));
        console->directoryTabs()->setCurrentIndex(1);
        QComboBox *connection = console->importConnectionMenu();
        // The domain is the third entry, index 2, which is why two presses of Down are needed to
        // choose it.
        ASSERT_EQ(connection->itemText(2), QStringLiteral("studio.example"));
        connection->setFocus();
        QTest::keyClick(connection, Qt::Key_Down);
        QTest::keyClick(connection, Qt::Key_Down);
        // The connection appears as one top item with the directory's first level as its children,
        // so Design is child 0 of item 0 and not a top item itself.
        ASSERT_TRUE(waitUntil([&] { return console->importTree()->topLevelItemCount() == 1; }));
        QTreeWidgetItem *design = console->importTree()->topLevelItem(0)->child(0);
        ASSERT_TRUE(design);
        EXPECT_EQ(design->text(0), QStringLiteral("Design"));
        // Choosing the connection has already caused requests of this code, so the number so far
        // is taken as a base and the step below must add exactly one. Each comparison counts as 1
        // or 0 in the sum.
        const size_t fetchesBefore = [&] {
            size_t n = 0;
            for (const auto &request : server.peer->requests())
                n += request.code == 1308;
            return n;
        }();
        // Opening the unit by keyboard fetches its level then, not before.
        console->importTree()->setFocus();
        console->importTree()->setCurrentItem(design);
        QTest::keyClick(console->importTree(), Qt::Key_Right);
        ASSERT_TRUE(waitUntil([&] { return design->childCount() == 1; }));
        size_t fetches = 0;
        for (const auto &request : server.peer->requests())
            fetches += request.code == 1308;
        EXPECT_EQ(fetches, fetchesBefore + 1);
        // With Design open, the next row down is its child Print Team. Making it the current row
        // is what loads its members.
        QTest::keyClick(console->importTree(), Qt::Key_Down);
        ASSERT_EQ(console->importTree()->currentItem()->text(0), QStringLiteral("Print Team"));
        ASSERT_TRUE(waitUntil([&] { return console->importMembers()->topLevelItemCount() == 1; }));
        console->importMembers()->topLevelItem(0)->setCheckState(0, Qt::Checked);
        QPushButton *save = console->findChild<QPushButton *>(QStringLiteral("import_saveChangesButton"));
        ASSERT_TRUE(save && save->isEnabled());
        QTest::keyClick(save, Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return !server.admin.importRequests.empty(); }));
        EXPECT_NE(server.admin.importRequests.front().find("<ldapUserId>u-fay</ldapUserId>"), std::string::npos);
        EXPECT_EQ(prompt.asked.back(), QStringLiteral("Warning: New group will be created.\n1 user will be imported"));
        console->close();
    });
    Prompt::setCurrent(nullptr);
}

// Each new member gets a level of its own from a pop-up in the member list, by keyboard; the
// import sends it. A member already on the server keeps the level given there. The dividers of
// both directory pages stop where the list and the form beside it still work.
TEST(UserPathsServer, ADirectoryMemberIsImportedWithTheLevelChosenForThem)
{
    TestKeyring keyring;
    StudioServer server;
    server.admin.domains = {{{"domain", "studio.example"}, {"baseSearchDN", "dc=studio"},
                             {"ldapConnectionStatus", "0"}}};
    // Print Team stands directly on the first level here, so no unit has to be opened on the way
    // to its members.
    server.admin.directoryChildren[""] = {
        {{"title", "Print Team"}, {"ldapGroupType", "4"}, {"baseSearchDN", "cn=print"}, {"ldapGroupId", "g-print"}}};
    // Both members arrive with level 2. They differ in that gus is marked as already imported,
    // which is why his level is shown but cannot be changed, while that of fay can.
    server.admin.directoryMembersXml["g-print"]
        = "<users><user><ldapUserId>u-fay</ldapUserId><shortName>fay</shortName><realName>Fay</realName>"
          "<isLDAPGroupMember>0</isLDAPGroupMember><securityLevelId>2</securityLevelId></user>"
          "<user><ldapUserId>u-gus</ldapUserId><shortName>gus</shortName><realName>Gus</realName>"
          "<isImportedLDAPItem>1</isImportedLDAPItem><isLDAPGroupMember>1</isLDAPGroupMember>"
          "<securityLevelId>2</securityLevelId></user></users>";
    AnsweringPrompt prompt;
    Prompt::setCurrent(&prompt);
    runApplication([&](ApplicationDelegate &delegate) {
        AdminConsoleWindow *console = server.openConsole(delegate.mainWindow());
        ASSERT_TRUE(console);
        // Wide enough for both limits checked below: 120 for the list and 570 for the form make
        // 690, which leaves the divider room to move between them.
        console->resize(1100, 700);
        QTest::keyClick(console->tabs(), Qt::Key_D, Qt::AltModifier);
        ASSERT_EQ(console->tabs()->currentIndex(), int(AdminConsoleWindow::DirectoryTab));

        // Takes x in the splitter's coordinates, while mouse events are sent in the handle's own.
        // For a handle at 400 and a target of 30, the move goes to -370. The handle has moved by
        // the time of the release, so its offset is worked out again. Handle 1 is the divider
        // between the first two panes; handle 0 is never shown.
        const auto dragDivider = [](QSplitter *split, int x) {
            QSplitterHandle *handle = split->handle(1);
            QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 20));
            QTest::mouseMove(handle, QPoint(x - handle->x(), 20));
            QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(x - handle->x(), 20));
        };
        // The order matters: the loop ends on the Import page, index 1, and the steps after it
        // work on that page without choosing it again.
        for (const char *name : {"tab_configSplitView", "tab_importSplitView"}) {
            console->directoryTabs()->setCurrentIndex(QLatin1String(name) == QLatin1String("tab_configSplitView") ? 0 : 1);
            auto *split = console->findChild<QSplitter *>(QLatin1String(name));
            ASSERT_TRUE(split && split->isVisible()) << name;
            dragDivider(split, 30);
            EXPECT_EQ(split->sizes()[0], 120) << name;
            dragDivider(split, split->width());
            EXPECT_EQ(split->sizes()[1], 570) << name;
        }

        QComboBox *connection = console->importConnectionMenu();
        connection->setFocus();
        QTest::keyClick(connection, Qt::Key_Down);
        QTest::keyClick(connection, Qt::Key_Down);
        ASSERT_TRUE(waitUntil([&] { return console->importTree()->topLevelItemCount() == 1; }));
        QTreeWidgetItem *print = console->importTree()->topLevelItem(0)->child(0);
        ASSERT_TRUE(print);
        console->importTree()->setCurrentItem(print);
        QTreeWidget *members = console->importMembers();
        ASSERT_TRUE(waitUntil([&] { return members->topLevelItemCount() == 2; }));
        // The pop-up is a widget laid into column 3 of the row, not text of the item. The result
        // is null if the row has no such widget, which the assertion below catches.
        const auto levelOf = [members](int row) {
            return qobject_cast<QComboBox *>(members->itemWidget(members->topLevelItem(row), 3));
        };
        QComboBox *fay = levelOf(0), *gus = levelOf(1);
        ASSERT_TRUE(fay && gus);
        EXPECT_EQ(fay->accessibleName(), QStringLiteral("Security level of fay"));
        EXPECT_EQ(fay->currentText(), QStringLiteral("User"));
        EXPECT_TRUE(fay->isEnabled());
        EXPECT_EQ(gus->currentText(), QStringLiteral("User"));
        EXPECT_FALSE(gus->isEnabled());

        members->setFocus();
        // Tab leads from the list into the first pop-up that can be used, so a keyboard user
        // reaches the level without the mouse.
        QTest::keyClick(members, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), fay);
        const int admin = fay->findText(QStringLiteral("Studio Admin"));
        ASSERT_GE(admin, 0);
        // The server has two levels, so one step is enough, but which comes first depends on the
        // order in the pop-up. The direction is therefore taken from the two positions.
        QTest::keyClick(fay, admin > fay->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_EQ(fay->currentText(), QStringLiteral("Studio Admin"));
        QPushButton *save = console->findChild<QPushButton *>(QStringLiteral("import_saveChangesButton"));
        ASSERT_TRUE(save && save->isEnabled());
        members->topLevelItem(0)->setCheckState(0, Qt::Checked);
        QTest::keyClick(save, Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return !server.admin.importRequests.empty(); }));
        const std::string &sent = server.admin.importRequests.front();
        // Cuts out the one user element around the given id: back to the nearest "<user>" and
        // forward to the next "</user>". A search of the whole request could find the level of the
        // other member. An id that is not there gives an empty text, and the expectation then
        // fails with the request printed.
        const auto userOf = [&sent](const std::string &id) {
            const size_t at = sent.find("<ldapUserId>" + id + "</ldapUserId>");
            if (at == std::string::npos)
                return std::string();
            const size_t from = sent.rfind("<user>", at), to = sent.find("</user>", at);
            return sent.substr(from, to - from);
        };
        // The levels go out per member: 4 is "Studio Admin" as chosen for fay, 2 is what gus
        // already had.
        EXPECT_NE(userOf("u-fay").find("<securityLevelId>4</securityLevelId>"), std::string::npos) << sent;
        EXPECT_NE(userOf("u-gus").find("<securityLevelId>2</securityLevelId>"), std::string::npos) << sent;
        console->close();
    });
    Prompt::setCurrent(nullptr);
}

// Synchronize Now waits for the server under the console's sheet "Synchronizing data...", and a
// refusal is told while the sheet is still up; then it closes.
TEST(UserPathsServer, ADirectorySynchronisationWaitsUnderItsSheet)
{
    TestKeyring keyring;
    StudioServer server;
    server.admin.ldapAuthEnabled = true;
    server.admin.refuse[1326] = 5;
    FontServerPeer::Script admin = server.accounts.others;
    // Wraps a copy of the present script, held by value. Going through server.accounts.others here
    // instead would make the function call itself without end.
    server.accounts.others = [admin](const FontServerPeer::Request &request) {
        std::vector<FontServerPeer::Op> ops = admin(request);
        // The pause is put before the answer's other steps, so the reply comes 600 ms late and the
        // sheet has time to be seen.
        if (request.code == 1326)
            ops.insert(ops.begin(), FontServerPeer::Op::sleep(600));
        return ops;
    };
    // Continue to the question; the refusal's alert notes whether the sheet was up.
    struct SheetPrompt : AnsweringPrompt
    {
        // Notes whether the sheet is visible at the moment of the alert, then lets the base class
        // record and answer it. One entry is added per alert, so sheetUp and asked run in step:
        // entry 0 is the question, entry 1 the refusal.
        int alert(const QString &title, const QString &message, const QStringList &buttons, Style style) override
        {
            bool up = false;
            for (QWidget *window : QApplication::topLevelWidgets())
                up = up || (window->objectName() == QLatin1String("consoleProgressSheet") && window->isVisible());
            sheetUp << up;
            return AnsweringPrompt::alert(title, message, buttons, style);
        }
        QList<bool> sheetUp;
    } prompt;
    Prompt::setCurrent(&prompt);
    runApplication([&](ApplicationDelegate &delegate) {
        AdminConsoleWindow *console = server.openConsole(delegate.mainWindow());
        ASSERT_TRUE(console);
        QTest::keyClick(console->tabs(), Qt::Key_D, Qt::AltModifier);
        console->directoryTabs()->setCurrentIndex(0);
        auto *synchronize = console->findChild<QPushButton *>(QStringLiteral("ldap_synchronizeButton"));
        ASSERT_TRUE(synchronize && waitUntil([&] { return synchronize->isEnabled(); }));
        QString shown;
        // Started before the click because the click does not return until the synchronisation is
        // over. The timer fires while the console waits, and that is when the sheet can be read.
        QTimer::singleShot(0, console, [&] {
            if (auto *sheet = RunningApp::waitForWidget<QProgressDialog>("consoleProgressSheet"))
                shown = sheet->labelText();
        });
        QTest::mouseClick(synchronize, Qt::LeftButton);
        EXPECT_EQ(shown, QStringLiteral("Synchronizing data..."));
        // Both alerts have been answered by the time the click returns, so no wait is needed. The
        // size is asserted first because the next line reads the first entry.
        ASSERT_EQ(prompt.asked.size(), 2);
        EXPECT_TRUE(prompt.asked[0].startsWith(QStringLiteral("Information: Typarium Server is about to synchronize")));
        // The question came before the sheet, the refusal under it.
        EXPECT_EQ(prompt.sheetUp, (QList<bool>{false, true}));
        // The sheet may be removed from the window a little after it has closed, so its
        // disappearance is waited for.
        EXPECT_TRUE(waitUntil([&] { return !console->findChild<QProgressDialog *>(QStringLiteral("consoleProgressSheet")); }));
        EXPECT_EQ(server.sent(1326).size(), 1u);
        console->close();
    });
    Prompt::setCurrent(nullptr);
}

TEST(UserPathsServer, APressWhileTheServerIsWorkingIsNotActedOn)
{
    TestKeyring keyring;
    StudioServer server;
    // The server takes its time over a save.
    FontServerPeer::Script admin = server.accounts.others;
    // Delays the answer to a save by 400 ms and leaves other requests as they were. The original
    // script is captured by value, as in the synchronisation test.
    server.accounts.others = [admin](const FontServerPeer::Request &request) {
        std::vector<FontServerPeer::Op> ops = admin(request);
        if (request.code == 103)
            ops.insert(ops.begin(), FontServerPeer::Op::sleep(400));
        return ops;
    };
    runApplication([&](ApplicationDelegate &delegate) {
        AdminConsoleWindow *console = server.openConsole(delegate.mainWindow());
        ASSERT_TRUE(console);
        ASSERT_TRUE(waitUntil([&] { return console->usersList()->count() == 3; }));
        console->usersList()->setCurrentRow(0);
        QTest::keyClicks(console->userNameField(), QStringLiteral("-x"));
        QPushButton *save = console->saveButton();
        bool pressedAgain = false;
        // Set to 150 ms so that the second press falls inside the 400 ms wait for the first save.
        // A longer time than the delay would test two ordinary presses in a row.
        QTimer::singleShot(150, console, [&] {
            pressedAgain = true;
            QTest::keyClick(save, Qt::Key_Space);
        });
        QTest::keyClick(save, Qt::Key_Space);
        // True here means that the second press happened before the first one returned, so the
        // count below says something about a press during the wait.
        EXPECT_TRUE(pressedAgain);
        // Leaves time for a second save that had merely been put off to reach the server and be
        // counted.
        QTest::qWait(200);
        size_t saves = 0;
        for (const auto &request : server.peer->requests())
            saves += request.code == 103;
        EXPECT_EQ(saves, 1u);
        console->close();
    });
}

TEST(UserPathsServer, GroupsMoveByDraggingButNeverUnderThemselves)
{
    TestKeyring keyring;
    StudioServer server;
    // Print is inside Studio by its parentGroupId 20, while 0 stands for the top level. That gives
    // two top rows, the count waited for below. The positions in this list are used again when the
    // results are read.
    server.admin.groups = {{{{"groupId", "20"}, {"title", "Studio"}, {"parentGroupId", "0"}}, {}},
                           {{{"groupId", "21"}, {"title", "Print"}, {"parentGroupId", "20"}}, {"8"}},
                           {{{"groupId", "22"}, {"title", "Web"}, {"parentGroupId", "0"}}, {}}};
    runApplication([&](ApplicationDelegate &delegate) {
        AdminConsoleWindow *console = server.openConsole(delegate.mainWindow());
        ASSERT_TRUE(console);
        QTest::keyClick(console->tabs(), Qt::Key_G, Qt::AltModifier);
        QTreeWidget *tree = console->groupsTree();
        ASSERT_TRUE(waitUntil([&] { return tree->topLevelItemCount() == 2; }));
        // Looked up by title each time rather than kept, since a tree that is filled again after a
        // move has new items. The result is null while a title is missing, which the wait for Web
        // allows for.
        const auto item = [tree](const QString &title) {
            return tree->findItems(title, Qt::MatchExactly | Qt::MatchRecursive).value(0);
        };
        // A drag cannot run offscreen: the group is selected and dropped where the drag ends.
        const auto drop = [tree](QTreeWidgetItem *dragged, QPoint at) {
            // The drop acts on the selection, so groups left selected by an earlier step would be
            // moved along with this one.
            tree->clearSelection();
            dragged->setSelected(true);
            static_cast<GroupTreeWidget *>(tree)->dropSelectionAt(at);
        };
        const auto moves = [&server] {
            size_t n = 0;
            for (const auto &request : server.peer->requests())
                n += request.code == 204;
            return n;
        };
        // Studio onto its own subgroup: refused here, nothing asked of the server.
        drop(item(QStringLiteral("Studio")), tree->visualItemRect(item(QStringLiteral("Print"))).center());
        EXPECT_EQ(moves(), 0u);
        // Web onto Studio: inside it.
        drop(item(QStringLiteral("Web")), tree->visualItemRect(item(QStringLiteral("Studio"))).center());
        ASSERT_TRUE(waitUntil([&] { return moves() == 1; }));
        EXPECT_TRUE(waitUntil([&] { return item(QStringLiteral("Web")) && item(QStringLiteral("Web"))->parent(); }));
        // Entry 2 is Web in the list above, and 20 is the id of Studio: the server itself holds
        // the new parent, not just the tree.
        EXPECT_EQ(server.admin.groupsNow()[2].values.at("parentGroupId"), "20");
        // Print onto the empty space below the rows: to the top level.
        drop(item(QStringLiteral("Print")), QPoint(10, tree->viewport()->height() - 5));
        ASSERT_TRUE(waitUntil([&] { return moves() == 2; }));
        EXPECT_EQ(server.admin.groupsNow()[1].values.at("parentGroupId"), "0");
        console->close();
    });
}

TEST(UserPathsServer, TheConsoleReopensAsItWasLeftOnThatServer)
{
    TestKeyring keyring;
    StudioServer server;
    runApplication([&](ApplicationDelegate &delegate) {
        AdminConsoleWindow *console = server.openConsole(delegate.mainWindow());
        ASSERT_TRUE(console);
        ASSERT_TRUE(waitUntil([&] { return console->usersList()->count() == 3; }));

        // A section folded by its header, with the keyboard.
        DetailSection *contact = console->section(QStringLiteral("users_sub_contact"));
        ASSERT_TRUE(contact && contact->isVisible());
        contact->header()->setFocus();
        QTest::keyClick(contact->header(), Qt::Key_Space);
        EXPECT_TRUE(contact->isCollapsed());
        EXPECT_FALSE(contact->content()->isVisible());
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        // The key starts with the server's database identifier, here "DB-admin", so folding a
        // section on one server leaves the console of another as it was.
        EXPECT_TRUE(defaults.boolForKey(QStringLiteral("DB-admin_users_sub_contact_collapsed")));

        // The divider keeps both panes usable and moves the other lists' dividers with it.
        QSplitter *users = console->splitter(AdminConsoleWindow::UsersTab);
        ASSERT_TRUE(users);
        const auto moveTo = [users](int x) {
            QTest::mousePress(users->handle(1), Qt::LeftButton, {}, QPoint(2, 20));
            QTest::mouseMove(users->handle(1), QPoint(x - users->handle(1)->x(), 20));
            QTest::mouseRelease(users->handle(1), Qt::LeftButton, {}, QPoint(x - users->handle(1)->x(), 20));
        };
        // A target of 40 lies below the list's minimum and stops at 120; a target at the far right
        // stops where the form still has 570.
        moveTo(40);
        EXPECT_EQ(users->sizes()[0], 120);
        moveTo(users->width());
        EXPECT_EQ(users->sizes()[1], 570);
        moveTo(300);
        // The width is read back rather than taken as 300, because the place where the handle is
        // gripped shifts the result. The later checks compare with this value.
        const int width = users->sizes()[0];
        EXPECT_GE(width, 120);
        console->tabs()->setCurrentIndex(AdminConsoleWindow::GroupsTab);
        EXPECT_EQ(console->splitter(AdminConsoleWindow::GroupsTab)->sizes()[0], width);
        console->tabs()->setCurrentIndex(AdminConsoleWindow::UsersTab);

        // The directory left on its Import page.
        QTest::keyClick(console->tabs(), Qt::Key_D, Qt::AltModifier);
        ASSERT_EQ(console->tabs()->currentIndex(), int(AdminConsoleWindow::DirectoryTab));
        console->directoryTabs()->setCurrentIndex(1);
        EXPECT_TRUE(defaults.boolForKey(QStringLiteral("LDAP_IMPORT_TAB_IS_ACTIVE_DB-admin")));

        // The old window is destroyed in this call, so the variable must take the new one. The
        // checks that follow show what was stored, not what a living window remembers.
        console = server.reopenConsole(delegate.mainWindow(), console);
        ASSERT_TRUE(console);
        EXPECT_TRUE(console->section(QStringLiteral("users_sub_contact"))->isCollapsed());
        // A section that was never folded stays open, so the state is kept per section and not for
        // the console as a whole.
        EXPECT_FALSE(console->section(QStringLiteral("users_sub_details"))->isCollapsed());
        console->tabs()->setCurrentIndex(AdminConsoleWindow::LevelsTab);
        // This tab was not visited before the console closed; it takes the width from the shared
        // stored value.
        EXPECT_EQ(console->splitter(AdminConsoleWindow::LevelsTab)->sizes()[0], width);
        QTest::keyClick(console->tabs(), Qt::Key_D, Qt::AltModifier);
        EXPECT_EQ(console->directoryTabs()->currentIndex(), 1);
        // Back on the configuration page, and that is what the next console opens on.
        console->directoryTabs()->setCurrentIndex(0);
        EXPECT_FALSE(defaults.boolForKey(QStringLiteral("LDAP_IMPORT_TAB_IS_ACTIVE_DB-admin")));
        console->close();
    });
}

TEST(UserPathsServer, ARenderFarmAccountShowsOnlyItsLogin)
{
    TestKeyring keyring;
    StudioServer server;
    runApplication([&](ApplicationDelegate &delegate) {
        AdminConsoleWindow *console = server.openConsole(delegate.mainWindow());
        ASSERT_TRUE(console);
        ASSERT_TRUE(waitUntil([&] { return console->usersList()->count() == 3; }));
        QCheckBox *renderFarm = console->renderFarmBox();
        QLineEdit *realName = console->findChild<QLineEdit *>(QStringLiteral("userDetailsRealNameField"));
        QComboBox *level = console->findChild<QComboBox *>(QStringLiteral("userDetailsSecurityLevel"));
        ASSERT_TRUE(renderFarm && realName && level);
        ASSERT_TRUE(renderFarm->isVisible() && realName->isVisible());
        const QStringList hidden = {QStringLiteral("users_sub_contact"), QStringLiteral("users_sub_offline"),
                                    QStringLiteral("users_sub_hideFeatures"),
                                    QStringLiteral("users_sub_configureFeatures"), QStringLiteral("users_sub_infos")};
        // Each setting sits in the section of its kind.
        for (const auto &[key, section] : {std::pair{"offlineUsage", "users_sub_offline"},
                                           std::pair{"autoLogoutIdleTime", "users_sub_offline"},
                                           std::pair{"hideLocal", "users_sub_hideFeatures"},
                                           std::pair{"disableImportingFonts", "users_sub_hideFeatures"},
                                           std::pair{"canMultilogin", "users_sub_configureFeatures"}}) {
            // The search starts at the section and not at the console, so a setting placed in
            // another section gives null and fails.
            auto *choice = console->section(QLatin1String(section))->findChild<QComboBox *>(QLatin1String(key));
            EXPECT_TRUE(choice && choice->isVisible()) << key;
        }

        renderFarm->setFocus();
        QTest::keyClick(renderFarm, Qt::Key_Space);
        for (const QString &name : hidden)
            EXPECT_FALSE(console->section(name)->isVisible()) << name.toStdString();
        EXPECT_FALSE(realName->isVisible());
        EXPECT_FALSE(level->isVisible());
        EXPECT_TRUE(console->userNameField()->isVisible());
        EXPECT_TRUE(console->userPasswordField()->isVisible());
        // Only the view changes: nothing to save, nothing sent.
        EXPECT_FALSE(console->saveButton()->isEnabled());

        // A password set for the farm still reaches the server, and no render-farm value with it.
        const size_t saves = server.sent(103).size();
        // The box is still ticked, so this also shows that the two password fields work in the
        // reduced form.
        QTest::keyClicks(console->userPasswordField(), QStringLiteral("farm-pw"));
        QTest::keyClicks(console->userVerifyField(), QStringLiteral("farm-pw"));
        QTest::keyClick(console->saveButton(), Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return server.sent(103).size() == saves + 1; }));
        // The first letter is left out so that the search matches "renderfarm" and "Renderfarm"
        // alike.
        EXPECT_EQ(server.sent(103).back().find("enderfarm"), std::string::npos);

        QTest::keyClick(renderFarm, Qt::Key_Space);
        for (const QString &name : hidden)
            EXPECT_TRUE(console->section(name)->isVisible()) << name.toStdString();
        EXPECT_TRUE(realName->isVisible() && level->isVisible());
        console->close();
    });
}

TEST(UserPathsServer, TheRowsShowWhatKindOfAccountTheyAre)
{
    TestKeyring keyring;
    StudioServer server;
    // Studio has no directory id, while Design carries an ldapGroupId; the drawing and the origin
    // text are expected to follow that difference.
    server.admin.groups = {{{{"groupId", "20"}, {"title", "Studio"}, {"parentGroupId", "0"}}, {"8"}},
                           {{{"groupId", "21"}, {"title", "Design"}, {"parentGroupId", "0"},
                             {"ldapGroupId", "g-design"}, {"ldapMonitoredGroup", "1"}},
                            {}}};
    runApplication([&](ApplicationDelegate &delegate) {
        AdminConsoleWindow *console = server.openConsole(delegate.mainWindow());
        ASSERT_TRUE(console);
        ASSERT_TRUE(waitUntil([&] { return console->usersList()->count() == 3; }));
        // Asks for 16 by 16 points at a scale of 2, which must give a pixmap 32 pixels wide. An
        // icon with just a 16 pixel image would come back smaller and be blurred on such a screen.
        const auto sharp = [](const QIcon &icon) {
            const QPixmap pixmap = icon.pixmap(QSize(16, 16), 2.0);
            return !icon.isNull() && pixmap.devicePixelRatio() == 2.0 && pixmap.width() == 32;
        };
        for (int row = 0; row < console->usersList()->count(); ++row)
            EXPECT_TRUE(sharp(console->usersList()->item(row)->icon()));
        QTest::keyClick(console->tabs(), Qt::Key_G, Qt::AltModifier);
        QTreeWidget *tree = console->groupsTree();
        ASSERT_TRUE(waitUntil([&] { return tree->topLevelItemCount() == 2; }));
        for (int row = 0; row < tree->topLevelItemCount(); ++row)
            EXPECT_TRUE(sharp(tree->topLevelItem(row)->icon(0)));
        // A directory group is drawn unlike a group of the server's own.
        const QImage own = tree->findItems(QStringLiteral("Studio"), Qt::MatchExactly)[0]->icon(0).pixmap(16).toImage();
        const QImage directory
            = tree->findItems(QStringLiteral("Design"), Qt::MatchExactly)[0]->icon(0).pixmap(16).toImage();
        EXPECT_NE(own, directory);
        // Each group tells where it comes from.
        const auto originOf = [&](const QString &title) {
            // The origin is shown for the current group, so the group is selected before the label
            // is read. The label is found by its accessible name; if there is none, the empty
            // result fails the comparison.
            tree->setCurrentItem(tree->findItems(title, Qt::MatchExactly)[0]);
            for (QLabel *label : console->findChildren<QLabel *>())
                if (label->accessibleName() == QStringLiteral("Group origin"))
                    return label->text();
            return QString();
        };
        EXPECT_EQ(originOf(QStringLiteral("Studio")), QStringLiteral("Group created manually"));
        // This test gives the server no directory domains, so the group's domain has no name to
        // show.
        EXPECT_EQ(originOf(QStringLiteral("Design")), QStringLiteral("Group imported from unknown LDAP-domain"));
        console->close();
    });
}

TEST(UserPathsServer, AUserWithoutAdministrationRightsGetsNoConsole)
{
    TestKeyring keyring;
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
        // The action was just enabled by hand, which gets the trigger past the disabled menu
        // command. What is tested from here on is the check behind the command.
        command->trigger();
        QTest::qWait(100);
        for (QWidget *window : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<AdminConsoleWindow *>(window) && window->isVisible());
        // An open console reads its users with request 104 straight away, as the first test
        // counts, so its absence shows that the console did not get that far even unseen.
        for (const auto &request : server.peer->requests())
            EXPECT_NE(request.code, 104);
    });
}

// Every tab of the console, as a screen reader walks it: each control has a name a person
// reads.
TEST(UserPathsServer, TheConsolesControlsHaveNamesPeopleRead)
{
    TestKeyring keyring;
    StudioServer server;
    runApplication([&](ApplicationDelegate &delegate) {
        AdminConsoleWindow *console = server.openConsole(delegate.mainWindow());
        ASSERT_TRUE(console);
        ASSERT_TRUE(waitUntil([&] { return console->usersList()->count() == 3; }));
        QStringList unnamed;
        for (int tab = 0; tab < console->tabs()->count(); ++tab) {
            SCOPED_TRACE(console->tabs()->tabText(tab).toStdString());
            QTest::mouseClick(console->tabs()->tabBar(), Qt::LeftButton, {},
                              console->tabs()->tabBar()->tabRect(tab).center());
            // Gives the tab time to load and lay out its controls before they are walked.
            QTest::qWait(200);
            int met = 0;
            AccessibleNames::collectUnnamed(console, &unnamed, &met);
            // Guards against an empty success: a tab whose controls were not reached would add no
            // unnamed ones either. The count starts at 0 for each tab, while the list of unnamed
            // controls grows over them all.
            EXPECT_GE(met, 3);
        }
        console->close();
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u'\n').toStdString();
    });
}

} // namespace

// An edited account is never dropped without a word: closing the console and quitting both
// ask "Save Changes?", Cancel keeps the window, its edits and the application, and Save
// stores the edits on the server before the quit goes on.
TEST(UserPathsServer, UnsavedAccountEditsAreAskedAboutAtCloseAndAtQuit)
{
    TestKeyring keyring;
    StudioServer server;
    AnsweringPrompt prompt;
    Prompt::setCurrent(&prompt);
    // Set inside the run once both cancelled attempts are over and read after it, so an
    // application that ended at the first quit cannot pass unnoticed.
    bool stillRunning = false;
    runApplication([&](ApplicationDelegate &delegate) {
        AdminConsoleWindow *console = server.openConsole(delegate.mainWindow());
        ASSERT_TRUE(console);
        QListWidget *users = console->usersList();
        ASSERT_TRUE(waitUntil([&] { return users->count() == 3; }));
        users->setFocus();
        users->setCurrentRow(0); // ada
        QTest::keyClick(console->userNameField(), Qt::Key_End);
        QTest::keyClicks(console->userNameField(), QStringLiteral("-byron"));
        ASSERT_TRUE(console->saveButton()->isEnabled());

        // The window's close button, then Cancel.
        prompt.answer = 2;
        // If the close destroyed the window after all, this pointer turns null and the assertion
        // fails before the dead window is touched. The short wait lets a put-off deletion happen
        // first.
        QPointer<AdminConsoleWindow> open(console);
        console->close();
        QTest::qWait(50);
        ASSERT_TRUE(open && console->isVisible());
        EXPECT_TRUE(prompt.asked.back().startsWith(QStringLiteral("Save Changes?")));
        EXPECT_EQ(console->userNameField()->text(), QStringLiteral("ada-byron"));

        // File > Quit, then Cancel: nothing ends.
        const qsizetype before = prompt.asked.size();
        delegate.mainWindow()->actionNamed(QStringLiteral("terminate:"))->trigger();
        // Exactly one more alert: the quit asks once about the edits, and the text checked next
        // belongs to this quit and not to the earlier close.
        ASSERT_EQ(prompt.asked.size(), before + 1);
        EXPECT_TRUE(prompt.asked.back().startsWith(QStringLiteral("Save Changes?")));
        EXPECT_FALSE(delegate.isQuitting());
        EXPECT_TRUE(open && console->isVisible());
        EXPECT_EQ(console->userNameField()->text(), QStringLiteral("ada-byron"));
        stillRunning = true;

        // Quit again and Save: the server has the edit, and the quit goes on.
        prompt.answer = 0;
        delegate.mainWindow()->actionNamed(QStringLiteral("terminate:"))->trigger();
        // Checked without waiting, because the save has to be finished before the quit goes on. An
        // edit still on its way at this point would be lost with the application.
        EXPECT_TRUE(server.serverHasUser("ada-byron"));
        EXPECT_TRUE(delegate.isQuitting());
    });
    Prompt::setCurrent(nullptr);
    EXPECT_TRUE(stillRunning);
}

} // namespace adminconsole_test
