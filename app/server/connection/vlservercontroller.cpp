/*
 * Keeps track of connected font servers and answers font look-ups across them. A container
 * controller holds one server's containers twice, as an ordered set for listing and as a table by
 * ID. A server controller opens connections, exchanges XML requests for replies and keeps the last
 * error, state and logging flags behind one state lock. The process-wide listener holds the list
 * of servers and asks them in turn, working on a copy of that list so that its own lock is free
 * while servers are questioned.
 */
#include "server/connection/vlservercontroller.h"
#include "additions/corecontroller.h"

#include "additions/sqlitedb.h"
#include "library/dbcontroller.h"
#include "library/fontcontainer.h"
#include "library/font.h"
#include "library/sqlbatch.h"
#include "additions/userdefaults.h"
#include "server/connection/vlsocketconnection.h"
#include "server/shared/vlframing.h"
#include "server/shared/vlxmlcreator.h"

#include <cstdio>
#include <optional>

// Hands out a copy taken under the lock, so callers can loop over it while other threads change
// the set.
FontContainerList VLServerContainerController::containers() const
{
    std::lock_guard guard(m_lock);
    return m_set;
}

// Loops over the copy from containers(), so the download check, which asks the disk, runs without
// holding m_lock. Null entries need no test here because setContainers() and addContainer() skip
// them.
FontContainerList VLServerContainerController::downloadedContainers() const
{
    FontContainerList result;
    for (const FontContainerPtr &container : containers())
        if (!container->isNotDownloadedFromServer())
            result.append(container);
    return result;
}

FontList VLServerContainerController::allFonts() const
{
    FontList result;
    for (const FontContainerPtr &container : containers())
        result += container->fonts();
    return result;
}

FontList VLServerContainerController::allDownloadedFonts() const
{
    FontList result;
    for (const FontContainerPtr &container : downloadedContainers())
        result += container->fonts();
    return result;
}

// Reads the table, not the set, so it also returns containers that emptySet() or removeFromSet()
// took out of the listing. The order is the table's, not the order of insertion.
FontContainerList VLServerContainerController::knownContainers() const
{
    std::lock_guard guard(m_lock);
    return m_table.values();
}

FontContainerPtr VLServerContainerController::containerWithID(quint64 containerID) const
{
    std::lock_guard guard(m_lock);
    return m_table.value(containerID);
}

// Replaces set and table together under one lock, so no reader sees one without the other. The
// first container of an ID wins: IDs 5, 7, 5 leave two entries, the second 5 being dropped.
void VLServerContainerController::setContainers(const FontContainerList &containers)
{
    std::lock_guard guard(m_lock);
    m_table.clear();
    m_set.clear();
    for (const FontContainerPtr &container : containers) {
        if (!container || m_table.contains(container->containerID()))
            continue;
        m_table.insert(container->containerID(), container);
        m_set.append(container);
    }
}

// Unlike setContainers(), the newcomer wins over a known container of the same ID.
void VLServerContainerController::addContainer(const FontContainerPtr &container)
{
    if (!container)
        return;
    std::lock_guard guard(m_lock);
    const quint64 id = container->containerID();
    const FontContainerPtr former = m_table.value(id);
    m_table.insert(id, container);
    // A replaced container keeps its place: with IDs 5 and 7 in the set, adding another 5 gives
    // the new 5, then 7. If the former one is known to the table but no longer listed, at is -1
    // and the newcomer goes to the end.
    const qsizetype at = former ? m_set.indexOf(former) : -1;
    if (at >= 0)
        m_set.replace(at, container);
    else if (!m_set.contains(container))
        m_set.append(container);
}

// Forgets the container in both table and set; an unknown ID changes nothing.
void VLServerContainerController::removeContainerWithId(quint64 containerID)
{
    std::lock_guard guard(m_lock);
    const FontContainerPtr former = m_table.take(containerID);
    if (former)
        m_set.removeAll(former);
}

// Clears the listing only. The table stays, so containerWithID() still finds these containers and
// addContainer() can list them again.
void VLServerContainerController::emptySet()
{
    std::lock_guard guard(m_lock);
    m_set.clear();
}

// Matches by pointer, not by ID, and leaves the table untouched as emptySet() does.
void VLServerContainerController::removeFromSet(const FontContainerList &containers)
{
    std::lock_guard guard(m_lock);
    for (const FontContainerPtr &container : containers)
        m_set.removeAll(container);
}

VLServerController::VLServerController(SpecialSet *sourceItem, const QString &databaseIdentifier)
    : m_sourceItem(sourceItem), m_databaseIdentifier(databaseIdentifier)
{
}

VLServerController::~VLServerController() = default;

void VLServerController::setAddress(std::unique_ptr<SocketAddress> address)
{
    std::lock_guard guard(m_stateLock);
    m_address = std::move(address);
}

bool VLServerController::hasValidAddress() const
{
    std::lock_guard guard(m_stateLock);
    return m_address != nullptr;
}

// Created on first use under the lock, so concurrent first callers get the same object. The
// controller keeps ownership; callers must not delete the pointer.
VLAppInformation *VLServerController::clientInformation()
{
    std::lock_guard guard(m_stateLock);
    if (!m_clientInformation)
        m_clientInformation = std::make_unique<VLAppInformation>(0);
    return m_clientInformation.get();
}

// Opens a new connection on each call. Null means either that no address is set, which leaves
// lastError() unchanged, or that connecting failed.
std::shared_ptr<VLSocketConnection> VLServerController::connection()
{
    const SocketAddress *address;
    bool logResponses;
    {
        std::lock_guard guard(m_stateLock);
        address = m_address.get();
        logResponses = m_logResponses;
    }
    if (!address)
        return nullptr;
    auto connection = std::make_shared<VLSocketConnection>(address, logResponses);
    // The failed connection is dropped on return, so its error text is saved first.
    if (!connection->isConnected()) {
        std::lock_guard guard(m_stateLock);
        m_lastError = connection->lastErrorString();
        return nullptr;
    }
    return connection;
}

// Uses the caller's connection when given, which lets several requests share one; otherwise opens
// one for this exchange. Null means no connection, a failed send or no reply.
std::shared_ptr<VLXMLParser> VLServerController::sendRequest(
    const VLXMLCreator &request, std::shared_ptr<VLSocketConnection> connection)
{
    if (!connection)
        connection = this->connection();
    if (!connection)
        return nullptr;
    // Read once, so the printed heading and the flag given to the send agree even if logging is
    // switched meanwhile.
    const bool log = logsRequests();
    if (log) {
        const std::string line = TIMESTAMP() + " XML-REQUESTLOG: \n";
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    // Directory look-ups may take as long as the directory does.
    connection->noTimeLimit = request.requestCode() == 1305 || request.requestCode() == 1326;
    std::shared_ptr<VLXMLParser> reply;
    if (request.SendXMLRepresentationToSocket(connection, request.requestCode(), 0, log))
        reply = connection->readData();
    // A success does not clear the earlier error, so lastError() tells something only after a
    // failure.
    if (!reply) {
        std::lock_guard guard(m_stateLock);
        m_lastError = connection->lastErrorString();
    }
    return reply;
}

std::string VLServerController::lastError() const
{
    std::lock_guard guard(m_stateLock);
    return m_lastError;
}

// An empty batch succeeds without opening the database.
bool VLServerController::executeSqlQueryByAddingTransaction(const SqlBatch &batch)
{
    if (batch.isEmpty())
        return true;
    // The identifier names a file: refused unless it is a plain identifier.
    const auto db = DBController::sharedController().openServerDatabaseWithIdentifier(
        m_databaseIdentifier);
    if (!db)
        return false;
    return batch.run(*db);
}

// Returns a copy, so fields read from it belong to the same moment.
VLServerController::State VLServerController::state() const
{
    std::lock_guard guard(m_stateLock);
    return m_state;
}

void VLServerController::setState(const State &state)
{
    std::lock_guard guard(m_stateLock);
    m_state = state;
}

ServerListener &ServerListener::sharedController()
{
    static ServerListener shared;
    // The debug menu's logging switch reaches the open connections.
    static const bool listening = [] {
        CoreController::setServerLoggingListener(
            [] { ServerListener::sharedController().serverDebugXmlRequstOrResponseLoggingChanged(); });
        return true;
    }();
    Q_UNUSED(listening);
    return shared;
}

void ServerListener::addServer(const std::shared_ptr<VLServerController> &server)
{
    std::lock_guard guard(m_lock);
    if (!m_servers.contains(server))
        m_servers.append(server);
}

// The pointer is only compared, never dereferenced; an unknown server removes nothing.
void ServerListener::removeServer(const VLServerController *server)
{
    std::lock_guard guard(m_lock);
    m_servers.removeIf([server](const auto &s) { return s.get() == server; });
}

// The request flag is read at each send, while the response flag is handed to a connection when it
// is built.
void VLServerController::setMessageLogging(bool requests, bool responses)
{
    std::lock_guard guard(m_stateLock);
    m_logRequests = requests;
    m_logResponses = responses;
}

bool VLServerController::logsRequests() const
{
    std::lock_guard guard(m_stateLock);
    return m_logRequests;
}

bool VLServerController::logsResponses() const
{
    std::lock_guard guard(m_stateLock);
    return m_logResponses;
}

void ServerListener::serverDebugXmlRequstOrResponseLoggingChanged()
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const bool requests = defaults.boolForKey(QStringLiteral("log_client_request"));
    const bool responses = defaults.boolForKey(QStringLiteral("log_server_response"));
    for (const auto &server : servers())
        server->setMessageLogging(requests, responses);
}

// The copied shared pointers keep the servers alive while a caller loops, even if removeServer()
// runs meanwhile.
QList<std::shared_ptr<VLServerController>> ServerListener::servers() const
{
    std::lock_guard guard(m_lock);
    return m_servers;
}

// One connected server that hides the library is enough for false; disconnected servers have no
// say, and with no servers the answer is true.
bool ServerListener::showLibrary() const
{
    for (const auto &server : servers()) {
        const auto state = server->state();
        if (state.isConnected && state.hidesLibrary)
            return false;
    }
    return true;
}

// Passes over a disconnected server even if its identifier matches, and goes on to the next.
std::shared_ptr<VLServerController> ServerListener::validServerWithDatabaseIdentifier(const QString &identifier) const
{
    for (const auto &server : servers())
        if (server->databaseIdentifier() == identifier && server->isConnected())
            return server;
    return nullptr;
}

FontList ServerListener::fontsWithPsName(const QString &psName, bool includeNondownloadedIfLoggedIn) const
{
    FontList named;
    for (const auto &server : servers()) {
        const VLServerController::State state = server->state();
        if (!state.isConnected)
            continue;
        const bool withNondownloaded = includeNondownloadedIfLoggedIn && state.isLoggedIn;
        for (const FontContainerPtr &container : server->containerController().containers()) {
            // Whether the files are here is asked of the disk: only for containers of the name.
            std::optional<bool> here;
            for (const FontPtr &font : container->fonts()) {
                if (!font || font->psName() != psName)
                    continue;
                // Asked at the first matching font and kept for the rest of the container: two
                // matches among ten fonts cost one check, no match costs none.
                if (!here)
                    here = !container->isNotDownloadedFromServer();
                // A font whose files are here counts unless broken. One whose files are not counts
                // only if the caller wants such fonts, the user is logged in and the container can
                // be downloaded.
                if (*here ? !font->_isBroken()
                          : withNondownloaded && !container->isNotDownloadedFromServerAndCanNotDownload())
                    named.append(font);
            }
        }
    }
    return named;
}

bool ServerListener::_showFontStore() const
{
    for (const auto &server : servers()) {
        const auto state = server->state();
        if (state.isConnected && state.hidesStore)
            return false;
    }
    return true;
}
