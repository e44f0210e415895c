// Putting fonts on a font server from the library window: font files dropped from the file
// manager on a server set, files and folders chosen with Import Fonts... while the server is
// selected, a local folder of sets copied to the server with its structure, and a new server
// smart set made in the editor. Each goes through the licence sheet the server's options lay
// out, and the list shows the server's result afterwards.
#include "serverpaths.h"
#include "testenv.h"

#include "activation/fontcontroller.h"
#include "activation/widgets/importpanel.h"
#include "additions/sqlitedb.h"
#include "browser/sourcelistoperations.h"
#include "browser/sourcescontroller.h"
#include "browser/widgets/importreportsheet.h"
#include "library/dbcontroller.h"
#include "library/fontcontainer.h"
#include "server/session/vlserversession.h"
#include "server/session/vlserversessions.h"
#include "server/session/vlserversourcecontroller.h"
#include "server/session/widgets/uploadsheets.h"
#include "sets/fontset.h"
#include "sets/widgets/smartseteditor.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QListView>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace serverupload_test {

namespace {

using RunningApp::runApplication;
using RunningApp::waitForWidget;
using RunningApp::waitUntil;

QString copyFixture(const QString &folder, const char *name)
{
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture(name)), path)) << name;
    return path;
}

// The file manager's drag of these files.
std::unique_ptr<QMimeData> filesDrag(const QStringList &paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

FontServerPeer::Script both(FontServerPeer::Script first, FontServerPeer::Script second)
{
    return [first, second](const FontServerPeer::Request &request) {
        std::vector<FontServerPeer::Op> ops = first(request);
        return ops.empty() ? second(request) : ops;
    };
}

int indexOfRequest(const FontServerPeer &peer, int code)
{
    int at = 0;
    for (const auto &request : peer.requests()) {
        if (request.code == code)
            return at;
        ++at;
    }
    return -1;
}

} // namespace

// Files from the file manager dropped on a server set: only the font files go up, with the
// licence fields the server's options switch on (its custom field labelled and prefilled as it
// says); the set lists the font afterwards; options the server cannot give stop the upload.
TEST(UserPathsServerUpload, DroppedFilesGoToTheServerWithTheFieldsItAsksFor)
{
    TestKeyring keyring;
    const QString folder = QDir::homePath() + QStringLiteral("/Incoming");
    const QString regular = copyFixture(folder, "TypariumTest-Regular.ttf");
    const QString notes = folder + QStringLiteral("/notes.txt");
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a font");
    }
    AnsweringPrompt prompt;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-files";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    FontServerSets sets;
    sets.sources = {FontServerSets::Source{30, "Display", 2, 2, {}, {}}};
    FontServerSettings settings;
    settings.options = {{"licenseCustom-1001-enabled", "1"},
                        {"licenseCustom-1002-enabled", "0"},
                        {"licenseCustom-1003-enabled", "0"},
                        {"licenseCustom-1000-defaultValue", "4"},
                        {"licenseCustom-2-enabled", "1"},
                        {"licenseCustom-2-fieldName", "Purchase order"},
                        {"licenseCustom-2-defaultValue", "PO-17"}};
    accounts.others = both(settings.script(accounts), sets.script(accounts));
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);
    sets.peer = &peer;

    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        QTreeView *list = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        ASSERT_TRUE(list);
        SourcesController &sources = *delegate.sources();
        ASSERT_TRUE(connectAndLogIn(frame, peer.port()));
        ASSERT_TRUE(waitUntil([&] { return rowTitled(list, QStringLiteral("Display")).isValid(); }));

        // Nothing but a text file: refused, no sheet, nothing asked of the server.
        std::unique_ptr<QMimeData> drag = filesDrag({notes});
        EXPECT_FALSE(dropOnRow(list, drag.get(), QStringLiteral("Display")));
        EXPECT_FALSE(frame->attachedSheet());
        EXPECT_EQ(requestsOf(peer, 700), 0);

        // The font and the text file: the sheet shows the count (the server's default), the
        // name and the server's custom field, and not the fields it switched off.
        // The login read the options once already; the sheet reads them afresh.
        const int optionReads = requestsOf(peer, 1202);
        drag = filesDrag({regular, notes});
        ASSERT_TRUE(dropOnRow(list, drag.get(), QStringLiteral("Display")));
        auto *sheet = waitForWidget<ServerLicenseSheet>("ServerLicense");
        ASSERT_TRUE(sheet);
        EXPECT_EQ(requestsOf(peer, 1202), optionReads + 1);
        EXPECT_EQ(sheet->countField()->text(), QStringLiteral("4"));
        EXPECT_TRUE(sheet->isShown(1001));
        EXPECT_FALSE(sheet->isShown(1002));
        EXPECT_FALSE(sheet->isShown(1003));
        EXPECT_FALSE(sheet->isShown(1));
        ASSERT_TRUE(sheet->isShown(2));
        EXPECT_FALSE(sheet->locationField()->isVisible());
        EXPECT_TRUE(sheet->customField(2)->isVisible());
        EXPECT_EQ(sheet->customField(2)->text(), QStringLiteral("PO-17"));
        EXPECT_EQ(sheet->customField(2)->accessibleName(), QStringLiteral("Purchase order:"));
        QTest::keyClicks(sheet->nameField(), QStringLiteral("Studio's licence"));
        QTest::keyClick(sheet->nameField(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return requestsOf(peer, 501) == 1; }));

        // One container offered, after the options were read; only the shown fields travel.
        EXPECT_EQ(requestsOf(peer, 700), 1);
        EXPECT_LT(indexOfRequest(peer, 1202), indexOfRequest(peer, 700));
        const std::string offered = lastRequestOf(peer, 700);
        EXPECT_EQ(FontServerAccounts::valueOf(offered, "numOfLicenses"), "4");
        EXPECT_EQ(FontServerAccounts::valueOf(offered, "licenseName"), "Studio's licence");
        EXPECT_EQ(FontServerAccounts::valueOf(offered, "licenseCustom2"), "PO-17");
        EXPECT_EQ(offered.find("<licenseFileUrl>"), std::string::npos);
        EXPECT_EQ(offered.find("<licenseCustom1>"), std::string::npos);
        ASSERT_EQ(peer.uploads().size(), 1u);
        EXPECT_EQ(FontServerPeer::inflated(peer.uploads().front()), fixtureString("TypariumTest-Regular.ttf"));
        ASSERT_EQ(sets.uploaded.size(), 1u);
        EXPECT_EQ(FontServerAccounts::valueOf(lastRequestOf(peer, 501), "sourceId"), "30");
        EXPECT_EQ(FontServerAccounts::valueOf(lastRequestOf(peer, 501), "containerId"),
                  std::to_string(sets.uploaded.front().id));
        // The set is filled on the upload's own connection.
        size_t uploadConnection = 0, setConnection = 1;
        for (const auto &request : peer.requests()) {
            if (request.code == 700)
                uploadConnection = request.connection;
            if (request.code == 501)
                setConnection = request.connection;
        }
        EXPECT_EQ(setConnection, uploadConnection);
        ASSERT_TRUE(waitUntil([&] {
            const SourceItemPtr shown = sources.selectedSet();
            return shown && shown->title() == QStringLiteral("Display") && shown->containers().size() == 1;
        }));
        EXPECT_EQ(sources.selectedSet()->containers().first()->containerID(), quint64(sets.uploaded.front().id));
        // A drop is not an import into the local library.
        EXPECT_FALSE(FontController::sharedController().containerForPath(regular));

        // Options the server cannot give: its reason, and no sheet and no upload.
        settings.failReadingOptionsWithError = 30;
        prompt.asked.clear();
        drag = filesDrag({regular});
        EXPECT_FALSE(dropOnRow(list, drag.get(), QStringLiteral("Display")));
        EXPECT_FALSE(frame->attachedSheet());
        EXPECT_EQ(requestsOf(peer, 700), 1);
        ASSERT_EQ(prompt.asked.size(), 1);
        EXPECT_TRUE(prompt.asked[0].contains(QStringLiteral("The options cannot be read."))) << prompt.asked[0].toStdString();
        Prompt::setCurrent(nullptr);
    });
}

namespace {

// The panel as it shows: the row of this name in its file list, once the folder was read.
QModelIndex panelRow(ImportPanel *panel, const QString &name)
{
    auto *view = panel->findChild<QListView *>(QStringLiteral("listView"));
    if (!view || !view->model())
        return {};
    QAbstractItemModel *model = view->model();
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row)
        if (model->index(row, 0, root).data().toString() == name)
            return model->index(row, 0, root);
    return {};
}

} // namespace

// Import Fonts... with the server selected: in the panel the user clicks a folder, the new
// server set destination and the report box, then Import; the licence sheet shows the fields
// the server switches on; the folder becomes a new server set named after it, the font the
// server has already is not sent again, and the report says so.
TEST(UserPathsServerUpload, AFolderImportedWithThePanelBecomesANewServerSet)
{
    TestKeyring keyring;
    const QString brand = QDir::homePath() + QStringLiteral("/Brand Fonts");
    copyFixture(brand, "TypariumTest-Regular.ttf");
    const QString bold = copyFixture(brand, "TypariumSans-Bold.otf");
    AnsweringPrompt prompt;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-import";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    FontServerSets sets;
    sets.sources = {FontServerSets::Source{30, "Display", 2, 2, {}, {}}};
    // The server holds the regular already.
    sets.containers = {{900, "TypariumTest-Regular.ttf", fixtureString("TypariumTest-Regular.ttf"), 3}};
    FontServerSettings settings;
    settings.options = {{"licenseCustom-1002-enabled", "1"},
                        {"licenseCustom-1003-enabled", "0"},
                        {"licenseCustom-3-enabled", "1"},
                        {"licenseCustom-3-fieldName", "Project, client and campaign the fonts are licensed for"}};
    accounts.others = both(settings.script(accounts), sets.script(accounts));
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);
    sets.peer = &peer;

    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        QTreeView *list = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        ASSERT_TRUE(list);
        SourcesController &sources = *delegate.sources();
        ASSERT_TRUE(connectAndLogIn(frame, peer.port()));
        ASSERT_TRUE(waitUntil([&] { return rowTitled(list, QStringLiteral("Display")).isValid(); }));
        click(list, rowTitled(list, QStringLiteral("Studio Server")));
        frame->validateAll();
        QAction *import = frame->actionNamed(QStringLiteral("importFonts:"));
        ASSERT_TRUE(import && import->isEnabled());

        // The panel is modal: it is driven from the event loop it runs, as a user does, by
        // clicking the folder once the panel listed it (its name field has the focus, so a
        // path set from outside would not be taken).
        QString panelFault = QStringLiteral("no panel");
        QTimer::singleShot(0, frame, [&] {
            ImportPanel *panel = nullptr;
            waitUntil([&] { return (panel = qobject_cast<ImportPanel *>(QApplication::activeModalWidget())); });
            if (!panel)
                return;
            auto *view = panel->findChild<QListView *>(QStringLiteral("listView"));
            if (!view || !waitUntil([&] { return panelRow(panel, QStringLiteral("Brand Fonts")).isValid(); })) {
                panelFault = QStringLiteral("the folder is not listed");
                panel->reject();
                return;
            }
            const QModelIndex row = panelRow(panel, QStringLiteral("Brand Fonts"));
            view->scrollTo(row);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(row).center());
            QAbstractButton *newSet = panel->destinations()->button(1);
            QTest::mouseClick(newSet, Qt::LeftButton, {}, QPoint(8, newSet->height() / 2));
            if (!panel->reportBox()->isChecked())
                QTest::mouseClick(panel->reportBox(), Qt::LeftButton, {}, QPoint(8, panel->reportBox()->height() / 2));
            auto *buttons = panel->findChild<QDialogButtonBox *>();
            QPushButton *importButton = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
            if (!importButton || !waitUntil([&] { return importButton->isEnabled(); })) {
                panelFault = QStringLiteral("no Import button to press");
                panel->reject();
                return;
            }
            panelFault.clear();
            QTest::mouseClick(importButton, Qt::LeftButton);
        });
        import->trigger();
        ASSERT_TRUE(panelFault.isEmpty()) << panelFault.toStdString();

        auto *sheet = waitForWidget<ServerLicenseSheet>("ServerLicense");
        ASSERT_TRUE(sheet);
        EXPECT_EQ(frame->attachedSheet(), sheet);
        EXPECT_TRUE(sheet->locationField()->isVisible());
        EXPECT_FALSE(sheet->commentField()->isVisible());
        ASSERT_TRUE(sheet->customField(3)->isVisible());
        // The server's long field name is shortened on its label, whole in its tool tip and
        // in what a screen reader says.
        const QString project = QStringLiteral("Project, client and campaign the fonts are licensed for");
        EXPECT_EQ(sheet->customField(3)->accessibleName(), project + QLatin1Char(':'));
        QLabel *caption = nullptr;
        for (QLabel *label : sheet->findChildren<QLabel *>())
            if (label->buddy() == sheet->customField(3))
                caption = label;
        ASSERT_TRUE(caption);
        EXPECT_EQ(caption->toolTip(), project);
        EXPECT_LT(caption->sizeHint().width(), caption->fontMetrics().horizontalAdvance(project));
        // Tab goes down the shown fields, then to the buttons as they stand, Upload first.
        QList<QWidget *> chain;
        for (QWidget *at = sheet->countField(); chain.size() < 8; at = at->nextInFocusChain()) {
            if (at->isVisible() && at->isEnabled() && (at->focusPolicy() & Qt::TabFocus) && sheet->isAncestorOf(at))
                chain.append(at);
            if (at->nextInFocusChain() == sheet->countField())
                break;
        }
        ASSERT_GE(chain.size(), 5);
        EXPECT_EQ(chain.mid(0, 4), (QList<QWidget *>{sheet->countField(), sheet->locationField(),
                                                     sheet->customField(3), sheet->uploadButton()}));
        EXPECT_EQ(qobject_cast<QPushButton *>(chain.at(4))->text(), QStringLiteral("Cancel"));
        QTest::keyClick(sheet->countField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(sheet->countField(), QStringLiteral("3"));
        QTest::keyClicks(sheet->customField(3), QStringLiteral("Spring campaign"));
        QTest::keyClick(sheet->customField(3), Qt::Key_Return);

        ImportReportSheet *report = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (report = qobject_cast<ImportReportSheet *>(frame->attachedSheet())); }));
        const QString text = report->reportView()->toPlainText();
        EXPECT_TRUE(text.contains(QStringLiteral("1 font was imported regularly"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("1 font was already imported"))) << text.toStdString();
        report->reject();

        // Both offered with the licence entered; only the bold one was sent.
        EXPECT_EQ(requestsOf(peer, 700), 2);
        EXPECT_EQ(FontServerAccounts::valueOf(lastRequestOf(peer, 700), "numOfLicenses"), "3");
        EXPECT_EQ(FontServerAccounts::valueOf(lastRequestOf(peer, 700), "licenseCustom3"), "Spring campaign");
        ASSERT_EQ(peer.uploads().size(), 1u);
        EXPECT_EQ(FontServerPeer::inflated(peer.uploads().front()), fixtureString("TypariumSans-Bold.otf"));
        ASSERT_EQ(sets.sources.size(), 2u);
        EXPECT_EQ(sets.sources.back().title, "Brand Fonts");
        std::vector<long> held = sets.sources.back().containerIds;
        std::sort(held.begin(), held.end());
        ASSERT_EQ(sets.uploaded.size(), 1u);
        EXPECT_EQ(held, (std::vector<long>{900, sets.uploaded.front().id}));
        ASSERT_TRUE(waitUntil([&] {
            const SourceItemPtr shown = sources.selectedSet();
            return shown && shown->type() == 120 && shown->title() == QStringLiteral("Brand Fonts")
                   && shown->containers().size() == 2;
        }));
        // An upload is not an import into the local library.
        EXPECT_FALSE(FontController::sharedController().containerForPath(bold));
        Prompt::setCurrent(nullptr);
    });
}

// A local folder of sets dragged onto the server: its fonts go up once, then the server holds
// the same folder with the same sets, each holding its fonts.
TEST(UserPathsServerUpload, ALocalFolderIsCopiedToTheServerWithItsSets)
{
    TestKeyring keyring;
    const QString folder = QDir::homePath() + QStringLiteral("/Fonts");
    const QString regular = copyFixture(folder, "TypariumTest-Regular.ttf");
    const QString bold = copyFixture(folder, "TypariumSans-Bold.otf");
    AnsweringPrompt prompt;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-copy";
    accounts.build = "8400"; // before the extended licence information
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    FontServerSets sets;
    sets.sources = {FontServerSets::Source{40, "Clients", 1, 2, {}, {}}};
    accounts.others = sets.script(accounts);
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);
    sets.peer = &peer;

    runApplication({regular, bold}, [&](ApplicationDelegate &delegate) {
        RunningApp::waitForEngine();
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        QTreeView *list = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        ASSERT_TRUE(list);
        SourcesController &sources = *delegate.sources();
        FontContainerPtr regularFont, boldFont;
        ASSERT_TRUE(waitUntil([&] {
            regularFont = FontController::sharedController().containerForPath(regular);
            boldFont = FontController::sharedController().containerForPath(bold);
            return regularFont && boldFont;
        }));
        SourceListOperations operations(sources);
        const FontSet::Ptr kit = operations.addFolder(QStringLiteral("Studio Kit"), {}, false).item;
        ASSERT_TRUE(kit);
        ASSERT_TRUE(operations.addSet(QStringLiteral("Kit Sans"), kit, false, {regularFont, boldFont}).item);
        ASSERT_TRUE(operations.addSet(QStringLiteral("Kit Text"), kit, false, {regularFont}).item);
        sources.reloadData();

        ASSERT_TRUE(connectAndLogIn(frame, peer.port()));
        ASSERT_TRUE(waitUntil([&] { return rowTitled(list, QStringLiteral("Clients")).isValid(); }));
        ASSERT_TRUE(dragRow(list, sources, QStringLiteral("Studio Kit"), QStringLiteral("Clients")));
        auto *sheet = waitForWidget<ServerLicenseSheet>("ServerLicense");
        ASSERT_TRUE(sheet);
        // This server knows only the standard fields and asks for no options.
        EXPECT_EQ(requestsOf(peer, 1202), 0);
        EXPECT_TRUE(sheet->isShown(1003));
        EXPECT_FALSE(sheet->isShown(1));
        QTest::keyClicks(sheet->countField(), QStringLiteral("2"));
        QTest::keyClick(sheet->countField(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] {
            const FontServerSets::Source *clients = FontServerSets::find(sets.sources, 40);
            return clients && !clients->children.empty() && clients->children.front().children.size() == 2
                   && requestsOf(peer, 501) == 2;
        }));
        // Each font went up once although two sets hold one of them.
        EXPECT_EQ(requestsOf(peer, 700), 2);
        ASSERT_EQ(sets.uploaded.size(), 2u);
        const FontServerSets::Source &copied = FontServerSets::find(sets.sources, 40)->children.front();
        EXPECT_EQ(copied.title, "Studio Kit");
        EXPECT_NE(copied.type, 2);
        std::map<std::string, std::vector<long>> held;
        for (const FontServerSets::Source &child : copied.children) {
            EXPECT_EQ(child.type, 2) << child.title;
            std::vector<long> ids = child.containerIds;
            std::sort(ids.begin(), ids.end());
            held[child.title] = ids;
        }
        const long regularId = FontServerAccounts::valueOf(sets.uploaded[0].offerXml, "fileName")
                                       == "TypariumTest-Regular.ttf"
                                   ? sets.uploaded[0].id
                                   : sets.uploaded[1].id;
        std::vector<long> both = {sets.uploaded[0].id, sets.uploaded[1].id};
        std::sort(both.begin(), both.end());
        EXPECT_EQ(held["Kit Sans"], both);
        EXPECT_EQ(held["Kit Text"], std::vector<long>{regularId});

        // The list shows the copy under the server's folder, its sets inside it.
        VLServerSession *session = VLServerSessions::shared().sessionWithDatabaseIdentifier(QStringLiteral("DB-copy"));
        ASSERT_TRUE(session);
        ASSERT_TRUE(waitUntil([&] { return session->sourceController().itemForSourceId(copied.id) != nullptr; }));
        const FontSet::Ptr shown = session->sourceController().itemForSourceId(copied.id);
        EXPECT_EQ(shown->type(), 121);
        ASSERT_TRUE(shown->parent());
        EXPECT_EQ(shown->parent()->title(), QStringLiteral("Clients"));
        EXPECT_EQ(shown->subSets().size(), 2);
        // The local folder stays as it was.
        EXPECT_EQ(kit->subSets().size(), 2);
        EXPECT_EQ(kit->type(), 8);
        Prompt::setCurrent(nullptr);
    });
}

// Server > New Server Smart Set...: the editor offers the criteria a server evaluates; a
// refusal keeps it open with the server's reason, a saved smart set appears under the selected
// folder and in the server's cache.
TEST(UserPathsServerUpload, ANewServerSmartSetIsSavedByTheServerUnderTheSelectedFolder)
{
    TestKeyring keyring;
    AnsweringPrompt prompt;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-smart";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    FontServerSets sets;
    sets.sources = {FontServerSets::Source{40, "Clients", 1, 2, {}, {}}};
    accounts.others = sets.script(accounts);
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);

    runApplication([&](ApplicationDelegate &delegate) {
        Prompt::setCurrent(&prompt);
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(frame);
        QTreeView *list = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
        ASSERT_TRUE(list);
        SourcesController &sources = *delegate.sources();
        ASSERT_TRUE(connectAndLogIn(frame, peer.port()));
        ASSERT_TRUE(waitUntil([&] { return rowTitled(list, QStringLiteral("Clients")).isValid(); }));
        click(list, rowTitled(list, QStringLiteral("Clients")));
        frame->validateAll();
        QAction *command = frame->actionNamed(QStringLiteral("server_addNewSmartSet:"));
        ASSERT_TRUE(command && command->isEnabled());
        const auto openEditor = [&] {
            command->trigger();
            SmartSetEditor *editor = nullptr;
            waitUntil([&] { return (editor = qobject_cast<SmartSetEditor *>(frame->attachedSheet())); });
            return editor;
        };
        SmartSetEditor *editor = openEditor();
        ASSERT_TRUE(editor);
        ASSERT_EQ(editor->rows().size(), 1);
        QComboBox *base = editor->rows().first()->baseBox();
        EXPECT_EQ(base->findData(3), -1) << "no Path on a server";
        EXPECT_NE(base->findData(1400), -1) << "Is Downloaded";

        // Refused: the reason is shown and the editor stays, nothing joins the list.
        sets.refuse[341] = 40;
        prompt.asked.clear();
        editor->nameField()->selectAll();
        QTest::keyClicks(editor->nameField(), QStringLiteral("Server Picks"));
        QTest::keyClicks(editor->rows().first()->textField(), QStringLiteral("Sans"));
        QTest::keyClick(editor->nameField(), Qt::Key_Return);
        ASSERT_EQ(prompt.asked.size(), 1);
        EXPECT_TRUE(prompt.asked[0].contains(QStringLiteral("The server refused this change.")));
        EXPECT_EQ(frame->attachedSheet(), editor);
        EXPECT_FALSE(rowTitled(list, QStringLiteral("Server Picks")).isValid());
        EXPECT_TRUE(sets.smartSources.empty());

        // Accepted: a new smart set of the server (no id of its own sent), under the folder.
        sets.refuse.clear();
        QTest::keyClick(editor->nameField(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return rowTitled(list, QStringLiteral("Server Picks")).isValid(); }));
        EXPECT_FALSE(frame->attachedSheet());
        const std::string saved = lastRequestOf(peer, 341);
        EXPECT_EQ(FontServerAccounts::valueOf(saved, "smartSourceId"), "0");
        EXPECT_EQ(FontServerAccounts::valueOf(saved, "parentSourceId"), "40");
        ASSERT_EQ(sets.smartSources.size(), 1u);
        EXPECT_EQ(sets.smartSources.front().title, "Server Picks");
        ASSERT_EQ(sets.smartSources.front().rules.size(), 1u);
        EXPECT_EQ(std::get<2>(sets.smartSources.front().rules.front()), "Sans");
        EXPECT_EQ(rowTitled(list, QStringLiteral("Server Picks")).parent().data().toString(), QStringLiteral("Clients"));
        const SourceItemPtr selected = sources.selectedSet();
        ASSERT_TRUE(selected);
        EXPECT_EQ(selected->type(), 122);
        EXPECT_EQ(selected->serialID(), quint64(sets.smartSources.front().id));
        SqlRows cached;
        DBController::sharedController().openServerDatabaseWithIdentifier(QStringLiteral("DB-smart"))->queryRows(
            QStringLiteral("SELECT title, parentSourceId FROM smartSourcesTable WHERE smartSourceId = %1;")
                .arg(sets.smartSources.front().id),
            &cached);
        ASSERT_EQ(cached.size(), 1);
        EXPECT_EQ(cached.front(), (QStringList{QStringLiteral("Server Picks"), QStringLiteral("40")}));

        // After a reload from the server it is still there, in the same place.
        VLServerSessions::shared().sessionWithDatabaseIdentifier(QStringLiteral("DB-smart"))->reloadSources();
        ASSERT_TRUE(waitUntil([&] { return rowTitled(list, QStringLiteral("Server Picks")).isValid(); }));
        EXPECT_EQ(rowTitled(list, QStringLiteral("Server Picks")).parent().data().toString(), QStringLiteral("Clients"));
        Prompt::setCurrent(nullptr);
    });
}

// The server closes the connection halfway through its answer to a font's file (710) or to its
// description (712): the fonts before it are in the set, that one is not, and the run ends
// with an error that names it.
TEST(UserPathsServerUpload, AFontWhoseAnswerIsCutOffIsNamedAndLeftOutOfTheSet)
{
    for (const int cutCode : {710, 712}) {
        SCOPED_TRACE(cutCode);
        TestKeyring keyring;
        const QString folder = QDir::homePath() + QStringLiteral("/Incoming");
        const QString regular = copyFixture(folder, "TypariumTest-Regular.ttf");
        const QString bold = copyFixture(folder, "TypariumSans-Bold.otf");
        AnsweringPrompt prompt;
        FontServerAccounts accounts;
        accounts.databaseIdentifier = "DB-cut-" + std::to_string(cutCode);
        accounts.serverName = "Cut Server " + std::to_string(cutCode);
        accounts.build = "8400"; // no options to read before the sheet
        accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
        FontServerSets sets;
        // Each round's server and set of its own: the first is still listed in the second.
        const QString setTitle = QStringLiteral("Display %1").arg(cutCode);
        sets.sources = {FontServerSets::Source{30, setTitle.toStdString(), 2, 2, {}, {}, {}, false, false}};
        sets.cutReplies[cutCode] = "TypariumSans-Bold.otf";
        accounts.others = sets.script(accounts);
        FontServerPeer peer(accounts.script());
        peer.setConcurrent(true);
        sets.peer = &peer;

        runApplication([&](ApplicationDelegate &delegate) {
            Prompt::setCurrent(&prompt);
            MainWindowFrame *frame = delegate.mainWindow();
            ASSERT_TRUE(frame);
            QTreeView *list = frame->findChild<QTreeView *>(QStringLiteral("sourceList"));
            SourcesController &sources = *delegate.sources();
            ASSERT_TRUE(connectAndLogIn(frame, peer.port()));
            ASSERT_TRUE(waitUntil([&] { return rowTitled(list, setTitle).isValid(); }));
            std::unique_ptr<QMimeData> drag = filesDrag({regular, bold});
            ASSERT_TRUE(dropOnRow(list, drag.get(), setTitle));
            auto *sheet = waitForWidget<ServerLicenseSheet>("ServerLicense");
            ASSERT_TRUE(sheet);
            QTest::keyClicks(sheet->countField(), QStringLiteral("1"));
            QTest::keyClick(sheet->countField(), Qt::Key_Return);
            ASSERT_TRUE(waitUntil([&] { return !prompt.asked.isEmpty(); })) << "no error after the cut answer";
            ASSERT_EQ(prompt.asked.size(), 1) << prompt.asked.join(u'\n').toStdString();
            EXPECT_TRUE(prompt.asked[0].startsWith(QStringLiteral("Error: The font \u201c")))
                << prompt.asked[0].toStdString();
            EXPECT_TRUE(prompt.asked[0].contains(QStringLiteral("(TypariumSans-Bold.otf) could not be uploaded")))
                << prompt.asked[0].toStdString();

            // Only the regular was put into the set, and the set shows only it.
            ASSERT_EQ(requestsOf(peer, 501), 1);
            ASSERT_EQ(sets.uploaded.size(), 2u);
            const long regularId = sets.uploaded[0].fileNames.front() == "TypariumTest-Regular.ttf"
                                       ? sets.uploaded[0].id
                                       : sets.uploaded[1].id;
            EXPECT_EQ(FontServerSettings::all(lastRequestOf(peer, 501), "containerId"),
                      std::vector<std::string>{std::to_string(regularId)});
            ASSERT_TRUE(waitUntil([&] {
                const SourceItemPtr shown = sources.selectedSet();
                return shown && shown->title() == setTitle && shown->containers().size() == 1;
            }));
            EXPECT_EQ(sources.selectedSet()->containers().first()->containerID(), quint64(regularId));
            Prompt::setCurrent(nullptr);
        });
    }
}

} // namespace serverupload_test
