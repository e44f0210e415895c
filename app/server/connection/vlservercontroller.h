#pragma once

#include "library/librarytypes.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <string>

class SocketAddress;
class SpecialSet;
class SqlBatch;
class VLAppInformation;
class VLSocketConnection;
class VLXMLCreator;
class VLXMLParser;

// The containers of one server library as the client holds them: the table finds every
// container known by its server id; the set is what the library list shows. A run for all
// available containers empties the set and refills it from the server's reply, while the
// table keeps what it had (a container the server no longer lists stays findable).
class VLServerContainerController
{
public:
    // The set, in the order the containers were entered.
    FontContainerList containers() const;
    FontContainerList downloadedContainers() const;
    FontList allFonts() const;
    FontList allDownloadedFonts() const;
    // Every container of the table (the set's and those it no longer holds).
    FontContainerList knownContainers() const;
    FontContainerPtr containerWithID(quint64 containerID) const;
    // Table and set become exactly these containers.
    void setContainers(const FontContainerList &containers);
    // Enters the container in table and set under its id (in place of one known so).
    void addContainer(const FontContainerPtr &container);
    // Takes the container of that id out of table and set.
    void removeContainerWithId(quint64 containerID);
    // The set only: its containers stay in the table.
    void emptySet();
    void removeFromSet(const FontContainerList &containers);

private:
    mutable std::mutex m_lock;
    QHash<quint64, FontContainerPtr> m_table;
    FontContainerList m_set;
};

// The connection to one font server, as far as the source list and the smart sets read it:
// its state and rights, its container controller and its cache database.
class VLServerController
{
public:
    VLServerController(SpecialSet *sourceItem, const QString &databaseIdentifier);

    SpecialSet *sourceItem() const { return m_sourceItem; }
    const QString &databaseIdentifier() const { return m_databaseIdentifier; }
    VLServerContainerController &containerController() { return m_containerController; }
    const VLServerContainerController &containerController() const { return m_containerController; }

    // Runs the statements in one transaction on the server's cache database.
    bool executeSqlQueryByAddingTransaction(const SqlBatch &batch);

    // State and rights of the connection.
    struct State
    {
        bool isConnected = false;
        bool isLoggedIn = false;
        bool loginProcessIsRunning = false;
        bool offlineUsageAllowed = false;
        bool canSeeAccountManagment = false;
        bool hasWritePermissions = false;
        bool hasSourceWritePermissions = false;
        bool isSlave = false;
        bool serverHasSmartSourcesImplementation = true;
        bool hidesLibrary = false;
        bool hidesStore = false;
        bool hidesPasswordManagement = false;
    };
    State state() const;
    void setState(const State &state);
    bool isConnected() const { return state().isConnected; }
    bool isLoggedIn() const { return state().isLoggedIn; }
    bool loginProcessIsRunning() const { return state().loginProcessIsRunning; }
    bool offlineUsageAllowed() const { return state().offlineUsageAllowed; }
    bool canSeeAccountManagment() const { return state().canSeeAccountManagment; }
    bool hasWritePermissions() const { return state().hasWritePermissions; }
    bool hasSourceWritePermissions() const { return state().hasSourceWritePermissions; }
    bool isSlave() const { return state().isSlave; }

    // Whether the messages sent to and received from the server are logged.
    void setMessageLogging(bool requests, bool responses);
    bool logsRequests() const;
    bool logsResponses() const; // the connections read the switch; tests read it here

    // The wire to the server: its address, this client's information record that goes with
    // every request, and one exchange of a request and its reply on a connection.
    ~VLServerController();
    void setAddress(std::unique_ptr<SocketAddress> address);
    bool hasValidAddress() const;
    VLAppInformation *clientInformation();
    // A new open connection, or null with lastError() saying why.
    std::shared_ptr<VLSocketConnection> connection();
    // Writes the request and reads its reply on the connection (a new one when none is
    // given); null when the request could not be sent or no readable reply came.
    std::shared_ptr<VLXMLParser> sendRequest(const VLXMLCreator &request,
                                             std::shared_ptr<VLSocketConnection> connection = {});
    std::string lastError() const;

private:
    SpecialSet *m_sourceItem;
    QString m_databaseIdentifier;
    VLServerContainerController m_containerController;
    mutable std::mutex m_stateLock;
    State m_state;
    bool m_logRequests = false;
    bool m_logResponses = false;
    std::unique_ptr<SocketAddress> m_address;
    std::unique_ptr<VLAppInformation> m_clientInformation;
    std::string m_lastError;
};

// The registry of known font servers and the restrictions they put on the client.
class ServerListener
{
public:
    static ServerListener &sharedController();

    void addServer(const std::shared_ptr<VLServerController> &server);
    void removeServer(const VLServerController *server);
    QList<std::shared_ptr<VLServerController>> servers() const;
    // No connected server hides the local library.
    bool showLibrary() const;
    // No connected server hides the store.
    bool _showFontStore() const;
    // The connected server with that database identifier, or null.
    std::shared_ptr<VLServerController> validServerWithDatabaseIdentifier(const QString &identifier) const;
    // The usable faces of that PostScript name on the connected servers; with the flag also
    // those whose files are not here yet, from servers the user is logged in to (they come
    // before they are activated).
    FontList fontsWithPsName(const QString &psName, bool includeNondownloadedIfLoggedIn) const;
    // Passes "log_client_request" and "log_server_response" to every server.
    void serverDebugXmlRequstOrResponseLoggingChanged();

private:
    mutable std::mutex m_lock;
    QList<std::shared_ptr<VLServerController>> m_servers;
};
