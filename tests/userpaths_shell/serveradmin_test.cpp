// Administering a font server as a user does in the running application: an administrator
// opens the server's settings from the server window, changes an option and the schedule of
// backups, and they reach the server; a user without those rights is not offered them. The
// properties of a server set open from its context menu and a new title reaches the server
// and the source list.
#include "serverpaths.h"
#include "accessiblenames.h"
#include "testenv.h"

#include "../peers/fontserver/fontserverpeer.h"

#include "additions/keychain.h"
#include "additions/keychainstores.h"
#include "browser/sourcescontroller.h"
#include "library/prompt.h"
#include "server/admin/widgets/licenseview.h"
#include "server/admin/widgets/serveradminwindow.h"
#include "server/admin/widgets/sourcerightssheet.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace serveradmin_test {

namespace {

using RunningApp::runApplication;
using RunningApp::waitForWidget;
using RunningApp::waitUntil;

// A server with an administrator (settings and backups) and a user who may do neither.
struct AdminServer
{
    // Builds the whole server before anything can connect. The sets, rights and settings are
    // filled first, then the four parts are joined into accounts.others, and the peer starts last
    // from accounts.script(). The inner callable captures this and reads the members by reference
    // to the object, so an AdminServer must stay where it was built for as long as its peer runs.
    AdminServer()
    {
        addAdministratorAndUser(accounts, "DB-admin");
        // The starting values are chosen so that the tests can see a change. canMultilogin begins
        // at "0", which the settings window shows as an unticked box, and LOGGING at "1", so a
        // ticked logging box tells a test that the server's values have arrived.
        admin.options = {{"canMultilogin", "0"}, {"LOGGING", "1"}};
        // Monday is the one day set here. When the preset for every day is saved, a "1" for Sunday
        // can therefore have come from the preset alone, while the fixed time of "120" has to come
        // back unchanged.
        admin.schedule = {{"scheduledBackupOnMonday", "1"}, {"scheduledBackupAtFixedTime", "1"},
                          {"scheduledBackupFixedTime", "120"}};
        admin.serverTime = 1'800'000'000;
        admin.backups = {{"nightly-1", 1'700'000'000}, {"nightly-2", 1'700'086'400}};
        // The set's number 500 ties three tables together: the set itself, its details and its
        // users. A new set needs the same number in each, and the same title in the set and in the
        // details, because the test finds the row by the one and waits for the sheet to show the
        // other.
        sets.sources = {FontServerSets::Source{500, "Display", 2, 2, {}, {}}};
        rights.details[500] = {{"title", "Display"}, {"comment", "Headlines"}, {"createdByName", "Ada"}};
        rights.users[500] = {{7, "ada", "Ada Lovelace", "2", 1}};
        accounts.others = firstAnswering([this]() -> std::vector<FontServerPeer::Script> {
            return {admin.script(accounts), rights.script(accounts), licences.script(accounts), sets.script(accounts)};
        });
        peer = std::make_unique<FontServerPeer>(accounts.script());
        peer->setConcurrent(true);
    }
    FontServerAccounts accounts;
    FontServerSettings admin;
    FontServerSourceRights rights;
    FontServerSets sets;
    FontServerLicences licences;
    // Declared last so that it is destroyed first. Members go in reverse order, and the peer's
    // script reads the accounts and the four parts declared above it.
    std::unique_ptr<FontServerPeer> peer;
};

// Clicks the middle of the tab in the tab bar's own coordinates instead of setting the current
// index. The window can then react as it does to a user, which includes keeping the old tab, so a
// caller has to check currentIndex() afterwards.
void clickTab(QTabWidget *tabs, int index)
{
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
}

// Two ways of saving are followed here. An option goes to the server as soon as its box is
// switched, while the backup schedule is held back until the Save button is pressed. Both are
// judged by what the fake server recorded, not by what the window shows.
TEST(UserPathsServerAdmin, AnAdministratorChangesAnOptionAndTheBackupSchedule)
{
    TestKeyring keyring;
    AnsweringPrompt prompt;
    AdminServer server;
    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        ServerSessionWindow *window = connectAndLogIn(frame, server.peer->port(), QStringLiteral("admin"),
                                                      QStringLiteral("vursk"), false);
        ASSERT_TRUE(window);
        // The button's visibility depends on the rights of the account that logged in, so the test
        // waits for it instead of clicking straight after the login.
        ASSERT_TRUE(waitUntil([&] { return window->administrationButton()->isVisible(); }));
        QTest::mouseClick(window->administrationButton(), Qt::LeftButton);
        auto *settings = waitForWidget<ServerAdminWindow>("ServerAdministration");
        ASSERT_TRUE(settings);
        // The server settings show what the server holds.
        ASSERT_TRUE(waitUntil([&] { return settings->loggingBox()->isChecked(); }));

        clickTab(settings->tabs(), ServerAdminWindow::ClientSettings);
        ASSERT_EQ(settings->tabs()->currentIndex(), int(ServerAdminWindow::ClientSettings));
        QCheckBox *multilogin = settings->switchBox(QStringLiteral("canMultilogin"));
        ASSERT_TRUE(multilogin);
        EXPECT_FALSE(multilogin->isChecked());
        multilogin->setFocus();
        QTest::keyClick(multilogin, Qt::Key_Space);
        // A ticked box is written as "-1" and not as "1": the option goes from "0" to "-1". The
        // write leaves the window without a Save, so waiting for the server's value is the sign
        // that it has arrived.
        ASSERT_TRUE(waitUntil([&] { return server.admin.options["canMultilogin"] == "-1"; }));
        // Only that group went.
        EXPECT_EQ(server.admin.optionWrites.back(), (std::map<std::string, std::string>{{"canMultilogin", "-1"}}));

        // Backups: every day, saved.
        clickTab(settings->tabs(), ServerAdminWindow::Backups);
        // The two backups come from the server, so their count shows that the tab has been filled.
        // Looking at the Save button before that would prove little, since it must be off after
        // loading and not merely before it.
        ASSERT_TRUE(waitUntil([&] { return settings->backupList()->count() == 2; }));
        EXPECT_FALSE(settings->saveScheduleButton()->isEnabled());
        auto *everyDay = settings->findChild<QRadioButton *>(QStringLiteral("backupPreselect1"));
        ASSERT_TRUE(everyDay);
        everyDay->setFocus();
        QTest::keyClick(everyDay, Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return settings->saveScheduleButton()->isEnabled(); }));
        // Leaving the tab asks first; Cancel stays.
        prompt.answer = 2;
        // The prompt already holds its answer, so the question is asked and answered within this
        // click and the tab can be checked without waiting. Answer 2 is Cancel for this question;
        // other prompts number their buttons differently.
        clickTab(settings->tabs(), ServerAdminWindow::ServerSettings);
        EXPECT_EQ(settings->tabs()->currentIndex(), int(ServerAdminWindow::Backups));
        EXPECT_TRUE(prompt.asked.last().startsWith(QStringLiteral("Save Changes?")));
        prompt.answer = 0;
        QTest::mouseClick(settings->saveScheduleButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !server.admin.scheduleWrites.empty(); }));
        // The whole schedule is written, not just the days that changed: Sunday is new, and the
        // time of "120" that nobody touched is sent along with it.
        EXPECT_EQ(server.admin.scheduleWrites.back().at("scheduledBackupOnSunday"), "1");
        EXPECT_EQ(server.admin.scheduleWrites.back().at("scheduledBackupFixedTime"), "120");
        EXPECT_FALSE(settings->saveScheduleButton()->isEnabled());
        settings->close();
        // The prompt is a local of the test while Prompt holds a pointer to it, so it has to be
        // taken out before the test ends and the object goes.
        Prompt::setCurrent(nullptr);
    });
}

TEST(UserPathsServerAdmin, AUserWithoutTheRightsIsNotOfferedTheSettings)
{
    TestKeyring keyring;
    AnsweringPrompt prompt;
    AdminServer server;
    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        ServerSessionWindow *window = connectAndLogIn(frame, server.peer->port(), QStringLiteral("ada"),
                                                      QStringLiteral("s3cret"), false);
        ASSERT_TRUE(window);
        // A button that must stay hidden gives nothing to wait for. The pause leaves the window
        // time to show it after the login, so that the two checks below do not pass merely by
        // coming too early.
        QTest::qWait(100);
        EXPECT_FALSE(window->administrationButton()->isVisible());
        EXPECT_FALSE(window->licensesButton()->isVisible());
        EXPECT_TRUE(server.admin.optionWrites.empty());
        Prompt::setCurrent(nullptr);
    });
}

// Follows one search through the licence window: the grouping, filter and page size go into the
// request, the answer fills the tree, an opened machine adds its fonts, and a report repeats the
// same filter.
TEST(UserPathsServerAdmin, TheLicencesOfTheMachinesAreListedPageByPage)
{
    TestKeyring keyring;
    AnsweringPrompt prompt;
    AdminServer server;
    // Three machines, studio-0 to studio-2 with the numbers 10 to 12. At two rows a page they need
    // two pages, which is where the "1 / 2" and the two top rows expected below come from.
    for (int i = 0; i < 3; ++i)
        server.licences.rowRecords.push_back("<machineName>studio-" + std::to_string(i) + "</machineName><machineId>"
                                             + std::to_string(10 + i) + "</machineId>");
    server.licences.children[954] = {"<containerId>41</containerId><fullName>Quarry Sans</fullName>"
                                     "<shortName>ada</shortName><status>1</status>"};
    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        ServerSessionWindow *window = connectAndLogIn(frame, server.peer->port(), QStringLiteral("admin"),
                                                      QStringLiteral("vursk"), false);
        ASSERT_TRUE(window);
        ASSERT_TRUE(waitUntil([&] { return window->licensesButton()->isVisible(); }));
        QTest::mouseClick(window->licensesButton(), Qt::LeftButton);
        auto *licences = waitForWidget<LicenseView>("ServerLicenses");
        ASSERT_TRUE(licences);
        // Machines, assigned licences, two rows a page.
        licences->groupByMenu()->setFocus();
        // Down on a closed combo box moves its choice by one entry. The test therefore leans on
        // the order of the entries and on where both menus start; adding or moving an entry
        // changes what is searched for.
        QTest::keyClick(licences->groupByMenu(), Qt::Key_Down);
        QTest::keyClick(licences->filterMenu(), Qt::Key_Down);
        auto *pageSize = licences->findChild<QSpinBox *>();
        ASSERT_TRUE(pageSize);
        pageSize->setValue(2);
        QTest::mouseClick(licences->searchButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return licences->list()->topLevelItemCount() == 2; }));
        EXPECT_EQ(licences->pageField()->text(), QStringLiteral("1 / 2"));
        // The table alone could look right with the wrong filter, so the request is checked too:
        // the last list asked for has code 951 and carries "assigned" once, with the value 1.
        EXPECT_EQ(server.licences.lists.back().code, 951);
        EXPECT_EQ(FontServerSettings::all(server.licences.lists.back().xml, "assigned"), std::vector<std::string>{"1"});
        QTreeWidgetItem *first = licences->list()->topLevelItem(0);
        EXPECT_EQ(first->text(0), QStringLiteral("studio-0"));
        // Opening a machine shows its fonts.
        licences->list()->setFocus();
        licences->list()->setCurrentItem(first);
        // Right opens the current row of a tree, which is why the machine is made current first.
        // Its font is not there at once, so the child count is waited for before the child is
        // read.
        QTest::keyClick(licences->list(), Qt::Key_Right);
        ASSERT_TRUE(waitUntil([&] { return first->childCount() == 1; }));
        EXPECT_EQ(first->child(0)->text(0), QStringLiteral("Quarry Sans"));
        EXPECT_EQ(first->child(0)->text(3), QStringLiteral("Reclaim requested"));
        licences->list()->setCurrentItem(first->child(0));
        EXPECT_EQ(licences->statusField()->text(), QStringLiteral("1 Font and 0 Machines selected"));

        // A report of this search, without a mail.
        QTimer::singleShot(100, [] {
            // The report window is opened by the application and no pointer to it comes back, so
            // it is looked for by object name among the visible top-level windows.
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->objectName() == QLatin1String("LicenseReport") && top->isVisible())
                    if (auto *create = top->findChild<QDialogButtonBox *>())
                        QTest::mouseClick(create->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        // The timer above has to be set before this click. A dialog that runs its own event loop
        // would keep the click from returning, and the code that presses Ok could then not be
        // reached.
        QTest::mouseClick(licences->reportButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !server.licences.actions.empty(); }));
        EXPECT_EQ(server.licences.actions.back().code, 957);
        // The report has to carry the filter of the search it belongs to, the same "assigned" of 1
        // that the list request had.
        EXPECT_EQ(FontServerSettings::all(server.licences.actions.back().xml, "assigned"), std::vector<std::string>{"1"});
        EXPECT_TRUE(prompt.asked.last().startsWith(QStringLiteral("Success")));
        licences->window()->close();
        Prompt::setCurrent(nullptr);
    });
}

TEST(UserPathsServerAdmin, ThePropertiesOfAServerSetOpenFromItsContextMenu)
{
    TestKeyring keyring;
    AnsweringPrompt prompt;
    AdminServer server;
    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        QTreeView *list = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        ASSERT_TRUE(list);
        ServerSessionWindow *window = connectAndLogIn(frame, server.peer->port(), QStringLiteral("admin"),
                                                      QStringLiteral("vursk"), false);
        ASSERT_TRUE(window);
        // Back in the library window.
        window->close();
        frame->activateWindow();
        QTest::qWait(100);
        ASSERT_TRUE(waitUntil([&] { return rowTitled(list, QStringLiteral("Display")).isValid(); }));
        const QModelIndex row = rowTitled(list, QStringLiteral("Display"));
        // The row is scrolled into view before its rectangle is taken, because visualRect() gives
        // coordinates for the present scroll position and a click outside the viewport would miss
        // the row.
        list->scrollTo(row);
        const QPoint centre = list->visualRect(row).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
        ASSERT_TRUE(waitUntil([&] {
            const SourceItemPtr selected = delegate.sources()->selectedSet();
            return selected && selected->title() == QStringLiteral("Display");
        }));
        bool chosen = false;
        // Set up before the menu is opened, since an open menu can hold the calling code in its
        // own event loop. The lambda writes to chosen by reference and so has to run while this
        // scope is still alive.
        QTimer::singleShot(100, [&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *menu = qobject_cast<QMenu *>(top); menu && menu->isVisible())
                    for (QAction *action : menu->actions())
                        if (action->text() == QStringLiteral("Properties...") && action->isEnabled()) {
                            // Noted before the click, so that it is set whatever the entry opens.
                            // The return right after the click keeps the failure report below for
                            // the case where no enabled entry was found.
                            chosen = true;
                            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                            return;
                        }
            // Reached when no visible menu offers an enabled Properties entry. The titles are
            // gathered, disabled ones marked "(off)", so that the failure tells a missing entry
            // from one that is switched off.
            QStringList seen;
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *menu = qobject_cast<QMenu *>(top); menu && menu->isVisible())
                    for (QAction *action : menu->actions())
                        seen << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
            ADD_FAILURE() << "no Properties entry in " << seen.join(QStringLiteral(", ")).toStdString() << " popup "
                          << (QApplication::activePopupWidget() ? QApplication::activePopupWidget()->metaObject()->className() : "none");
            // An open popup would keep the event below from returning and hang the test, so it is
            // closed even after a failure.
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
        });
        // The menu key on the selected row.
        QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(), list->viewport()->mapToGlobal(centre));
        QApplication::sendEvent(list, &menuEvent);
        ASSERT_TRUE(waitUntil([&] { return chosen; }));
        auto *sheet = waitForWidget<SourceRightsSheet>("SourceRights");
        ASSERT_TRUE(sheet);
        // The sheet can be visible before the set's details have come. Typing earlier would risk
        // the answer overwriting the new title.
        ASSERT_TRUE(waitUntil([&] { return sheet->titleField()->text() == QStringLiteral("Display"); }));
        EXPECT_TRUE(sheet->forceDownloadBox()->isVisible());
        EXPECT_TRUE(sheet->tabs()->isTabVisible(2)); // the user may change it: all three tabs

        sheet->titleField()->setFocus();
        // With everything selected the typing replaces the old title; without it the field would
        // hold both titles run together.
        sheet->titleField()->selectAll();
        QTest::keyClicks(sheet->titleField(), QStringLiteral("Display Faces"));
        ASSERT_TRUE(waitUntil([&] { return sheet->saveAndCloseButton()->isEnabled(); }));
        QTest::mouseClick(sheet->saveAndCloseButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !server.rights.detailWrites.empty(); }));
        EXPECT_EQ(server.rights.detailWrites.back().at("title"), "Display Faces");
        // The write has to name the set it belongs to: 500, the number given to it when the server
        // was built.
        EXPECT_EQ(server.rights.detailWrites.back().at("sourceId"), "500");
        ASSERT_TRUE(waitUntil([&] { return rowTitled(list, QStringLiteral("Display Faces")).isValid(); }));
        EXPECT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }));
        Prompt::setCurrent(nullptr);
    });
}

// The font server's windows as a screen reader walks them: the connect and login sheets, the
// server window, the password sheet and every tab of the server's settings; every control has
// a name a person reads.
TEST(UserPathsServerAdmin, TheServerWindowsControlsHaveNamesPeopleRead)
{
    TestKeyring keyring;
    AnsweringPrompt prompt;
    AdminServer server;
    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        // Gathered over all the windows and checked once at the end, so a single run lists every
        // nameless control instead of stopping at the first window that has one.
        QStringList unnamed;
        // The least number of controls to be met guards against an empty success: a window in
        // which the walk finds nothing would also have no unnamed control.
        const auto walk = [&](QWidget *window, int fewest) {
            ASSERT_TRUE(window);
            QTest::qWait(50);
            int met = 0;
            AccessibleNames::collectUnnamed(window, &unnamed, &met);
            EXPECT_GE(met, fewest) << window->objectName().toStdString();
        };

        // Brings the actions' enabled states up to date first. Triggering a disabled QAction does
        // nothing, and the wait for the sheet would then run out.
        frame->validateAll();
        frame->actionNamed(QStringLiteral("server_manuallyConnect:"))->trigger();
        auto *sheet = waitForWidget<ConnectServerSheet>("ConnectToServer");
        walk(sheet, 2);
        sheet->hostField()->clear();
        QTest::keyClicks(sheet->hostField(), QStringLiteral("127.0.0.1"));
        QTest::keyClick(sheet->portField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(sheet->portField(), QString::number(server.peer->port()));
        QTest::keyClick(sheet->portField(), Qt::Key_Return);
        auto *login = waitForWidget<ServerLoginSheet>("ServerLogin");
        walk(login, 3);
        QTest::keyClick(login->userField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(login->userField(), QStringLiteral("admin"));
        QTest::keyClicks(login->passwordField(), QStringLiteral("vursk"));
        QTest::keyClick(login->passwordField(), Qt::Key_Return);
        auto *window = waitForWidget<ServerSessionWindow>("ServerSession");
        ASSERT_TRUE(window);
        ASSERT_TRUE(waitUntil([&] { return window->administrationButton()->isVisible(); }));
        walk(window, 2);

        frame->validateAll();
        frame->actionNamed(QStringLiteral("server_changePassword:"))->trigger();
        auto *change = waitForWidget<ChangePasswordSheet>("ChangeServerPassword");
        walk(change, 2);
        change->close();

        QTest::mouseClick(window->administrationButton(), Qt::LeftButton);
        auto *settings = waitForWidget<ServerAdminWindow>("ServerAdministration");
        ASSERT_TRUE(settings);
        ASSERT_TRUE(waitUntil([&] { return settings->loggingBox()->isChecked(); }));
        // Goes by the number of tabs the window has, so a tab added later is walked as well. The
        // trace puts the tab's title into a failure message, since the window's object name is the
        // same for each of them.
        for (int tab = 0; tab < settings->tabs()->count(); ++tab) {
            SCOPED_TRACE(settings->tabs()->tabText(tab).toStdString());
            clickTab(settings->tabs(), tab);
            walk(settings, 3);
        }
        settings->close();
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u'\n').toStdString();
        Prompt::setCurrent(nullptr);
    });
}

} // namespace

} // namespace serveradmin_test
