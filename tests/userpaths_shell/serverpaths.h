#pragma once

// What the font-server tests of the running application share: answering its questions and
// logging in to the loopback server as a user does.
#include "runningapp.h"
#include "testenv.h"

#include "../peers/fontserver/fontserverpeer.h"

#include "additions/keychain.h"
#include "additions/keychainstores.h"
#include "browser/dragexport.h"
#include "browser/sourcescontroller.h"
#include "browser/widgets/progresssheet.h"
#include "library/fontcontainer.h"
#include "server/connection/vlservercontroller.h"
#include "server/session/vlserversession.h"
#include "library/prompt.h"
#include "server/session/widgets/serversessionwindows.h"
#include "shell/widgets/mainwindowframe.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Answers the questions of the application as the test says and keeps them.
class AnsweringPrompt : public Prompt
{
public:
    int alert(const QString &title, const QString &message, const QStringList &offered, Style) override
    {
        asked.append(title + QStringLiteral(": ") + message);
        buttons.append(offered);
        return answer;
    }
    int answer = 0;
    QStringList asked;
    QList<QStringList> buttons;
};

// Passwords kept in memory for the test's length, never in the user's keyring; the store is
// let go however the test ends.
class TestKeyring
{
public:
    TestKeyring() { Keychain::setStore(&store); }
    ~TestKeyring() { Keychain::setStore(nullptr); }
    TestKeyring(const TestKeyring &) = delete;
    TestKeyring &operator=(const TestKeyring &) = delete;
    InMemoryKeychainStore store;
};

// The row of the source list that shows exactly this title, at any depth.
// An administrator ("admin", "vursk") whose level may change the options, make backups and
// manage licences and sets, and a user ("ada", "s3cret") whose level may do none of it.
inline void addAdministratorAndUser(FontServerAccounts &accounts, const char *databaseIdentifier)
{
    accounts.databaseIdentifier = databaseIdentifier;
    accounts.accounts = {{"admin", FontServerAccounts::md5Hex("vursk"), "1", "1"},
                         {"ada", FontServerAccounts::md5Hex("s3cret"), "7", "2"}};
    accounts.securityLevels = {
        {"1", "<changeOptionsRight>1</changeOptionsRight><backupRight>1</backupRight>"
              "<manageSourcesRight>1</manageSourcesRight><manageLicenseRight>1</manageLicenseRight>"},
        {"2", "<manageSourcesRight>0</manageSourcesRight>"}};
}

// The answer of the first handler that knows the request; the handlers are made afresh for
// each request, as they read the accounts of the moment.
inline FontServerPeer::Script firstAnswering(std::function<std::vector<FontServerPeer::Script>()> handlers)
{
    return [handlers = std::move(handlers)](const FontServerPeer::Request &request) {
        for (const FontServerPeer::Script &script : handlers()) {
            std::vector<FontServerPeer::Op> ops = script(request);
            if (!ops.empty())
                return ops;
        }
        return std::vector<FontServerPeer::Op>{};
    };
}

inline QModelIndex rowTitled(QTreeView *view, const QString &title)
{
    QAbstractItemModel *model = view->model();
    std::function<QModelIndex(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            if (index.data().toString() == title)
                return index;
            if (const QModelIndex below = walk(index); below.isValid())
                return below;
        }
        return QModelIndex();
    };
    return walk(QModelIndex());
}

inline void click(QTreeView *view, const QModelIndex &index)
{
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

// A test font's bytes, as a server holds them.
inline std::string fixtureString(const char *name)
{
    QFile file(QString::fromStdString(TestPaths::fixture(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().toStdString();
}

// Server > Connect to Server... with the port typed in, by keyboard: the login sheet that opens.
inline ServerLoginSheet *connectByAddress(MainWindowFrame *frame, unsigned short port)
{
    using RunningApp::waitForWidget;
    frame->validateAll();
    frame->actionNamed(QStringLiteral("server_manuallyConnect:"))->trigger();
    auto *sheet = waitForWidget<ConnectServerSheet>("ConnectToServer");
    if (!sheet)
        return nullptr;
    sheet->hostField()->clear();
    QTest::keyClicks(sheet->hostField(), QStringLiteral("127.0.0.1"));
    QTest::keyClick(sheet->portField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(sheet->portField(), QString::number(port));
    QTest::keyClick(sheet->portField(), Qt::Key_Return);
    return waitForWidget<ServerLoginSheet>("ServerLogin");
}

// Server > Connect to Server... with the port typed in, then the login sheet filled in, all by
// keyboard.
inline ServerSessionWindow *connectAndLogIn(MainWindowFrame *frame, unsigned short port,
                                            const QString &user = QStringLiteral("ada"),
                                            const QString &password = QStringLiteral("s3cret"),
                                            bool saveInKeychain = true)
{
    using RunningApp::waitForWidget;
    auto *login = connectByAddress(frame, port);
    if (!login)
        return nullptr;
    QTest::keyClick(login->userField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(login->userField(), user);
    QTest::keyClicks(login->passwordField(), password);
    if (saveInKeychain)
        QTest::keyClick(login->saveInKeychainBox(), Qt::Key_Space);
    QTest::keyClick(login->passwordField(), Qt::Key_Return);
    auto *window = waitForWidget<ServerSessionWindow>("ServerSession");
    if (window)
        RunningApp::waitUntil(
            [&] { return window->statusField()->text() == QStringLiteral("Connected and Logged In"); });
    return window;
}

// Lets the drag's data go over the row, as the list's own drag does; whether it was taken.
inline bool dropOnRow(QTreeView *view, QMimeData *data, const QString &title, Qt::KeyboardModifiers modifiers = {})
{
    const QModelIndex target = rowTitled(view, title);
    if (!data || !target.isValid())
        return false;
    view->scrollTo(target);
    const QPoint at = view->visualRect(target).center();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, actions, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(at, actions, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(view->viewport(), &move);
    if (!move.isAccepted() || move.dropAction() == Qt::IgnoreAction) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(view->viewport(), &leave);
        return false;
    }
    QDropEvent drop(at, actions, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(view->viewport(), &drop);
    return drop.isAccepted() && drop.dropAction() != Qt::IgnoreAction;
}

// A source-list row dragged onto another.
inline bool dragRow(QTreeView *view, SourcesController &sources, const QString &dragged, const QString &onto,
                    Qt::KeyboardModifiers modifiers = {})
{
    const QModelIndex from = rowTitled(view, dragged);
    if (!from.isValid())
        return false;
    std::unique_ptr<QMimeData> data(ListDrags::sourceItemDragData(sources.itemAt(from)));
    return dropOnRow(view, data.get(), onto, modifiers);
}

// The main window's command, validated as its menu is, then run; it must be enabled.
inline void triggerCommand(MainWindowFrame *frame, const char *command)
{
    frame->validateAll();
    QAction *action = frame->actionNamed(QLatin1String(command));
    ASSERT_TRUE(action) << command;
    EXPECT_TRUE(action->isEnabled()) << command;
    action->trigger();
}

// The font list's row of that face name, in the column of the identifier.
inline QModelIndex faceRow(QTreeView *list, const QString &name, const QString &identifier = QStringLiteral("main"))
{
    QAbstractItemModel *model = list->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, RunningApp::columnOf(list, QStringLiteral("main")));
        if (index.data().toString().startsWith(name))
            return index.siblingAtColumn(RunningApp::columnOf(list, identifier));
    }
    return {};
}

// Whether the server's font of that id has its files here.
inline bool serverFontIsHere(VLServerSession *session, quint64 id)
{
    const FontContainerPtr container = session->controller()->containerController().containerWithID(id);
    return container && !container->isNotDownloadedFromServer();
}

// Presses the Cancel of the main window's progress sheet once it shows and `ready` holds. It
// looks each time the events turn and never waits itself: a command waiting for its server runs
// an event loop of its own, which a wait here would hold up. `fault` says what it found missing
// until it pressed. Delete the timer when the step is over: it reads the test's state.
inline QTimer *pressSheetCancelWhen(MainWindowFrame *frame, std::function<bool()> ready, QString *fault)
{
    *fault = QStringLiteral("no sheet with a Cancel");
    auto *timer = new QTimer(frame);
    QObject::connect(timer, &QTimer::timeout, frame, [frame, ready = std::move(ready), fault, timer] {
        auto *sheet = qobject_cast<ProgressSheet *>(frame->attachedSheet());
        if (!sheet || !ready() || !sheet->cancelButton()->isVisible() || !sheet->cancelButton()->isEnabled())
            return;
        timer->stop();
        fault->clear();
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    });
    timer->start(20);
    return timer;
}

inline int requestsOf(const FontServerPeer &peer, int code)
{
    int count = 0;
    for (const auto &request : peer.requests())
        count += request.code == code;
    return count;
}

inline std::string lastRequestOf(const FontServerPeer &peer, int code)
{
    std::string xml;
    for (const auto &request : peer.requests())
        if (request.code == code)
            xml = request.xml;
    return xml;
}
