/*
 * Keeps the application's list of font-server sessions and takes each server from being found to
 * being removed. Servers enter from the registry's stored list, from network discovery or from an
 * address the user gives; each way looks the session up by database identifier before creating
 * one, and the latter two pass confirmAddress, which decides whether the saved login may be used.
 * m_sessions owns the sessions through shared pointers, so code that waits on a server, where
 * events may run and remove sessions, takes its own reference with retain and checks isListed
 * afterwards. Discovered servers are questioned on worker threads whose answers are queued back to
 * the main thread, where the shared state is changed. The hooks connect all this to the source
 * list; servers found before they are set wait in m_unshown.
 */
#include "server/session/vlserversessions.h"

#include "server/connection/vlfontfolderprotection.h"

#include "additions/localization.h"
#include "additions/userdefaults.h"
#include "library/dbcontroller.h"
#include "library/fontcontainer.h"
#include "library/prompt.h"
#include "server/connection/vlservercontroller.h"
#include "server/connection/vlsocketcontroller.h"
#include "server/session/vlserversession.h"
#include "server/shared/vlxmlparser.h"
#include "platform/threadstart.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QThread>
#include <QPointer>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

namespace {

// The stored value is the address and port joined by a colon, as confirmAddress writes it, so
// every comparison with it needs the same form.
QString pinKey(const QString &identifier)
{
    return QStringLiteral("serverLoginAddress_") + identifier;
}

// A resolved address as the socket-address record the transport takes.
std::string socketAddressRecord(const VLResolvedAddress &resolved)
{
    // Text that is neither an IPv4 nor an IPv6 address matches no branch below and gives an empty
    // record, on which serverResolved gives up.
    const QHostAddress host(resolved.address);
    if (host.protocol() == QAbstractSocket::IPv4Protocol) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(resolved.port);
        // Qt returns the IPv4 address in host byte order, so it is swapped to network order like
        // the port. The IPv6 bytes further down are already in network order and are copied as
        // they are.
        address.sin_addr.s_addr = htonl(host.toIPv4Address());
        return std::string(reinterpret_cast<const char *>(&address), sizeof address);
    }
    if (host.protocol() == QAbstractSocket::IPv6Protocol) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(resolved.port);
        const Q_IPV6ADDR bytes = host.toIPv6Address();
        std::memcpy(&address.sin6_addr, bytes.c, 16);
        // A link-local IPv6 address is reachable only with the interface it belongs to, which the
        // scope id names. An index of 0 or less becomes 0, meaning no particular interface.
        address.sin6_scope_id = resolved.interfaceIndex > 0 ? uint32_t(resolved.interfaceIndex) : 0;
        return std::string(reinterpret_cast<const char *>(&address), sizeof address);
    }
    return {};
}

// A function-local static exists from its first use, so the factory can be set at any time before
// discovery starts. While it is empty, startDiscovery uses the Avahi browser.
VLServerSessions::BrowserFactory &browserFactory()
{
    static VLServerSessions::BrowserFactory factory;
    return factory;
}

} // namespace

VLServerSessions &VLServerSessions::shared()
{
    static VLServerSessions sessions;
    return sessions;
}

void VLServerSessions::setHooks(Hooks hooks)
{
    // The hooks must be in place before the loop below, or showServer would put each server back
    // into m_unshown.
    m_hooks = std::move(hooks);
    // The servers found before the source list was there are shown now.
    const QList<QString> unshown = std::exchange(m_unshown, {});
    // The waiting list holds identifiers and not pointers, so a server whose session went away
    // meanwhile is simply not found and is skipped.
    for (const QString &identifier : unshown)
        if (VLServerSession *session = sessionWithDatabaseIdentifier(identifier))
            showServer(session, false);
}

// Without the hook the server is remembered once, however often it is announced. The wish to
// select it is not kept: setHooks later shows it unselected.
void VLServerSessions::showServer(VLServerSession *session, bool select)
{
    if (!m_hooks.showServerItem) {
        if (!m_unshown.contains(session->databaseIdentifier()))
            m_unshown.append(session->databaseIdentifier());
        return;
    }
    m_hooks.showServerItem(session->serverItem(), select);
}

// The returned pointer is borrowed from m_sessions. A caller that may run events before it is done
// with it needs retain as well.
VLServerSession *VLServerSessions::sessionWithDatabaseIdentifier(const QString &identifier) const
{
    for (const auto &session : m_sessions)
        if (session->databaseIdentifier() == identifier)
            return session.get();
    return nullptr;
}

VLServerSession *VLServerSessions::sessionForItem(const SourceItem *item) const
{
    // Sessions are matched by the identity of their server item, not by identifier. A null item,
    // or one without a server item, gives null.
    const SpecialSet *server = item ? item->_serverItem() : nullptr;
    if (!server)
        return nullptr;
    for (const auto &session : m_sessions)
        if (session->serverItem().get() == server)
            return session.get();
    return nullptr;
}

QList<VLServerSession *> VLServerSessions::sessions() const
{
    QList<VLServerSession *> out;
    for (const auto &session : m_sessions)
        out.append(session.get());
    return out;
}

FontContainerList VLServerSessions::downloadContainersAndFiles(const QString &identifier,
                                                               const FontContainerList &containers)
{
    // The wait turns the events, where the application may quit and forget its sessions.
    const std::shared_ptr<VLServerSession> session = retain(sessionWithDatabaseIdentifier(identifier));
    if (!session || !session->isConnected())
        return {};
    return session->downloadContainersAndFiles_(containers, false);
}

QString VLServerSessions::pinnedAddress(const QString &identifier)
{
    return UserDefaults::standardUserDefaults().stringForKey(pinKey(identifier));
}

void VLServerSessions::setPinnedAddress(const QString &identifier, const QString &address)
{
    UserDefaults::standardUserDefaults().setString(address, pinKey(identifier));
}

// Turns a borrowed pointer into shared ownership. Only addresses are compared and the argument is
// never dereferenced; null or an unlisted session gives null.
std::shared_ptr<VLServerSession> VLServerSessions::retain(VLServerSession *session) const
{
    for (const auto &held : m_sessions)
        if (held.get() == session)
            return held;
    return nullptr;
}

// Does not look for an existing session with this identifier, so callers must do that first, or
// the list would hold two and the lookups would find only the first.
VLServerSession *VLServerSessions::createSession(const QString &identifier, const QString &title, bool confirmed)
{
    auto created = std::make_shared<VLServerSession>(SpecialSet::serverSetWithTitle(title, identifier), identifier,
                                                     confirmed);
    m_sessions.append(created);
    if (const auto controller = created->serverItem()->serverController())
        ServerListener::sharedController().addServer(controller);
    return created.get();
}

// The return value says whether to go on at all, and *confirmed whether the saved login may be
// used. A new or matching address gives true and true, a changed one the user accepts gives true
// and false, and a declined one gives false, when *confirmed means nothing.
bool VLServerSessions::confirmAddress(const QString &identifier, const QString &here, const QString &address,
                                      bool *confirmed)
{
    *confirmed = true;
    // A saved login belongs to the address where the server was first seen; anyone on the
    // network can announce a known identifier.
    QString known = pinnedAddress(identifier);
    // The pin includes the port, so a server that moves from port 8000 to 8001 on the same host is
    // asked about too. Without a pin the registry compares the address alone, and a server it does
    // not know elsewhere is pinned here without a question.
    if (known.isEmpty()) {
        if (!m_registry->isKnownAtOtherAddress(identifier, address)) {
            setPinnedAddress(identifier, here);
            return true;
        }
        known = m_registry->registeredServer(identifier)->infos.value(QStringLiteral("address"));
    } else if (known == here) {
        return true;
    }
    const int answer = Prompt::current().alert(
        localizedString("Connect to Server"),
        localizedString("A server known from %1 now answers at %2. It may be another computer "
                        "using the same name. Its saved password is not sent there, and you are "
                        "not logged in automatically. Connect anyway?")
            .arg(known, here),
        {localizedString("Connect"), localizedString("Cancel")}, Prompt::Style::Warning);
    // 0 is the index of Connect in the button list. Accepting does not move the pin here, so the
    // old address stays the one the saved login belongs to.
    if (answer != 0)
        return false;
    *confirmed = false;
    return true;
}

// Returns how many servers were shown. Hidden ones still get a session with their stored facts,
// which unhideAllServers needs to find them, but are neither shown nor counted.
int VLServerSessions::loadKnownServers()
{
    int shown = 0;
    // The protection the servers asked for last time holds from the start.
    VLFontFolderProtection::shared().setEnabled(m_registry->merged().lockdownLocalFontFolder);
    for (const VLKnownServer &known : m_registry->loadKnownServers()) {
        VLServerSession *session = sessionWithDatabaseIdentifier(known.databaseIdentifier);
        // A new session counts as confirmed when no address is stored, when nothing is pinned, or
        // when the pin equals the stored address and port. A session that already exists keeps its
        // state.
        if (!session)
            session = createSession(known.databaseIdentifier, known.infos.value(QStringLiteral("name")),
                                    !known.infos.contains(QStringLiteral("address"))
                                        || pinnedAddress(known.databaseIdentifier).isEmpty()
                                        || pinnedAddress(known.databaseIdentifier)
                                               == known.infos.value(QStringLiteral("address")) + QLatin1Char(':')
                                                      + known.infos.value(QStringLiteral("port")));
        session->setServerInfos(known);
        if (m_registry->isHiddenServerWithDatabaseIdentifier(known.databaseIdentifier))
            continue;
        if (m_hooks.showServerItem)
            m_hooks.showServerItem(session->serverItem(), false);
        // Its sets as last seen, until a login loads them anew, with the fonts that were active.
        session->reloadSourcesAndDownloadFonts(false);
        ++shown;
        // A server added by address is asked again where it was; one found on the network
        // comes back through discovery.
        if (known.manuallyAdded) {
            const QString host = known.infos.value(QStringLiteral("address"));
            // Missing or non-numeric text converts to 0, and port 0 makes the deferred call below
            // return without connecting.
            const auto port = quint16(known.infos.value(QStringLiteral("port")).toUInt());
            const QPointer<VLServerSession> guarded(session);
            // Deferred to the event loop so that waiting for one server does not hold up loading
            // the others. With the session as context, the call is dropped if the session is
            // destroyed first.
            QTimer::singleShot(0, session, [this, guarded, host, port] {
                const std::shared_ptr<VLServerSession> held = guarded ? retain(guarded) : nullptr;
                if (!held || held->isConnected() || host.isEmpty() || port == 0)
                    return;
                // An empty result means no server answered. The session may have been removed
                // during the wait, so it is refreshed only while still listed; held keeps it alive
                // until then.
                if (!held->socketController().connectWithHostnameOrIP(host, port, true).isEmpty()
                    && isListed(held.get()))
                    held->refreshServerInfoAndPerformAutologin(true);
            });
        }
    }
    return shown;
}

// Refused while logged in; a session that is merely connected can be hidden. It stays in
// m_sessions, so its state is still tracked and it can be shown again without being created anew.
bool VLServerSessions::hideServer(VLServerSession *session)
{
    if (!session || session->isLoggedIn())
        return false;
    session->containerLoader().deactivateServerFonts();
    m_registry->hideServer(session->databaseIdentifier());
    if (m_hooks.removeServerItem)
        m_hooks.removeServerItem(session->serverItem().get());
    if (m_hooks.sessionChanged)
        m_hooks.sessionChanged(session);
    return true;
}

int VLServerSessions::unhideAllServers()
{
    int shown = 0;
    for (const QString &identifier : m_registry->unhideAllServers()) {
        VLServerSession *session = sessionWithDatabaseIdentifier(identifier);
        if (!session)
            continue;
        if (m_hooks.showServerItem)
            m_hooks.showServerItem(session->serverItem(), false);
        // The refresh comes before the reload because it decides the login state, and that state
        // decides whether the sets come from the server or the cache. It does not log in
        // automatically.
        if (session->isConnected())
            session->refreshServerInfo();
        session->reloadSources();
        if (m_hooks.sessionChanged)
            m_hooks.sessionChanged(session);
        ++shown;
    }
    return shown;
}

// Only servers logged in at the moment of the call contribute their restrictions, so the result is
// out of date after a login or logout until this is called again.
VLServerRegistry::Merged VLServerSessions::refreshHiddenAndDisabledFeaturesAvailability()
{
    QList<VLRestrictions> loggedIn;
    for (const auto &session : m_sessions)
        if (session->isLoggedIn())
            loggedIn.append(session->restrictions());
    const VLServerRegistry::Merged merged = m_registry->refreshHiddenAndDisabledFeaturesAvailability(loggedIn);
    VLFontFolderProtection::shared().setEnabled(merged.lockdownLocalFontFolder);
    return merged;
}

// Takes effect the next time startDiscovery builds a browser; a discovery that already exists
// keeps the one it has.
void VLServerSessions::setBrowserFactory(BrowserFactory factory)
{
    browserFactory() = std::move(factory);
}

bool VLServerSessions::startDiscovery()
{
    // An existing discovery is never restarted, only asked for its state. This includes one whose
    // start failed, so a new attempt needs stopDiscovery first.
    if (m_discovery)
        return m_discovery->isListening();
    std::unique_ptr<VLServiceBrowser> browser = browserFactory() ? browserFactory()()
                                                                 : std::make_unique<VLAvahiServiceBrowser>();
    m_discovery = std::make_unique<VLDiscovery>(std::move(browser));
    // The discovery object is both sender and context, so resetting it ends these connections.
    QObject::connect(m_discovery.get(), &VLDiscovery::serverResolved, m_discovery.get(),
                     [this](const QString &identifier, const VLResolvedAddress &address) {
                         serverResolved(identifier, address);
                     });
    QObject::connect(m_discovery.get(), &VLDiscovery::serverRemoved, m_discovery.get(),
                     [this](const QString &identifier) { serverRemoved(identifier); });
    return m_discovery->startListening();
}

void VLServerSessions::stopDiscovery()
{
    // The threads are joined before the discovery object is deleted because they post their
    // answers to it. Answers still queued are dropped by Qt when that object goes.
    endIdentifications(true);
    m_discovery.reset();
}

// With all set, running probes are ended too; otherwise only those whose done flag is set are
// collected and the rest are left running.
void VLServerSessions::endIdentifications(bool all)
{
    for (auto it = m_identifying.begin(); it != m_identifying.end();) {
        if (!all && !it->done->load()) {
            ++it;
            continue;
        }
        // The probe asks nothing of the main thread: its end may be waited for here.
        it->probe->abandonRequests();
        // Ending the pending request first keeps this join from waiting for a silent server. An
        // entry is erased only after its thread has finished.
        it->thread.join();
        it = m_identifying.erase(it);
    }
}

// Filters an announcement and starts a probe; the result arrives later in serverIdentified.
// Refused servers, unusable addresses, connected servers and servers already being asked end here,
// before the user could see a question about the address.
void VLServerSessions::serverResolved(const QString &identifier, const VLResolvedAddress &address)
{
    const VLServerRegistry::Discovered found = m_registry->serverDiscovered(identifier, address.address);
    if (found == VLServerRegistry::Discovered::Refused)
        return;
    const std::string record = socketAddressRecord(address);
    if (record.empty())
        return;
    const QString here = address.address + QLatin1Char(':') + QString::number(address.port);
    VLServerSession *session = sessionWithDatabaseIdentifier(identifier);
    if (session && session->isConnected())
        return;
    // One question at a time: a server announced on several interfaces or protocols at once
    // is asked once.
    endIdentifications(false);
    for (const Identification &asking : m_identifying)
        if (asking.identifier == identifier)
            return;
    bool confirmed = true;
    if (!confirmAddress(identifier, here, address.address, &confirmed))
        return;
    // The session is listed before the server has answered, because serverIdentified finds it by
    // identifier. It has no title yet and is not shown; if the probe fails it stays listed unseen,
    // and the next announcement uses it again.
    if (!session)
        session = createSession(identifier, QString(), confirmed);
    else
        session->setAddressConfirmed(confirmed);
    // Asked by a transport of its own off the main thread: the main thread never waits here
    // for a server it did not ask for, nor does a wait begun meanwhile hold this one up.
    Identification asking{identifier, std::make_shared<VLSocketController>(nullptr), {},
                          std::make_shared<std::atomic<bool>>(false)};
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    asking.probe->setLogXMLRequest(defaults.boolForKey(QStringLiteral("log_client_request")),
                                   defaults.boolForKey(QStringLiteral("log_server_response")));
    QObject *context = m_discovery ? static_cast<QObject *>(m_discovery.get()) : QCoreApplication::instance();
    const std::shared_ptr<VLSocketController> probe = asking.probe;
    const std::shared_ptr<std::atomic<bool>> done = asking.done;
    const QPointer<QObject> back(context);
    // The thread shares ownership of the probe and the flag and has its own copies of the rest, so
    // it does not depend on the entry in m_identifying.
    if (!Threads::start(asking.thread, [this, probe, done, back, identifier, record, confirmed] {
            std::shared_ptr<VLXMLParser> reply;
            // When the address is not taken, or the server gives no answer, reply stays null and
            // serverIdentified leaves the session as it is.
            if (probe->setAddresses({record}, false))
                reply = probe->identify();
            // Set before the answer is posted, so that serverIdentified finds this entry finished
            // and collects its thread.
            done->store(true);
            if (!probe->requestsAbandoned() && back)
                QMetaObject::invokeMethod(back.data(), [this, identifier, record, confirmed, reply] {
                    serverIdentified(identifier, record, confirmed, reply);
                }, Qt::QueuedConnection);
        })) {
        // The entry was not added to m_identifying, so a later announcement of this server is not
        // taken for a repeat and can try again.
        std::fprintf(stderr, "The server '%s' found on the network is not asked: no thread\n", qPrintable(identifier));
        return;
    }
    // Adding the entry after the thread has started is early enough: the answer is queued to the
    // main thread, which is still busy here.
    m_identifying.push_back(std::move(asking));
}

void VLServerSessions::serverIdentified(const QString &identifier, const std::string &record, bool confirmed,
                                        const std::shared_ptr<VLXMLParser> &reply)
{
    endIdentifications(false);
    VLServerSession *session = sessionWithDatabaseIdentifier(identifier);
    // Everything is looked up again because time has passed since the probe began: the session may
    // have been removed, or connected by another way.
    if (!session || !reply || session->isConnected())
        return;
    const std::shared_ptr<VLServerSession> held = retain(session);
    // The address answered; the session takes it and the answer as its own first request's.
    if (!held->socketController().setAddresses({record}, false))
        return;
    held->setTitleAndReturnDatabaseIdentifierWithResponse(*reply);
    if (!isListed(session))
        return;
    // Automatic login is allowed only at a confirmed address. The list is checked after this step
    // and the one before, since either may have led to the session's removal.
    session->refreshServerInfoAndPerformAutologin(confirmed);
    if (!isListed(session))
        return;
    // A hidden server is connected and refreshed like any other but not put into the source list;
    // the windows still hear of the change.
    if (!m_registry->isHiddenServerWithDatabaseIdentifier(identifier))
        showServer(session, false);
    if (m_hooks.sessionChanged)
        m_hooks.sessionChanged(session);
}

// The session stays listed and is only marked disconnected, so a new announcement can connect it
// again.
void VLServerSessions::serverRemoved(const QString &identifier)
{
    if (VLServerSession *session = sessionWithDatabaseIdentifier(identifier))
        session->setDisconnectedAndRefresh();
}

// On failure, error receives a text for the user when it is given; connected is written only on
// success. A session that is already connected skips the connection and the refresh and is just
// shown.
bool VLServerSessions::connectTo(const QString &host, unsigned short port, QString *error, bool select,
                                 VLServerSession **connected)
{
    // The connect sheet's Cancel ends every wait of it, of the probe and of the session alike.
    m_connecting.reset();
    const VLRequestCancel::Scope cancellable(m_connecting, nullptr);
    const auto cancelled = [this, error] {
        if (!m_connecting.isCancelled())
            return false;
        if (error)
            *error = localizedString("Not connected.");
        return true;
    };
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // A transport of its own asks the address which server answers there.
    VLSocketController probe(nullptr);
    probe.setLogXMLRequest(defaults.boolForKey(QStringLiteral("log_client_request")),
                           defaults.boolForKey(QStringLiteral("log_server_response")));
    const QString identifier = probe.connectWithHostnameOrIP(host, port, true);
    // Checked before the empty identifier, because a cancelled wait may end without one too and
    // would then be reported as an unreachable server.
    if (cancelled())
        return false;
    if (identifier.isEmpty()) {
        if (error)
            *error = probe.lastError().isEmpty() ? localizedString("The Server is not reachable") : probe.lastError();
        return false;
    }
    const QString here = probe.address() + QLatin1Char(':') + QString::number(probe.port());
    bool confirmed = true;
    if (!confirmAddress(identifier, here, probe.address(), &confirmed)) {
        if (error)
            *error = localizedString("Not connected.");
        return false;
    }
    // Adding a server by address shows it again when it was hidden.
    m_registry->removeServerWithDatabaseIdentifierFromHiddenServers(identifier);
    VLServerSession *session = sessionWithDatabaseIdentifier(identifier);
    if (!session) {
        // An identifier that is neither registered nor yields a base folder is turned down before
        // anything is registered or a session is created.
        if (!m_registry->isRegistered(identifier)
            && VLServerRegistry::basefolderForDatabaseIdentifier(identifier).isEmpty()) {
            if (error)
                *error = localizedString("Unknown error");
            return false;
        }
        m_registry->registerServer(identifier);
        session = createSession(identifier, QString(), confirmed);
    } else {
        session->setAddressConfirmed(confirmed);
    }
    if (!session->isConnected()) {
        // cancelled() also writes its own text into error. After a cancel this condition is
        // therefore false, and the check below returns with the cancel text instead of the
        // transport's error.
        if (session->socketController().connectWithHostnameOrIP(host, port, true).isEmpty() && !cancelled()) {
            // Answer what happened instead of a success that shows nothing.
            if (error)
                *error = session->socketController().lastError().isEmpty()
                             ? localizedString("Unknown error")
                             : session->socketController().lastError();
            return false;
        }
        if (cancelled())
            return false;
        session->refreshServerInfoAndPerformAutologin(confirmed);
    }
    if (m_hooks.showServerItem)
        m_hooks.showServerItem(session->serverItem(), select);
    if (m_hooks.sessionChanged)
        m_hooks.sessionChanged(session);
    if (connected)
        *connected = session;
    return true;
}

namespace {

// Holds sessions until the deferred deletion of the event loop lets them go.
class RetiredSessions : public QObject
{
public:
    QList<std::shared_ptr<VLServerSession>> sessions;
};

} // namespace

void VLServerSessions::release(QList<std::shared_ptr<VLServerSession>> sessions)
{
    if (sessions.isEmpty())
        return;
    // Deferred deletion needs a running event loop on the main thread. There the sessions outlive
    // the current call, so one whose method is still on the stack is not destroyed beneath it.
    // Without a loop nothing would carry out the deletion, and the references are dropped at once.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()
        && QThread::currentThread()->loopLevel() > 0) {
        auto *retired = new RetiredSessions;
        retired->sessions = std::move(sessions);
        retired->deleteLater();
        return;
    }
    sessions.clear();
}

void VLServerSessions::removeAll()
{
    stopDiscovery();
    // The copy keeps the sessions alive while m_sessions is emptied. Hooks called below then find
    // no session any more, and calls still waiting on a server see theirs as no longer listed.
    const auto sessions = m_sessions;
    // The registry goes with the run: the next one loads the servers afresh.
    m_registry = std::make_unique<VLServerRegistry>();
    m_sessions.clear();
    // It lives with the run; the next one applies what the servers stored.
    VLFontFolderProtection::shared().setEnabled(false);
    for (const auto &session : sessions) {
        if (m_hooks.removeServerItem)
            m_hooks.removeServerItem(session->serverItem().get());
        ServerListener::sharedController().removeServer(session->controller());
    }
    release(sessions);
}

void VLServerSessions::logoutAllBecauseQuit()
{
    // First nothing waits any more: a silent server holds up neither the quit nor the calls
    // on the stack that wait for it.
    for (const auto &session : m_sessions) {
        // The flag is set before the requests are abandoned, so a call that returns because of it
        // already finds the quit under way and brings no fonts back.
        session->_quitBegan();
        session->socketController().abandonRequests();
    }
    // A second pass, so that the waits of all sessions have ended before the first logout waits
    // for its reply.
    for (const auto &session : m_sessions)
        if (session->isLoggedIn())
            session->_sendLogoutCommandBecauseQuit();
}

FontContainerList VLServerSessions::containersToDeactivateBecauseQuit()
{
    // With this preference set, no logout is sent from here either, since the return comes before
    // it.
    if (UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("doNotDeactivateServerFontsOnQuitHiddenPref")))
        return {};
    logoutAllBecauseQuit();
    FontContainerList active;
    for (const auto &session : m_sessions)
        if (VLServerController *server = session->controller())
            for (const FontContainerPtr &container : server->containerController().knownContainers())
                if (container->isActive() && !active.contains(container))
                    active.append(container);
    return active;
}

// Refuses a null, unlisted or connected session. The pinned address is not cleared here.
bool VLServerSessions::removeServer(VLServerSession *session)
{
    const std::shared_ptr<VLServerSession> held = retain(session);
    if (!held || held->isConnected())
        return false;
    // Done while the session is still listed and its controller still registered with the
    // listener, before the steps below take both away.
    held->containerLoader().deactivateServerFonts();
    const QString identifier = held->databaseIdentifier();
    m_sessions.removeAll(held);
    if (m_hooks.removeServerItem)
        m_hooks.removeServerItem(held->serverItem().get());
    ServerListener::sharedController().removeServer(held->controller());
    m_registry->removeServerWithDatabaseIdentifierFromHiddenServers(identifier);
    m_registry->unregisterServer(identifier);
    // A failure to delete the cache changes nothing else.
    if (DBController::isSafeDatabaseIdentifier(identifier)) {
        // The database is closed before its file is deleted. An identifier that fails the check
        // above is not turned into a path, and its cache is left alone.
        DBController::sharedController().closeServerDatabaseWithIdentifier(identifier);
        QFile::remove(DBController::serverDatabasePath(identifier));
    }
    // Null stands for a change that no remaining session belongs to.
    if (m_hooks.sessionChanged)
        m_hooks.sessionChanged(nullptr);
    release({held});
    return true;
}
