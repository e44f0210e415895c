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
#include "server/admin/widgets/licenseview.h"
#include "server/admin/vllicenseinfo.h"
#include "server/admin/widgets/serveradminwindow.h"
#include "server/connection/vlservercontroller.h"
#include "server/session/vlserversession.h"
#include "server/session/vlserversessions.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QDialog>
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
#include <algorithm>
#include <sqlite3.h>

namespace serverlicences_test {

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
        sets.containers = {{601, "TypariumSans-Bold.otf", fixtureString("TypariumSans-Bold.otf")},
                           {602, "TypariumTest-Regular.ttf", fixtureString("TypariumTest-Regular.ttf"), 5}};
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

// Back in the library window with the font list in focus, where the Server menu's commands go.
// The factory password is asked to be changed after the login: not now.
void declinePasswordChange()
{
    auto *sheet = waitForWidget<QDialog>("ChangeServerPassword");
    ASSERT_TRUE(sheet);
    sheet->reject();
}

void backToTheFontList(MainWindowFrame *frame)
{
    frame->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return frame->isActiveWindow(); }));
    frame->findChild<QTreeView *>(QStringLiteral("fontList"))->setFocus();
}

// A font row of the licence list as the server sends it; the rows are titled with the names of
// the fonts this computer knows.
std::string fontRow(int id, const char *name)
{
    return "<containerId>" + std::to_string(id) + "</containerId><fullName>" + name
           + "</fullName><numOfUsedLicenses>3</numOfUsedLicenses>";
}

// The licence fields of a font's row in the server's cache database, read from the file.
QStringList cachedLicence(quint64 id)
{
    QStringList row;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(DBController::serverDatabasePath(QStringLiteral("DB-licences"))).constData(),
                        &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        const QByteArray sql = "SELECT licenseCount, licenseName, licenseCustom2 FROM containers WHERE containerID = "
                               + QByteArray::number(id);
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            for (int i = 0; i < 3; ++i)
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, i)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return row;
}

// The licence name and "Foundry" columns of every top-level row of the licence list.
QList<QStringList> shownLicences(LicenseView *licences)
{
    QList<QStringList> rows;
    for (int i = 0; i < licences->list()->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = licences->list()->topLevelItem(i);
        rows << QStringList{row->text(0), row->text(5), row->text(6)};
    }
    return rows;
}

// Chooses an entry of the licence list's context menu, opened on the first row.
bool chooseFromLicenceMenu(LicenseView *licences, const QString &entry)
{
    bool chosen = false;
    QTimer::singleShot(100, [&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *menu = qobject_cast<QMenu *>(top); menu && menu->isVisible())
                for (QAction *action : menu->actions())
                    if (action->text() == entry && action->isEnabled()) {
                        chosen = true;
                        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                        return;
                    }
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *menu = qobject_cast<QMenu *>(top); menu && menu->isVisible())
                menu->close();
    });
    QWidget *viewport = licences->list()->viewport();
    const QPoint at = licences->list()->visualItemRect(licences->list()->topLevelItem(0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    return chosen;
}

TEST(UserPathsServerLicences, TheLicenceInformationOfServerFontsIsEditedAgainAndAgain)
{
    TestKeyring keyring;
    AnsweringPrompt prompt;
    LicenceServer server;
    server.licences.rowRecords = {fontRow(601, "Quarry Sans Bold"), fontRow(602, "Quarry Serif")};
    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        ASSERT_TRUE(connectAndLogIn(frame, server.peer->port(), QStringLiteral("admin"), QStringLiteral("vursk"), false));
        ASSERT_NO_FATAL_FAILURE(declinePasswordChange());
        // Logged in, the session holds the server's option set: the custom field's name is known.
        VLServerSession *session = sessionOf("DB-licences");
        ASSERT_TRUE(session);
        EXPECT_GE(server.info.optionReads.load(), 1);
        EXPECT_EQ(session->licenseInfoFields().name(2), QStringLiteral("Foundry"));
        EXPECT_TRUE(session->licenseInfoFields().isEnabled(2));
        VLServerController *controller = session->controller();

        // Downloaded, the fonts have rows in the server's cache database.
        ASSERT_NO_FATAL_FAILURE(selectTheSetsFonts(frame));
        ASSERT_TRUE(actionEnabled(frame, "server_downloadAllFonts:"));
        frame->actionNamed(QStringLiteral("server_downloadAllFonts:"))->trigger();
        ASSERT_TRUE(waitUntil([&] { return cachedLicence(601).size() == 3 && cachedLicence(602).size() == 3; }));
        ASSERT_NO_FATAL_FAILURE(selectTheSetsFonts(frame));
        // The rows are titled with the fonts' names, the last by name first once sorted so.
        QStringList names;
        for (quint64 id : {601, 602})
            names << controller->containerController().containerWithID(id)->fullName();
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) > 0; });

        // The licence tab is open beside the font list while the fonts are edited there.
        frame->actionNamed(QStringLiteral("server_licenses:"))->trigger();
        auto *licences = waitForWidget<LicenseView>("ServerLicenses");
        ASSERT_TRUE(licences);
        ASSERT_TRUE(waitUntil([&] { return licences->list()->topLevelItemCount() == 2; }));
        // Two clicks on the name header: the last font first, from now on.
        QHeaderView *header = licences->list()->header();
        const QPoint nameHeader(header->sectionViewportPosition(0) + 8, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameHeader);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameHeader);
        EXPECT_EQ(licences->list()->topLevelItem(0)->text(0), names[0]);
        ASSERT_NO_FATAL_FAILURE(backToTheFontList(frame));
        // Showing the licences moved the source list to the server's library.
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
        // The fonts, the cache on disk and the licence list carry the new values.
        const auto expectEverywhere = [&](const QString &count, const QString &name, const QString &foundry) {
            for (quint64 id : {601, 602}) {
                const FontContainerPtr font = controller->containerController().containerWithID(id);
                ASSERT_TRUE(font);
                EXPECT_EQ(font->licenseCountString(), count) << id;
                EXPECT_EQ(font->licenseName(), name) << id;
                EXPECT_EQ(font->licenseCustomN(2), foundry) << id;
                EXPECT_EQ(cachedLicence(id), (QStringList{count, name, foundry})) << id;
            }
            EXPECT_EQ(shownLicences(licences),
                      (QList<QStringList>{{names[0], name, foundry}, {names[1], name, foundry}}));
        };
        expectEverywhere(QStringLiteral("5"), QStringLiteral("Studio Pro"), QStringLiteral("Quarry & Co"));

        // A second edit, from the licence list's own menu: a new name, the foundry emptied.
        licences->window()->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return licences->window()->isActiveWindow(); }));
        licences->list()->setFocus();
        licences->list()->selectAll();
        EXPECT_TRUE(chooseFromLicenceMenu(licences, QStringLiteral("Modify License Information...")));
        sheet = waitForWidget<LicenseInfoSheet>("LicenseInformation");
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->textField(1000)->text(), QStringLiteral("5"));
        EXPECT_EQ(sheet->textField(1001)->text(), QStringLiteral("Studio Pro"));
        QTest::keyClick(sheet->textField(1001), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(sheet->textField(1001), QStringLiteral("Studio Max"));
        QTest::keyClick(sheet->textField(2), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(sheet->textField(2), Qt::Key_Delete);
        QTest::mouseClick(sheet->continueButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return server.info.writes.size() == 2; }));
        EXPECT_EQ(server.info.writes[1].values, (std::map<std::string, std::string>{
                                                    {"licenseName", "Studio Max"},
                                                    {"licenseCustom2", VLLicenseInfo::kDeletionMarker}}));
        ASSERT_TRUE(waitUntil([&] { return licences->list()->topLevelItemCount() == 2; }));
        expectEverywhere(QStringLiteral("5"), QStringLiteral("Studio Max"), QString());

        // And a third through the font list again: the first sheet is gone for good.
        ASSERT_NO_FATAL_FAILURE(backToTheFontList(frame));
        sheet = openLicenceSheet(frame);
        ASSERT_TRUE(sheet);
        QTest::keyClick(sheet->textField(1000), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(sheet->textField(1000), QStringLiteral("7"));
        QTest::mouseClick(sheet->continueButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return server.info.writes.size() == 3; }));
        EXPECT_EQ(server.info.writes[2].values, (std::map<std::string, std::string>{{"numOfLicenses", "7"}}));
        expectEverywhere(QStringLiteral("7"), QStringLiteral("Studio Max"), QString());
        licences->window()->close();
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
        ASSERT_NO_FATAL_FAILURE(declinePasswordChange());
        ASSERT_NO_FATAL_FAILURE(selectTheSetsFonts(frame));
        ASSERT_TRUE(actionEnabled(frame, "server_licenses:"));
        frame->actionNamed(QStringLiteral("server_licenses:"))->trigger();
        auto *licences = waitForWidget<LicenseView>("ServerLicenses");
        ASSERT_TRUE(licences);
        // A tab of the server view, opened on the fonts of the server with too few licences.
        auto *view = qobject_cast<ServerAdminWindow *>(licences->window());
        ASSERT_TRUE(view);
        EXPECT_EQ(view->tabs()->currentWidget(), licences);
        EXPECT_EQ(view->tabs()->tabText(ServerAdminWindow::Licences).remove(QLatin1Char('&')), QStringLiteral("Font Licences"));
        // The source list moved from the set to the server's whole library, which is searched.
        ASSERT_TRUE(delegate.sources()->selectedSet());
        EXPECT_EQ(delegate.sources()->selectedSet()->type(), 112);
        ASSERT_TRUE(waitUntil([&] { return licences->list()->topLevelItemCount() == 1; }));
        ASSERT_EQ(server.licences.lists.size(), 1u);
        EXPECT_EQ(server.licences.lists[0].code, 950);
        EXPECT_EQ(server.licences.listValues(0, "underLicensed"), std::vector<std::string>{"1"});
        ASSERT_EQ(server.licences.listValues(0, "ids").size(), 1u);
        QStringList ids = QString::fromStdString(server.licences.listValues(0, "ids")[0]).split(QLatin1Char(','));
        ids.sort();
        EXPECT_EQ(ids, (QStringList{QStringLiteral("601"), QStringLiteral("602")}));
        EXPECT_EQ(licences->pageField()->text(), QStringLiteral("1 / 1"));

        // Ctrl+Tab leaves the tab and Ctrl+Shift+Tab comes back to it: the rows and the page
        // are gone until the next search, the choices made stay.
        view->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return view->isActiveWindow(); }));
        licences->groupByMenu()->setFocus();
        QTest::keyClick(licences->groupByMenu(), Qt::Key_Down);
        ASSERT_EQ(licences->groupByMenu()->currentIndex(), 1);
        QTest::keyClick(licences->groupByMenu(), Qt::Key_Tab, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return view->tabs()->currentIndex() == ServerAdminWindow::ServerSettings; }));
        QTest::keyClick(view->tabs()->tabBar(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(waitUntil([&] { return view->tabs()->currentIndex() == ServerAdminWindow::Licences; }));
        EXPECT_EQ(licences->list()->topLevelItemCount(), 0);
        EXPECT_EQ(licences->pageField()->text(), QString());
        EXPECT_EQ(licences->groupByMenu()->currentIndex(), 1);
        EXPECT_EQ(server.licences.lists.size(), 1u);
        licences->groupByMenu()->setCurrentIndex(0);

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
        licences->window()->close();
        Prompt::setCurrent(nullptr);
    });
}

TEST(UserPathsServerLicences, AServerOlderThanOneSevenIsToldNotAsked)
{
    TestKeyring keyring;
    AnsweringPrompt prompt;
    LicenceServer server;
    server.accounts.version = "1.6.3";
    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        ASSERT_TRUE(connectAndLogIn(frame, server.peer->port(), QStringLiteral("admin"), QStringLiteral("vursk"), false));
        ASSERT_NO_FATAL_FAILURE(declinePasswordChange());
        ASSERT_NO_FATAL_FAILURE(selectTheSetsFonts(frame));
        prompt.asked.clear();
        ASSERT_TRUE(actionEnabled(frame, "server_licenses:"));
        frame->actionNamed(QStringLiteral("server_licenses:"))->trigger();
        ASSERT_TRUE(waitUntil([&] { return !prompt.asked.isEmpty(); }));
        EXPECT_TRUE(prompt.asked.first().contains(QStringLiteral("version 1.6.3 which must be updated to version 1.7")))
            << prompt.asked.first().toStdString();
        QTest::qWait(200);
        EXPECT_TRUE(server.licences.lists.empty());
        Prompt::setCurrent(nullptr);
    });
}

} // namespace

} // namespace serverlicences_test
