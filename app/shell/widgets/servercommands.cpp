#include "shell/widgets/servercommands.h"

#include "additions/localization.h"
#include "browser/serverseam.h"
#include "browser/sourcescontroller.h"
#include "library/prompt.h"
#include "server/admin/widgets/adminconsolewindow.h"
#include "server/admin/widgets/sourcerightssheet.h"
#include "server/session/vlcredentialstore.h"
#include "server/session/vlserversession.h"
#include "server/session/vlserversessions.h"
#include "server/session/widgets/serversessionwindows.h"
#include "sets/fontset.h"
#include "additions/keychain.h"
#include "shell/widgets/mainwindowframe.h"

#include <QPointer>
#include <QTimer>

namespace {

// Saved server logins live in the application's keychain: service "Typarium Server",
// accounts "USER_" and "PASSWORD_" with the server's identifier.
class KeychainCredentials : public VLCredentialStore
{
public:
    QString userForServer(const QString &id) override { return Keychain::getUserForServer(id); }
    QString passwordForServer(const QString &id) override { return Keychain::getPasswordForServer(id); }
    void setUserForServer(const QString &user, const QString &id) override { Keychain::setUserForServer(user, id); }
    void setPasswordForServer(const QString &password, const QString &id) override
    {
        Keychain::setPasswordForServer(password, id);
    }
    void deleteUserForServer(const QString &id) override { Keychain::deleteUserForServer(id); }
    void deletePasswordForServer(const QString &id) override { Keychain::deletePasswordForServer(id); }
};

// What the source list's menus ask of the servers: which commands a logged-in server answers
// and whose set properties the user may open.
class SessionServerSeam : public ServerSeam
{
public:
    bool commandsAvailable(const SourceItem &serverSource) const override
    {
        const VLServerSession *session = VLServerSessions::shared().sessionForItem(&serverSource);
        return session && session->isConnected() && session->isLoggedIn();
    }
    bool canEditProperties(const SourceItem &serverSource) const override
    {
        const VLServerSession *session = VLServerSessions::shared().sessionForItem(&serverSource);
        const auto *set = dynamic_cast<const FontSet *>(&serverSource);
        if (!session || !set || !session->isLoggedIn())
            return false;
        return set->_serverSourceWrapper().readOrWriteType == 2 || session->rights().hasSourceWritePermissions;
    }
};

VLServerSession *selectedSession(SourcesController &sources)
{
    const SourceItemPtr selected = sources.selectedSet();
    return VLServerSessions::shared().sessionForItem(selected.get());
}

} // namespace

void installServerCommands(MainWindowFrame &frame, SourcesController &sources)
{
    static KeychainCredentials keychain;
    VLCredentialStore::setCurrent(&keychain);
    static SessionServerSeam seam;
    ServerSeam::setCurrent(&seam);

    QPointer<MainWindowFrame> window(&frame);
    SourcesController *list = &sources;
    VLServerSessions::Hooks hooks;
    hooks.showServerItem = [list](const SpecialSet::Ptr &item, bool select) {
        list->addServer(item);
        if (select)
            list->selectItem(item);
    };
    hooks.removeServerItem = [list](const SpecialSet *item) { list->removeServer(item); };
    hooks.sessionChanged = [window](VLServerSession *) {
        if (window)
            QTimer::singleShot(0, window, [window] {
                if (window)
                    window->validateAll();
            });
    };
    hooks.serverSetsChanged = [list](VLServerSession *session) {
        // The selected set of this server stays selected as its new item; one that is gone
        // leaves the selection on the server item.
        const SourceItemPtr selected = list->selectedSet();
        list->reloadData();
        if (selected && selected->_serverItem() == session->serverItem().get() && !list->isShown(selected.get())) {
            const auto set = std::dynamic_pointer_cast<FontSet>(selected);
            const FontSet::Ptr again
                = set ? session->sourceController().itemForSourceId(set->_serverSourceWrapper().sourceId) : nullptr;
            if (!again || !list->selectItem(again))
                list->selectItem(session->serverItem());
        }
        list->refreshLibraryOutline();
    };
    hooks.offlinePeriodEnded = [list, window](VLServerSession *session) {
        // A set of the server that may no longer be used is not left selected.
        const SourceItemPtr selected = list->selectedSet();
        if (selected && selected->_serverItem() == session->serverItem().get()
            && selected.get() != session->serverItem().get())
            list->selectItem(session->serverItem());
        if (window)
            window->validateAll();
    };
    VLServerSessions::shared().setHooks(hooks);

    frame.setHandler(QStringLiteral("server_manuallyConnect:"), [window] {
        if (!window)
            return;
        window->show();
        ServerSessionWindows::shared().showConnectSheet(window);
    });
    frame.setHandler(QStringLiteral("server_logIn:"), [list] {
        if (VLServerSession *session = selectedSession(*list))
            ServerSessionWindows::shared().showSession(session, true);
    });
    frame.setHandler(QStringLiteral("server_logOut:"), [list] {
        if (VLServerSession *session = selectedSession(*list))
            session->logout();
    });
    frame.setHandler(QStringLiteral("server_reloadSources:"), [list] {
        if (VLServerSession *session = selectedSession(*list))
            session->reloadSources();
    });
    // A new set or folder of the server, under the selected folder, selected once the list
    // shows it again.
    const auto addNewSource = [list](int type) {
        VLServerSession *session = selectedSession(*list);
        if (!session || !session->isLoggedIn())
            return;
        const SourceItemPtr selected = list->selectedSet();
        const QString title = type == 2 ? localizedString("Untitled Server Set") : localizedString("Untitled Server Folder");
        const qint64 id = session->sourceController()._addNewSourceWithTitle(title, selected.get(), type);
        if (id == 0)
            return;
        session->reloadSources();
        if (const FontSet::Ptr item = session->sourceController().itemForSourceId(id))
            list->selectItem(item);
    };
    // Properties of a server set or folder: its details and who may read or write it.
    const auto editServerSetOrFolder = [list, window] {
        const auto set = std::dynamic_pointer_cast<FontSet>(list->selectedSet());
        VLServerSession *session = selectedSession(*list);
        if (!window || !set || !session || (set->type() != 120 && set->type() != 121) || window->attachedSheet())
            return;
        VLRightsSource source;
        const ServerSourceRecord &record = set->_serverSourceWrapper();
        source.sourceId = record.sourceId;
        source.type = set->type() == 120 ? 2 : 3;
        source.isServerSet = set->type() == 120;
        source.readOrWriteType = record.readOrWriteType;
        source.title = set->title();
        source.comment = set->comment();
        source.hasChildren = !set->subSets().isEmpty();
        if (const auto *parent = dynamic_cast<const FontSet *>(set->parent()); parent && parent->type() == 121) {
            source.parentSourceId = parent->_serverSourceWrapper().sourceId;
            source.parentReadOrWriteType = parent->_serverSourceWrapper().readOrWriteType;
        }
        auto *sheet = new SourceRightsSheet(VLServerAdminLink::forSession(session), window);
        QObject::connect(sheet, &SourceRightsSheet::detailsSaved, window,
                         [list, session = QPointer<VLServerSession>(session), set](const QString &title,
                                                                                   const QString &comment, bool force) {
                             if (session)
                                 session->sourceController().sourceDetailsSaved(set, title, comment, force);
                             list->reloadData();
                         });
        if (!sheet->showForSource(source, session->rights().hasSourceWritePermissions, session->isSlave())) {
            sheet->deleteLater();
            return;
        }
        window->beginSheet(sheet);
    };
    // After the menu that chose it has closed: the sheet's requests turn the event loop.
    frame.setHandler(QStringLiteral("menu_editServerSetOrFolder:"), [window, editServerSetOrFolder] {
        if (window)
            QTimer::singleShot(0, window, editServerSetOrFolder);
    });
    frame.setHandler(QStringLiteral("server_addNewSet:"), [addNewSource] { addNewSource(2); });
    frame.setHandler(QStringLiteral("server_addNewFolder:"), [addNewSource] { addNewSource(3); });
    // A server's items are renamed by their server: the list hands the typed title over.
    QObject::connect(list, &SourcesController::renameFinished, &frame,
                     [list](const SourceItemPtr &item, const QString &title, int) {
                         const auto set = std::dynamic_pointer_cast<FontSet>(item);
                         VLServerSession *session = VLServerSessions::shared().sessionForItem(item.get());
                         if (!set || set->type() < 120 || set->type() > 122 || !session || !session->isLoggedIn()
                             || title == set->title())
                             return;
                         if (!session->sourceController().renameSource(set, title)) {
                             list->beep();
                             return;
                         }
                         list->reloadData();
                         list->selectItem(set);
                     });
    // The files of the selected set's fonts that are not here yet; the sets then show them.
    frame.setHandler(QStringLiteral("server_downloadAllFonts:"), [list, window] {
        VLServerSession *session = selectedSession(*list);
        const SourceItemPtr selected = list->selectedSet();
        if (!session || !session->isLoggedIn() || !selected)
            return;
        if (session->containerLoader().downloadContainers(selected->containers()) > 0)
            session->reloadSources();
        if (window)
            window->validateAll();
    });
    frame.setHandler(QStringLiteral("server_hideServer:"), [list] {
        VLServerSession *session = selectedSession(*list);
        if (!session || session->isLoggedIn())
            return;
        const int answer = Prompt::current().alert(
            localizedString("Warning"),
            localizedString("If you continue '%1' will no longer appear in your list of servers. All activated "
                            "fonts from this server will be deactivated and you will no longer have offline "
                            "access. You can show it again by selecting \"Show Hidden Servers\". Do you wish to "
                            "hide this server?")
                .arg(session->serverItem()->title()),
            {localizedString("Hide"), localizedString("Cancel")}, Prompt::Style::Warning);
        if (answer != 0)
            return;
        // The list keeps its selection unless it was on the server that leaves.
        const SourceItemPtr selected = list->selectedSet();
        const bool onServer = selected && selected->_serverItem() == session->serverItem().get();
        VLServerSessions::shared().hideServer(session);
        if (!onServer && selected)
            list->selectItem(selected);
    });
    frame.setHandler(QStringLiteral("server_unhideServers:"), [] { VLServerSessions::shared().unhideAllServers(); });
    frame.setHandler(QStringLiteral("server_administration:"), [list] {
        if (VLServerSession *session = selectedSession(*list); session && !AdminConsoleWindows::show(session))
            list->beep();
    });
    frame.setHandler(QStringLiteral("server_changePassword:"), [list] {
        if (VLServerSession *session = selectedSession(*list))
            if (ServerSessionWindow *serverWindow = ServerSessionWindows::shared().showSession(session, false))
                serverWindow->openChangePasswordSheet();
    });
}

void startServers()
{
    VLServerSessions &sessions = VLServerSessions::shared();
    sessions.loadKnownServers();
    // Without a browsing service the servers added by address still work.
    sessions.startDiscovery();
}

void endServerSessions()
{
    VLServerSessions::shared().logoutAllBecauseQuit();
    AdminConsoleWindows::closeAll();
    ServerSessionWindows::shared().closeAll();
    VLServerSessions::shared().removeAll();
    VLServerSessions::shared().setHooks({});
    VLCredentialStore::setCurrent(nullptr);
}
