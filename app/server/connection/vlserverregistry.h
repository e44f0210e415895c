#pragma once
// The registry of the font servers this computer knows: every server remembered in a cache
// database (one "<databaseIdentifier>.tpxsdb" each, with a one-row table "serverInfo"), the
// servers the user hid, the host last typed in, the offline periods of servers that cannot be
// reached and the restrictions all logged-in servers impose together. No windows: the
// session and the source list call in here and show the results.

#include "server/connection/vlrights.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

// A "serverInfo" row read back: column name to text, NULL columns left out.
using VLServerInfos = QMap<QString, QString>;

// The facts a refresh of a logged-in server writes into its cache database.
struct VLServerFacts
{
    QString name;
    QString identifier;
    QString address;
    QString hostname;
    quint16 port = 0;
    bool manuallyAdded = false;
    QString version;  // the version, a blank and the build in parentheses
    QString platform; // operating system and its version
    int serverType = 0;
    VLRestrictions restrictions;
    bool hasSourceWritePermissionsOnMaster = false;
    qint64 serverBuildNumber = 0;
    QString serverVersionNumber;
};

// A server as start-up found it in its cache database.
struct VLKnownServer
{
    QString databaseIdentifier;
    VLServerInfos infos;     // with the offline period of this launch applied
    bool manuallyAdded = false;
    qint64 offlineUsage = VLOffline::kExpired; // -1 running or for ever, -2 over
    std::optional<VLOffline::Timers> timers;   // of a running period
};

class VLServerRegistry
{
public:
    static constexpr quint16 kDefaultPort = 6524;
    static constexpr const char *kServiceType = "_tpxserver._tcp";

    explicit VLServerRegistry(VLOffline::Clock clock = VLOffline::systemNow);

    // The identifiers of the cache databases to load, in loading order: names ending in
    // "tpxsdb" and not starting with "_" (both ignoring case), largest first.
    static QStringList knownDatabaseIdentifiers();

    enum class LoadResult { Loaded, NotOpened, Duplicate, NotAllowed, NoFolder };
    // Loads one remembered server and registers it; see LoadResult for why one is not.
    LoadResult loadServer(const QString &databaseIdentifier, VLKnownServer *server = nullptr);
    // Every remembered server that may be shown, in loading order.
    QList<VLKnownServer> loadKnownServers();

    // Registers a server found on the network or typed in (an item with an empty title).
    void registerServer(const QString &databaseIdentifier, const VLServerInfos &infos = {});
    // Forgets a server (it was removed from the list of servers).
    void unregisterServer(const QString &databaseIdentifier);
    bool isRegistered(const QString &databaseIdentifier) const;
    std::optional<VLKnownServer> registeredServer(const QString &databaseIdentifier) const;
    // What to do with a server that discovery resolved.
    enum class Discovered {
        Known,          // registered: hand the address to its transport when not connected
        KnownElsewhere, // registered, but at another address: connect without logging in
        New,            // registered now with an empty title and its font folder: connect
        Refused,        // its name cannot stand for a server, or no font folder can be made
    };
    Discovered serverDiscovered(const QString &databaseIdentifier, const QString &address);

    // Whether a server known by its stored facts now answers at another address. Its
    // identifier is public (the advertised service name): the session must not log in there
    // on its own with saved credentials, but ask first.
    bool isKnownAtOtherAddress(const QString &databaseIdentifier, const QString &address) const;
    // Whether a registered server has the same "name", "address" and "hostname".
    bool serverExistsWithTpxsdbInfos(const VLServerInfos &infos) const;

    // Rewrites the server's "serverInfo" row and keeps its -2 restrictions across launches;
    // the caller then merges the restrictions of the logged-in servers.
    bool setInfoForServer(const VLServerFacts &facts);
    static VLServerInfos serverInfos(const QString &databaseIdentifier);

    // The folder of the server's downloaded fonts, created when missing; empty for an
    // identifier that cannot name a folder.
    static QString basefolderForDatabaseIdentifier(const QString &databaseIdentifier);

    // Servers hidden from the source list ("HIDDEN_SERVERS"); they stay registered.
    void hideServer(const QString &databaseIdentifier);
    // Answers the registered servers that were hidden and empties the list.
    QStringList unhideAllServers();
    bool canUnhideServers() const;
    bool isHiddenServerWithDatabaseIdentifier(const QString &databaseIdentifier) const;
    bool removeServerWithDatabaseIdentifierFromHiddenServers(const QString &databaseIdentifier);

    // The port to connect to for a typed-in host: an empty or 0 port is the default one, which
    // is then remembered; the host is remembered too.
    static quint16 portForManuallyAddedServer(const QString &host, qint64 typedPort);
    static QString lastManuallyAddedServer();

    // The merge of the restrictions of the given logged-in servers, starting from the stored
    // -2 restrictions; the lockdown and client-update results are stored.
    struct Merged
    {
        bool showFontStore = true;
        bool showLibrary = true;
        bool importDisabled = false;
        bool disableClientUpdates = false;
        bool lockdownLocalFontFolder = false;
    };
    Merged refreshHiddenAndDisabledFeaturesAvailability(const QList<VLRestrictions> &loggedIn);
    Merged merged() const;

private:
    VLOffline::Clock m_clock;
    mutable std::mutex m_lock;
    QMap<QString, VLKnownServer> m_servers;
    Merged m_merged;
};
