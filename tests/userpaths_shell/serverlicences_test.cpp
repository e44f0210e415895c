// The licences of a font server as a user meets them in the running application: the Server
// menu offers the settings and the licences only to users whose level allows them; the
// licence information of the selected server fonts is edited in a sheet and reaches the server,
// the fonts and the server's cache; restoring a backup ends the session until the server is
// back; the report sheet sends a test mail.
#include "serverpaths.h"
#include "testenv.h"

#include "../peers/fontserver/adminhandlers.h"
#include "../peers/fontserver/fontserverpeer.h"

#include "additions/sqlitedb.h"
#include "browser/sourcescontroller.h"
#include "library/dbcontroller.h"
#include "library/fontcontainer.h"
#include "server/admin/widgets/licenseinfosheet.h"
#include "server/admin/widgets/licensewindow.h"
#include "server/admin/widgets/serveradminwindow.h"
#include "server/connection/vlservercontroller.h"
#include "server/session/vlserversession.h"
#include "server/session/vlserversessions.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using RunningApp::runApplication;
using RunningApp::waitForWidget;
using RunningApp::waitUntil;

// An administrator who may change the options, make backups and manage licences, a user who
// may do none of it, and a set of two fonts.
struct LicenceServer
{
    LicenceServer()
    {
        addAdministratorAndUser(accounts, "DB-licences");
        // The name field and the second custom field ("Foundry") are in use, nothing else.
        admin.options = {{"licenseCustom-1001-enabled", "1"},
                         {"licenseCustom-2-enabled", "1"},
                         {"licenseCustom-2-fieldName", "Foundry"},
                         {"licenseCustom-3-fieldName", "Unused"}};
        admin.backups = {{"nightly-1", 1'700'000'000}};
        sets.sources = {FontServerSets::Source{30, "Display", 2, 2, {601, 602}, {}}};
        sets.containers = {{601, "TypariumSans-Bold.otf", fixtureBytes("TypariumSans-Bold.otf")},
                           {602, "TypariumTest-Regular.ttf", fixtureBytes("TypariumTest-Regular.ttf"), 5}};
        accounts.others = firstAnswering([this]() -> std::vector<FontServerPeer::Script> {
            return {info.script(accounts), admin.script(accounts), licences.script(accounts), sets.script(accounts)};
        });
        peer = std::make_unique<FontServerPeer>(accounts.script());
        peer->setConcurrent(true);
    }
    FontServerAccounts accounts;
    FontServerLicenceInfo info;
    FontServerSettings admin;
    FontServerLicences licences;
    FontServerSets sets;
    std::unique_ptr<FontServerPeer> peer;
};

VLServerSession *sessionOf(const char *identifier)
{
    return VLServerSessions::shared().sessionWithDatabaseIdentifier(QString::fromLatin1(identifier));
}

bool actionEnabled(MainWindowFrame *frame, const char *action)
{
    frame->validateAll();
    QAction *entry = frame->actionNamed(QString::fromLatin1(action));
    return entry && entry->isEnabled();
}

// The Display set's fonts selected in the font list.
void selectTheSetsFonts(MainWindowFrame *frame)
{
    auto *sources = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
    auto *list = frame->findChild<QTreeView *>(QStringLiteral("fontList"));
    ASSERT_TRUE(sources && list);
    ASSERT_TRUE(waitUntil([&] { return rowTitled(sources, QStringLiteral("Display")).isValid(); }));
    frame->activateWindow();
    click(sources, rowTitled(sources, QStringLiteral("Display")));
    ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 2; }));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
}

LicenseInfoSheet *openLicenceSheet(MainWindowFrame *frame)
{
    EXPECT_TRUE(actionEnabled(frame, "server_modifyLicenseInformation:"));
    frame->actionNamed(QStringLiteral("server_modifyLicenseInformation:"))->trigger();
    return waitForWidget<LicenseInfoSheet>("LicenseInformation");
}

TEST(UserPathsServerLicences, TheLicenceInformationOfServerFontsIsEditedFromTheServerMenu)
{
    TestKeyring keyring;
    AnsweringPrompt prompt;
    LicenceServer server;
    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        ASSERT_TRUE(connectAndLogIn(frame, server.peer->port(), QStringLiteral("admin"), QStringLiteral("vursk"), false));
        // Logged in, the session holds the server's option set: the custom field's name is known.
        VLServerSession *session = sessionOf("DB-licences");
        ASSERT_TRUE(session);
        EXPECT_GE(server.info.optionReads.load(), 1);
        EXPECT_EQ(session->licenseInfoFields().name(2), QStringLiteral("Foundry"));
        EXPECT_TRUE(session->licenseInfoFields().isEnabled(2));

        ASSERT_NO_FATAL_FAILURE(selectTheSetsFonts(frame));
        LicenseInfoSheet *sheet = openLicenceSheet(frame);
        ASSERT_TRUE(sheet);
        // Only the fields in use: the count, the name and "Foundry".
        for (int index : {1000, 1001, 2})
            EXPECT_TRUE(sheet->checkBox(index)->isVisible()) << index;
        for (int index : {1002, 1003, 1, 3, 4, 5})
            EXPECT_FALSE(sheet->checkBox(index)->isVisible()) << index;
        EXPECT_EQ(sheet->checkBox(2)->text(), QStringLiteral("Foundry:"));

        // Both fonts have no licences yet: the count of 0 can't be sent.
        EXPECT_TRUE(sheet->checkBox(1000)->isChecked());
        QTest::keyClicks(sheet->textField(1001), QStringLiteral("Studio Pro"));
        EXPECT_FALSE(sheet->continueButton()->isEnabled());
        QTest::keyClick(sheet->textField(1000), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(sheet->textField(1000), QStringLiteral("5"));
        EXPECT_TRUE(sheet->continueButton()->isEnabled());
        QTest::keyClicks(sheet->textField(2), QStringLiteral("Quarry & Co"));
        QTest::mouseClick(sheet->continueButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return server.info.writes.size() == 1; }));
        EXPECT_EQ(server.info.writes[0].values,
                  (std::map<std::string, std::string>{
                      {"numOfLicenses", "5"}, {"licenseName", "Studio Pro"}, {"licenseCustom2", "Quarry &amp; Co"}}));
        EXPECT_EQ(server.info.writes[0].containerIds, (std::vector<std::string>{"601", "602"}));
        // The fonts and the cache carry the new values.
        VLServerController *controller = session->controller();
        for (quint64 id : {601, 602}) {
            const FontContainerPtr font = controller->containerController().containerWithID(id);
            ASSERT_TRUE(font);
            EXPECT_EQ(font->licenseName(), QStringLiteral("Studio Pro"));
            EXPECT_EQ(font->licenseCount(), 5);
            EXPECT_EQ(font->licenseCustomN(2), QStringLiteral("Quarry & Co"));
        }
        Prompt::setCurrent(nullptr);
    });
}

TEST(UserPathsServerLicences, AUserWithoutTheRightsIsNotOfferedSettingsOrLicences)
{
    TestKeyring keyring;
    AnsweringPrompt prompt;
    LicenceServer server;
    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        ASSERT_TRUE(connectAndLogIn(frame, server.peer->port(), QStringLiteral("ada"), QStringLiteral("s3cret"), false));
        ASSERT_NO_FATAL_FAILURE(selectTheSetsFonts(frame));
        for (const char *action : {"server_settings:", "server_licenses:", "server_modifyLicenseInformation:"})
            EXPECT_FALSE(actionEnabled(frame, action)) << action;
        // The user's level may not read the option set either: nothing is asked of the user.
        EXPECT_TRUE(prompt.asked.isEmpty()) << prompt.asked.join(QLatin1Char('\n')).toStdString();

        Prompt::setCurrent(nullptr);
    });
}

TEST(UserPathsServerLicences, ARestoredBackupEndsTheSessionUntilTheServerIsBack)
{
    TestKeyring keyring;
    AnsweringPrompt prompt;
    LicenceServer server;
    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        ServerSessionWindow *window
            = connectAndLogIn(frame, server.peer->port(), QStringLiteral("admin"), QStringLiteral("vursk"), false);
        ASSERT_TRUE(window);
        VLServerSession *session = sessionOf("DB-licences");
        ASSERT_TRUE(session);
        ASSERT_NO_FATAL_FAILURE(selectTheSetsFonts(frame));
        frame->actionNamed(QStringLiteral("server_settings:"))->trigger();
        auto *settings = waitForWidget<ServerAdminWindow>("ServerAdministration");
        ASSERT_TRUE(settings);
        settings->tabs()->setCurrentIndex(ServerAdminWindow::Backups);
        ASSERT_TRUE(waitUntil([&] { return settings->backupList()->count() == 1; }));
        settings->backupList()->setCurrentRow(0);

        // While the server restarts the session is not connected, and says why.
        bool connectedDuringRestore = true;
        QString statusDuringRestore;
        server.admin.onRestore = [&] {
            QTimer::singleShot(0, qApp, [&] {
                connectedDuringRestore = session->isConnected() || session->isLoggedIn();
                statusDuringRestore = window->statusField()->text();
            });
        };
        prompt.answer = 0;
        QPushButton *restore = nullptr;
        for (QPushButton *button : settings->findChildren<QPushButton *>())
            if (button->text().remove(QLatin1Char('&')) == QStringLiteral("Restore..."))
                restore = button;
        ASSERT_TRUE(restore);
        QTest::mouseClick(restore, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !statusDuringRestore.isEmpty(); }));
        EXPECT_FALSE(connectedDuringRestore);
        EXPECT_EQ(statusDuringRestore, QStringLiteral("Restoring a Server Backup"));
        EXPECT_EQ(server.admin.restored, std::vector<std::string>{"nightly-1"});
        EXPECT_FALSE(actionEnabled(frame, "server_settings:"));
        // Back after the wait: the server's facts are read again.
        ASSERT_TRUE(waitUntil([&] { return !session->isRestoringServerBackup(); }, 15000));
        EXPECT_TRUE(session->isConnected());
        settings->close();
        Prompt::setCurrent(nullptr);
    });
}

TEST(UserPathsServerLicences, TheLicenceListShowsTheFieldsInUseAndItsReportSheetSendsATestMail)
{
    TestKeyring keyring;
    AnsweringPrompt prompt;
    LicenceServer server;
    server.licences.rows = {"Quarry Sans"};
    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        ASSERT_TRUE(connectAndLogIn(frame, server.peer->port(), QStringLiteral("admin"), QStringLiteral("vursk"), false));
        ASSERT_NO_FATAL_FAILURE(selectTheSetsFonts(frame));
        ASSERT_TRUE(actionEnabled(frame, "server_licenses:"));
        frame->actionNamed(QStringLiteral("server_licenses:"))->trigger();
        auto *licences = waitForWidget<LicenseWindow>("ServerLicenses");
        ASSERT_TRUE(licences);
        // The fields in use on the server are columns of their own, the custom one by its name.
        EXPECT_EQ(licences->licenseInfoColumns(), (QList<int>{1001, 2}));
        QStringList headers;
        for (int column = 0; column < licences->list()->columnCount(); ++column)
            headers << licences->list()->headerItem()->text(column);
        EXPECT_EQ(headers.mid(5), (QStringList{QStringLiteral("Licence Name"), QStringLiteral("Foundry")}));
        QTest::mouseClick(licences->searchButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return licences->reportButton()->isEnabled(); }));

        // In the sheet: a bad address is refused here, a good one goes to the server, and the
        // sheet stays open until cancelled.
        QStringList shown;
        QTimer::singleShot(100, [&] {
            QWidget *sheet = nullptr;
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->objectName() == QLatin1String("LicenseReport") && top->isVisible())
                    sheet = top;
            if (!sheet)
                return;
            auto *address = sheet->findChild<QLineEdit *>();
            auto *mail = sheet->findChild<QCheckBox *>();
            auto *testMail = sheet->findChild<QPushButton *>(QStringLiteral("licenseTestMail"));
            if (!address || !mail || !testMail)
                return;
            QTest::keyClick(mail, Qt::Key_Space);
            QTest::keyClicks(address, QStringLiteral("studio"));
            QTest::mouseClick(testMail, Qt::LeftButton);
            shown << prompt.asked.value(prompt.asked.size() - 1);
            address->clear();
            QTest::keyClicks(address, QStringLiteral("licences@studio.example"));
            QTest::mouseClick(testMail, Qt::LeftButton);
            shown << prompt.asked.value(prompt.asked.size() - 1);
            shown << (sheet->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
            if (auto *buttons = sheet->findChild<QDialogButtonBox *>())
                QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        QTest::mouseClick(licences->reportButton(), Qt::LeftButton);
        ASSERT_EQ(shown.size(), 3);
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Error: Please enter a valid destination"))) << shown[0].toStdString();
        EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Success: Test mail successfully sent."))) << shown[1].toStdString();
        EXPECT_EQ(shown[2], QStringLiteral("open"));
        EXPECT_EQ(server.admin.testMails, std::vector<std::string>{"licences@studio.example"});
        // No report was asked for.
        EXPECT_TRUE(server.licences.actions.empty());
        licences->close();
        Prompt::setCurrent(nullptr);
    });
}

} // namespace
