#pragma once
// The sessions of the servers this run has connected to, and connecting to a typed address.
// A small list of its own: the source list shows the items through the hooks the application
// installs.

#include "server/connection/vldiscovery.h"
#include "server/connection/vlserverregistry.h"
#include "server/connection/vlsocketconnection.h"
#include "sets/specialset.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class VLDownloadProgress;
class VLServerSession;
class VLSocketController;
class VLXMLParser;

class VLServerSessions
{
public:
    static VLServerSessions &shared();

    struct Hooks
    {
        // Shows the server item in the source list (and selects it when asked).
        std::function<void(const SpecialSet::Ptr &item, bool select)> showServerItem;
        // Takes the server item out of the source list.
        std::function<void(const SpecialSet *item)> removeServerItem;
        // A session was created or its state changed: menus and windows look again.
        std::function<void(VLServerSession *session)> sessionChanged;
        // The server's sets under its item were rebuilt: the source list shows them again.
        std::function<void(VLServerSession *session)> serverSetsChanged;
        // A server's offline period ran out: its fonts are to be deactivated.
        std::function<void(VLServerSession *session)> offlinePeriodEnded;
        // The server item's children are about to change (begin true) and have changed (false).
        std::function<void(VLServerSession *session, bool begin)> serverItemsChange;
        // A reload asks for one of the server's sets or folders to be selected.
        std::function<void(const SourceItemPtr &item)> selectServerSource;
        // Fonts of the server arrived here: the lists show them.
        std::function<void(VLServerSession *session, const FontContainerList &containers)> containersDownloaded;
    };
    void setHooks(Hooks hooks);
    const Hooks &hooks() const { return m_hooks; }

    VLServerSession *sessionWithDatabaseIdentifier(const QString &identifier) const;
    // The session of the server an item of the source list belongs to.
    VLServerSession *sessionForItem(const SourceItem *item) const;
    QList<VLServerSession *> sessions() const;

    // Asks the address for its server and connects that server's session (made when new).
    // A server first seen at another address is connected only when the user agrees, and then
    // without its saved password and without automatic login. False with the reason in error.
    bool connectTo(const QString &host, unsigned short port, QString *error, bool select,
                   VLServerSession **connected = nullptr);
    // Ends the wait of a connectTo that runs (the connect sheet's Cancel): it answers false.
    void cancelConnecting() { m_connecting.cancel(); }
    // The files of these containers of the connected server with that identifier, fetched now
    // without a progress bar; answers the containers whose files are here afterwards.
    FontContainerList downloadContainersAndFiles(const QString &identifier, const FontContainerList &containers);
    // Forgets every session (their items leave the source list).
    void removeAll();
    // The application quits: every request still waiting ends at once (its connection closed,
    // its caller told there is no reply), and every logged-in server is logged out without
    // waiting long for its answer. Safe to call twice.
    void logoutAllBecauseQuit();
    // The same, answering the active fonts of all servers, which the quit deactivates (none
    // when the hidden preference keeps them).
    FontContainerList containersToDeactivateBecauseQuit();
    // Forgets a server that is not connected: its fonts leave use, its cache database goes,
    // and its item leaves the source list. False for a connected one.
    bool removeServer(VLServerSession *session);

    // What shows the progress of the downloads the user asks for (the main window's sheet).
    void setDownloadProgress(VLDownloadProgress *progress) { m_downloadProgress = progress; }
    VLDownloadProgress *downloadProgress() const { return m_downloadProgress; }

    // The registry of known servers: their cache databases, hidden servers, restrictions.
    VLServerRegistry &registry() { return *m_registry; }
    // Shows every remembered server in the source list, offline with its stored facts; the
    // ones added by address are asked to connect. Answers how many were shown.
    int loadKnownServers();
    // Hides a server that is not logged in: its fonts leave use, its item leaves the source
    // list and it is remembered as hidden; it stays registered. False for a logged-in one.
    bool hideServer(VLServerSession *session);
    // Shows every hidden server again, each refreshed with its sets. Answers how many.
    int unhideAllServers();
    // Merges the restrictions of the logged-in servers.
    VLServerRegistry::Merged refreshHiddenAndDisabledFeaturesAvailability();

    // Discovery of servers on the network. The browser comes from the factory (the Avahi
    // daemon unless replaced); without a browsing service one line is written and nothing else
    // changes.
    using BrowserFactory = std::function<std::unique_ptr<VLServiceBrowser>()>;
    static void setBrowserFactory(BrowserFactory factory);
    bool startDiscovery();
    void stopDiscovery();
    VLDiscovery *discovery() const { return m_discovery.get(); }
    // What discovery reports, also callable directly. A server found is asked who it is off the
    // main thread; its session connects once the answer is back, wherever the events turn
    // then (a wait of the user's own, the start-up's), and it is listed as soon as the source
    // list can show it.
    void serverResolved(const QString &databaseIdentifier, const VLResolvedAddress &address);
    void serverRemoved(const QString &databaseIdentifier);

    // Where the saved login of a server belongs: "host:port" as first seen.
    static QString pinnedAddress(const QString &identifier);
    static void setPinnedAddress(const QString &identifier, const QString &address);

private:
    // A request waits in a nested event loop, where the application may quit and forget its
    // sessions: whoever waits holds the session until the wait is over.
    std::shared_ptr<VLServerSession> retain(VLServerSession *session) const;
    bool isListed(const VLServerSession *session) const { return retain(const_cast<VLServerSession *>(session)) != nullptr; }
    VLServerSession *createSession(const QString &identifier, const QString &title, bool confirmed);
    // Whether the server answering here is known from another address; when so, the user is
    // asked. False when the user declines.
    bool confirmAddress(const QString &identifier, const QString &here, const QString &address,
                        bool *confirmed);
    // Lets sessions go. Calls on the stack may still be inside them (a request waiting in a
    // nested event loop, where the quit came): then they go once the event loop has returned
    // to where it was.
    static void release(QList<std::shared_ptr<VLServerSession>> sessions);
    // The answer of a server found on the network, back on the main thread.
    void serverIdentified(const QString &identifier, const std::string &record, bool confirmed,
                          const std::shared_ptr<VLXMLParser> &reply);
    // Ends the questions to servers found that are still under way, and waits for their threads.
    void endIdentifications(bool all);
    void showServer(VLServerSession *session, bool select);

    Hooks m_hooks;
    std::unique_ptr<VLServerRegistry> m_registry = std::make_unique<VLServerRegistry>();
    std::unique_ptr<VLDiscovery> m_discovery;
    QList<std::shared_ptr<VLServerSession>> m_sessions;
    VLDownloadProgress *m_downloadProgress = nullptr;
    VLRequestCancel m_connecting;
    // A server found on the network being asked who it is; one at a time per identifier.
    struct Identification
    {
        QString identifier;
        std::shared_ptr<VLSocketController> probe;
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Identification> m_identifying;
    // Sessions found before the source list could show them (no hooks yet).
    QList<QString> m_unshown;
};
